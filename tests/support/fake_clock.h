// A performance counter of the test's own, in nanoseconds, put in place of the system's for the frame clock,
// the frame-rate limit, the camera and everything else that reads clock_counter; the system's is given back
// when the test ends.
#pragma once

#include <cstdint>

#include "port/view/port_frame_clock.h"

namespace test_support {

class FakeClock {
public:
    static constexpr uint64_t kFrequency = 1000000000ULL;

    explicit FakeClock(uint64_t start_seconds = 10) {
        now() = start_seconds * kFrequency;
        set_clock_counter(&read, kFrequency);
    }
    ~FakeClock() { set_clock_counter(nullptr, 0); }
    FakeClock(const FakeClock&)            = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    static uint64_t& now() {
        static uint64_t value = 0;
        return value;
    }
    static void advance_ms(double ms) { now() += static_cast<uint64_t>(ms * 1e6); }

private:
    static uint64_t read() { return now(); }
};

}  // namespace test_support
