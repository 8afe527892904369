#include "port/svc/svc_crash.h"

#include <atomic>
#include <cstdio>

#include "platform/clock.h"

// --- the log channels' block -----------------------------------------------------------------------------
// The ring of recent lines belongs to the crash reports, which are not built yet: lines are not kept, and
// the first one says so once, since every log line passes here.
void crash_note_line(const char* text) {
    (void)text;
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        std::fputs("vantrell: crash reports are not built yet; recent log lines are not kept for them\n",
                   stderr);  // NOT_BUILT(31)
    }
}

// --- the message pump ---
void rest_while_inactive() {
    plat::sleep_ms(1);
}
