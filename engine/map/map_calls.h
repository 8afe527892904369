// What the map tells and asks the folders above it: the scenario reader hands the briefing's triggers to the
// ready room and the map's colours to the score screen; a network game is told apart for the reveal rules;
// a click on the minimap pings through the command stream; the scroll takes the middle-button drag of the
// window's mouse and waits while a dialog holds the input; the minimap's repaints reach its panel on the
// console and a moved view repaints the dialogs over it; the terrain view and the scroll ask the modern
// view for its zoom and size and tell its camera and trace where the view goes; the fog's shade asks the
// screen which rows a cover shape hides, the scroll puts the mouse back on the screen, the menus' minimap
// takes the screen's palette, and a loaded tileset hands the screen its colours and their cycling. The map
// never names the menus, the network layer, the window, the dialogs, the console, the view or the screen; it
// calls this table, which those folders fill before main (each beside the routine it hands over). Until then
// an entry does nothing: no briefing trigger is kept, no game is a network game, no ping is sent, no drag
// scrolls, no dialog holds the input, no panel or dialog is marked for a redraw, the view is the classic one
// (zoom 1, 640 pixels wide with 400 rows above the console, nothing sampled or traced), no row is covered,
// the mouse stays, the screen's palette is the tileset's and the tileset's colours go nowhere (a test of the
// map alone).
#pragma once

#include <cstdint>

#include "port/formats/port_kovelbmp.h"

struct MapCalls {
    // --- the menus
    // A trigger of the briefing section kept for the ready room; 0 when no more can be kept.
    int (*add_briefing_trigger)(const uint8_t* trigger);
    // The colour in which the score screen draws a player: the map's colour of the slot.
    void (*set_score_colour_remap)(int colour, uint8_t value);

    // --- the network layer
    // A network game is being played.
    bool (*network_game_in_progress)();
    // A minimap ping at a map point as a command; false when it was not queued.
    bool (*send_minimap_ping)(int32_t x, int32_t y);

    // --- the window
    // The view movement of a middle-button drag since the last call (game pixels); false when no drag goes
    // on.
    bool (*drag_scroll_step)(int32_t* dx, int32_t* dy);

    // --- the dialogs
    // An in-game dialog or menu holds the input: the scroll step waits.
    bool (*dialog_input_held)();
    // The open dialogs' pieces inside the screen rectangle (inclusive) are drawn again.
    void (*mark_dialogs_dirty)(int left, int top, int right, int bottom);

    // --- the view
    // The classic scroll step moved the screen position from (old x, old y): the camera samples the scroll.
    void (*record_scroll_sample)(int32_t old_x, int32_t old_y);
    // A scroll distance times the view's zoom.
    int32_t (*scale_by_zoom)(int32_t pixels);
    // The rows of the screen the game view takes: 400 above the console, 480 without it or on a wide screen.
    int (*full_view_height)();
    // The screen width the run uses (640 to 1,712, a multiple of 16), which a map's view start centres on.
    int (*game_screen_width)();
    // A screen point of the game view as a map point, through the zoom view while one is shown.
    void (*view_screen_to_map_point)(int sx, int sy, int32_t* mx, int32_t* my);
    // The map rectangle the zoom view shows; false while none is shown.
    bool (*zoomed_view_map_rect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    // The camera trace: the routine at `caller` asks the classic view to move to (x, y).
    void (*trace_mark_view_set)(const void* caller, int32_t x, int32_t y);

    // --- the console
    // The minimap's composite changed: its panel's picture is drawn again.
    void (*minimap_picture_changed)();
    // The minimap took a new size: its panel's picture is placed for it.
    void (*place_minimap_picture)(int width, int height);

    // --- the screen
    // A cover shape (the console's picture) hides screen row y from the game view.
    bool (*screen_row_covered)(int y);
    // The mouse moves to a screen point.
    void (*set_mouse_position)(int x, int y);
    // The 256 colours the screen shows once its fades end.
    const KovelPaletteEntry* (*fade_target_palette)();
    // The loaded tileset's colours become the screen's palette.
    void (*set_palette_entries)(int first, int count, const KovelPaletteEntry* entries);
    // The tileset's colour-cycling ranges (water, lights): all cleared, one set, one turned on.
    void (*clear_colour_cycling)();
    void (*set_colour_cycle_range)(int range, int period, int first, int last, const KovelPaletteEntry* table,
                                   int table_length);
    void (*enable_colour_cycle_range)(int range);
};
extern MapCalls map_calls;
