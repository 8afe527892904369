// What the network layer asks of the console above it: the message lines its commands and its chat show,
// the console's rebuild after a unit command, the pause of the pause commands, and the
// build command's check of the order and its build. The console's folder sits above the network layer, so
// the network layer never names it: it calls this table, which the console defines with its routines (each
// entry carries the routine's own name). The entries are constant from the start, and every call does exactly
// what the routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct NetConsoleCalls {
    // The message lines: a system message for some milliseconds; a chat line in a player's name (-1: none),
    // shown while a replay plays only when asked.
    void (*show_system_message)(const char* text, int milliseconds);
    void (*show_chat_message)(const char* text, int player, bool show_in_replay);
    // The command card, the portrait and the data panel rebuild in the next update.
    void (*console_mark_dirty)();
    // The pause: the game paused, and resumed (exclude: the pause's whole seconds taken off the network
    // game's clock).
    void (*pause_game)();
    void (*resume_game)(bool exclude);
    // The build command: whether the unit may carry out the order for the type; the build at the tile.
    bool (*build_order_allowed)(int order, int type, const CUnit* unit);
    void (*carry_out_build)(int order, int type, uint32_t tile);
};
extern const NetConsoleCalls net_console_calls;
