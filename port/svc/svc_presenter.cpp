#include "port/svc/svc_presenter.h"

#include "engine/svc/svc_missing.h"
#include "port/svc/svc_not_built.h"

void blit_image_frame(const CImage*, const GrpFrame*) {
    svc_not_built("blit_image_frame");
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
    return false;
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
// The window and the presenter are not built yet: no window can be made, which the engine treats as fatal.
void* create_game_window(const char* title) {
    (void)title;
    report_not_built("the game window");
    return nullptr;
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
