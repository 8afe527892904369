#include "port/svc/svc_presenter.h"

#include <cstdlib>
#include <string>

#include "engine/game/game_loop.h"
#include "engine/svc/svc_missing.h"
#include "platform/window.h"
#include "port/start/port_startup_log.h"

namespace {

// The classic frame the window is made for.
constexpr int kFrameWidth  = 640;
constexpr int kFrameHeight = 480;

void* game_window = nullptr;

// VANTRELL_WINDOW=hidden: the window is never shown, and no display is needed for it.
bool hidden_mode_asked() {
    const char* mode = std::getenv("VANTRELL_WINDOW");
    if (mode == nullptr) {
        return false;
    }
    std::string text(mode);
    for (char& c : text) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return text == "hidden";
}

}  // namespace

bool record_scene_draw(int, int, int, const GrpFrame*, const FrameRect*, const uint8_t*, uint32_t, uint32_t) {
    // Without a GPU scene every frame is drawn into the 8-bit picture.
    return false;
}
bool record_scene_cloak(int, int, int, const GrpFrame*, const FrameRect*, const uint8_t*, uint32_t) {
    return false;
}

bool record_scene_bitmap(uint8_t*, const uint8_t*, int, int, int, int, const uint8_t*, int) {
    // Without a GPU scene every copy is drawn into the 8-bit frame, which is the classic behaviour.
    return false;
}
bool presenter_draws_layer(int) {
    return false;
}
uint32_t presenter_surface_generation() {
    return 0;
}
void presenter_set_changed_region(const KovelRegion*) {
    svc_not_built("presenter_set_changed_region");
}
// Until the GPU scene exists the terrain, the fog and the stars are drawn into the 8-bit picture.
bool scene_add_tile(uint16_t, int, int) {
    return false;
}
bool scene_creep_edge(int, int, int) {
    return false;
}
bool scene_fog_on_gpu() {
    return false;
}
bool scene_add_fog(const uint8_t*, int, uint32_t, uint32_t, const uint8_t*, const uint8_t*, int, int, int,
                   const uint8_t*) {
    return false;
}
bool scene_add_star(const uint8_t*, int, int, int, int) {
    return false;
}
bool drag_scroll_step(int32_t*, int32_t*) {
    // The middle-button drag is the presenter's: without it no drag is ever under way.
    SVC_NOT_BUILT_ONCE("drag_scroll_step");
    return false;
}
bool record_scene_glyph(uint8_t*, const uint8_t*, int, int, int, const uint8_t*) {
    return false;
}
bool record_scene_fill(int, int, int, int, uint8_t) {
    return false;
}
void warp_pointer(int, int) {
    svc_not_built("warp_pointer");
}
bool lock_presenter_surface(uint8_t**, int*) {
    svc_not_built("lock_presenter_surface");
    return false;
}
void unlock_presenter_surface(const KovelRect*) {}
void presenter_take_palette(const KovelPaletteEntry*, int, int) {
    svc_not_built("presenter_take_palette");
}
void present_frame() {
    svc_not_built("present_frame");
}
void setup_video_window() {
    svc_not_built("setup_video_window");
}
void release_presenter_display() {
    svc_not_built("release_presenter_display");
}
bool presenter_ready() {
    svc_not_built("presenter_ready");
    return false;
}
bool game_window_exists() {
    return game_window != nullptr;
}
bool game_window_minimised() {
    return false;
}
void minimise_window() {
    svc_not_built("minimise_window");
}
bool window_size(void*, int*, int*) {
    svc_not_built("window_size");
    return false;
}
void move_window(void*, int, int) {
    svc_not_built("move_window");
}
void screen_resolution(int* width, int* height) {
    svc_not_built("screen_resolution");
    *width  = 0;
    *height = 0;
}
const uint8_t* program_resource(int, int, uint32_t* size) {
    svc_not_built("program_resource");
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
// In the hidden mode the window is made hidden and stays so, and the game's frames are not paced to the
// clock (nobody watches them).
void* create_game_window(const char* title) {
    if (game_window != nullptr) {
        return game_window;
    }
    // A shown window is the presenter's, which is not built: only the hidden mode makes one.
    if (!hidden_mode_asked()) {
        svc_not_built("the game window shown (the presenter); VANTRELL_WINDOW=hidden makes a hidden one");
        return nullptr;
    }
    std::string error;
    game_window = plat::create_hidden_window(title, kFrameWidth, kFrameHeight, hidden_mode_asked(), &error);
    if (game_window == nullptr) {
        log_startup_step("window", "SDL_CreateWindow: %s", error.c_str());
        return nullptr;
    }
    log_startup_step("window", "hidden, %dx%d%s", kFrameWidth, kFrameHeight,
                     plat::windows_offscreen() ? ", on the offscreen video driver" : "");
    frame_pacing = false;
    return game_window;
}

void set_window_icons(void* window) {
    (void)window;
}

int game_screen_width() {
    return 640;
}

void set_screen_width(int width) {
    (void)width;
}

bool presenter_drops_mouse_message(uint32_t) {
    return false;
}
void update_window_cursor() {}
bool presenter_cursor_release_takes(uint32_t, int64_t) {
    return false;
}
void window_to_screen(int*, int*) {
    // Without a presenter the window shows the screen at its own size, one pixel for one.
}
void toggle_fullscreen() {
    svc_not_built("toggle_fullscreen");
}
bool presenter_has_vsync() {
    // SDL's renderer presents without vsync; only the GPU presenter, not built yet, waits for it.
    return false;
}
double presenter_display_refresh_hz() {
    // The display's mode is read by the shown window's presenter, not built yet: the rate is not known.
    SVC_NOT_BUILT_ONCE("presenter_display_refresh_hz (the shown window's display)");
    return 0;
}
void release_cursor() {}
void capture_mouse(bool) {}
void change_pause_reasons(int) {}
bool layer_takes_mouse(int, int) {
    return false;
}
bool save_screenshot(const char* path) {
    svc_not_built("save_screenshot");
    (void)path;
    return false;
}
bool view_debug_allowed() {
    return false;
}
void view_cycle_debug() {}
void toggle_hd_art() {
    svc_not_built("toggle_hd_art");
}

void tileset_to_renderer() {
    svc_not_built("tileset_to_renderer");
}

int dialog_screen_shift(const DialogControl*) {
    // The classic frame is 640 wide until the presenter places it in a wider one.
    svc_not_built("dialog_screen_shift");
    return 0;
}
void apply_cursor_clip(const KovelRect*) {
    svc_not_built("apply_cursor_clip");
}
void set_text_input_area(int, int, int, int, int) {
    svc_not_built("set_text_input_area");
}
