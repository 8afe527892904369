// What the engine shell uses of the live control channel.
#pragma once

#include <string>

// The live tunables a tool will read and write through the channel.
#include "port/base/port_tunables.h"

struct PortJson;

// --- the window procedure and the message pump ---
// A click or key press of the player, for the channel's idle watch.
void note_player_input();
// True when a tool asked the game to go on while its window is in the background.
bool keeps_running_unfocused();

// --- the game operations of scripts and tools ---
// mark_game_changed: the live channel's flag that a script or tool changed the running game.
void mark_game_changed();
// control_answer_waiting_error: the error answer of the request that waits for a start the channel asked
// for (a map or a canvas battle that did not start).
void control_answer_waiting_error(const std::string& error);

// --- the run-time commands of the live channel ---
// A command's request is the request object; its handler answers true with the reply's members (JSON member
// text) or false with an error text.
using ControlRequest        = PortJson;
using ControlCommandHandler = bool (*)(const ControlRequest& request, std::string& reply);
// register_control_command: adds a run-time command of the name, or replaces its handler. Until the live
// channel is built no tool can send one, which it says once; the commands are kept in a table that the
// program's own callers and tests run with run_control_command.
void register_control_command(const char* name, ControlCommandHandler handler);
// run_control_command: runs a registered command; false with "unknown command: NAME" when none is.
bool run_control_command(const char* name, const ControlRequest& request, std::string& reply);
