/*
 * Keeps the one replay header of the running game and hands its parts in and out by copy, so
 * callers hold no pointers into the packed record. The frame count is a plain field, while the
 * seed lives inside the stored start message, which ties the seed functions to the start message
 * functions.
 */
#include "net/replay_header.h"

#include <cstring>

#include "platform/little_endian.h"
#include "port/base/port_log.h"

ReplayHeader replay_header{};

namespace {

const PortLogChannel kReplayLog = {"vantrell_replay.log", kLogAppend, ""};

}  // namespace

const PortLogChannel& replay_log() {
    return kReplayLog;
}

uint32_t replay_frame_count() {
    return replay_header.frame_count;
}

void set_replay_frame_count(uint32_t frames) {
    replay_header.frame_count = frames;
}

// The seed has no field of its own: it is bytes 1 to 4 of the start message, low byte first.
uint32_t replay_seed() {
    return plat::read_le32(replay_header.start_message + kStartMessageSeed);
}

void set_replay_seed(uint32_t seed) {
    plat::write_le32(replay_header.start_message + kStartMessageSeed, seed);
}

void replay_units_removed_flags(uint8_t out[8]) {
    std::memcpy(out, replay_header.units_removed, sizeof replay_header.units_removed);
}

void store_replay_units_removed_flags(const uint8_t flags[8]) {
    std::memcpy(replay_header.units_removed, flags, sizeof replay_header.units_removed);
}

void copy_replay_game_info(GameSettings* settings, PlayerSlot* slots) {
    *settings = replay_header.settings;
    copy_replay_slots(slots);
}

// The size comes from the header's table, so the caller's array needs room for all 12 records, 432
// bytes.
void copy_replay_slots(PlayerSlot* slots) {
    std::memcpy(slots, replay_header.slots, sizeof replay_header.slots);
}

void copy_replay_colors(uint32_t* colours) {
    std::memcpy(colours, replay_header.colours, sizeof replay_header.colours);
}

void copy_replay_start_message(uint8_t out[13]) {
    std::memcpy(out, replay_header.start_message, sizeof replay_header.start_message);
}

// Replaces the seed too, so a seed set before this call is lost.
void store_replay_start_message(const uint8_t message[13]) {
    std::memcpy(replay_header.start_message, message, sizeof replay_header.start_message);
}

void store_replay_slots(const PlayerSlot* slots) {
    std::memcpy(replay_header.slots, slots, sizeof replay_header.slots);
}

// A refused slot leaves *out untouched.
bool replay_player_slot(int slot, PlayerSlot* out) {
    // Copied out: the header is packed, and its records stand at no 4-byte boundary.
    if (slot < 0 || slot >= kClassicPlayerSlots) {
        return false;
    }
    std::memcpy(out, &replay_header.slots[slot], sizeof *out);
    return true;
}
