/*
 * Passes input straight through to the classic dialog code and answers where its dialogs stand by
 * reading their live records. The open dialogs are walked afresh on each call and nothing is kept
 * between calls, so an answer holds only until a dialog opens, moves or closes. The point test
 * rests on the same list of boxes, so both agree on which dialogs count.
 */
#include "port/hud/port_hud_dialogs.h"

#include <algorithm>

#include "engine/base/program_state.h"
#include "engine/console/StatLB.h"
#include "engine/console/statdata.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "port/console/port_console.h"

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

// The four outputs are written only when true comes back. Both edges belong to the rectangle,
// hence the added 1: left 10 and right 19 give a width of 10.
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

int hud_classic_dialog_boxes(HudDialogBox* out, int room) {
    int n = 0;
    if (program_state != 3 || !hud_design_active()) {
        return 0;
    }
    for (const DialogControl* dialog = first_open_dialog(); dialog != nullptr && n < room;
         dialog                      = next_open_dialog(dialog)) {
        if ((dialog->flags & kCtrlVisible) == 0 || console_panel_skipped(dialog) ||
            dialog == status_list_box || (dialog == text_box_dialog() && !ingame_text_box_open())) {
            continue;
        }
        // What the dialog shows is its picture, which may reach less far than the rectangle it keeps.
        const HudDialogBox box = {
            dialog->rect.left, dialog->rect.top,
            std::min<int>(dialog->rect.right, dialog->rect.left + dialog->dialog.back.width - 1),
            std::min<int>(dialog->rect.bottom, dialog->rect.top + dialog->dialog.back.height - 1)};
        // A picture of width 0 puts the right edge one pixel before the left, so a dialog without
        // a picture adds no box.
        if (box.right >= box.left && box.bottom >= box.top) {
            out[n++] = box;
        }
    }
    return n;
}

// Edges count as inside, matching the inclusive boxes.
bool hud_point_in_classic_dialog(int x, int y) {
    HudDialogBox boxes[kHudDialogRoom];
    const int    n = hud_classic_dialog_boxes(boxes, kHudDialogRoom);
    for (int i = 0; i < n; ++i) {
        if (x >= boxes[i].left && x <= boxes[i].right && y >= boxes[i].top && y <= boxes[i].bottom) {
            return true;
        }
    }
    return false;
}
