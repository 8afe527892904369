/*
 * Settles once whether the check is on, then counts the reported passes in one record that lasts
 * until set_pass_keep_check restarts it. Callers ask pass_keep_check_on first; the report itself
 * does not look at the switch.
 */
#include "base/pass_keep_check.h"

#include <cstdlib>

#include "base/frame_counter.h"
#include "port/base/port_log.h"

namespace {

enum class Check : uint8_t { kUnread, kOff, kOn };
struct PassKeepCheck {
    Check    check        = Check::kUnread;
    uint32_t kept_checked = 0;
    uint32_t differing    = 0;
};
PassKeepCheck g;

const PortLogChannel kPassKeepLog = {"vantrell_pass_keep.log", kLogAppend, ""};

}  // namespace

bool pass_keep_check_on() {
    if (g.check == Check::kUnread) {
        // Only the variable's presence counts, so an empty value or "0" turns the check on too.
        g.check = std::getenv("VANTRELL_PASS_KEEP_CHECK") != nullptr ? Check::kOn : Check::kOff;
    }
    return g.check == Check::kOn;
}

void set_pass_keep_check(bool on) {
    g.check        = on ? Check::kOn : Check::kOff;
    g.kept_checked = 0;
    g.differing    = 0;
}

void log_pass_keep_check(const char* name, uint32_t differences) {
    if (differences > 0) {
        // The count goes on past 1,000 though the lines stop, so the summary below still gives the
        // full number.
        if (++g.differing > 1000) {
            return;
        }
        log_printf(kPassKeepLog, "frame %u: %s differs, %u\n", game_frame_count(), name, differences);
        return;
    }
    if (++g.kept_checked % 4096 != 0) {
        return;
    }
    log_printf(kPassKeepLog, "frame %u: %lu kept and checked, %lu differ\n", game_frame_count(),
               static_cast<unsigned long>(g.kept_checked), static_cast<unsigned long>(g.differing));
}
