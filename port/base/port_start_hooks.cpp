#include "port/base/port_start_hooks.h"

StartHooks start_hooks = {};

void startup_log_line(const char* step, const std::string& text) {
    if (start_hooks.log_line != nullptr) {
        start_hooks.log_line(step, text);
    }
}

bool startup_log_opened() {
    return start_hooks.log_opened != nullptr && start_hooks.log_opened();
}

void log_program_end(int code) {
    if (start_hooks.program_end != nullptr) {
        start_hooks.program_end(code);
    }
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
