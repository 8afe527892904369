#include "console/console_state_record.h"

#include <algorithm>
#include <cstddef>

#include "base/screen.h"
#include "console/status.h"

// Constant-initialised: the classic console's state before the modern console changes any of it.
constinit ConsoleStateRecord console_state_record;

bool console_surface_skipped(int shape) {
    return (console_state_record.hidden || console_state_record.hud_design_active) && shape != 0 &&
           shape == console_cover_shape();
}

bool clear_console_surface_for_hud(CBitmap* bitmap) {
    if (!console_state_record.hud_design_active) {
        return false;
    }
    if (bitmap != nullptr && bitmap->data != nullptr) {
        std::fill_n(bitmap->data, static_cast<size_t>(bitmap->width) * bitmap->height, uint8_t{0});
    }
    return true;
}
