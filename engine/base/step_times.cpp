/*
 * Sums clock differences per step while timing is on; a begin's reading is handed back to the
 * matching end.
 */
#include "base/step_times.h"

#include "platform/clock.h"

namespace {

bool      timing_on = false;
StepTimes times{};

}  // namespace

void start_step_timing() {
    times     = {};
    timing_on = true;
}

void stop_step_timing() {
    timing_on = false;
}

bool step_timing_on() {
    return timing_on;
}

const StepTimes& step_times() {
    return times;
}

uint64_t step_time_begin() {
    return timing_on ? plat::perf_counter() : 0;
}

void step_time_end(StepTimeKind kind, uint64_t begun) {
    // A begun of 0 means timing was off at the reading; subtracting it would add the whole clock
    // value.
    if (!timing_on || begun == 0 || kind < 0 || kind >= kStepTimeKinds) {
        return;
    }
    times.ns[kind] += plat::perf_counter() - begun;  // the counter counts nanoseconds
}

void step_frame_timed() {
    if (timing_on) {
        ++times.frames;
    }
}
