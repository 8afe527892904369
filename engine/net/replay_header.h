// The running game's replay header: its set-up as the replay file holds it (the 633-byte ReplayHeader; the
// replays' folder reads and writes the file, port/replay/port_replay.h), and the replays' log. The lobby
// keeps its slots and start message in it and gives them back, the command stream's playback is bounded by
// its frame count, and the game reads a replay's seed, slots, colours and removed-units flags from it as it
// sets up a watched game and writes its own seed and frame count into it: so the record lives here, beneath
// the network layer's and the game's readers, and the replays above share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/player_slot.h"
#include "net/game_settings.h"

struct PortLogChannel;

#pragma pack(push, 1)
struct ReplayHeader {
    uint8_t      expansion;          // 1 when the game ran on the expansion's data
    uint32_t     frame_count;        // the replay's length in game frames
    uint16_t     campaign_mission;   // 0 outside a campaign mission
    uint8_t      start_message[13];  // the lobby's start message: id 0x48, the seed, the slot table
    GameSettings settings;
    PlayerSlot   slots[kClassicPlayerSlots];
    uint32_t     colours[8];        // the colour order of slots 0..7
    uint8_t      units_removed[8];  // per slot 0..7: the map's units are not placed for it
};
#pragma pack(pop)
static_assert(sizeof(ReplayHeader) == 633);
static_assert(__builtin_offsetof(ReplayHeader, settings) == 20);
static_assert(__builtin_offsetof(ReplayHeader, slots) == 161);
static_assert(__builtin_offsetof(ReplayHeader, colours) == 593);
static_assert(__builtin_offsetof(ReplayHeader, units_removed) == 625);

// The lobby's start message: its id byte, then the seed.
inline constexpr uint8_t kStartMessageId   = 0x48;
inline constexpr size_t  kStartMessageSeed = 1;

// The header of the game that runs: the one read for a watched game, or the one this game's replay gets.
extern ReplayHeader replay_header;

// The log of replays and their refusals, "vantrell_replay.log".
const PortLogChannel& replay_log();

uint32_t replay_frame_count();
void     set_replay_frame_count(uint32_t frames);
uint32_t replay_seed();
void     set_replay_seed(uint32_t seed);
void     replay_units_removed_flags(uint8_t out[8]);
void     store_replay_units_removed_flags(const uint8_t flags[8]);
// copy_replay_game_info: the header's settings and slot records out.
void copy_replay_game_info(GameSettings* settings, PlayerSlot* slots);
void copy_replay_slots(PlayerSlot* slots);
void copy_replay_colors(uint32_t* colours);
// The lobby's start message of 13 bytes, kept and given back.
void copy_replay_start_message(uint8_t out[13]);
void store_replay_start_message(const uint8_t message[13]);
// store_replay_slots: the 12 classic slot records into the replay's player table, as a lobby that starts
// while a replay plays puts its own there. replay_player_slot: a copy of that table's record of a slot
// 0..11; false for any other (the own form's extended slots are not built: NOT_BUILT(16)).
void store_replay_slots(const PlayerSlot* slots);
bool replay_player_slot(int slot, PlayerSlot* out);
