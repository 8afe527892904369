// What the map asks of the units above it: the air units' repulsion grid is made with the map's tileset
// grids and freed with them. The units sit above the map, so the map never names them: it calls this table,
// which the units define with their routines (each entry carries the routine's own name). The entries are
// constant from the start.
#pragma once

struct MapUnitCalls {
    // The repulsion grid, made for a new tileset and freed with it.
    void (*alloc_repulse_grid)();
    void (*free_repulse_grid)();
};
extern const MapUnitCalls map_unit_calls;
