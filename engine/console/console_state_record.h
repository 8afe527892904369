// The console's state as the modern console above it keeps it: whether its panels are hidden for a layer,
// whether it is being loaded again in mid-game, whether it stands spread over
// a wide screen, the console race the settings chose and the copy of the picture its load chose. The modern
// console writes these as it changes them; the classic console reads them where it draws, takes the pointer
// and loads.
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

// console_surface_skipped: the console is hidden or a HUD design draws it, and `shape` is the console
// picture's cover shape: its rows go to the game view.
bool console_surface_skipped(int shape);
// clear_console_surface_for_hud: with a HUD design the console's surface is see-through (filled with 0)
// and true is answered; otherwise false, the bitmap untouched.
bool clear_console_surface_for_hud(CBitmap* bitmap);
