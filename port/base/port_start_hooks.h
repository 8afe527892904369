// What the folders below the program's start use of it: lines and steps in its start-up log, the first frame,
// a failed start and its folders. The start (port/start) sits at the top of the tree, so these folders tell
// it of a line, a step, the first frame, a failure or the program's end through events it hears from before
// main; whether its start-up log is open and whether the start-up is over are flags here, which the start's
// log sets as it opens and as the start-up ends. The folders the start worked out from the command line (the
// program's, its data subfolder, the data folder and a check run's tool folder) are a record here, which the
// start sets as it builds its launch set-up, in its first step, and again whenever the data folder is pointed
// elsewhere; the folders below read the record.
#pragma once

#include <string>
#include <string_view>

#include "port/base/port_event_list.h"

// The folders of this run, each with its trailing separator; empty until a start-up sets them.
struct StartFolders {
    std::string program_folder;  // where the program lies
    std::string data_subfolder;  // the program's data subfolder beside it, "Data/" or "Vantrell/"
    std::string data_folder;     // where everything the program writes goes
    std::string tool_folder;     // a check run's folder inside the data folder ("mod-check/"), else empty
};
// set_start_folders: the start's launch set-up, as it is built and whenever its data folder changes (a tool
// or a test that never runs the start builds it through the same start-up function with its own folder).
// start_folders: the record as it stands.
void                set_start_folders(const StartFolders& folders);
const StartFolders& start_folders();

// A folder below the start noted a line for the start-up log under a step's name.
struct StartupLineNoted {
    const char*        step = "";
    const std::string& text;
};
enum class StartupLineNotedPlace {
    start_log,  // written to the start-up log under the step's name
    count
};
extern EventList<StartupLineNoted, StartupLineNotedPlace> startup_line_noted;

// The program is ending with `code`.
struct ProgramEndReached {
    int code = 0;
};
enum class ProgramEndReachedPlace {
    start_log,  // the start-up log's last line, the program ending with the code
    count
};
extern EventList<ProgramEndReached, ProgramEndReachedPlace> program_end_reached;

// A folder below the start finished a step of the start-up, logged under the step's name.
struct StartupStepLogged {
    const char*        step = "";
    const std::string& text;
};
enum class StartupStepLoggedPlace {
    start_log,  // written to the start-up log as a step
    count
};
extern EventList<StartupStepLogged, StartupStepLoggedPlace> startup_step_logged;

// The program showed its first frame: the start-up is over.
struct FirstFrameShown {};
enum class FirstFrameShownPlace {
    start_log,  // the start-up log's last step, its watch of a start that hangs ended
    count
};
extern EventList<FirstFrameShown, FirstFrameShownPlace> first_frame_shown;

// The start failed at a step; the process ends with code 1 once the listeners return.
struct StartFailed {
    const char*        step = "";
    const std::string& text;
};
enum class StartFailedPlace {
    start_log,  // the failure in the start-up log and its window (on standard error in quiet mode)
    count
};
extern EventList<StartFailed, StartFailedPlace> start_failed;

// log_startup_step: a step of the start-up, formatted (up to 2,047 characters) and raised as
// StartupStepLogged.
void log_startup_step(const char* step, const char* format, ...) __attribute__((format(printf, 2, 3)));
// startup_first_frame: the first frame is shown, raised as FirstFrameShown.
void startup_first_frame();
// show_start_failure: the failed step, raised as StartFailed with its text formatted as log_startup_step's,
// then the start-up log's last line and the end of the process with code 1: never returns.
[[noreturn]] void show_start_failure(const char* step, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// startup_log_line: one line of the process's start-up log, raised as StartupLineNoted; dropped while no
// start listens.
void startup_log_line(const char* step, const std::string& text);
// note_startup_log_opened: the start opened the process's start-up log; it stays open to the end.
// startup_log_opened: whether it did (a program run, not a test of a part). Any thread.
void note_startup_log_opened();
bool startup_log_opened();
// note_startup_ended: the start's log tells that the process's start-up is over: its first frame shown, a
// failed start, the program's end or crash, or another copy that holds the data folder.
// startup_under_way: whether it is not over yet (so in a test of a part, which has no start-up). Any thread.
void note_startup_ended();
bool startup_under_way();
// log_program_end: the start-up log's last line, the program ending with `code`, raised as ProgramEndReached.
void log_program_end(int code);
// get_data_folder: the folder everything the program writes goes to, with its trailing separator; empty while
// no start-up has set the record.
const std::string& get_data_folder();
// data_path: where a file of the data folder is (inside the tool folder of a check run, which it makes); the
// name itself while no start-up has set the record, or when the path would pass 259 characters.
// data_path_in: the same in the given folders.
std::string data_path(std::string_view name);
std::string data_path_in(const StartFolders& folders, std::string_view name);
// program_file_path: where a file that ships with the program is (its data subfolder when the file is there,
// else the program's folder); the name itself while no start-up has set the record, or when the path would
// reach 260 characters.
std::string program_file_path(std::string_view name);
