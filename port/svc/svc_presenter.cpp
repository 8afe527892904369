#include "port/svc/svc_presenter.h"

#include <cstdlib>
#include <string>

#include "engine/game/game_loop.h"
#include "engine/svc/svc_missing.h"
#include "platform/window.h"
#include "port/start/port_startup_log.h"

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
bool record_scene_glyph(uint8_t*, const uint8_t*, int, int, int, const uint8_t*) {
    return false;
}
bool record_scene_fill(int, int, int, int, uint8_t) {
    return false;
}
const uint8_t* program_resource(int, int, uint32_t* size) {
    svc_not_built("program_resource");
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------

void change_pause_reasons(int) {}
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
