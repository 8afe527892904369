// The test switches of the presenter's start guard, linked only into the program the tests start
// (vantrell-switched), never into the shipped one: VANTRELL_TEST_GPU_HANG names a GPU driver whose start
// hangs on purpose, VANTRELL_TEST_WATCHDOG_MS a short watchdog. They are set before main, ahead of video
// set-up.
#include <cstdlib>

#include "port/window/port_presenter_choice.h"

namespace {

[[maybe_unused]] const bool switches_set = [] {
    PresenterStartSwitches switches;
    switches.hang_driver = std::getenv("VANTRELL_TEST_GPU_HANG");
    if (const char* ms = std::getenv("VANTRELL_TEST_WATCHDOG_MS"); ms != nullptr) {
        switches.watchdog_ms = std::atoi(ms);
    }
    set_presenter_start_switches(switches);
    return true;
}();

}  // namespace
