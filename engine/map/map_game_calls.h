// What the map asks of the game above it: whether the game's template keeps the map's own settings and
// whether the drag box of selecting on the view is shown. What the map and its reader tell the game is
// raised as their events (map/map_events.h, scenario/scenario_events.h).
// The game loads the map and sits above it, so the map never names it: it calls this table, which the game
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did, game state included.
#pragma once

#include <cstdint>

struct MapGameCalls {
    // The game's template keeps the map's own settings (no victory rule, start units or lock of its own).
    bool (*uses_map_settings)();

    // --- the view
    // The drag box of selecting on the view is shown: the scroll waits.
    bool (*selection_box_shown)();
};
extern const MapGameCalls map_game_calls;
