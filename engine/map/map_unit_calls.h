// What the map asks of the units above it: the air units' repulsion grid is made with the map's tileset
// grids and freed with them, the creep's recession restarts the unit step's checks of removed buildings, and
// the creep asks which classic creep or gas building a mod's building counts as.
// The units sit above the map, so the map never names them: it calls this table, which the units define with
// their routines (each entry carries the routine's own name). The entries are constant from the start.
#pragma once

struct MapUnitCalls {
    // The repulsion grid, made for a new tileset and freed with it.
    void (*alloc_repulse_grid)();
    void (*free_repulse_grid)();
    // The unit step's next check of a removed building's creep asks the creep layer at once (its countdown
    // of skipped calls is cleared): the recession's table was reset or a tile's recession was registered.
    void (*clear_creep_retry)();
    // The classic creep building a type counts as (the type unchanged for one that makes no creep), and the
    // classic gas building it counts as (the type unchanged for one that is none): a mod's new types make and
    // keep creep as their classic counterparts do.
    int (*mod_creep_building)(int type);
    int (*mod_gas_building_type)(int type);
};
extern const MapUnitCalls map_unit_calls;
