#include "port/window/port_present.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/fatal_error.h"
#include "engine/base/input_events.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/video/game_view.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_start_hooks.h"
#include "port/device/port_present_steps.h"
#include "port/front/port_motion.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_tunables.h"
#include "port/looks/port_looks_events.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_mouse.h"
#include "port/window/port_present_events.h"
#include "port/window/port_presenter_choice.h"
#include "port/window/port_video.h"
#include "port/window/port_view_record.h"
#include "port/window/port_window.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// A front-end screen change shows nothing for this long, so that the half-drawn screen never flashes up.
constexpr uint64_t kPresentPauseMs = 1500;

PalettedFrame& frame_store = presented_frame;
uint8_t        cover_mask[kFrameMaxPixels];
uint8_t        composed_store[kFrameMaxPixels];  // the frame with the GPU scene's covered pixels
int32_t        cover_width  = 0;
int32_t        cover_height = 0;
bool           cover_dirty  = true;

bool     request_flag    = false;
uint64_t pause_deadline  = 0;
bool     suppressed      = false;
bool     remote_input    = false;
uint64_t presents        = 0;
int      visible_rows    = 0;
bool     last_layer_flag = false;
SDL_Rect last_client     = {-1, -1, -1, -1};
bool     scale_linear    = false;

SDL_Window*   window    = nullptr;
SDL_Renderer* renderer  = nullptr;
SDL_Texture*  texture   = nullptr;
int           texture_w = 0;
int           texture_h = 0;
uint32_t      words[256];

// The render view on SDL's renderer: the game view's off-screen map picture in a texture that only grows,
// and the frame over it with the pixels the cover mask gives to the map left transparent.
SDL_Texture* map_texture       = nullptr;
int          map_texture_w     = 0;
int          map_texture_h     = 0;
bool         map_stale         = true;
uint64_t     map_version       = 0;
uint32_t     map_words[256]    = {};
SDL_Texture* overlay_texture   = nullptr;
int          overlay_texture_w = 0;
int          overlay_texture_h = 0;
uint64_t     render_view_count = 0;

PresentClock      present_clock  = nullptr;
FrameSizeListener size_listener  = nullptr;
ConfineListener   confine_listen = nullptr;

// A failure that leaves no way to draw ends the program, naming the call that failed.
void fatal_video_failure(const char* call) {
    log_startup_step("video", "%s: %s", call, SDL_GetError());
    fatal_errorf("the video could not start (%s: %s)", call, SDL_GetError());
}

uint64_t now_ms() {
    return present_clock != nullptr ? present_clock() : plat::tick_count_ms();
}

void update_confine() {
    if (confine_listen != nullptr) {
        confine_listen();
    }
}

uint32_t palette_word(const FrameColour& c) {
    return 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// The frame into the streaming texture, each index through its palette word.
bool fill_texture() {
    void* locked = nullptr;
    int   pitch  = 0;
    if (SDL_LockTexture(texture, nullptr, &locked, &pitch) != 0) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        words[i] = palette_word(frame_store.palette[i]);
    }
    const int w = frame_store.width, h = frame_store.height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = frame_store.pixels + static_cast<size_t>(y) * w;
        auto*          to =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < w; ++x) {
            to[x] = words[from[x]];
        }
    }
    SDL_UnlockTexture(texture);
    return true;
}

void destroy_render_view_textures() {
    if (map_texture != nullptr) {
        SDL_DestroyTexture(map_texture);
    }
    if (overlay_texture != nullptr) {
        SDL_DestroyTexture(overlay_texture);
    }
    map_texture       = nullptr;
    overlay_texture   = nullptr;
    map_texture_w     = 0;
    map_texture_h     = 0;
    overlay_texture_w = 0;
    overlay_texture_h = 0;
    map_stale         = true;
}

// A streaming ARGB texture of w x h in place of the one there (if any), with its blending; false, and none
// kept, when SDL refuses it.
bool remake_texture(SDL_Texture** texture, int* width, int* height, int w, int h, SDL_BlendMode blend) {
    if (*texture != nullptr) {
        SDL_DestroyTexture(*texture);
    }
    *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    *width   = *texture != nullptr ? w : 0;
    *height  = *texture != nullptr ? h : 0;
    if (*texture == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(*texture, blend);
    return true;
}

void present_with_renderer() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The view's zoomed picture, as it was last resampled in the game under way.
    const RenderViewImage& image = present_view_record().picture;
    const bool drawn = image.pixels != nullptr && game_in_progress() && draw_render_view_sdl(image);
    if (!drawn && texture != nullptr && fill_texture()) {
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
}

double ms_since(uint64_t open) {
    return static_cast<double>(plat::perf_counter() - open) * 1000.0 /
           static_cast<double>(plat::perf_frequency());
}

// run_frame_scene: the scene list this frame published, drawn on the GPU; a run that fails leaves every pixel
// the frame's own. The scene's milliseconds, negative when there was no list.
// HD art a game's view asked for comes from the loader over the next frames, and the art mix moves toward
// HD art or away from it (the art key) only as frames' scenes are prepared; a view that stays still is not
// drawn again by itself, so it is recorded again until the art is up and the fade is over.
void record_view_again_for_hd_art() {
    if (game_in_progress() && (hd_art_arriving() || hd_art_moving())) {
        invalidate_game_view();
    }
}

double run_frame_scene(const uint8_t* palette, bool check) {
    // A shown frame the scene made for an earlier frame holds that frame's pixels: never shown again.
    forget_gpu_scene_framed();
    const PortSceneList* list = take_scene_list();
    if (list == nullptr) {
        record_view_again_for_hd_art();
        return -1;
    }
    const uint64_t open = plat::perf_counter();
    // The frame and the cover the presenter composes with this pass, for the scene to finish the frame.
    fit_cover_mask();
    SceneScreen screen;
    screen.indexes = frame_store.pixels;
    screen.cover   = cover_mask;
    screen.width   = frame_store.width;
    screen.height  = frame_store.height;
    if (!run_gpu_scene(list, palette, check, gpu_scene_mode() == kSceneModeScreen ? &screen : nullptr)) {
        clear_cover_mask();
    }
    record_view_again_for_hd_art();
    add_present_step_ticks(PresentStep::kScene, plat::perf_counter() - open);
    return ms_since(open);
}

// scene_cover: the cover mask the presenter composes with, only while the scene covers the whole screen; a
// changed mask is handed over once.
const uint8_t* scene_cover() {
    if (gpu_scene_mode() != kSceneModeScreen) {
        return nullptr;
    }
    fit_cover_mask();
    if (cover_dirty) {
        mark_cover_dirty();
        cover_dirty = false;
    }
    return cover_mask;
}

}  // namespace

PalettedFrame& paletted_frame() {
    return frame_store;
}

void present_frame() {
    // The per-pass polls of the live channel, the lab and presence belong to subsystems that are not built;
    // their passes have nothing to poll yet: NOT_BUILT(27), NOT_BUILT(29). A LAN seat polls in its own pass.
    // A stream of this seat takes the frame on every pass, shown or not: a seat's window is often hidden.
    if (frame_store.palette_exists) {
        present_passed.raise({frame_store.pixels, frame_store.width, frame_store.height, frame_store.width,
                              reinterpret_cast<const uint8_t*>(frame_store.palette)});
    }
    if (remote_input) {
        // A browser drives the game through a window that is never shown: it never counts as inactive.
        program_active = true;
    }
    const bool gpu = gpu_presenter_running();
    if ((renderer == nullptr && !gpu) || suppressed) {
        return;
    }
    if (pause_deadline != 0) {
        if (now_ms() < pause_deadline) {
            return;
        }
        pause_deadline = 0;
    }
    // A frame screenshot is served by the next present, asked for or not.
    const bool forced = gpu && frame_screenshot_pending();
    if (forced) {
        request_flag = true;
    }
    startup_first_frame();
    present_going_on.raise({});
    create_frame_texture();
    const auto*    palette  = reinterpret_cast<const uint8_t*>(frame_store.palette);
    double         scene_ms = -1;
    const uint8_t* cover    = nullptr;
    if (gpu) {
        scene_ms = run_frame_scene(palette, gpu_check_on());
        cover    = scene_cover();
    }
    if (gpu && !gpu_presenter().claimed) {
        // A hidden window shows nothing: the GPU presents only to check its picture or to take a shot.
        if ((gpu_check_on() || forced) && request_flag) {
            request_flag = false;
            gpu_present(frame_store.pixels, cover, frame_store.width, frame_store.height, palette,
                        frame_store.paletteChanged, false, gpu_check_on());
            frame_store.paletteChanged = false;
        }
        flush_presenter_command_buffer();
        return;
    }
    choose_game_cursor();
    int w = 0, h = 0;
    if (gpu) {
        client_size(&w, &h);
    } else {
        SDL_GetRendererOutputSize(renderer, &w, &h);
    }
    if (w != last_client.w || h != last_client.h) {
        last_client  = {0, 0, w, h};
        request_flag = true;
        update_confine();
    }
    const bool layer = layer_flag_active(1);
    if (layer != last_layer_flag) {
        last_layer_flag = layer;
        update_confine();
    }
    if (!request_flag) {
        if (gpu) {
            flush_presenter_command_buffer();
        }
        return;
    }
    request_flag        = false;
    const uint64_t open = plat::perf_counter();
    ++presents;
    if (gpu) {
        const bool shown = gpu_present(frame_store.pixels, cover, frame_store.width, frame_store.height,
                                       palette, frame_store.paletteChanged, true, gpu_check_on());
        frame_store.paletteChanged = false;
        if (!shown) {
            // No swapchain picture now (a minimised window, say): the same frame is tried next pass.
            request_flag = true;
        } else {
            frame_shown.raise({});
        }
        flush_presenter_command_buffer();
    } else {
        present_with_renderer();
        frame_shown.raise({});
    }
    present_made.raise({ms_since(open), scene_ms});
}

PresentViewRecord& present_view_record() {
    static PresentViewRecord record;
    return record;
}

void request_present() {
    request_flag = true;
}

namespace {

// The motion clock asks for a present while a transition moves, so that it shows even when the game would
// not redraw.
[[maybe_unused]] const bool kMotionPresentSet = (motion_present_request = &request_present, true);

// A game left goes with the reverse of its reveal: its last picture, presented again while the clock runs,
// shrinks into black with the HUD sliding away. No frame of the game runs meanwhile. Long enough to be seen,
// short enough not to hold up the score screen; a slow factor stretches it up to the bound in real time,
// which also ends it should the clock stand still.
constexpr double   kLeaveSeconds = 0.6;
constexpr uint64_t kLeaveLimitMs = 3000;
// About one refresh of a 60 Hz display between presents.
constexpr uint32_t kLeaveStepMs = 16;

void show_leave_reverse(const GameRunAdvanced& run, void*) {
    // Only the GPU presenter scales and fades the picture; elsewhere the reverse would show nothing.
    if (run.stage != GameRunAdvanced::Stage::loop_ended || !gpu_presenter_running()) {
        return;
    }
    motion_outro_start(kLeaveSeconds);
    const double   end     = motion_clock() + kLeaveSeconds;
    const uint64_t give_up = plat::tick_count_ms() + kLeaveLimitMs;
    while (motion_clock() < end && plat::tick_count_ms() < give_up) {
        plat::sleep_ms(kLeaveStepMs);
        motion_tick();
        request_present();
        present_frame();
    }
    // Cut short by the bound (a machine too slow to present in time, a clock standing still), the reverse
    // still ends where it would have: the picture into black, never left half-way.
    if (motion_clock() < end) {
        motion_hold();
        request_present();
        present_frame();
    }
}

[[maybe_unused]] const bool kLeaveReverseSet =
    (game_run_advanced.listen(GameRunAdvancedPlace::motion, show_leave_reverse), true);
[[maybe_unused]] const bool kLooksChangedHeard =
    (looks_changed.listen(LooksChangedPlace::present, [](const LooksChanged&, void*) { request_present(); }),
     true);

}  // namespace

bool present_requested() {
    return request_flag;
}

void pause_presents() {
    pause_deadline = now_ms() + kPresentPauseMs;
}

void clear_present_pause() {
    pause_deadline = 0;
}

bool presents_paused() {
    return pause_deadline != 0 && now_ms() < pause_deadline;
}

void set_present_suppressed(bool on) {
    suppressed = on;
}

void set_remote_input(bool on) {
    remote_input = on;
}

bool remote_input_on() {
    return remote_input;
}

uint64_t present_count() {
    return presents;
}

void set_present_clock(PresentClock clock) {
    present_clock = clock;
}

void create_frame_palette() {
    for (FrameColour& c : frame_store.palette) {
        c = {0, 0, 0, 255};
    }
    frame_store.palette_exists = true;
}

void drop_frame_palette() {
    frame_store.palette_exists = false;
}

void set_frame_palette(const FrameColour* colours, int first, int count) {
    if (!frame_store.palette_exists || colours == nullptr || first < 0 || count <= 0 || first + count > 256) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        frame_store.palette[first + i] = {colours[i].red, colours[i].green, colours[i].blue, 255};
    }
    frame_store.paletteChanged = true;
    request_flag               = true;
}

void set_frame_palette_and_present(const FrameColour* colours, int first, int count) {
    set_frame_palette(colours, first, count);
    present_frame();
}

const uint8_t* get_palette_rgb(uint8_t* rgb) {
    std::memset(rgb, 0, 768);
    if (!frame_store.palette_exists) {
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3]     = frame_store.palette[i].red;
        rgb[i * 3 + 1] = frame_store.palette[i].green;
        rgb[i * 3 + 2] = frame_store.palette[i].blue;
    }
    return rgb;
}

int frame_pixels(uint8_t** pixels, int* pitch) {
    *pixels = frame_store.pixels;
    if (pitch != nullptr) {
        *pitch = frame_store.width;
    }
    return 1;
}

int frame_pixels_for_video(uint8_t** pixels, int* pitch) {
    // A video draws the whole frame itself: nothing of the GPU scene may show through it.
    clear_cover_mask();
    return frame_pixels(pixels, pitch);
}

void frame_size(int* width, int* height) {
    *width  = frame_store.width;
    *height = frame_store.height;
}

void set_frame_width(int width) {
    frame_store.width = std::clamp(width / 16 * 16, 640, kFrameMaxWidth);
}

int frame_changed() {
    ++frame_store.changeCount;
    request_flag = true;
    return 1;
}

void frame_changed_present() {
    frame_changed();
    present_frame();
}

int32_t frame_change_count() {
    return frame_store.changeCount;
}

void clear_frame() {
    std::memset(frame_store.pixels, 0, static_cast<size_t>(frame_store.width) * frame_store.height);
    clear_cover_mask();
    ++frame_store.changeCount;
    request_flag = true;
}

void clear_cover_mask() {
    std::memset(cover_mask, 0, sizeof cover_mask);
    cover_width  = frame_store.width;
    cover_height = frame_store.height;
    cover_dirty  = true;
}

void fit_cover_mask() {
    if (cover_width != frame_store.width || cover_height != frame_store.height) {
        clear_cover_mask();
    }
}

bool cover_from_bitmap(const uint8_t* bitmap, int rows, bool flag) {
    fit_cover_mask();
    if (bitmap == nullptr) {
        return false;
    }
    const int w       = frame_store.width;
    bool      changed = false;
    for (int y = 0; y < frame_store.height; ++y) {
        const uint8_t  value = flag && y < rows ? 1 : 0;
        const uint8_t* from  = bitmap + static_cast<size_t>(y) * w;
        uint8_t*       to    = cover_mask + static_cast<size_t>(y) * w;
        int            x     = 0;
        // Sixteen at a time: most of a row is either all drawn or all empty, and a group that changes
        // nothing is passed over at the cost of two compares.
        for (; x + 16 <= w; x += 16) {
            uint8_t group[16];
            bool    any = false;
            for (int k = 0; k < 16; ++k) {
                group[k] = from[x + k] != 0 ? value : to[x + k];
                any |= group[k] != to[x + k];
            }
            if (any) {
                std::memcpy(to + x, group, 16);
                changed = true;
            }
        }
        for (; x < w; ++x) {
            if (from[x] != 0 && to[x] != value) {
                to[x]   = value;
                changed = true;
            }
        }
    }
    if (changed) {
        cover_dirty = true;
    }
    return changed;
}

void uncover_rect(int x, int y, int width, int height) {
    fit_cover_mask();
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width  = std::min(width, frame_store.width - x);
    height = std::min(height, frame_store.height - y);
    if (width <= 0 || height <= 0) {
        return;
    }
    for (int row = y; row < y + height; ++row) {
        std::memset(cover_mask + static_cast<size_t>(row) * frame_store.width + x, 0,
                    static_cast<size_t>(width));
    }
    cover_dirty = true;
}

const uint8_t* cover_mask_bytes() {
    return cover_mask;
}

bool cover_mask_dirty() {
    return cover_dirty;
}

const uint8_t* composed_frame() {
    // Without the GPU presenter, or while the scene covers only part of the screen, the frame is what shows.
    if (!gpu_presenter_running() || gpu_scene_mode() != kSceneModeScreen) {
        return frame_store.pixels;
    }
    run_frame_scene(reinterpret_cast<const uint8_t*>(frame_store.palette), false);
    fit_cover_mask();
    const size_t pixels = static_cast<size_t>(frame_store.width) * frame_store.height;
    if (!download_scene_shown(composed_store, static_cast<uint32_t>(pixels))) {
        return frame_store.pixels;
    }
    for (size_t i = 0; i < pixels; ++i) {
        if (cover_mask[i] == 0) {
            composed_store[i] = frame_store.pixels[i];
        }
    }
    return composed_store;
}

void set_visible_view_height(int rows) {
    visible_rows = rows;
}

bool frame_thumbnail(uint8_t* rgb, int columns, int rows) {
    if (!frame_store.palette_exists || columns < 1 || rows < 1 || rgb == nullptr) {
        return false;
    }
    const uint8_t* source = composed_frame();
    const int      width  = frame_store.width;
    const int      height = frame_store.height;
    const int      top    = (visible_rows >= 1 ? visible_rows : height) * 3 / 4;
    const int      b      = std::min({height, top, static_cast<int>(int64_t(rows) * width / columns)});
    const int      c      = static_cast<int>(int64_t(columns) * b / rows);
    const int      left   = (width - c) / 2;
    uint8_t*       out    = rgb;
    for (int r = 0; r < rows; ++r) {
        const int y0 = b * r / rows;
        const int y1 = std::max(y0 + 1, b * (r + 1) / rows);
        for (int k = 0; k < columns; ++k) {
            const int x0     = left + c * k / columns;
            const int x1     = std::max(x0 + 1, left + c * (k + 1) / columns);
            uint64_t  sum[3] = {0, 0, 0};
            uint64_t  n      = 0;
            for (int y = y0; y < y1 && y < height; ++y) {
                for (int x = std::max(x0, 0); x < x1 && x < width; ++x) {
                    const FrameColour& colour =
                        frame_store.palette[source[static_cast<size_t>(y) * width + x]];
                    sum[0] += colour.red;
                    sum[1] += colour.green;
                    sum[2] += colour.blue;
                    ++n;
                }
            }
            for (int i = 0; i < 3; ++i) {
                *out++ = static_cast<uint8_t>(n == 0 ? 0 : sum[i] / n);
            }
        }
    }
    return true;
}

namespace {

void append_png(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string frame_png() {
    std::string png;
    if (!frame_store.palette_exists) {
        return png;
    }
    const int            w = frame_store.width, h = frame_store.height;
    const uint8_t*       source = composed_frame();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const FrameColour& c = frame_store.palette[source[i]];
        rgb[i * 3]           = c.red;
        rgb[i * 3 + 1]       = c.green;
        rgb[i * 3 + 2]       = c.blue;
    }
    stbi_write_png_to_func(&append_png, &png, w, h, 3, rgb.data(), w * 3);
    return png;
}

int save_screenshot_file(const char* path) {
    if (!frame_store.palette_exists || path == nullptr) {
        return 0;
    }
    std::string target = path;
    const bool  rooted =
        !target.empty() && (target[0] == '/' || target[0] == '\\' || (target.size() > 1 && target[1] == ':'));
    if (!rooted) {
        target = get_data_folder() + target;
        if (target.size() > 260) {
            return 0;
        }
    }
    if (gpu_presenter_running()) {
        // The game's frame as the GPU makes it (the scene's own pixels where it covers the map), at the
        // frame's size and without the window's bars: the picture SDL's path saves, the classic game's.
        request_frame_screenshot(target.c_str());
        gpu_present(frame_store.pixels, scene_cover(), frame_store.width, frame_store.height,
                    reinterpret_cast<const uint8_t*>(frame_store.palette), frame_store.paletteChanged, false,
                    false);
        frame_store.paletteChanged = false;
        bool       ok              = false;
        uint32_t   sw = 0, sh = 0;
        const bool served = poll_frame_screenshot(&ok, &sw, &sh);
        if (served && ok) {
            return 1;
        }
        if (!served) {
            // A present that failed before the shot leaves it asked for: no later present may write it
            // over the file the frame's own picture is about to be.
            drop_frame_screenshot();
        }
    }
    const std::string png = frame_png();
    if (png.empty()) {
        return 0;
    }
    std::string error;
    if (!plat::write_file_atomic(target, png.data(), png.size(), &error)) {
        std::fprintf(stderr, "the screenshot %s could not be written: %s\n", target.c_str(), error.c_str());
        return 0;
    }
    return 1;
}

bool create_presenter(SDL_Window* on, std::string* error) {
    destroy_presenter();
    window = on;
    // A window of the offscreen driver is never seen: SDL's own software renderer draws it into a plain
    // surface, and no GPU driver is loaded for it (SDL would otherwise back the surface with a GL texture).
    const bool offscreen = plat::windows_offscreen();
    if (offscreen) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    renderer = on != nullptr ? SDL_CreateRenderer(on, -1, offscreen ? SDL_RENDERER_SOFTWARE : 0) : nullptr;
    if (renderer == nullptr) {
        // A driver without an accelerated renderer (the offscreen one, a bare X server) still draws.
        renderer = on != nullptr ? SDL_CreateRenderer(on, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    if (renderer == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    window_presenters.renderer = true;
    texture_w = texture_h = 0;
    last_client           = {-1, -1, -1, -1};
    return true;
}

bool draw_render_view_sdl(const RenderViewImage& image) {
    if (renderer == nullptr || image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        !(image.zoom > 0)) {
        return false;
    }
    uint32_t words_now[256];
    for (int i = 0; i < 256; ++i) {
        words_now[i] = palette_word(frame_store.palette[i]);
    }
    if (std::memcmp(words_now, map_words, sizeof map_words) != 0) {
        // Stale until written: a lock that fails leaves it so for the next present.
        std::memcpy(map_words, words_now, sizeof map_words);
        map_stale = true;
    }
    // The map texture only grows, so that zooming back and forth never remakes it.
    if (map_texture == nullptr || map_texture_w < image.width || map_texture_h < image.height) {
        map_stale = true;
        if (!remake_texture(&map_texture, &map_texture_w, &map_texture_h,
                            std::max(map_texture_w, image.width), std::max(map_texture_h, image.height),
                            SDL_BLENDMODE_NONE)) {
            return false;
        }
    }
    // Shown smaller (zoomed out) the map is filtered; drawn larger it keeps its pixels unless the art filter
    // asks otherwise.
    SDL_SetTextureScaleMode(map_texture,
                            image.zoom >= 1 || scale_linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (map_stale || image.version != map_version) {
        const SDL_Rect area   = {0, 0, image.width, image.height};
        void*          locked = nullptr;
        int            pitch  = 0;
        if (SDL_LockTexture(map_texture, &area, &locked, &pitch) != 0) {
            return false;
        }
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* from = image.pixels + static_cast<size_t>(y) * image.width;
            auto*          to =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<size_t>(y) * pitch);
            for (int x = 0; x < image.width; ++x) {
                to[x] = words_now[from[x]];
            }
        }
        SDL_UnlockTexture(map_texture);
        map_version = image.version;
        map_stale   = false;
    }
    const int w = frame_store.width, h = frame_store.height;
    if ((overlay_texture == nullptr || overlay_texture_w != w || overlay_texture_h != h) &&
        !remake_texture(&overlay_texture, &overlay_texture_w, &overlay_texture_h, w, h,
                        SDL_BLENDMODE_BLEND)) {
        return false;
    }
    SDL_SetTextureScaleMode(overlay_texture, scale_linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    fit_cover_mask();
    void* locked = nullptr;
    int   pitch  = 0;
    if (SDL_LockTexture(overlay_texture, nullptr, &locked, &pitch) != 0) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* from  = frame_store.pixels + static_cast<size_t>(y) * w;
        const uint8_t* cover = cover_mask + static_cast<size_t>(y) * w;
        auto*          to =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < w; ++x) {
            to[x] = cover[x] != 0 ? 0u : words_now[from[x]];
        }
    }
    SDL_UnlockTexture(overlay_texture);
    const SDL_Rect clip = {0, 0, w, std::clamp(image.clip_height, 0, h)};
    SDL_RenderSetClipRect(renderer, &clip);
    const SDL_Rect  source = {0, 0, image.width, image.height};
    const SDL_FRect place  = {static_cast<float>((image.origin_x - image.camera_x) / image.zoom),
                              static_cast<float>((image.origin_y - image.camera_y) / image.zoom),
                              static_cast<float>(image.width / image.zoom),
                              static_cast<float>(image.height / image.zoom)};
    SDL_RenderCopyF(renderer, map_texture, &source, &place);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderCopy(renderer, overlay_texture, nullptr, nullptr);
    ++render_view_count;
    return true;
}

uint64_t render_view_draw_count() {
    return render_view_count;
}

void destroy_presenter() {
    destroy_render_view_textures();
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    window_presenters.renderer = false;
    window                     = nullptr;
    texture_w = texture_h = 0;
}

bool presenter_exists() {
    return renderer != nullptr || gpu_presenter_running();
}

bool gpu_presenter_active() {
    return gpu_presenter_running();
}

SDL_Renderer* presenter_renderer() {
    return renderer;
}

SDL_Window* video_window() {
    return window != nullptr ? window : gpu_presenter().window;
}

void create_frame_texture() {
    if (frame_store.width == texture_w && frame_store.height == texture_h) {
        return;
    }
    if (renderer != nullptr) {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    frame_store.width, frame_store.height);
        if (texture == nullptr) {
            fatal_video_failure("SDL_CreateTexture");
            return;
        }
        SDL_SetTextureScaleMode(texture, scale_linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderSetLogicalSize(renderer, frame_store.width, frame_store.height);
    }
    texture_w    = frame_store.width;
    texture_h    = frame_store.height;
    request_flag = true;
    if (size_listener != nullptr) {
        size_listener(texture_w, texture_h);
    }
    update_confine();
}

void set_frame_scale_linear(bool linear) {
    scale_linear = linear;
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    request_flag = true;
}

void screen_to_window(float x, float y, float* out_x, float* out_y) {
    *out_x = x;
    *out_y = y;
    if (gpu_presenter_running()) {
        int cw = 0, ch = 0;
        client_size(&cw, &ch);
        if (cw > 0 && ch > 0) {
            const float   fw   = static_cast<float>(frame_store.width);
            const float   fh   = static_cast<float>(frame_store.height);
            const GpuRect rect = letterbox_rect(float(cw), float(ch), fw, fh);
            *out_x             = rect.w * x / fw + rect.x;
            *out_y             = rect.h * y / fh + rect.y;
        }
        return;
    }
    if (renderer == nullptr || window == nullptr) {
        return;
    }
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(renderer, x, y, &wx, &wy);
    float density = 1.0f;
    int   pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (ww > 0 && pw > 0) {
        density = static_cast<float>(pw) / static_cast<float>(ww);
    }
    *out_x = static_cast<float>(wx) * density;
    *out_y = static_cast<float>(wy) * density;
}

void client_size(int* width, int* height) {
    *width            = 0;
    *height           = 0;
    SDL_Window* shown = window != nullptr ? window : gpu_presenter().window;
    if (shown != nullptr) {
        SDL_GetWindowSizeInPixels(shown, width, height);
    }
}

int window_pixel_height() {
    int w = 0, h = 0;
    client_size(&w, &h);
    return h;
}

void renderer_description(char* buffer, int size, int* a, int* b) {
    if (gpu_presenter_running()) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", gpu_driver_name());
        uint32_t frames = 0, mismatched = 0;
        gpu_check_counts(&frames, &mismatched);
        *a = static_cast<int>(frames);
        *b = static_cast<int>(mismatched);
        return;
    }
    SDL_RendererInfo info{};
    const bool       known = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0;
    std::snprintf(buffer, static_cast<size_t>(size), "sdl %s", known && info.name ? info.name : "none");
    *a = 0;
    *b = 0;
}

bool read_window_pixels(std::string* argb, int* width, int* height) {
    if (renderer == nullptr) {
        return false;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (w <= 0 || h <= 0) {
        return false;
    }
    argb->resize(static_cast<size_t>(w) * h * 4);
    // The logical size would scale the read; the whole output is read as it is.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    const SDL_Rect whole = {0, 0, w, h};
    const int got = SDL_RenderReadPixels(renderer, &whole, SDL_PIXELFORMAT_ARGB8888, argb->data(), w * 4);
    SDL_RenderSetLogicalSize(renderer, lw, lh);
    *width  = w;
    *height = h;
    return got == 0;
}

void set_frame_size_listener(FrameSizeListener listener) {
    size_listener = listener;
}

void set_confine_listener(ConfineListener listener) {
    confine_listen = listener;
}

extern "C" {

int32_t qm_screen(const uint8_t** pixels, int32_t* pitch) {
    *pixels = composed_frame();
    if (pitch != nullptr) {
        *pitch = frame_store.width;
    }
    return 1;
}

int32_t qm_screen_size(int32_t* width, int32_t* height) {
    *width  = frame_store.width;
    *height = frame_store.height;
    return 1;
}
}

namespace {

// The window's listeners of what the screen tells it, placed here with the frame they mostly feed: this file
// is linked wherever the frame is shown.

void put_away_window() {
    release_presenter_display();
    if (game_window_exists()) {
        minimise_window();
    }
}

[[maybe_unused]] const bool kWindowHearsTheScreen =
    (video_started.listen(VideoStartedPlace::window,
                          [](const VideoStarted&, void*) { setup_video_window(nullptr); }),
     video_shut_down.listen(VideoShutDownPlace::window,
                            [](const VideoShutDown&, void*) { put_away_window(); }),
     screen_palette_set.listen(ScreenPaletteSetPlace::window,
                               [](const ScreenPaletteSet& set, void*) {
                                   set_frame_palette_and_present(set.colours, set.first, set.count);
                               }),
     palette_presents_held.listen(
         PalettePresentsHeldPlace::window,
         [](const PalettePresentsHeld& held, void*) { set_present_suppressed(held.held); }),
     screen_surface_locking.listen(
         ScreenSurfaceLockingPlace::window,
         [](const ScreenSurfaceLocking& locking, void*) { set_frame_width(locking.width); }),
     screen_surface_unlocked.listen(ScreenSurfaceUnlockedPlace::window,
                                    [](const ScreenSurfaceUnlocked&, void*) { frame_changed(); }),
     game_mouse_placed.listen(
         GameMousePlacedPlace::window,
         [](const GameMousePlaced& placed, void*) { set_game_mouse_position(placed.x, placed.y); }),
     true);

}  // namespace
