// What the map tells and asks the folders above it: the scenario reader hands the briefing's triggers to the
// ready room and the map's colours to the score screen; a network game is told apart for the reveal rules;
// a click on the minimap pings through the command stream; the scroll takes the middle-button drag of the
// window's mouse and waits while a dialog holds the input; the minimap's repaints reach its panel on the
// console and a moved view repaints the dialogs over it. The map never names the menus, the network layer,
// the window, the dialogs or the console; it calls this table, which those folders fill before main (each
// beside the routine it hands over). Until then an entry does nothing: no briefing trigger is kept, no game
// is a network game, no ping is sent, no drag scrolls, no dialog holds the input and no panel or dialog is
// marked for a redraw (a test of the map alone).
#pragma once

#include <cstdint>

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

    // --- the console
    // The minimap's composite changed: its panel's picture is drawn again.
    void (*minimap_picture_changed)();
    // The minimap took a new size: its panel's picture is placed for it.
    void (*place_minimap_picture)(int width, int height);
};
extern MapCalls map_calls;
