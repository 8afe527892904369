#include "port/svc/svc_crash.h"

#include <atomic>
#include <cstdio>

#include "engine/svc/svc_missing.h"
#include "platform/clock.h"
#include "port/base/port_crash_calls.h"

// --- the log channels' block -----------------------------------------------------------------------------
// The ring of recent lines belongs to the crash reports, which are not built yet: lines are not kept, and
// the first one says so once, since every log line passes here.
void crash_note_line(const char* text) {
    (void)text;
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        svc_not_built(NOT_BUILT(31), "the crash reports' ring of recent log lines");
    }
}

// --- the message pump ---
void rest_while_inactive() {
    plat::sleep_ms(1);
}

// The crash reports' side of the lowest folders' table: each entry the routine of the same name.
// Constant-initialised, so a log line written during start-up already reaches the report's ring.
constinit const CrashCalls crash_calls = {
    .crash_note_line    = crash_note_line,
    .write_crash_report = write_crash_report,
    .show_error_window  = show_error_window,
};
