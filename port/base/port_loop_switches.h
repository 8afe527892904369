// The frame loop's switches as the player and the environment set them: the development mode, frame timing,
// the rest between passes and running in the background, and the frame rate's stored choice. They sit
// here, beside the settings they come from, so that the frame clock that runs by them and the Settings
// dialog that shows them read the same value. Main thread only.
#pragma once

#include <cstdint>

// --- the switches (cached at first read; the setters replace the cached value) -------------------------
// development_mode_on: the environment has VANTRELL_DLLS (any value): no frame timing and no rest.
bool development_mode_on();
// frame_timing_on: the setting "frameTiming" (on unless stored as 0), off in the development mode.
bool frame_timing_on();
// loop_rest_on: VANTRELL_LOOP_REST as a number when it is set (0 off), else the setting "loopRest" (on
// unless stored as 0).
bool loop_rest_on();
// run_in_background_on: the setting "runInBackground" (off unless stored as other than 0).
bool run_in_background_on();
void set_frame_timing(bool on);
void set_loop_rest(bool on);
void set_run_in_background(bool on);
// forget_loop_switches: every switch read again at its next use.
void forget_loop_switches();

// stored_frame_rate_choice: the setting "frameRate" as the frame-rate limit takes it: 0 to 5, and 2 when it
// is missing or anything else.
int32_t stored_frame_rate_choice();
