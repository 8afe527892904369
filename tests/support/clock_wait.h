// Waiting for a moment on the monotonic clock. Code that acts once a time has come (a timer's period, a
// poll's interval) is tested by waiting for that very moment, computed from the clock readings around what
// started it, rather than by a sleep with a margin guessed to be enough.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace test_support {

// Returns once plat::tick_count_ms() has reached `due`.
inline void wait_for_clock(uint64_t due) {
    for (uint64_t now = plat::tick_count_ms(); now < due; now = plat::tick_count_ms()) {
        plat::sleep_ms(static_cast<uint32_t>(due - now));
    }
}

// Polls the condition every step_ms until it holds or `seconds` have gone; whether it held.
inline bool wait_for(const std::function<bool()>& done, int seconds = 60, uint32_t step_ms = 100) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        plat::sleep_ms(step_ms);
    }
    return true;
}

}  // namespace test_support
