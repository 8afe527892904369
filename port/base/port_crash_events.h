// What the lowest folders tell the crash reports: a log line written, a classic code path reached that this
// program does not provide, and the program stopping with a message. The crash reports are the program's
// services (port/svc), above these folders, so they hear these events rather than being named here.
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_event_list.h"

// A log channel wrote a line; `text` is the line as a crash report's ring keeps it. Raised on any thread, so
// a listener takes no lock of the log's and never writes a log line itself.
struct LogLineWritten {
    const char* text = "";
};
enum class LogLineWrittenPlace {
    crash_ring,  // kept in the crash report's ring of the most recent log lines
    count
};
extern EventList<LogLineWritten, LogLineWrittenPlace> log_line_written;

// A classic code path that this program does not provide was called; the program aborts after the raise.
struct ClassicCodePathReached {
    uint32_t           exception_code = 0;
    const std::string& text;
};
enum class ClassicCodePathReachedPlace {
    crash_report,  // a report folder written for it
    count
};
extern EventList<ClassicCodePathReached, ClassicCodePathReachedPlace> classic_code_path_reached;

// The program stops with a message; it ends with code 1 once the listeners return.
struct ProgramStopped {
    const std::string& title;
    const std::string& text;
};
enum class ProgramStoppedPlace {
    error_window,  // the error window shown, returning when it is closed
    count
};
extern EventList<ProgramStopped, ProgramStoppedPlace> program_stopped;
