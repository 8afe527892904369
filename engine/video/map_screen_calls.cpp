// The screen's side of the map's table of calls: the rows the cover shapes hide, the mouse's place, the
// palette the screen fades to, and the tileset's colours with their cycling.
#include "map/map_calls.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"

[[maybe_unused]] const bool kMapScreenCallsSet =
    (map_calls.screen_row_covered = screen_row_covered, map_calls.set_mouse_position = set_mouse_position,
     map_calls.fade_target_palette = fade_target_palette, map_calls.set_palette_entries = set_palette_entries,
     map_calls.clear_colour_cycling      = clear_colour_cycling,
     map_calls.set_colour_cycle_range    = set_colour_cycle_range,
     map_calls.enable_colour_cycle_range = enable_colour_cycle_range, true);
