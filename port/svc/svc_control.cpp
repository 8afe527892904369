#include "port/svc/svc_control.h"

#include <vector>

#include "engine/svc/svc_missing.h"

// Without the live channel no tool can be told of input, nor ask the game to run unfocused. (NOT_BUILT(27))
void note_player_input() {}
// NOT_BUILT(27)
bool keeps_running_unfocused() {
    return false;
}

void mark_game_changed() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(27), "the live channel (its game-changed flag)");
}

// Without the live channel no request waits for a start; the caller's front log keeps the reason.
void control_answer_waiting_error(const std::string&) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(27), "the live channel (the answer of a request waiting for a start)");
}

namespace {

struct ControlCommand {
    std::string           name;
    ControlCommandHandler handler;
};

// The table is filled at start-up and read on the main thread; a plain vector keeps the commands in the
// order they were registered, which is the order a listing gives.
std::vector<ControlCommand>& command_table() {
    static std::vector<ControlCommand> table;
    return table;
}

}  // namespace

void register_control_command(const char* name, ControlCommandHandler handler) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(27),
                       "the live channel (its run-time commands are reachable only inside the program)");
    for (ControlCommand& command : command_table()) {
        if (command.name == name) {
            command.handler = handler;
            return;
        }
    }
    command_table().push_back({name, handler});
}

bool run_control_command(const char* name, const ControlRequest& request, std::string& reply) {
    for (const ControlCommand& command : command_table()) {
        if (command.name == name && command.handler != nullptr) {
            return command.handler(request, reply);
        }
    }
    reply = std::string("unknown command: ") + name;
    return false;
}
