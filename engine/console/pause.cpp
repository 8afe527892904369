/*
 * Pausing raises one flag and notes the tick; resuming clears it and can bank the elapsed whole
 * seconds. The start tick and the remembered replay state belong to the pause in force, so a
 * second pause_game must not overwrite them. Allowances are separate: pause_game neither checks
 * nor spends one, which is left to may_pause and use_pause.
 */
#include "console/pause.h"

#include <cstring>

#include "base/local_player.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/selection_box.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "units/core/CUnitSelect.h"

uint32_t paused_seconds_left_out = 0;

namespace {

uint32_t pause_started         = 0;
bool     replay_paused_already = false;
uint8_t  allowance[kMaxPlayerSlots];

bool in_table(int player) {
    return player >= 0 && player < kMaxPlayerSlots;
}

}  // namespace

bool is_game_paused() {
    return game_paused;
}

bool is_game_paused_single() {
    return game_paused && !multiplayer_game;
}

void pause_game() {
    if (game_paused) {
        return;
    }
    game_paused = true;
    erase_selection_box();
    pause_started = dialog_ticks();
    if (replay_playing) {
        replay_paused_already = replay_playback_paused();
        set_replay_paused(true);
    }
}

void resume_game(bool exclude) {
    if (!game_paused) {
        return;
    }
    if (exclude) {
        // Each pause is rounded down by itself: one from tick 10,000 to 12,900 adds 2 seconds.
        paused_seconds_left_out += (dialog_ticks() - pause_started) / 1000;
    }
    game_paused = false;
    // A replay that was already paused when the game paused stays paused.
    if (replay_playing && !replay_paused_already) {
        set_replay_paused(false);
    }
}

void reset_pauses() {
    // A byte fill sets the count itself because each entry is one byte.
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
    // The zero test keeps the unsigned byte from wrapping to 255.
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
