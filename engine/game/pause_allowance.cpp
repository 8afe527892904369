/*
 * Keeps one byte per player slot and checks every slot number before using it, so a slot outside
 * the table has no pauses and changes nothing.
 */
#include "game/pause_allowance.h"

#include <cstring>

#include "base/game_flags.h"
#include "game/game_loop.h"

namespace {

uint8_t allowance[kMaxPlayerSlots];

bool in_table(int player) {
    return player >= 0 && player < kMaxPlayerSlots;
}

}  // namespace

void reset_pauses() {
    // memset fills bytes, which is right only while an entry is one byte wide.
    std::memset(allowance, kPausesPerGame, sizeof allowance);
}

int pauses_left(int player) {
    return in_table(player) ? allowance[player] : 0;
}

void set_pauses_left(int player, int count) {
    if (in_table(player)) {
        allowance[player] = static_cast<uint8_t>(count);
    }
}

void use_pause(int player) {
    // Zero is tested first, since an unsigned byte taken below 0 would become 255.
    if (multiplayer_game && in_table(player) && allowance[player] != 0) {
        --allowance[player];
    }
}

bool may_pause(int player) {
    if (!multiplayer_game) {
        return true;
    }
    // The game must run: a pause in the lobby or during the start would stop turns nobody plays yet.
    if (!game_in_progress() || !in_table(player)) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->type == kSlotHumanOccupied && allowance[player] != 0;
}
