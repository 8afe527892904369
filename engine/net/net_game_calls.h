// What the network layer asks of the game above it: the handler of a command that acts on the game as a
// whole (saving and loading, restart, speed, pause, alliances, cheats and the rest of the control commands);
// the loaded game templates a joining copy matches and the lobby's race rule; a saved network game found,
// opened and its header read; the game loop's run and stop and the resume after a pause; the players'
// departures and their settled outcomes. The game sits above the network layer, which never names it: it
// calls this table, which the game defines with its routines (each entry carries the routine's or the
// value's own name). The entries are constant from the start, and every call does exactly what the routine
// called by name did.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/CommandExec.h"

struct TemplateEntry;

struct NetGameCalls {
    // --- the command executor
    // The handler of a game-control opcode, or null for the other opcodes (game/ControlCommands.h).
    CommandHandler (*control_command_handler)(uint8_t opcode);

    // --- the game templates (game/gametype.h)
    // The loaded template of a type, sub-type and sub-value; null when none is loaded.
    const TemplateEntry* (*find_game_template)(int type, int sub_type, int sub_value);
    // A creator's 32-byte template taken when it matches the list's template of the game's kind.
    int (*accept_creator_template)(const uint8_t* message);
    // Whether `requester` may set the race of `slot`.
    bool (*race_change_allowed)(int slot, int race, int requester);

    // --- a saved network game (game/saveload.h); each 0 on failure
    int (*find_saved_game_by_id)(uint32_t identifier, char* out_path, size_t out_length);
    int (*open_saved_game_path)(const char* path);
    int (*read_saved_game_header)();
    void (*close_saved_game)();
    uint32_t (*saved_game_id)();

    // --- the game loop (game/game_loop.h, game/game_input.h)
    bool (*game_running)();
    void (*stop_game_loop)(int next_state);
    void (*resume_after_pause)(int ignored);

    // --- the players (game/victory.h, game/victory_state.h)
    void (*set_player_dropped)(int slot);
    void (*set_player_quit)(int slot);
    // The settled outcome of each slot, a byte per slot (kMaxPlayerSlots), and whether this game's results
    // were reported: the game's own state, which the players' results read and write in place.
    uint8_t* (*game_outcomes)();
    bool* (*results_reported)();
};

// Defined by the game (game/net_game_calls.cpp).
extern const NetGameCalls net_game_calls;
