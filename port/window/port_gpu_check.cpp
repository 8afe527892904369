/*
 * Serves screenshots of the frame and of the window, compares the resolved frame with the palette
 * and writes the render log. A request only stores a path and sets its state to 1; the present
 * that serves it records the copies, sets the state to 2, waits for its fence and calls the save
 * functions, and a poll hands the result over and puts the state back to 0. Requests, results and
 * most counters live in the shared presenter object, while the palette fault, the upload count and
 * the log's write count are kept here.
 */
#include "port/window/port_gpu_check.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"
#include "port/scene/port_scene_check.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"

namespace gpu = plat::gpu;

namespace {

int      palette_fault   = -1;
// reset_gpu_check leaves this count running, so the uploads of one stretch are the difference of
// two readings.
uint64_t palette_uploads = 0;
uint32_t log_writes      = 0;

void copy_path(char (&to)[260], const char* path) {
    std::snprintf(to, sizeof to, "%s", path != nullptr ? path : "");
}

// Each pointer is cleared after its release, so this can run before a shot, after one and after a
// failed one without releasing anything twice.
void release_window_shot() {
    PortGpuPresenter& p = gpu_presenter();
    if (p.windowShotTexture != nullptr) {
        gpu::release_texture(p.device, p.windowShotTexture);
        p.windowShotTexture = nullptr;
    }
    if (p.windowShotDownload != nullptr) {
        gpu::release_transfer_buffer(p.device, p.windowShotDownload);
        p.windowShotDownload = nullptr;
    }
}

}  // namespace

// --- screenshots ----------------------------------------------------------------------------------------

void request_frame_screenshot(const char* path) {
    PortGpuPresenter& p = gpu_presenter();
    copy_path(p.frameShotPath, path);
    p.frameShotState = 1;
}

bool frame_screenshot_pending() {
    return gpu_presenter().frameShotState == 1;
}

void drop_frame_screenshot() {
    gpu_presenter().frameShotState = 0;
}

// The outputs are written only when this returns true. A request still at state 1 keeps waiting,
// unlike a window request, which its poll drops.
bool poll_frame_screenshot(bool* ok, uint32_t* width, uint32_t* height) {
    PortGpuPresenter& p = gpu_presenter();
    if (p.frameShotState != 2) {
        return false;
    }
    *ok              = p.frameShotOk;
    *width           = p.frameShotWidth;
    *height          = p.frameShotHeight;
    p.frameShotState = 0;
    return true;
}

void request_window_screenshot(const char* path) {
    PortGpuPresenter& p = gpu_presenter();
    copy_path(p.windowShotPath, path);
    p.windowShotState = 1;
}

bool poll_window_screenshot(bool* ok, uint32_t* width, uint32_t* height) {
    PortGpuPresenter& p    = gpu_presenter();
    const bool        done = p.windowShotState == 2;
    // A request that no present answered is dropped here too.
    p.windowShotState = 0;
    if (!done) {
        return false;
    }
    *ok     = p.windowShotOk;
    *width  = p.windowShotWidth;
    *height = p.windowShotHeight;
    return true;
}

bool take_window_screenshot(gpu::CommandBuffer* cb, int frame_width, int frame_height,
                            const PortGpuPresentView& view, bool effects) {
    PortGpuPresenter& p = gpu_presenter();
    int               w = 0, h = 0;
    if (p.window != nullptr) {
        SDL_GetWindowSizeInPixels(p.window, &w, &h);
    }
    if (w <= 0 || h <= 0) {
        return false;
    }
    release_window_shot();
    // The texture takes the swapchain's format because the pipelines that draw the window's
    // picture are built for that format.
    p.windowShotTexture = create_gpu_texture(
        p.swapchainFormat, gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(w), uint32_t(h));
    p.windowShotDownload =
        create_transfer_buffer(gpu::TransferUsage::kDownload, static_cast<uint32_t>(w) * uint32_t(h) * 4);
    if (p.windowShotTexture == nullptr || p.windowShotDownload == nullptr) {
        release_window_shot();
        return false;
    }
    // The size is kept with the shot: the file is written after the fence from these numbers, not
    // from whatever size the window has then.
    p.windowShotWidth  = uint32_t(w);
    p.windowShotHeight = uint32_t(h);
    draw_window_picture(cb, p.windowShotTexture, uint32_t(w), uint32_t(h), frame_width, frame_height, view,
                        effects);
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::download_from_texture(copy, {p.windowShotTexture, 0, 0, uint32_t(w), uint32_t(h)},
                               {p.windowShotDownload, 0, 0, 0});
    gpu::end_copy_pass(copy);
    return true;
}

void save_window_screenshot() {
    PortGpuPresenter& p = gpu_presenter();
    if (p.windowShotDownload != nullptr) {
        const auto* pixels =
            static_cast<const uint8_t*>(gpu::map_transfer_buffer(p.device, p.windowShotDownload, false));
        // The download holds the bytes in the swapchain's order, which can be blue first; the flag
        // passes that on to the image writer.
        const bool bgra = p.swapchainFormat == gpu::TextureFormat::kB8G8R8A8Unorm ||
                          p.swapchainFormat == gpu::TextureFormat::kB8G8R8A8UnormSrgb;
        p.windowShotOk = pixels != nullptr && save_rgba_image(pixels, p.windowShotWidth, p.windowShotHeight,
                                                              p.windowShotPath, bgra);
        gpu::unmap_transfer_buffer(p.device, p.windowShotDownload);
    }
    release_window_shot();
}

// Reads the same frameDownload as the check, so a present that serves both records a single copy.
// The caller must have waited for that present's fence.
void save_frame_screenshot(int width, int height) {
    PortGpuPresenter& p = gpu_presenter();
    const auto*       pixels =
        static_cast<const uint8_t*>(gpu::map_transfer_buffer(p.device, p.frameDownload, false));
    p.frameShotOk = pixels != nullptr &&
                    save_rgba_image(pixels, uint32_t(width), uint32_t(height), p.frameShotPath, false);
    gpu::unmap_transfer_buffer(p.device, p.frameDownload);
}

// --- the check ------------------------------------------------------------------------------------------

void run_gpu_check(const uint8_t* indexes, const uint8_t* cover, int width, int height,
                   const uint8_t* palette) {
    PortGpuPresenter& p      = gpu_presenter();
    const size_t      pixels = static_cast<size_t>(width) * height;
    const uint8_t*    kept   = nullptr;
    if (cover != nullptr) {
        uint64_t n = 0;
        for (size_t j = 0; j < pixels; ++j) {
            n += cover[j] != 0;
        }
        // Covered pixels are counted whether or not they are compared below; one covered pixel is
        // enough for the frame to count as composed.
        p.checkCovered += n;
        p.checkComposedFrames += n > 0 ? 1 : 0;
        // Covered pixels are the scene's own only while the GPU draws the scene; otherwise they must match.
        if (gpu_scene_outputs().sceneOnGpu) {
            kept = cover;
        }
    }
    const auto* got = static_cast<const uint8_t*>(gpu::map_transfer_buffer(p.device, p.frameDownload, false));
    if (got == nullptr) {
        return;
    }
    uint64_t differing = 0;
    for (size_t j = 0; j < pixels; ++j) {
        // A skipped pixel may lie in a row the present did not read back, so its bytes in the
        // buffer need not belong to this frame.
        if (kept != nullptr && kept[j] != 0) {
            continue;
        }
        const uint8_t  index  = indexes[j];
        // The expected colour comes from the caller's palette and not from the copy sent to the
        // GPU, so a palette fault set by a test shows up here as a difference. Alpha is not
        // compared.
        const uint8_t* expect = palette + index * 4;
        const uint8_t* have   = got + j * 4;
        if (expect[0] == have[0] && expect[1] == have[1] && expect[2] == have[2]) {
            continue;
        }
        // Only the first difference since the last reset is described. In a frame 640 wide, j =
        // 1290 is reported as 10,2.
        if (differing == 0 && p.checkMismatchedFrames == 0 && p.checkFirst[0] == '\0') {
            std::snprintf(p.checkFirst, sizeof p.checkFirst,
                          "frame %lu at %d,%d: index %u is %02X%02X%02X, the GPU gave %02X%02X%02X",
                          static_cast<unsigned long>(p.checkFrames), static_cast<int>(j % width),
                          static_cast<int>(j / width), unsigned(index), expect[0], expect[1], expect[2],
                          have[0], have[1], have[2]);
        }
        ++differing;
    }
    gpu::unmap_transfer_buffer(p.device, p.frameDownload);
    p.checkFrames += 1;
    if (differing > 0) {
        p.checkMismatchedFrames += 1;
        p.checkPixels += differing;
    }
    // The log is written for each of the first 16 checked frames, at every 256th, and for the
    // first 16 frames that differ, so a lasting difference does not cost a file write in every
    // present.
    if (p.checkFrames <= 16 || p.checkFrames % 256 == 0 || (differing > 0 && p.checkMismatchedFrames <= 16)) {
        write_render_log();
    }
}

void gpu_check_counts(uint32_t* frames, uint32_t* mismatched) {
    *frames     = gpu_presenter().checkFrames;
    *mismatched = gpu_presenter().checkMismatchedFrames;
}

void set_gpu_check_palette_fault(int index) {
    palette_fault = index;
}

int gpu_check_palette_fault() {
    return palette_fault;
}

void count_palette_upload() {
    ++palette_uploads;
}

uint64_t palette_upload_count() {
    return palette_uploads;
}

GpuCheckTotals gpu_check_totals() {
    const PortGpuPresenter& p = gpu_presenter();
    GpuCheckTotals          t;
    t.frames     = p.checkFrames;
    t.mismatched = p.checkMismatchedFrames;
    t.composed   = p.checkComposedFrames;
    t.pixels     = p.checkPixels;
    t.covered    = p.checkCovered;
    t.read_back  = p.checkReadBack;
    t.log_writes = log_writes;
    // This points into the presenter's own buffer and is no copy: after reset_gpu_check it reads
    // as empty text.
    t.first      = p.checkFirst;
    return t;
}

// The palette fault is taken back as well, so a test sets its fault after the reset, not before
// it.
void reset_gpu_check() {
    PortGpuPresenter& p     = gpu_presenter();
    p.checkFrames           = 0;
    p.checkMismatchedFrames = 0;
    p.checkComposedFrames   = 0;
    p.checkPixels           = 0;
    p.checkCovered          = 0;
    p.checkReadBack         = 0;
    p.checkFirst[0]         = '\0';
    log_writes              = 0;
    palette_fault           = -1;
}

// --- the render log -------------------------------------------------------------------------------------

void write_render_log() {
    // The whole text is built anew from the present counters each time, so the log tells the
    // latest state and not a history.
    const PortGpuPresenter& p = gpu_presenter();
    std::string             text;
    // snprintf cuts what does not fit at 511 characters, so a long driver text shortens its line
    // and cannot run past the buffer.
    char                    line[512];
    if (p.device != nullptr) {
        const gpu::DeviceProperties props   = gpu::properties(p.device);
        const char*                 driver  = gpu_driver_name();
        const char*                 name    = props.device_name.empty() ? "?" : props.device_name.c_str();
        const char*                 dname   = props.driver_name.empty() ? "?" : props.driver_name.c_str();
        const char*                 version = props.driver_version.c_str();
        note_system_fact("presenter", "renderer", "the GPU presenter on %s", driver);
        note_system_fact("presenter", "device", "%s, driver %s %s", name, dname, version);
        if (startup_under_way()) {
            log_startup_step("presenter", "the GPU presenter on %s, %s, driver %s %s", driver, name, dname,
                             version);
        }
        std::snprintf(line, sizeof line, "renderer=%s\ndevice=%s\ndriver=%s %s%s%s\n", driver, name, dname,
                      version, props.driver_info.empty() ? "" : " ", props.driver_info.c_str());
    } else {
        std::snprintf(line, sizeof line, "renderer=none\n");
    }
    text += line;
    if (p.checkFrames != 0 || p.checkMismatchedFrames != 0) {
        std::snprintf(line, sizeof line, "check frames=%lu mismatched=%lu pixels=%llu%s%s\n",
                      static_cast<unsigned long>(p.checkFrames),
                      static_cast<unsigned long>(p.checkMismatchedFrames),
                      static_cast<unsigned long long>(p.checkPixels),
                      p.checkFirst[0] != '\0' ? " first=" : "", p.checkFirst);
        text += line;
    }
    if (p.checkComposedFrames != 0) {
        std::snprintf(line, sizeof line, "check composed=%lu covered=%llu\n",
                      static_cast<unsigned long>(p.checkComposedFrames),
                      static_cast<unsigned long long>(p.checkCovered));
        text += line;
    }
    write_scene_stats(&text);
    // Calls are counted before it is known whether a file gets written, so a run without a data
    // folder counts them too.
    ++log_writes;
    std::string error;
    // A part run without the program's start (a test's, a benchmark's) has no data folder: the log is the
    // folder's, never a file in the folder the run started from.
    if (get_data_folder().empty() ||
        !plat::write_file_atomic(get_data_folder() + "vantrell_render.log", text, &error)) {
        // A log that cannot be written is no reason to stop presenting.
        return;
    }
}
