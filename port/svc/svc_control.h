// What the engine shell uses of the live control channel.
#pragma once

#include <string>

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

// --- the live tunables ---
// A float variable a tool reads and writes by name, registered once with its range, step and help text; its
// value at registration is its default. Writing clamps to the range and calls the setter.
struct ControlTunable {
    const char* name;
    double      least;
    double      most;
    double      step;
    const char* help;
    double (*get)();
    void (*set)(double value);
};
// register_callback_tunable: adds the tunable (a second registration of the name replaces the first).
void register_callback_tunable(const ControlTunable& tunable);
// tunable_value, set_tunable: false when no tunable has the name.
bool tunable_value(const char* name, double* value);
bool set_tunable(const char* name, double value);
// find_tunable: the registered tunable, or null.
const ControlTunable* find_tunable(const char* name);
