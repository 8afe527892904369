// The GPU presenter: the engine's 8-bit frame shown through the GPU layer (platform/gpu).
//
// Each present uploads the frame's palette indexes (and the palette, only when it changed) and resolves them
// to RGBA in one full-screen pass, taking the pixels the GPU scene drew from the scene's own buffers where
// the cover mask says so; a frame without the scene's pixels is resolved through the palette last sent on
// the processor and uploaded as RGBA. The picture is scaled into the window, letterboxed, in a second pass
// (a copy where it lands texel for texel). Work is recorded into one command buffer per frame, which the GPU
// scene and the HD uploads share before the present; it is submitted with a fence kept in a ring, so the CPU
// never runs more than framesAhead frames ahead of the GPU.
//
// The device it runs on, with the helpers every GPU user makes its objects with, is port/device's.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"
#include "port/device/port_gpu_device.h"

struct SDL_Window;

// --- start and stop --------------------------------------------------------------------------------------
// start_gpu_presenter: a device on the driver ("vulkan", or none for the layer's choice), the window claimed
// for a swapchain when asked, and the core pipelines; false with presenter_error_text set (and the presenter
// stopped again).
bool start_gpu_presenter(SDL_Window* window, const char* driver, bool claim_window);
void stop_gpu_presenter();
// presenter_hud_release: the HUD renderer's release, a step of the stop made while the device still exists;
// the HUD designs above this folder fill it at start.
extern void (*presenter_hud_release)();
// What the post effects above this folder have made for the presenter, set by them as it changes (the
// presenter never names them): whether they are on for the present whose frame was last sized (set as they
// hear `PresentFrameSized`, and cleared as they release their targets), and the texture a frame screenshot
// is drawn into through the post pass, the size of the frame the targets were made for (null without them).
struct PresenterPostEffects {
    bool                on         = false;
    plat::gpu::Texture* shotTarget = nullptr;
};
PresenterPostEffects& presenter_post_effects();

bool        gpu_presenter_running();
const char* presenter_error_text();
// The device's driver name, "none" without a device.
const char* gpu_driver_name();
// One line "category priority message" in "vantrell_gpu_debug.log" (the validation layer's messages, with
// VANTRELL_GPU_DEBUG=1).
void gpu_debug_log_output(int category, int priority, const char* message);

// gpu_present: one frame (width x height indexes, the cover mask or none, 256 palette entries of red, green,
// blue and an unread byte). True when it was presented, or, without presenting, when its passes were
// recorded.
bool gpu_present(const uint8_t* indexes, const uint8_t* cover, int width, int height, const uint8_t* palette,
                 bool palette_changed, bool present_to_window, bool check);

// upload_frame_and_palette: the palette when it changed (or was never sent), the cover mask when it was
// marked dirty, and the frame's indexes, in one copy pass; true when the GPU scene's shown buffer covers the
// frame. Otherwise the frame, resolved through the palette last sent, is uploaded into frameTexture whole.
bool upload_frame_and_palette(plat::gpu::CommandBuffer* cb, const uint8_t* indexes, const uint8_t* cover,
                              int width, int height, const uint8_t* palette, bool palette_changed);

// create_presenter_shader: a shader compiled into the program from port/window/shaders, found by its entry
// name; none without a device.
plat::gpu::Shader* create_presenter_shader(const char* entry, plat::gpu::ShaderStage stage, uint32_t samplers,
                                           uint32_t storage_buffers, uint32_t uniform_buffers);

// --- present settings of the presenter's own passes ------------------------------------------------------
void set_art_softness(int filter);
void mark_cover_dirty();
bool gpu_ground_available();
int  scene_step(int width, int height, float zoom_out);

// --- geometry --------------------------------------------------------------------------------------------
struct GpuRect {
    float x = 0, y = 0, w = 0, h = 0;
};
// letterbox_rect: where a frame of fw x fh shows in a window of w x h, inside the layers' view and with the
// offsets floored.
GpuRect letterbox_rect(float window_w, float window_h, float frame_w, float frame_h);
// fit_rect: the same fit into a given size, without the layers' inset and without rounding.
GpuRect fit_rect(float outer_w, float outer_h, float frame_w, float frame_h);
// The letterboxed width over the frame width at the last present.
float presenter_window_scale();

// --- screenshots, the GPU check and the render log -------------------------------------------------------
void request_frame_screenshot(const char* path);
bool frame_screenshot_pending();
// drop_frame_screenshot: forgets a frame screenshot asked for and not yet taken.
void drop_frame_screenshot();
bool poll_frame_screenshot(bool* ok, uint32_t* width, uint32_t* height);
void request_window_screenshot(const char* path);
bool poll_window_screenshot(bool* ok, uint32_t* width, uint32_t* height);
void gpu_check_counts(uint32_t* frames, uint32_t* mismatched);
void write_render_log();
