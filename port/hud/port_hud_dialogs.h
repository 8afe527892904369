// The classic dialogs as the HUD input asks them, in a file of their own: the classic dialogs' headers and
// the HUD's drawing name their font tables alike, so no file can include both.
#pragma once

struct DialogControl;
struct DialogEvent;

int            hud_dispatch_dialog_event(DialogEvent* event);
DialogControl* hud_captured_control(int type);
// hud_dialog_origin: the dialog's top left on the screen.
void hud_dialog_origin(const DialogControl* dialog, int* x, int* y);
// hud_classic_data_panel: the classic selection panel's rectangle while it is shown in a game.
bool hud_classic_data_panel(int* left, int* top, int* width, int* height);
