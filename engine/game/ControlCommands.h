// The handlers of the commands that act on the game as a whole: saving and loading, restart, speed, pause
// and resume, alliances and shared vision, hotkey groups, minimap pings, cheat flags, the replay-only
// commands and the network players' status.
//
// Like the unit handlers they run for the acting player inside execute_commands, on every copy at the same
// turn boundary, and refuse bad payload values silently, so that every copy stays identical.
#pragma once

#include <cstdint>

#include "net/CommandExec.h"

/*
==========
control_command_handler

The handler of a game-control opcode, or null for the other opcodes.
==========
*/
CommandHandler control_command_handler(uint8_t opcode);

// is_invalid_file_name: the menus' check of a player or file name (menus/gluLogin.h) over a NUL-ended name
// without folders.
bool is_invalid_file_name(const char* name);
