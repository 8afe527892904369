// The error log: "Errors/<user><minor><build><revision>.ERR" in the data folder, emptied at the first open
// that finds it past 64 KB, appended to through a 4,096-byte buffer. Every folder of the engine may write to
// it; the shell closes it at the program's end.
#pragma once

#include <string>

void        begin_error_log_entry();
void        write_error_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void        close_error_log(bool close_file);
bool        open_error_log_file();
std::string error_log_path();
// Points the error log at another folder (tests); "" goes back to the data folder's "Errors/".
void set_error_log_folder(const std::string& folder);
