/*
 * Runs the GPU device from start to stop and turns each 8-bit frame into the picture in the
 * window. Starting builds the pipelines, samplers and palette texture, and textures of the frame's
 * size follow with the first present. A present uploads the indexes or an already resolved frame,
 * composes the scene's pixels into the frame texture, lets the HD renderer and the post effects
 * add their part, draws the window's picture and submits. The steps share the presenter object,
 * the scene's outputs, and the cover and composed-frame marks kept here, which decide what a
 * present may leave out. Stopping first lets the GPU finish, then releases everything and clears
 * those marks.
 */
#include "port/window/port_gpu_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/video/window_frame.h"
#include "platform/clock.h"
#include "platform/gpu/gpu_queue_times.h"
#include "platform/gpu/gpu_shader_table.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/device/port_present_steps.h"
#include "port/front/port_frame_rate.h"
#include "port/front/port_ui_gpu.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/window/port_gpu_check.h"
#include "port/window/port_gpu_video.h"
#include "port/window/port_present_view.h"
#include "port/window/port_presenter_events.h"

// The presenter's shaders, compiled into the program from port/window/shaders.
extern const plat::gpu::ShaderTable kPresenterShaders;

namespace gpu = plat::gpu;

namespace {

constexpr const char* kSection = "vantrell";

// Bound once, before the program's main code runs, to the object gpu_presenter() returns; starting
// and stopping refill that object's members and never replace it.
PortGpuPresenter&          presenter     = gpu_presenter();
const PortGpuSceneOutputs& scene_outputs = gpu_scene_outputs();

// The palette as last sent to the GPU, RGBA words: a frame without the scene's pixels is resolved through
// it on the processor, since a software GPU's full-screen pass costs many times the lookup.
uint32_t sent_palette[256] = {};

// True while the GPU's copy of the cover mask may be out of date. New size objects, a start and
// mark_cover_dirty set it; only an upload of the mask clears it.
bool  cover_dirty     = true;
// Window pixels per frame pixel in the last window picture drawn. It keeps its value through
// presents that draw none, and scene_step reads it.
float window_scale    = 1.0f;
// -1 until scene_step has looked at the environment, then 0 for no override or the step asked for.
int   scene_step_env  = -1;
bool  shown_last_time = false;

// What the frame texture holds after a present that composed the scene's pixels into it: the picture of
// these indexes under the scene outputs numbered `scene` (each set_gpu_scene_outputs numbers them anew).
// A present of the same indexes, cover, palette and outputs finds its picture there already: a still game
// shows the same frame pass after pass, and the compose is a pass over every pixel.
struct ComposedFrame {
    bool                 valid  = false;
    // Whether the scene's RGB picture went into the compose. The same indexes give another picture
    // without it, so this has to agree before the texture is used again.
    bool                 full   = false;
    uint64_t             scene  = 0;
    int                  width  = 0;
    int                  height = 0;
    std::vector<uint8_t> indexes;
};
ComposedFrame composed;

const PortLogChannel kGpuDebugLog = {"vantrell_gpu_debug.log", kLogFresh, ""};

void set_error(const char* what, const std::string& why) {
    std::snprintf(presenter.errorText, sizeof presenter.errorText, "%s: %s", what, why.c_str());
}

bool env_starts_with_one(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] == '1';
}

// The validation layer's messages, one line each, for a driver fault that only shows on some machines.
void gpu_debug_message(void*, bool error, const char* message) {
    gpu_debug_log_output(0, error ? 1 : 0, message);
}

// The event comes first, while the textures still exist, so that a listener can let go of what it
// built on them. With the size set to 0 the next ensure_size_objects builds everything anew.
void release_size_objects() {
    presenter_size_released.raise({});
    release_on_presenter(presenter.indexTexture, gpu::release_texture);
    release_on_presenter(presenter.frameTexture, gpu::release_texture);
    release_on_presenter(presenter.indexUpload, gpu::release_transfer_buffer);
    release_on_presenter(presenter.frameUpload, gpu::release_transfer_buffer);
    release_on_presenter(presenter.frameDownload, gpu::release_transfer_buffer);
    release_on_presenter(presenter.coverBuffer, gpu::release_buffer);
    release_on_presenter(presenter.coverUpload, gpu::release_transfer_buffer);
    release_on_presenter(presenter.coverTexture, gpu::release_texture);
    release_on_presenter(presenter.shownTexture, gpu::release_texture);
    release_on_presenter(presenter.shownRgbTexture, gpu::release_texture);
    presenter.frameWidth  = 0;
    presenter.frameHeight = 0;
}

// The mask has one byte per pixel, rounded up to whole 4-byte words for the storage buffer: 641 x
// 481 is 308321 pixels and takes 308324 bytes.
uint32_t cover_bytes(int width, int height) {
    return (static_cast<uint32_t>(width) * static_cast<uint32_t>(height) + 3u) & ~3u;
}

// Either all objects of the size exist or none do: if one cannot be made, the others are released
// and the next present tries again. The size is noted only after the last test, so it never
// describes a partial set.
bool ensure_size_objects(int w, int h) {
    if (presenter.indexTexture != nullptr && presenter.frameWidth == w && presenter.frameHeight == h) {
        return true;
    }
    release_size_objects();
    const uint32_t pixels = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    presenter.indexTexture =
        create_gpu_texture(gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, uint32_t(w), uint32_t(h));
    presenter.frameTexture =
        create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm,
                           gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(w), uint32_t(h));
    presenter.indexUpload   = create_transfer_buffer(gpu::TransferUsage::kUpload, pixels);
    presenter.frameUpload   = create_transfer_buffer(gpu::TransferUsage::kUpload, pixels * 4);
    presenter.frameDownload = create_transfer_buffer(gpu::TransferUsage::kDownload, pixels * 4);
    presenter.coverBuffer =
        gpu::create_buffer(presenter.device, gpu::kBufferGraphicsStorageRead, cover_bytes(w, h));
    presenter.coverUpload = create_transfer_buffer(gpu::TransferUsage::kUpload, cover_bytes(w, h));
    presenter.coverTexture =
        create_gpu_texture(gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, uint32_t(w), uint32_t(h));
    presenter.shownTexture =
        create_gpu_texture(gpu::TextureFormat::kR8Unorm, gpu::kTextureSampler, uint32_t(w), uint32_t(h));
    presenter.shownRgbTexture = create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler,
                                                   uint32_t(w), uint32_t(h));
    // The new mask buffer and frame texture hold nothing yet, so the mask must be sent again and
    // no earlier compose may be taken as still there.
    cover_dirty               = true;
    composed.valid            = false;
    if (presenter.indexTexture == nullptr || presenter.frameTexture == nullptr ||
        presenter.indexUpload == nullptr || presenter.frameUpload == nullptr ||
        presenter.frameDownload == nullptr || presenter.coverBuffer == nullptr ||
        presenter.coverUpload == nullptr || presenter.coverTexture == nullptr ||
        presenter.shownTexture == nullptr || presenter.shownRgbTexture == nullptr) {
        release_size_objects();
        return false;
    }
    presenter.frameWidth  = w;
    presenter.frameHeight = h;
    return true;
}

gpu::Shader* presenter_shader(const char* entry, gpu::ShaderStage stage, uint32_t samplers, uint32_t storage,
                              uint32_t uniforms) {
    return create_presenter_shader(entry, stage, samplers, storage, uniforms);
}

}  // namespace

void gpu_debug_log_output(int category, int priority, const char* message) {
    log_printf(kGpuDebugLog, "%d %d %s", category, priority, message);
}

// --- helpers --------------------------------------------------------------------------------------------

gpu::Shader* create_presenter_shader(const char* entry, gpu::ShaderStage stage, uint32_t samplers,
                                     uint32_t storage_buffers, uint32_t uniform_buffers) {
    // Shaders are found by their entry name; a name missing from the table gives null, which
    // start_gpu_presenter treats like a shader that could not be built.
    const gpu::EmbeddedShader* code = gpu::find_shader(kPresenterShaders, entry);
    if (code == nullptr) {
        return nullptr;
    }
    return create_gpu_shader(code->words, code->count, entry, stage, samplers, storage_buffers,
                             uniform_buffers);
}

// --- start and stop -------------------------------------------------------------------------------------

bool start_gpu_presenter(SDL_Window* window, const char* driver, bool claim_window) {
    // A second start replaces the running device, so everything made on the old one is released
    // before the pointer is overwritten.
    if (presenter.device != nullptr) {
        stop_gpu_presenter();
    }
    presenter.errorText[0] = '\0';
    start_hd_switches();
    const bool debug = env_starts_with_one("VANTRELL_GPU_DEBUG");
    if (debug) {
        gpu::set_debug_message_hook(&gpu_debug_message, nullptr);
    }
    std::string why;
    presenter.device = gpu::create_device(gpu::kShaderFormatSpirv, debug, driver, &why);
    if (presenter.device == nullptr) {
        set_error("no device", why);
        return false;
    }
    window_presenters.gpu     = true;
    presenter.window          = window;
    // The format for a run without a claimed window. It is replaced below once the swapchain
    // exists, and that must come before the scale pipelines, which are built for this format.
    presenter.swapchainFormat = gpu::TextureFormat::kR8G8B8A8Unorm;
    if (claim_window) {
        if (!gpu::claim_window(presenter.device, window)) {
            set_error("the window's swapchain", gpu::last_error(presenter.device));
            stop_gpu_presenter();
            return false;
        }
        presenter.claimed = true;
        double vsync      = 1;
        // Vertical sync is off only when the setting is there and is exactly 0; a missing setting
        // leaves it on.
        apply_present_vsync(!(settings_get_number(kSection, "vsync", vsync) && vsync == 0));
        presenter.swapchainFormat = gpu::swapchain_texture_format(presenter.device, window);
    }
    // The environment goes before the setting, but only as a whole positive number: "3" gives 3,
    // "5000" is held to 1000, and "3x" or "0" is ignored. Without either, 2 is used.
    int         ahead = 0;
    const char* env   = std::getenv("VANTRELL_FRAMES_AHEAD");
    char*       end   = nullptr;
    if (env != nullptr) {
        const long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v > 0) {
            ahead = static_cast<int>(std::min(v, 1000L));
        }
    }
    if (ahead == 0) {
        double setting = 2;
        ahead = settings_get_number(kSection, "framesAhead", setting) ? static_cast<int>(setting) : 2;
    }
    set_frames_in_flight(ahead);

    gpu::Shader* vs      = create_fullscreen_vertex_shader();
    gpu::Shader* compose = presenter_shader("PSCompose", gpu::ShaderStage::kFragment, 4, 0, 0);
    gpu::Shader* scale   = presenter_shader("PSScale", gpu::ShaderStage::kFragment, 2, 2, 1);
    gpu::Shader* flat_vs = presenter_shader("VSScaleFlat", gpu::ShaderStage::kVertex, 0, 0, 1);
    gpu::Shader* flat    = presenter_shader("PSScaleFlat", gpu::ShaderStage::kFragment, 1, 0, 0);
    if (vs != nullptr && compose != nullptr && scale != nullptr) {
        presenter.composePipeline =
            create_fullscreen_pipeline(vs, compose, gpu::TextureFormat::kR8G8B8A8Unorm, false);
        presenter.scalePipeline = create_fullscreen_pipeline(vs, scale, presenter.swapchainFormat, false);
        // Without it a still view goes through PSScale, which draws it the same, only slower.
        presenter.scaleFlatPipeline =
            create_fullscreen_pipeline(flat_vs, flat, presenter.swapchainFormat, false);
    }
    // The result is kept instead of ending the start here, so that the common test below can tell
    // which group of objects failed in its error text.
    const bool scene_built = create_scene_pipelines();
    if (vs != nullptr) {
        // These two are left out of the final test. Without PSComposeFull the present uses the
        // plain compose, and without PSGround gpu_ground_available answers false.
        gpu::Shader* full   = presenter_shader("PSComposeFull", gpu::ShaderStage::kFragment, 4, 0, 0);
        gpu::Shader* ground = presenter_shader("PSGround", gpu::ShaderStage::kFragment, 1, 2, 1);
        presenter.composeFullPipeline =
            create_fullscreen_pipeline(vs, full, gpu::TextureFormat::kR8G8B8A8Unorm, false);
        presenter.groundPipeline =
            create_fullscreen_pipeline(vs, ground, gpu::TextureFormat::kR8G8B8A8Unorm, false);
        release_on_presenter(full, gpu::release_shader);
        release_on_presenter(ground, gpu::release_shader);
        // The HD pipelines may fail alone: the classic picture shows then.
        create_hd_pipelines(presenter.device);
        // Without the overlay movies fall back to the 8-bit screen; the presenter itself still runs.
        create_video_pipelines(vs);
    }
    // The post effects' pipelines are made when the effects are first on; their tunables exist from here.
    gpu_presenter_started.raise({});
    // The vertex shader is shared by several pipelines, the video's among them, so the shaders go
    // only after the last of these has been made.
    release_on_presenter(vs, gpu::release_shader);
    release_on_presenter(compose, gpu::release_shader);
    release_on_presenter(scale, gpu::release_shader);
    release_on_presenter(flat_vs, gpu::release_shader);
    release_on_presenter(flat, gpu::release_shader);

    gpu::SamplerInfo nearest;
    presenter.nearestSampler = gpu::create_sampler(presenter.device, nearest);
    gpu::SamplerInfo linear;
    linear.min_filter       = gpu::Filter::kLinear;
    linear.mag_filter       = gpu::Filter::kLinear;
    presenter.linearSampler = gpu::create_sampler(presenter.device, linear);
    // One row of 256 RGBA texels, 256 * 4 = 1024 bytes: a palette index is the column.
    presenter.paletteTexture =
        create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler, 256, 1);
    presenter.paletteUpload = create_transfer_buffer(gpu::TransferUsage::kUpload, 1024);

    if (presenter.composePipeline != nullptr && presenter.scalePipeline != nullptr && scene_built &&
        presenter.nearestSampler != nullptr && presenter.linearSampler != nullptr &&
        presenter.paletteTexture != nullptr && presenter.paletteUpload != nullptr) {
        // The new palette texture is empty, so the first present must send the palette even if its
        // caller says that nothing changed.
        presenter.paletteUploaded = false;
        cover_dirty               = true;
        set_scene_presenter_active(true);
        write_render_log();
        return true;
    }
    // The error text is written before the stop because last_error needs the device; the stop
    // leaves the text in place for presenter_error_text.
    set_error(scene_built ? "the present's shaders, pipelines or textures" : "the scene's pipelines",
              gpu::last_error(presenter.device));
    stop_gpu_presenter();
    return false;
}

void (*presenter_hud_release)() = nullptr;

// Does nothing without a device, and also cleans up after a start that failed halfway. The order
// matters: recorded work is submitted, the GPU finishes, the objects go, and the device goes last.
void stop_gpu_presenter() {
    if (presenter.device == nullptr) {
        return;
    }
    // A command buffer taken but not yet submitted may use objects released below, so it is handed
    // to the GPU first and waited for with the rest.
    if (presenter.pendingCommandBuffer != nullptr) {
        submit_with_fence_ring(take_presenter_command_buffer());
    }
    gpu::wait_for_idle(presenter.device);
    wait_presenter_fences();
    // The render log ends with the checks' totals of the whole run, not those of their last periodic write.
    write_render_log();
    set_scene_presenter_active(false);
    release_scene_gpu();
    if (presenter_hud_release != nullptr) {
        presenter_hud_release();
    }
    release_front_drawing();
    release_video_pipelines();
    release_on_presenter(presenter.windowShotTexture, gpu::release_texture);
    release_on_presenter(presenter.windowShotDownload, gpu::release_transfer_buffer);
    release_size_objects();
    // Listeners are told while the device still exists, so they can release their own objects on
    // it.
    gpu_presenter_stopping.raise({});
    release_on_presenter(presenter.groundTexture, gpu::release_texture);
    presenter.groundTextureWidth = presenter.groundTextureHeight = 0;
    release_on_presenter(presenter.composeFullPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(presenter.groundPipeline, gpu::release_graphics_pipeline);
    // A later start begins with no ground: the last scene's full-colour switch would otherwise ask the next
    // one's 8-bit ground for an RGB map it never made.
    presenter.groundOn         = false;
    presenter.groundFullColour = false;
    presenter.groundWidth = presenter.groundRows = 0;
    release_hd_renderer();
    release_on_presenter(presenter.composePipeline, gpu::release_graphics_pipeline);
    release_on_presenter(presenter.scalePipeline, gpu::release_graphics_pipeline);
    release_on_presenter(presenter.scaleFlatPipeline, gpu::release_graphics_pipeline);
    release_on_presenter(presenter.nearestSampler, gpu::release_sampler);
    release_on_presenter(presenter.linearSampler, gpu::release_sampler);
    release_on_presenter(presenter.paletteTexture, gpu::release_texture);
    release_on_presenter(presenter.paletteUpload, gpu::release_transfer_buffer);
    if (presenter.claimed) {
        // The swapchain belongs to both the window and the device, so the claim ends before the
        // device is destroyed; a window that was never claimed is left alone.
        gpu::release_window(presenter.device, presenter.window);
    }
    gpu::destroy_device(presenter.device);
    gpu::set_debug_message_hook(nullptr, nullptr);
    presenter.device          = nullptr;
    window_presenters.gpu     = false;
    presenter.window          = nullptr;
    presenter.claimed         = false;
    presenter.paletteUploaded = false;
    presenter.swapchainFormat = gpu::TextureFormat::kR8G8B8A8Unorm;
    // The scene's outputs name buffers of the device just destroyed. Empty outputs keep a later
    // present from composing with them.
    set_gpu_scene_outputs(PortGpuSceneOutputs{});
    composed.valid = false;
}

PresenterPostEffects& presenter_post_effects() {
    // Made on the first call, so code that runs during static initialisation can ask for it in any
    // order.
    static PresenterPostEffects post;
    return post;
}

bool gpu_presenter_running() {
    return presenter.device != nullptr;
}

const char* presenter_error_text() {
    return presenter.errorText;
}

const char* gpu_driver_name() {
    return presenter.device != nullptr ? gpu::driver_name(presenter.device) : "none";
}

namespace {

// The ticks from the timer's making to its end, added to its step.
class StepTimer {
public:
    explicit StepTimer(PresentStep step) : step_(step), start_(plat::perf_counter()) {}
    ~StepTimer() { add_present_step_ticks(step_, plat::perf_counter() - start_); }
    // A copy would add the same stretch of time a second time when it ends.
    StepTimer(const StepTimer&)            = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    PresentStep step_;
    uint64_t    start_;
};

}  // namespace

// --- settings of the presenter's own passes -------------------------------------------------------------

void set_art_softness(int filter) {
    // Maps the setting 0 to 3 onto 0 to 1: 2 becomes 0.67, and values outside are held to the
    // nearest end.
    presenter.artSoftness = static_cast<float>(std::clamp(filter, 0, 3)) / 3.0f;
}

// Must be called whenever the cover's contents change. The present never compares the mask itself,
// so without this call it would keep the old mask and might even keep the old picture.
void mark_cover_dirty() {
    cover_dirty = true;
}

bool gpu_ground_available() {
    // The ground's source is the GPU scene's; without the scene there is none.
    return presenter.groundPipeline != nullptr && scene_outputs.sceneOnGpu && presenter.groundWidth > 0;
}

// Chooses how many frame pixels one step of the scene spans, as a power of two: from the
// environment if set, else from the zoom, then raised until the stepped size fits 8192 in both
// directions.
int scene_step(int width, int height, float zoom_out) {
    // The environment is read once per run. Text that is no number, 0 and negative values all
    // count as no override.
    if (scene_step_env < 0) {
        const char* v  = std::getenv("VANTRELL_SCENE_STEP");
        const long  n  = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
        scene_step_env = n > 0 ? static_cast<int>(std::min(n, 1000L)) : 0;
    }
    int step = 1;
    if (scene_step_env > 0) {
        const int v = scene_step_env;
        // An override is cut down to a power of two: 3 gives 2, 7 gives 4, and 8 or more gives 8.
        step        = v == 1 ? 1 : v <= 3 ? 2 : v <= 7 ? 4 : 8;
    } else {
        const float scale = window_scale > 0 ? window_scale : 1.0f;
        // The step doubles while four steps still fit into the zoom measured in window pixels. A
        // zoom of 9 at scale 1 passes 4 and 8 but not 16, so the step is 4; from 16 on it is 8,
        // the most this loop gives.
        while (step < 7 && 4.0f * static_cast<float>(step) <= zoom_out / scale) {
            step *= 2;
        }
    }
    // The sizes are rounded up: a width of 20000 is too large at step 1 and at step 2 (10000), and
    // fits at step 4 (5000). The loop ends at 16 whether the size fits or not.
    while (step < 16 && ((width + step - 1) / step > 8192 || (height + step - 1) / step > 8192)) {
        step *= 2;
    }
    return step;
}

// --- geometry -------------------------------------------------------------------------------------------

GpuRect fit_rect(float outer_w, float outer_h, float frame_w, float frame_h) {
    // Sizes of 0 or below give the rectangle as GpuRect makes it, which also avoids a division by
    // zero.
    GpuRect r;
    if (outer_w <= 0 || outer_h <= 0 || frame_w <= 0 || frame_h <= 0) {
        return r;
    }
    const float frame_ratio = frame_w / frame_h;
    const float outer_ratio = outer_w / outer_h;
    // Ratios that agree this closely fill the whole area, so that rounding does not leave a thin
    // bar at one side.
    if (std::fabs(frame_ratio - outer_ratio) < 0.0001f) {
        r.w = outer_w;
        r.h = outer_h;
    } else if (frame_ratio > outer_ratio) {
        r.w = outer_w;
        r.h = std::floor(outer_w / frame_w * frame_h);
        r.y = (outer_h - r.h) / 2;
    } else {
        // The area is wider than the frame, so the bars stand left and right: 640 x 480 in 1920 x
        // 1080 becomes 1440 x 1080 at x = 240.
        r.h = outer_h;
        r.w = std::floor(outer_h / frame_h * frame_w);
        r.x = (outer_w - r.w) / 2;
    }
    return r;
}

GpuRect letterbox_rect(float window_w, float window_h, float frame_w, float frame_h) {
    float ox = 0, oy = 0, aw = window_w, ah = window_h;
    layer_view_rect(window_w, window_h, &ox, &oy, &aw, &ah);
    GpuRect r = fit_rect(aw, ah, frame_w, frame_h);
    // The corner is set on a whole pixel after the view's offset is added, since halving an odd
    // remainder leaves half a pixel: 1024 wide in 1367 starts at 171 and not at 171.5.
    r.x       = std::floor(r.x + ox);
    r.y       = std::floor(r.y + oy);
    return r;
}

float presenter_window_scale() {
    return window_scale;
}

// --- the present ----------------------------------------------------------------------------------------

bool upload_frame_and_palette(gpu::CommandBuffer* cb, const uint8_t* indexes, const uint8_t* cover, int w,
                              int h, const uint8_t* palette, bool palette_changed) {
    const uint32_t pixels = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    const bool     shown_ok =
        cover != nullptr && scene_outputs.shown != nullptr && scene_outputs.shownSize >= pixels;
    bool mask = false;
    // A dirty mask is sent only when the scene's pixels are used. Otherwise the mark stays, and
    // the next frame that needs the mask sends it.
    if (shown_ok && cover_dirty) {
        auto* m =
            static_cast<uint8_t*>(gpu::map_transfer_buffer(presenter.device, presenter.coverUpload, true));
        if (m != nullptr) {
            std::memcpy(m, cover, pixels);
            // The padding after the last pixel is cleared, since the buffer copy takes the rounded
            // size.
            std::memset(m + pixels, 0, cover_bytes(w, h) - pixels);
            gpu::unmap_transfer_buffer(presenter.device, presenter.coverUpload);
            mask = true;
        }
    }
    bool colours = false;
    // While a test has a fault set the palette goes up in every present, so a changed or removed
    // fault does not wait for the next palette change.
    if (palette_changed || !presenter.paletteUploaded || gpu_check_palette_fault() >= 0) {
        auto* p =
            static_cast<uint8_t*>(gpu::map_transfer_buffer(presenter.device, presenter.paletteUpload, true));
        if (p != nullptr) {
            for (int i = 0; i < 256; ++i) {
                p[i * 4]     = palette[i * 4];
                p[i * 4 + 1] = palette[i * 4 + 1];
                p[i * 4 + 2] = palette[i * 4 + 2];
                p[i * 4 + 3] = 255;
            }
            const int fault = gpu_check_palette_fault();
            if (fault >= 0 && fault < 256) {
                // Inverts the red byte of that entry: 0x10 becomes 0xEF, so the colour differs
                // whatever it was.
                p[fault * 4] ^= 0xFF;
            }
            // Taken from the uploaded bytes and not from the caller's palette, so a frame resolved
            // on the processor shows the same colours as one resolved on the GPU, a test's fault
            // included.
            std::memcpy(sent_palette, p, sizeof sent_palette);
            gpu::unmap_transfer_buffer(presenter.device, presenter.paletteUpload);
            colours = true;
        }
    }
    // The indexes go to the compose pass; a frame without the scene's pixels is resolved here and goes to
    // the frame texture as it is.
    gpu::TransferBuffer* upload = shown_ok ? presenter.indexUpload : presenter.frameUpload;
    void*                to     = gpu::map_transfer_buffer(presenter.device, upload, true);
    if (to != nullptr && shown_ok) {
        std::memcpy(to, indexes, pixels);
    } else if (to != nullptr) {
        auto* rgba = static_cast<uint32_t*>(to);
        for (uint32_t i = 0; i < pixels; ++i) {
            rgba[i] = sent_palette[indexes[i]];
        }
    }
    if (to != nullptr) {
        gpu::unmap_transfer_buffer(presenter.device, upload);
    }
    gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
    gpu::upload_to_texture(
        copy, {upload, 0, 0, 0},
        {shown_ok ? presenter.indexTexture : presenter.frameTexture, 0, 0, uint32_t(w), uint32_t(h)}, true);
    if (colours) {
        gpu::upload_to_texture(copy, {presenter.paletteUpload, 0, 0, 0},
                               {presenter.paletteTexture, 0, 0, 256, 1}, true);
        presenter.paletteUploaded = true;
        count_palette_upload();
    }
    if (mask) {
        gpu::upload_to_buffer(copy, {presenter.coverUpload, 0}, {presenter.coverBuffer, 0, cover_bytes(w, h)},
                              true);
        gpu::upload_to_texture(copy, {presenter.coverUpload, 0, uint32_t(w), uint32_t(h)},
                               {presenter.coverTexture, 0, 0, uint32_t(w), uint32_t(h)}, true);
        // Cleared only after both copies of the mask, the buffer and the texture, have been
        // recorded.
        cover_dirty = false;
    }
    gpu::end_copy_pass(copy);
    return shown_ok;
}

namespace {

// True when the frame texture already holds exactly the picture this present would compose. The
// cover is not compared but trusted to cover_dirty, and changed scene outputs show in their serial
// number. The comparison of all indexes stands last, so it costs time only when everything else
// agrees, and the size test before it keeps it inside the kept copy.
bool frame_already_composed(const uint8_t* indexes, const uint8_t* cover, int width, int height,
                            bool palette_changed) {
    const size_t pixels = size_t(width) * size_t(height);
    const bool   full   = scene_outputs.fullColour && presenter.composeFullPipeline != nullptr &&
                      scene_outputs.shownRgb != nullptr && scene_outputs.shownRgbSize >= pixels * 4;
    return composed.valid && cover != nullptr && scene_outputs.shown != nullptr &&
           scene_outputs.shownSize >= pixels && composed.scene == gpu_scene_outputs_serial() &&
           composed.full == full && composed.width == width && composed.height == height && !cover_dirty &&
           !palette_changed && presenter.paletteUploaded && gpu_check_palette_fault() < 0 &&
           composed.indexes.size() == pixels && std::memcmp(composed.indexes.data(), indexes, pixels) == 0;
}

void remember_composed(bool shown_ok, bool full, const uint8_t* indexes, int width, int height) {
    // A frame resolved on the processor has overwritten the texture, so the earlier compose no
    // longer counts. One made with a test's wrong palette entry is not kept either.
    composed.valid = shown_ok && gpu_check_palette_fault() < 0;
    if (!composed.valid) {
        return;
    }
    composed.full   = full;
    composed.scene  = gpu_scene_outputs_serial();
    composed.width  = width;
    composed.height = height;
    composed.indexes.assign(indexes, indexes + size_t(width) * size_t(height));
}

}  // namespace

// Draws one frame and returns false when it could not be drawn, submitted or shown. Most presents
// submit and return without waiting; only a check or a screenshot waits for the GPU.
bool gpu_present(const uint8_t* indexes, const uint8_t* cover, int width, int height, const uint8_t* palette,
                 bool palette_changed, bool present_to_window, bool check) {
    if (presenter.device == nullptr || indexes == nullptr || palette == nullptr || width <= 0 ||
        height <= 0) {
        return false;
    }
    if (!ensure_size_objects(width, height)) {
        return false;
    }
    apply_pending_present_settings();
    gpu::CommandBuffer* cb = take_presenter_command_buffer();
    if (cb == nullptr) {
        return false;
    }
    const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    // A checked present composes anew even when nothing changed, so that the check looks at this
    // present's own work.
    const bool     kept  = !check && frame_already_composed(indexes, cover, width, height, palette_changed);
    bool           shown_ok = kept;
    if (!kept) {
        StepTimer timer(PresentStep::kUpload);
        shown_ok = upload_frame_and_palette(cb, indexes, cover, width, height, palette, palette_changed);
    }
    convert_video_frame(cb);

    // The RGB picture takes 4 bytes per pixel. One that is missing or too small sends the frame
    // through the plain compose instead.
    const bool full = shown_ok && scene_outputs.fullColour && presenter.composeFullPipeline != nullptr &&
                      scene_outputs.shownRgb != nullptr && scene_outputs.shownRgbSize >= bytes * 4;
    // The scene's shown frame is the compose's picture already: it is copied, without a pass over every
    // pixel (which a software GPU pays for in full whatever the shader does).
    const bool framed = full && scene_outputs.framed != nullptr &&
                        scene_outputs.framedWidth == uint32_t(width) &&
                        scene_outputs.framedHeight == uint32_t(height) && gpu_check_palette_fault() < 0;
    const uint64_t compose_start = plat::perf_counter();
    if (kept) {
        // The frame texture holds this picture from an earlier present.
    } else if (framed) {
        gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
        gpu::copy_buffer_to_texture(copy, {scene_outputs.framed, 0, 0}, uint32_t(width),
                                    {presenter.frameTexture, 0, 0, uint32_t(width), uint32_t(height)}, true);
        gpu::end_copy_pass(copy);
    } else if (shown_ok) {
        compose_frame_into(cb, presenter.frameTexture, scene_outputs.shown,
                           full ? scene_outputs.shownRgb : nullptr);
    }
    forget_gpu_scene_framed();
    if (!kept) {
        remember_composed(shown_ok, full, indexes, width, height);
    }
    // These ticks are measured on the processor around the recording, and are added for a kept
    // frame too.
    add_present_step_ticks(PresentStep::kCompose, plat::perf_counter() - compose_start);

    const uint64_t     window_start = plat::perf_counter();
    const bool         hd_frame     = draw_hd_frame_step(cb, palette, width, height, shown_ok);
    PortGpuPresentView view;
    view.hasCover = shown_ok;
    // The HD frame holds the ground itself: the present view must know of it before it draws one.
    view.hdFrame = hd_frame;
    build_present_view(cb, width, height, &view);
    view.source     = presenter.frameTexture;
    view.width      = width;
    view.height     = height;
    view.coverScale = 1.0f;
    present_frame_sized.raise({width, height});
    const PresenterPostEffects& post    = presenter_post_effects();
    const bool                  effects = post.on;
    // The switch is read after present_frame_sized was raised, so a listener that turns the
    // effects on or off there already affects this present.
    if (effects) {
        post_effects_due.raise({cb, width, height, &view});
    }

    // With a 640 x 480 frame and an HD scale of 2 the view becomes 1280 x 960 and its cover scale
    // 2, which maps the view back onto the 640 x 480 mask.
    if (hd_frame && hd_frame_texture() != nullptr) {
        // The HD frame is the picture shown, at the art scale; the cover mask stays at the frame's size.
        view.source     = hd_frame_texture();
        view.width      = width * hd_frame_scale();
        view.height     = height * hd_frame_scale();
        view.coverScale = float(hd_frame_scale());
    }

    // A frame screenshot and the check both read the resolved frame; a screenshot alone with the effects
    // on takes the frame as the post pass draws it.
    const bool    frame_shot = presenter.frameShotState == 1;
    gpu::Texture* shot       = nullptr;
    // The post pass draws the shot only if its target has the view's size; otherwise the frame
    // texture is read back as it is. A check always needs the frame texture, because effects would
    // change the colours it compares.
    if (frame_shot && effects && !check && post.shotTarget != nullptr &&
        gpu::texture_width(post.shotTarget) == uint32_t(view.width) &&
        gpu::texture_height(post.shotTarget) == uint32_t(view.height)) {
        post_shot_due.raise({cb, &view});
        shot = post.shotTarget;
    }
    if (frame_shot || check) {
        // While the GPU draws the scene the check skips the pixels it covers: a checked present without a
        // screenshot reads back only the rows from the first to the last that hold an uncovered pixel.
        uint32_t top = 0, bottom = uint32_t(height);
        // If only rows 400 to 479 of a 640 x 480 frame hold an uncovered pixel, top is 400 and
        // bottom 480, and 80 * 640 * 4 = 204800 bytes come back. With every pixel covered top
        // meets bottom and nothing is read. A screenshot needs all rows.
        if (!frame_shot && shown_ok && cover != nullptr && scene_outputs.sceneOnGpu) {
            const size_t row       = size_t(width);
            const auto   uncovered = [&](uint32_t y) {
                return std::memchr(cover + y * row, 0, row) != nullptr;
            };
            while (top < bottom && !uncovered(top)) {
                ++top;
            }
            while (bottom > top && !uncovered(bottom - 1)) {
                --bottom;
            }
        }
        if (bottom > top) {
            gpu::CopyPass* copy = gpu::begin_copy_pass(cb);
            // The rows land at their usual place in the buffer, top * width * 4 bytes in, so the
            // check can address pixel j at j * 4 whichever rows were read.
            gpu::download_from_texture(
                copy,
                {shot != nullptr ? shot : presenter.frameTexture, 0, top, uint32_t(width), bottom - top},
                {presenter.frameDownload, top * uint32_t(width) * 4, 0, 0});
            gpu::end_copy_pass(copy);
        }
        if (check) {
            presenter.checkReadBack += uint64_t{bottom - top} * uint32_t(width) * 4;
        }
    }
    add_present_step_ticks(PresentStep::kWindow, plat::perf_counter() - window_start);

    bool result = true;
    if (present_to_window && presenter.claimed) {
        gpu::Texture* swapchain = nullptr;
        uint32_t      sw = 0, sh = 0;
        // The call can succeed without giving a texture, as it may for a minimised window; both
        // cases count as not shown, but the commands recorded so far are still submitted below.
        if (gpu::acquire_swapchain_texture(cb, presenter.window, &swapchain, &sw, &sh) &&
            swapchain != nullptr) {
            // The clock starts again after the swapchain texture was obtained, so waiting for it
            // is not counted as drawing time.
            const uint64_t picture_start = plat::perf_counter();
            const GpuRect  rect = draw_window_picture(cb, swapchain, sw, sh, width, height, view, effects);
            add_present_step_ticks(PresentStep::kWindow, plat::perf_counter() - picture_start);
            count_window_present();
            count_frame_for_fps();
            // An empty rectangle would set the scale to 0, so the last good one is kept. A picture
            // 1440 wide of a 640 wide frame gives 2.25.
            if (rect.w > 0) {
                window_scale = rect.w / static_cast<float>(width);
            }
        } else {
            result = false;
        }
    }
    shown_last_time        = result;
    const bool window_shot = presenter.windowShotState == 1;
    // The shot is drawn apart from the swapchain, so it works in a present that shows nothing in
    // the window. If it cannot be set up, the request is answered as failed at once.
    if (window_shot && !take_window_screenshot(cb, width, height, view, effects)) {
        presenter.windowShotOk    = false;
        presenter.windowShotState = 2;
    }
    const bool window_shot_recorded = window_shot && presenter.windowShotState == 1;
    // The usual way out: nothing is read back, so the fence ring takes the commands and the
    // processor goes on.
    if (!check && !frame_shot && !window_shot_recorded) {
        submit_with_fence_ring(cb);
        return result;
    }
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    // Requests are answered as failed before the fence is looked at; the save functions put in the
    // real result later. A submission without a fence thus still ends the request.
    if (frame_shot) {
        presenter.frameShotState  = 2;
        presenter.frameShotOk     = false;
        presenter.frameShotWidth  = uint32_t(width);
        presenter.frameShotHeight = uint32_t(height);
    }
    if (window_shot_recorded) {
        presenter.windowShotState = 2;
        presenter.windowShotOk    = false;
    }
    if (fence == nullptr) {
        // save_window_screenshot normally releases these two; it does not run on this path.
        release_on_presenter(presenter.windowShotTexture, gpu::release_texture);
        release_on_presenter(presenter.windowShotDownload, gpu::release_transfer_buffer);
        return false;
    }
    // Downloaded bytes may be read only after the GPU has finished the commands that write them.
    gpu::wait_for_fences(presenter.device, true, &fence, 1);
    gpu::release_fence(presenter.device, fence);
    if (window_shot_recorded) {
        save_window_screenshot();
    }
    if (frame_shot) {
        save_frame_screenshot(width, height);
    }
    if (check) {
        // A frame resolved on the processor holds none of the scene's pixels, so it is checked
        // without a cover and every pixel has to match the palette.
        run_gpu_check(indexes, shown_ok ? cover : nullptr, width, height, palette);
    }
    return result;
}
