// The time the game's logic spends in each of its steps, summed over the frames while a benchmark or a
// tool asks for it, so that it can say which share of a frame each step takes. Only the clock is read:
// nothing here is game state, is saved or hashed, or feeds back into a frame.
#pragma once

#include <cstdint>

enum StepTimeKind : int {
    kStepUnits,      // the unit step, the pathfinder's time inside it included
    kStepPathing,    // the units' path requests (inside the unit step)
    kStepBullets,    // the bullet step
    kStepAi,         // the computers' frame
    kStepVision,     // the periodic refresh of the fog and the reveal flags
    kStepStateHash,  // hashing the state after a frame (timed by whoever hashes)
    kStepFrame,      // whole logic frames
    kStepTimeKinds,
};

struct StepTimes {
    uint64_t ns[kStepTimeKinds];
    uint32_t frames;  // logic frames timed
};

// start_step_timing: the sums start again from 0 and the steps are timed until stop_step_timing.
void             start_step_timing();
void             stop_step_timing();
bool             step_timing_on();
const StepTimes& step_times();

// step_time_begin: the clock's reading when timing is on, else 0; step_time_end adds the time since that
// reading to the step's sum (nothing when timing is off or was off at the reading).
uint64_t step_time_begin();
void     step_time_end(StepTimeKind kind, uint64_t begun);
// step_frame_timed: one more logic frame is in the sums.
void step_frame_timed();
