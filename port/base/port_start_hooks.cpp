#include "port/base/port_start_hooks.h"

StartHooks start_hooks = {};

constinit EventList<StartupLineNoted, StartupLineNotedPlace>   startup_line_noted;
constinit EventList<ProgramEndReached, ProgramEndReachedPlace> program_end_reached;

void startup_log_line(const char* step, const std::string& text) {
    startup_line_noted.raise({step, text});
}

bool startup_log_opened() {
    return start_hooks.log_opened != nullptr && start_hooks.log_opened();
}

void log_program_end(int code) {
    program_end_reached.raise({code});
}

const std::string& get_data_folder() {
    static const std::string none;
    return start_hooks.data_folder != nullptr ? start_hooks.data_folder() : none;
}

std::string data_path(std::string_view name) {
    return start_hooks.data_path != nullptr ? start_hooks.data_path(name) : std::string(name);
}

std::string program_file_path(std::string_view name) {
    return start_hooks.program_file_path != nullptr ? start_hooks.program_file_path(name) : std::string(name);
}
