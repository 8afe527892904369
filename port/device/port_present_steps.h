// What a GPU present's steps cost the program's thread, summed over the presents since the last take: a
// software GPU runs the recorded passes on its own threads, so what shows here is what the program's thread
// spends in each step, its waits for that work included.
#pragma once

#include <cstdint>

enum class PresentStep : int {
    kScene,    // the scene's run: its buffers filled and uploaded, its passes recorded
    kFramed,   // of which the shown frame worked out for the scene's show pass
    kUpload,   // the frame's indexes, cover and palette put into transfer buffers
    kCompose,  // the compose pass or the shown frame's copy recorded
    kWindow,   // the window's picture recorded (the present view, the effects, the scale pass)
    kWait,     // waits for a frame still in flight before another is queued
    kCount
};

struct PresentStepTimes {
    double ms[int(PresentStep::kCount)] = {};
    double acquire_ms                   = 0;  // the swapchain's picture acquired
    double submit_ms                    = 0;  // the queue's submits
    double queue_present_ms             = 0;  // the queue's presents to the window
    // The presents to the window, and the work recorded: draw calls, compute dispatches, blits.
    uint32_t presents   = 0;
    uint32_t draws      = 0;
    uint32_t dispatches = 0;
    uint32_t blits      = 0;
};

// add_present_step_ticks: perf_counter ticks spent in a step.
void add_present_step_ticks(PresentStep step, uint64_t ticks);
// count_window_present: one more present to the window in the times.
void count_window_present();
// take_present_step_times: the times and counts since the last take, which start again from zero.
PresentStepTimes take_present_step_times();
