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

// More dialogs than the game menu, its sub-dialog and a message box over them are never open at once.
inline constexpr int kHudDialogRoom = 16;
// Where a classic dialog shows on the screen, its right and bottom included as the dialogs keep them.
struct HudDialogBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// hud_classic_dialog_boxes: the dialogs open over a game a design draws, which are drawn above the design
// and take the mouse before it: every open, shown dialog but the console's panels and pieces the design
// stands for (console_panel_skipped), the leaderboard (a readout, not a dialog the player opened) and the
// chat box while it is closed; each as far as its picture reaches. Into `out`, newest first, at most `room`;
// the count written comes back.
int hud_classic_dialog_boxes(HudDialogBox* out, int room);
// hud_point_in_classic_dialog: the screen pixel is inside one of those dialogs.
bool hud_point_in_classic_dialog(int x, int y);
