#include "port/svc/svc_presenter.h"

#include <cstdlib>
#include <string>

#include "engine/game/game_loop.h"
#include "engine/svc/svc_missing.h"
#include "platform/window.h"
#include "port/start/port_startup_log.h"

bool presenter_draws_layer(int) {
    return false;
}
uint32_t presenter_surface_generation() {
    return 0;
}
const uint8_t* program_resource(int, int, uint32_t* size) {
    svc_not_built(NOT_BUILT(12), "program_resource");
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
