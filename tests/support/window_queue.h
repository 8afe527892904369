#pragma once

// Keys and clicks a test posts for a dialog that has already closed stay in the one window queue, and the
// next test's message pump would take them as its own input (a space left over skips a movie): a test
// that posts window messages gives the queue back empty.

#include "platform/window.h"

namespace test_support {

inline void drain_window_messages() {
    plat::PortWindowMessage message{};
    // A due timer is delivered once and then waits its period again, so the loop ends; the bound only
    // guards against a queue that refills itself.
    for (int n = 0; n < 100000 && plat::peek_window_message(&message); ++n) {
    }
}

}  // namespace test_support
