#include "port/svc/svc_crash.h"

#include <atomic>
#include <cstdio>

#include "engine/svc/svc_missing.h"
#include "platform/clock.h"
#include "port/base/port_crash_events.h"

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

// The crash reports hear the lowest folders' lines, missing code paths and stops from before main.
namespace {
[[maybe_unused]] const bool crash_listeners_placed = [] {
    log_line_written.listen(LogLineWrittenPlace::crash_ring,
                            [](const LogLineWritten& written, void*) { crash_note_line(written.text); });
    classic_code_path_reached.listen(ClassicCodePathReachedPlace::crash_report,
                                     [](const ClassicCodePathReached& reached, void*) {
                                         write_crash_report(reached.exception_code, reached.text);
                                     });
    program_stopped.listen(ProgramStoppedPlace::error_window, [](const ProgramStopped& stopped, void*) {
        show_error_window(stopped.title, stopped.text, std::string(), std::string());
    });
    return true;
}();
}  // namespace
