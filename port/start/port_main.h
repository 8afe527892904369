// The program's entry after the operating system's: decides the process's role (a one-shot tool, the room
// server, a lab worker or the game) and runs it, the game's engine entry through the program's main, in an
// order later steps rely on: the start-up log is open before the settings are read, and the classic data
// image is filled before any engine code runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the start leaves to the program's main: the process's exit code when the run ends at the start (a
// tool, the room server, a refused option or install), else the classic command tail of the game the
// engine's entry plays. The entry is the shell's, above the start, so the main calls it itself and hands its
// answer to port_end_engine_run.
struct PortStart {
    bool        engine_runs = false;
    int         exit_code   = 0;  // when the engine does not run
    std::string command_tail;     // when it does
};
// Takes the argument list (the program's own path first).
PortStart port_main(int argc, char** argv);
// After the engine's entry answered its code: waits for the start's own jobs, ends a room's join and logs the
// end; returns the process exit code.
int port_end_engine_run(int engine_code);

// The exit code of a command line with an option the program does not know, as shells use for misuse.
inline constexpr int kExitUnknownOption = 2;
// The exit code of a run that asked for an option that waits for a subsystem still to come (the help marks
// each "waits for"): a script can tell "not there yet" from a failure of what is there.
inline constexpr int kExitNotBuilt = 3;

// answer_without_starting: `--help`, `--version`, an unknown option or a missing or unreadable value
// answered at once (their exit code); -1 when the program must start.
int answer_without_starting();

// The game folder, first match wins: `--install-folder` asking for a classic install there; VANTRELL_GAME
// (a folder, or a file whose folder is taken); the kept classic install; the default. Never fails.
std::string find_game_folder(const std::string& default_folder);

// True when the folder holds "MarrDat.mpq", or when the Vividset storage is the data source.
bool has_game_files(const std::string& folder);

// Ends the start through the start-up log's failure window under the step name.
[[noreturn]] void fatal_start_errorf(const char* step, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// One library of VANTRELL_DLLS: its path and the entry point to call.
struct DevelopmentLibrary {
    std::string path;
    std::string entry;
};
// Splits a VANTRELL_DLLS value at ";" (empty pieces skipped), each piece "path" or "path@entry".
std::vector<DevelopmentLibrary> parse_development_dlls(const std::string& value);
// Loads the libraries VANTRELL_DLLS names and calls each one's entry point with the thread's id.
void load_development_dlls();

// Logs and writes where the game's files come from.
void write_init_log(const std::string& game_folder, uint32_t matched, uint32_t unmatched);

// The classic command line without the program's own name and the blanks after it.
std::string command_tail(const std::string& command_line);
