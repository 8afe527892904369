#include "port/base/port_start_hooks.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

StartHooks start_hooks = {};

constinit EventList<StartupLineNoted, StartupLineNotedPlace>   startup_line_noted;
constinit EventList<ProgramEndReached, ProgramEndReachedPlace> program_end_reached;
constinit EventList<StartupStepLogged, StartupStepLoggedPlace> startup_step_logged;
constinit EventList<FirstFrameShown, FirstFrameShownPlace>     first_frame_shown;
constinit EventList<StartFailed, StartFailedPlace>             start_failed;

namespace {

// A step's text as the start-up log keeps it: at most 2,047 characters.
std::string step_text(const char* format, va_list args) {
    if (format == nullptr) {
        return std::string();
    }
    char buffer[2048];
    int  n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) {
        return std::string();
    }
    return std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace

void log_startup_step(const char* step, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = step_text(format, args);
    va_end(args);
    startup_step_logged.raise({step, text});
}

void startup_first_frame() {
    first_frame_shown.raise({});
}

void show_start_failure(const char* step, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = step_text(format, args);
    va_end(args);
    start_failed.raise({step, text});
    log_program_end(1);
    std::exit(1);
}

void startup_log_line(const char* step, const std::string& text) {
    startup_line_noted.raise({step, text});
}

namespace {
constinit std::atomic<bool> log_opened{false};
}  // namespace

void note_startup_log_opened() {
    log_opened.store(true);
}

bool startup_log_opened() {
    return log_opened.load();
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
