#include "port/hud/port_hud_dialogs.h"

#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"

int hud_dispatch_dialog_event(DialogEvent* event) {
    return dialogs_dispatch_input(event);
}

DialogControl* hud_captured_control(int type) {
    return captured_control(type);
}

void hud_dialog_origin(const DialogControl* dialog, int* x, int* y) {
    *x = dialog != nullptr ? dialog->rect.left : 0;
    *y = dialog != nullptr ? dialog->rect.top : 0;
}

bool hud_classic_data_panel(int* left, int* top, int* width, int* height) {
    const DialogControl* panel = data_panel_dialog();
    if (program_state != 3 || panel == nullptr || (panel->flags & kCtrlVisible) == 0) {
        return false;
    }
    *left   = panel->rect.left;
    *top    = panel->rect.top;
    *width  = panel->rect.right - panel->rect.left + 1;
    *height = panel->rect.bottom - panel->rect.top + 1;
    return true;
}
