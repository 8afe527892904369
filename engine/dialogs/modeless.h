// The state of the in-game modeless dialogs: the one modeless dialog open over a game, the count of nested
// in-game menu dialogs and the flag that says an in-game dialog or menu holds the input (the scroll step
// and the game's input wait while it is set).
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;

// The button styles: the first picture frame of each style's button; style 4 (frame 112) is the wide look
// drawn from three pieces, which the in-game boxes use with styles 3 and 5.
inline constexpr uint16_t kButtonFrameTable[8] = {3, 83, 0, 103, 112, 121, 130, 140};
inline constexpr uint32_t kCtrlWideLook        = 0x20000000;

// The one open modeless in-game dialog, or none.
extern DialogControl* open_modeless_dialog;
// The count of nested in-game menu dialogs.
extern uint8_t ingame_menu_depth;

bool ingame_input_held();
void set_ingame_input_held();
void clear_ingame_input_held();

/*
==========
control_event_default: the last step of every modeless dialog's handler: dialog_proc's answer, except that
key presses and repeats, mouse moves and the left and right buttons, and characters always count as handled,
so that none of them reaches the game underneath. Releases of keys, the middle button, ticks, user events
and the wheel pass dialog_proc's answer on.
==========
*/
int control_event_default(DialogControl* control, DialogEvent* event);

// set_control_frame_base: the style's first frame (styles 0 to 7) and the flags added to the control's.
void set_control_frame_base(DialogControl* control, int style, uint32_t flags);
// set_ok_button_style / set_cancel_button_style: the same for the dialog's control -2 or -3, which is
// returned; null when the dialog has none.
DialogControl* set_ok_button_style(DialogControl* dialog, int style, uint32_t flags);
DialogControl* set_cancel_button_style(DialogControl* dialog, int style, uint32_t flags);
// center_dialog_in_menus: while the menus run (program state 4) the dialog is centred on the screen by
// its size; elsewhere, in a game, it stays where its file put it.
void center_dialog_in_menus(DialogControl* dialog);
