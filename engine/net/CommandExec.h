// The command executor: runs one buffer of game commands for one player, the acting player, in the order
// they stand. It is the game's one executor: the turn exchange calls it once per network player and turn,
// replay playback once per recorded player and frame.
//
// Every buffer comes from a peer or a replay and is untrusted. Each command's length is checked against what
// is left before any handler sees it, and a command that is malformed or no command ends the buffer: what
// stood before it has run on every copy alike, and nothing is read past the bytes given. Handlers refuse bad
// payload values themselves, silently, so every copy stays identical.
#pragma once

#include <cstddef>
#include <cstdint>

// The acting player context beside the units' acting player (units/core/CUnitSelect.h: the slot whose units
// the commands command): the seat it sits in and the network id whose turn runs. Outside execution they equal
// the local ones (local_seat, local_network_id of net/net_slots.h).
extern int32_t acting_seat;
extern int32_t acting_network_id;

// The sync commands (0x05, 0x37) met in the current buffer; the caller zeroes it before each call.
extern int32_t sync_count;
// Set by the callers while turns or replay frames execute.
extern bool executing_commands;

// format_named_line: a network text with its first "%s" (or, in a text without one, its first "%d")
// replaced by the value's text. The texts come from the install or a mod, so they are never used as a
// format: a stray "%n" stays plain text.
void format_named_line(char* out, size_t size, const char* text, const char* name);

// A handler receives a command whose whole length has been checked against the buffer.
using CommandHandler = void (*)(const uint8_t* command, int length);

/*
==========
reset_acting_player

All six values of the acting context become 8 (no player): done when a network game ends or is prepared.
==========
*/
void reset_acting_player();

/*
==========
set_acting_context / restore_local_context

The acting slot, seat and network id for the commands about to run; afterwards the local ones again.
==========
*/
void set_acting_context(int slot, int seat, int network_id);
void restore_local_context();

/*
==========
execute_commands

Runs the buffer's commands for the acting player. from_replay: the buffer comes from the recorded stream;
while a replay plays, a live buffer runs only the restricted set and skips the rest by their lengths.
==========
*/
void execute_commands(const uint8_t* buffer, int length, bool from_replay);

// --- the players' action rings ---
// Each player 0..63 has a ring of the frames of its last 4,096 actions: the executor counts every command it
// ran except those no player gives as an action (action_count_mask's player log, GameGommand.h). A new game
// starts with empty rings, and its APM counting starts at that frame.
inline constexpr int      kActionRingSize    = 4096;
inline constexpr int      kActionRingPlayers = 64;
inline constexpr uint32_t kApmWindowFrames   = 1429;  // one minute at the fastest speed (42 ms a frame)
inline constexpr uint32_t kApmShortestSpan   = 240;   // below it a figure scaled to a minute says nothing
struct PlayerActionRing {
    uint32_t frames[kActionRingSize];
    uint32_t next;   // where the next action's frame goes
    uint32_t count;  // actions counted (the ring holds the last kActionRingSize of them)
    // The newest entries that are actions of this pass: a trim takes entries back, and the slots behind
    // them may hold frames the ring overwrote before the trim, which are no action of the past.
    uint32_t held;
};
void                    count_player_action(int player, const uint8_t* command, int length);
const PlayerActionRing* player_action_ring(int player);
void                    clear_player_actions();

/*
==========
player_apm

The actions per minute of a player slot at `frame`: its actions of the last 1429 frames, scaled to a whole
minute while fewer frames than that have passed since the counting started; 0 before 240 frames and for a
slot above 63.
==========
*/
int32_t player_apm(int slot, uint32_t frame);

/*
==========
trim_player_actions

Drops from every player's ring the actions logged after the current frame: after a replay was moved back,
its future actions are logged again as they are played.
==========
*/
void trim_player_actions();

// The latency setting that command 0x55 writes (0..2): extra turns in flight once the game runs.
extern int32_t latency_turns;
