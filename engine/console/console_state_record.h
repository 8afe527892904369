// The console's state as the modern console above it keeps it: whether its panels are hidden for a layer,
// whether it is being loaded again in mid-game, whether it stands spread over
// a wide screen and where its groups of panels then stand, the console race the settings chose and the copy
// of the picture its load chose. The modern console writes these as it changes them; the classic console
// reads them where it draws, takes the pointer and loads.
#pragma once

#include <cstdint>
#include <vector>

struct CBitmap;
struct DialogControl;

// The copy of the console picture the modern state keeps, for tests and the HD console.
struct ConsolePictureCopy {
    std::vector<uint8_t> pixels;
    int32_t              width  = 0;
    int32_t              height = 0;
    int                  race   = -1;  // 0 to 2, 3 the replay console, -1 a skin or a HUD design
};

struct ConsoleStateRecord {
    bool hidden    = false;  // a layer hides the console's panels; the view runs under them
    bool reloading = false;  // unloaded and loaded again in mid-game, the game's state kept
    bool spread    = false;  // spread over a wide screen: the pointer test asks the picture's shape
    // While spread, the x of each group of panels (console_panel_group): the minimap's, the data panel's and
    // the text box's, and the portrait's, the command card's and the menu button's.
    int spread_left = 0, spread_middle = 0, spread_right = 0;
    // The console race the settings chose for the next load (0 to 2), -1 the player's own.
    int                race_choice = -1;
    ConsolePictureCopy picture;
};
extern ConsoleStateRecord console_state_record;

// mark_console_panel: the console marks each of its panels and decoration pieces as it makes it, for the
// dialogs' drawing and input, with whether a HUD design drawing the console stands for it (every one but the
// text box). Whether a design draws the console is the dialogs' console_dialog_record (dialogs/dlg.h). Null
// is left alone.
void mark_console_panel(DialogControl* dialog, bool design_may_draw);

// console_panel_group: the group a console dialog moves with while the console is spread: 1 the minimap, 2
// the data panel and the text box, 3 the portrait, the command card and the menu button; 0 another dialog.
int console_panel_group(const DialogControl* dialog);
// console_panel_shift: the x offset of a console dialog (null: of the classic 640-pixel layout): the
// standard shift (dialogs/dialog_open_events.h's dialog_wide_shift), or while the console is spread its
// group's x, and 0 for a piece of the decoration list a spread lent the console (cut from a picture that
// stands at x 0).
int console_panel_shift(const DialogControl* dialog);
// console_dialog_open_shift: where a dialog opens on a wide frame: the resource line at twice the standard
// shift, the status list box at the frame's left edge, and every other dialog at its panel shift.
int console_dialog_open_shift(const DialogControl* dialog);

// console_surface_skipped: the console is hidden or a HUD design draws it, and `shape` is the console
// picture's cover shape: its rows go to the game view.
bool console_surface_skipped(int shape);
// clear_console_surface_for_hud: with a HUD design the console's surface is see-through (filled with 0)
// and true is answered; otherwise false, the bitmap untouched.
bool clear_console_surface_for_hud(CBitmap* bitmap);
