#include "port/svc/svc_presenter.h"

#include <cstdlib>
#include <string>

#include "platform/window.h"

bool presenter_draws_layer(int) {
    return false;
}
uint32_t presenter_surface_generation() {
    return 0;
}
// The program embeds no resource files in its binary: the icons, cursors and dialogs the classic program
// kept there come from the built-in files (port/data), so every resource asked for here is none.
const uint8_t* program_resource(int, int, uint32_t* size) {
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
