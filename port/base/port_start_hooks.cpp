/*
 * Carries reports from the folders below the start up to its listeners, and keeps the small state
 * those folders read back. Reports go out through event lists; where one carries a text, the event
 * holds it only by reference, so a listener that needs it after the call must copy it. The two
 * atomic flags only ever go from false to true here. The folder record is a plain global without a
 * lock, and the path functions build on it, giving back the bare name when it is empty or the
 * result would be too long.
 */
#include "port/base/port_start_hooks.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "port/base/port_launch_record.h"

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
    // vsnprintf returns the length the whole text would need, not what it wrote: for a text of
    // 3,000 characters n is 3000, and the cap keeps the 2,047 that are in the buffer.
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
    // Raised after the failure, so that the line for the program's end follows the lines that
    // explain it.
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

namespace {
constinit std::atomic<bool> startup_ended{false};
}  // namespace

void note_startup_ended() {
    startup_ended.store(true);
}

bool startup_under_way() {
    return !startup_ended.load();
}

void log_program_end(int code) {
    program_end_reached.raise({code});
}

namespace {
StartFolders g_folders;
}  // namespace

void set_start_folders(const StartFolders& folders) {
    g_folders = folders;
}

// A reference to the record itself: a later set_start_folders changes what a kept reference shows.
const StartFolders& start_folders() {
    return g_folders;
}

const std::string& get_data_folder() {
    return g_folders.data_folder;
}

std::string data_path_in(const StartFolders& folders, std::string_view name) {
    if (folders.data_folder.empty()) {
        return std::string(name);
    }
    std::string native = plat::classic_to_native(name);
    // Checked before the tool folder is made, so a name that is refused creates nothing on disk.
    if (folders.data_folder.size() + folders.tool_folder.size() + native.size() > kOptionTextLimit) {
        return std::string(name);
    }
    if (!folders.tool_folder.empty()) {
        plat::create_directories(folders.data_folder + folders.tool_folder);
    }
    return folders.data_folder + folders.tool_folder + native;
}

std::string data_path(std::string_view name) {
    return data_path_in(g_folders, name);
}

std::string program_file_path(std::string_view name) {
    const std::string& program = g_folders.program_folder;
    const std::string& sub     = g_folders.data_subfolder;
    if (program.empty()) {
        return std::string(name);
    }
    std::string native = plat::classic_to_native(name);
    if (program.size() + sub.size() + native.size() >= 260) {
        return std::string(name);
    }
    std::string inside = program + sub + native;
    // A folder counts as well as a file. When neither is there, the path in the program's folder
    // is returned without a check, so the caller must still expect a missing file.
    if (plat::file_exists(inside) || plat::directory_exists(inside)) {
        return inside;
    }
    return program + native;
}
