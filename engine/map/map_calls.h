// What the map asks of the folders above it: the scroll takes the middle-button drag of the window's mouse;
// the view's mapping asks the modern view where a screen point lies while the zoom view is shown. The map
// never names the window or the view; it calls this table, which those folders fill before main (each beside
// the routine it hands over). What the map tells them is raised as its events (map/map_events.h); whether the
// view runs under the console and the screen width the run uses are the terrain view's record
// (map/terrain_view.h), the zoom the scroll's distances follow is the scroll's record (map/scroll.h), the map
// rectangle a zoom view shows is its record (map/view_services.h), the rows a cover shape hides are the
// screen's (map/screen_cover.h), and the menus' minimap is handed the screen's palette as its panel opens.
// Until the table is filled no drag scrolls and a screen point maps as in the classic view: a test of the map
// alone.
#pragma once

#include <cstdint>

#include "port/formats/port_kovelbmp.h"

struct MapCalls {
    // --- the window
    // The view movement of a middle-button drag since the last call (game pixels); false when no drag goes
    // on.
    bool (*drag_scroll_step)(int32_t* dx, int32_t* dy);

    // --- the view
    // A screen point of the game view as a map point, through the zoom view while one is shown.
    void (*view_screen_to_map_point)(int sx, int sy, int32_t* mx, int32_t* my);
};
extern MapCalls map_calls;
