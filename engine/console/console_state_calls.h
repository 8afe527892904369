// What the classic console asks of the modern console state above it: whether the console is hidden for a
// layer, spread over a wide screen or drawn by a HUD design (its surface then see-through and its cover shape
// the view's), the picture in use with its race and its place, the console skins and settings read at the
// console's load, and the HD console art's mod pictures that replace classic icons and wireframes, with the
// selection buttons' change masks. The modern state follows the classic console, so the console never names
// it: it calls this table, which the modern console defines with its routines (each entry carries the
// routine's own name). The entries are constant from the start, and every call does exactly what the routine
// called by name did.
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

struct ConsoleStateCalls {
    // --- the state (port_console.h)
    bool (*console_hidden)();
    bool (*hud_design_active)();
    bool (*console_reloading)();
    bool (*console_spread)();
    // The cover shape is the console picture's while the console is hidden or a design draws it.
    bool (*console_surface_skipped)(int shape);
    // With a design the surface is filled with 0 and true returned; otherwise false, the bitmap untouched.
    bool (*clear_console_surface_for_hud)(CBitmap* bitmap);
    // The picture the console's load chose (copied), and the console unloaded.
    void (*console_set_picture)(const uint8_t* pixels, int32_t width, int32_t height, int race);
    void (*reset_console_state)();
    const ConsolePictureCopy& (*console_picture_copy)();
    int (*console_picture_shift)();

    // --- the skins and settings (port_console_skin.h)
    void (*read_console_settings)();
    int (*console_race_choice)();
    bool (*load_console_skin)(int slot, uint8_t** pixels, int32_t* width, int32_t* height);

    // --- the HD console art (port_console_hd.h)
    bool (*mod_picture_replaces_classic)(int kind, int frame);
    void (*save_button_pixels)(const DialogControl* control, int x, int y);
    void (*record_button_changes)(const DialogControl* control, int x, int y);
};
extern const ConsoleStateCalls console_state_calls;
