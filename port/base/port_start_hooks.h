// What the folders below the program's start use of it: lines in its start-up log and its data folder. The
// start (port/start) sits at the top of the tree, so these folders reach it through this table, which it
// fills before main; the start-up log and the launch record behind it are still made on first use, as before.
#pragma once

#include <string>
#include <string_view>

struct StartHooks {
    void (*log_line)(const char* step, const std::string& text);
    bool (*log_opened)();
    void (*program_end)(int code);
    const std::string& (*data_folder)();
    std::string (*data_path)(std::string_view name);
    std::string (*program_file_path)(std::string_view name);
};
extern StartHooks start_hooks;

// startup_log_line: one line of the process's start-up log; dropped while no start has filled the table.
void startup_log_line(const char* step, const std::string& text);
// startup_log_opened: the process's start-up log is open (a program run, not a test of a part).
bool startup_log_opened();
// log_program_end: the start-up log's last line, the program ending with `code`.
void log_program_end(int code);
// get_data_folder: the folder everything the program writes goes to, with its trailing separator; empty while
// no start has filled the table.
const std::string& get_data_folder();
// data_path: where a file of the data folder is (the tool folder of a check run in its place); the name
// itself while no start has filled the table.
std::string data_path(std::string_view name);
// program_file_path: where a file that ships with the program is (its data subfolder when the file is there,
// else the program's folder); the name itself while no start has filled the table.
std::string program_file_path(std::string_view name);
