#include "port/svc/svc_crash.h"

#include <atomic>
#include <cstdio>

#include "engine/svc/svc_missing.h"
#include "platform/clock.h"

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
