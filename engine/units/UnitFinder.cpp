#include "units/UnitFinder.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

enum class CheckFlag : uint8_t { kUnread, kOff, kOn };

CheckFlag check_flag        = CheckFlag::kUnread;
uint32_t  check_differences = 0;

}  // namespace

void finder_check_init() {
    check_flag = std::getenv(kFinderCheckVariable) != nullptr ? CheckFlag::kOn : CheckFlag::kOff;
}

bool finder_check_mode() {
    if (check_flag == CheckFlag::kUnread) {
        finder_check_init();
    }
    return check_flag == CheckFlag::kOn;
}

void set_finder_check_mode(bool on) {
    check_flag = on ? CheckFlag::kOn : CheckFlag::kOff;
}

void finder_check_log(const char* label, int32_t index) {
    // The count stops at its far end instead of wrapping: a wrapped count would both misreport and start
    // writing the log again.
    if (check_differences != std::numeric_limits<uint32_t>::max()) {
        ++check_differences;
    }
    if (check_differences > kFinderCheckLoggedMax) {
        return;
    }
    // Opened per line in append mode, so that every line written is on disk even when the program dies
    // right after it: the log is read after a crash more often than after a clean exit.
    std::FILE* log = std::fopen(kFinderCheckLogName, "a");
    if (log == nullptr) {
        return;
    }
    std::fprintf(log, "%s differs at %d\n", label != nullptr ? label : "", static_cast<int>(index));
    std::fclose(log);
}

uint32_t finder_check_differences() {
    return check_differences;
}

void reset_finder_check_differences() {
    check_differences = 0;
}

void set_finder_check_differences(uint32_t count) {
    check_differences = count;
}
