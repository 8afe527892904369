// What the map asks of the folders above it: the scroll takes the middle-button drag of the window's mouse.
// The map never names the window; it calls this table, which the window fills before main (beside the routine
// it hands over). What the map tells them is raised as its events (map/map_events.h); whether the view runs
// under the console and the screen width the run uses are the terrain view's record (map/terrain_view.h), the
// zoom the scroll's distances follow is the scroll's record (map/scroll.h), the map rectangle a zoom view
// shows and where it puts a screen point are its record (map/view_services.h), the rows a cover shape hides
// are the screen's (map/screen_cover.h), and the menus' minimap is handed the screen's palette as its panel
// opens. Until the table is filled no drag scrolls: a test of the map alone.
#pragma once

#include <cstdint>

#include "port/formats/port_kovelbmp.h"

struct MapCalls {
    // --- the window
    // The view movement of a middle-button drag since the last call (game pixels); false when no drag goes
    // on.
    bool (*drag_scroll_step)(int32_t* dx, int32_t* dy);
};
extern MapCalls map_calls;
