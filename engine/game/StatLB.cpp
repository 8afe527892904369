#include "game/StatLB.h"

#include "dialogs/dlg.h"
#include "game/game_setup.h"
#include "shell/wndproc.h"
#include "svc/svc_console.h"

DialogControl* status_list_box = nullptr;

namespace {

// The label control type, whose texts are the rows and the title.
constexpr uint16_t kLabelType = 9;

// Inputs the box refuses without the default handler: key press and repeat, mouse move, the left and
// right presses and double clicks, characters. Bit n stands for event type n.
constexpr uint32_t kRefusedInputs =
    (1u << kEventKeyDown) | (1u << kEventKeyRepeat) | (1u << kEventMouseMove) | (1u << kEventLeftDown) |
    (1u << kEventLeftDouble) | (1u << kEventRightDown) | (1u << kEventRightDouble) | (1u << kEventChar);

}  // namespace

void init_status_list_control(DialogControl* control, void*) {
    const uint16_t from_first = static_cast<uint16_t>(control->id - kStatusListFirstColourId);
    if (from_first <= 7) {
        control->draw  = draw_player_colour_box;
        control->value = 0;
    } else if (control->id == kStatusListMineralsIcon) {
        control->draw  = draw_resource_icon;
        control->value = 0;
    } else if (control->id == kStatusListGasIcon) {
        control->draw  = draw_resource_icon;
        control->value = static_cast<uint16_t>(local_race + 1);
    } else if (control->type == kLabelType) {
        control->draw = draw_status_list_label;
    }
}

int handle_status_list_event(DialogControl* dialog, DialogEvent* event) {
    if (event->type < 16 && (kRefusedInputs & (1u << event->type)) != 0) {
        return 0;
    }
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                dialog->flags |= kStatusListDialogFlags;
                dialog_for_each_control(dialog, nullptr, init_status_list_control);
                dialog_set_timer(dialog, kStatusListTimer, kStatusListRefreshMs, refresh_status_list_box);
                break;
            case kUserDestroy:
                dialog_kill_timer(dialog, kStatusListTimer);
                break;
            case kUserQuery:  // does the dialog take the mouse here: never
                return 0;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void close_status_list_box() {
    if (status_list_box != nullptr) {
        dialog_close(status_list_box);
    }
    status_list_box = nullptr;
}
