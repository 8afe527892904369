/*
 * Holds the one shared console record and the small decisions about the console's surface that
 * rest on it and on the dialogs' own record.
 */
#include "console/console_state_record.h"

#include <algorithm>
#include <cstddef>

#include "base/screen.h"
#include "console/status.h"
#include "dialogs/dlg.h"

// Constant-initialised: the classic console's state before the modern console changes any of it.
constinit ConsoleStateRecord console_state_record;

void mark_console_panel(DialogControl* dialog, bool design_may_draw) {
    if (dialog != nullptr) {
        dialog->console_part = design_may_draw ? ConsolePart::hud_panel : ConsolePart::panel;
    }
}

bool console_surface_skipped(int shape) {
    // Shape 0 is never skipped, even if console_cover_shape returns 0 too.
    return (console_state_record.hidden || console_dialog_record.hud_design_active) && shape != 0 &&
           shape == console_cover_shape();
}

bool clear_console_surface_for_hud(CBitmap* bitmap) {
    if (!console_dialog_record.hud_design_active) {
        return false;
    }
    if (bitmap != nullptr && bitmap->data != nullptr) {
        std::fill_n(bitmap->data, static_cast<size_t>(bitmap->width) * bitmap->height, uint8_t{0});
    }
    // The answer depends on the design alone: a null bitmap or one without pixels still gives
    // true.
    return true;
}
