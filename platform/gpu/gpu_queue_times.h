// What the GPU layer's queue calls cost the calling thread, and the work recorded meanwhile: a software
// driver runs a frame's passes on its own threads and may do that work, or wait for it, inside these calls.
#pragma once

#include <cstdint>

namespace plat::gpu {

struct Device;

// Since the last take: the calls' times in perf_counter ticks, the work recorded as counts.
struct QueueTimes {
    uint64_t submit     = 0;  // vkQueueSubmit
    uint64_t present    = 0;  // vkQueuePresentKHR
    uint64_t acquire    = 0;  // a swapchain picture acquired, with the wait for its slot's frame
    uint32_t draws      = 0;  // draw calls (a full-screen pass is one)
    uint32_t dispatches = 0;  // compute dispatches
    uint32_t blits      = 0;  // texture blits
};
QueueTimes take_queue_times(Device* device);

}  // namespace plat::gpu
