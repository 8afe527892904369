// What the lowest folders need of the crash reports: a log line kept for the next report, the report of a
// classic code path that is missing, and the error window of a program that stops. The crash reports are
// the program's services (port/svc), above these folders, so they never name them: they call this table,
// which the crash reports define with their routines (each entry carries the routine's own name). The
// entries are constant from the start, so a log line or a stop at any moment reaches them.
#pragma once

#include <cstdint>
#include <string>

struct CrashCalls {
    // Keeps one line in the crash report's ring of the most recent log lines. Any thread, no lock.
    void (*crash_note_line)(const char* text);
    // Writes a report folder for an engine fatal error and starts the program to show it.
    void (*write_crash_report)(uint32_t exception_code, const std::string& text);
    // Shows the error window and returns when it is closed (without a window: the lines on standard error).
    void (*show_error_window)(const std::string& title, const std::string& text, const std::string& details,
                              const std::string& open_path);
};
extern const CrashCalls crash_calls;
