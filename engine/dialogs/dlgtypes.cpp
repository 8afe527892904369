// The default handler and draw routine of each control type; kept apart from the loader, which only
// asks for them by type.
#include "dialogs/dlg.h"

namespace {

constexpr ControlProc kTypeProcs[kControlTypeCount] = {
    dialog_proc, button_proc,     button_proc,     option_button_proc, checkbox_proc,
    image_proc,  scroll_bar_proc, scroll_bar_proc, edit_box_proc,      label_proc,
    label_proc,  label_proc,      list_box_proc,   combo_box_proc,     animated_button_proc,
};
constexpr ControlDraw kTypeDraws[kControlTypeCount] = {
    dialog_draw,       button_draw,      button_draw,      option_button_draw, checkbox_draw,
    image_draw,        hscroll_bar_draw, vscroll_bar_draw, edit_box_draw,      label_left_draw,
    label_center_draw, label_right_draw, list_box_draw,    combo_box_draw,     animated_button_draw,
};

}  // namespace

ControlProc control_type_proc(uint16_t type) {
    return type < kControlTypeCount ? kTypeProcs[type] : nullptr;
}

ControlDraw control_type_draw(uint16_t type) {
    return type < kControlTypeCount ? kTypeDraws[type] : nullptr;
}
