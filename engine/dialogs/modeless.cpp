/*
 * Holds the state shared by the modeless dialogs over a game and gives their handlers common
 * steps: a default answer to events, button styling and centring. Handlers end in
 * control_event_default, while the styling and centring calls belong to setting a dialog up, once
 * its controls or size are loaded.
 */
#include "dialogs/modeless.h"

#include "base/game_flags.h"
#include "base/input_events.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "video/vidblit.h"

DialogControl* open_modeless_dialog = nullptr;
uint8_t        ingame_menu_depth    = 0;

// The flag lives with the game's flags the world reads: the map's scroll waits while it is set.
bool ingame_input_held() {
    return dialog_input_held;
}

void set_ingame_input_held() {
    dialog_input_held = true;
}

void clear_ingame_input_held() {
    // A plain flag and not a count: one clear releases the input however many times it was set.
    dialog_input_held = false;
}

int control_event_default(DialogControl* control, DialogEvent* event) {
    // dialog_proc runs first for every event, so the controls still react; only its answer is
    // replaced below.
    const int answer = dialog_proc(control, event);
    switch (event->type) {
        case kEventKeyDown:
        case kEventKeyRepeat:
        case kEventMouseMove:
        case kEventLeftDown:
        case kEventLeftUp:
        case kEventLeftDouble:
        case kEventRightDown:
        case kEventRightUp:
        case kEventRightDouble:
        case kEventChar:
            return 1;
        default:
            return answer;
    }
}

void set_control_frame_base(DialogControl* control, int style, uint32_t flags) {
    // An unknown style changes neither the frame nor the flags.
    if (style < 0 || style >= 8) {
        return;
    }
    control->frame_base = kButtonFrameTable[style];
    control->flags |= flags;
}

namespace {
DialogControl* style_button(DialogControl* dialog, int id, int style, uint32_t flags) {
    DialogControl* button = dialog_find_control(dialog, id);
    if (button != nullptr) {
        set_control_frame_base(button, style, flags);
    }
    return button;
}
}  // namespace

DialogControl* set_ok_button_style(DialogControl* dialog, int style, uint32_t flags) {
    return style_button(dialog, kIdDefault, style, flags);
}

DialogControl* set_cancel_button_style(DialogControl* dialog, int style, uint32_t flags) {
    return style_button(dialog, kIdCancel, style, flags);
}

void center_dialog_in_menus(DialogControl* dialog) {
    // The menus' program state; a game's dialogs keep the places their files give them.
    constexpr int16_t kStateMenus = 4;
    if (program_state != kStateMenus) {
        return;
    }
    // Right and bottom serve as width and height here: a 300 wide dialog on a 640 wide screen gets
    // left 170.
    dialog->rect.left = static_cast<int16_t>((screen_bitmap.width - dialog->rect.right) / 2);
    dialog->rect.top  = static_cast<int16_t>((screen_bitmap.height - dialog->rect.bottom) / 2);
}
