// The GPU presenter's own checks and pictures: frame and window screenshots, the pixel-by-pixel check of the
// resolved frame against the palette, and the render log. Each completes in the present that serves it,
// which waits for its own fence.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct PortGpuPresentView;

// take_window_screenshot: the window's picture as presented (letterbox and all) into a texture of its own
// and its download; false when the window has no size or the objects cannot be made.
bool take_window_screenshot(plat::gpu::CommandBuffer* cb, int frame_width, int frame_height,
                            const PortGpuPresentView& view, bool effects);
// After the fence: the downloads saved, the check run.
void save_window_screenshot();
void save_frame_screenshot(int width, int height);
void run_gpu_check(const uint8_t* indexes, const uint8_t* cover, int width, int height,
                   const uint8_t* palette);

// A test's wrong palette entry: the uploaded palette differs there, so the check must find it; -1 for none.
void set_gpu_check_palette_fault(int index);
int  gpu_check_palette_fault();
// The palette uploads made since the start (the palette is sent only when it changed).
void     count_palette_upload();
uint64_t palette_upload_count();
// The check's counters and its first difference, and the render log's writes (tests).
struct GpuCheckTotals {
    uint32_t    frames     = 0;
    uint32_t    mismatched = 0;
    uint32_t    composed   = 0;
    uint64_t    pixels     = 0;
    uint64_t    covered    = 0;
    uint64_t    read_back  = 0;  // bytes of the resolved frame the checked presents read back
    uint32_t    log_writes = 0;
    const char* first      = "";
};
GpuCheckTotals gpu_check_totals();
void           reset_gpu_check();
