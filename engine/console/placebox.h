// The building placement box: a building's picture following the mouse on the 32-pixel tile grid, each tile
// of its footprint marked fine or refused, and the build command that a good click sends.
//
// The box is this copy's presentation only: it checks the site as the local player knows it (the player's
// view), draws no game_random and changes no game state. Only the build command, executed on every copy at
// the same turn, checks the site again with what every copy knows alike and gives the order
// (net/build_command.h), so a site that became invalid meanwhile is refused everywhere.
//
// Two slots: slot 1 is the building placed (screen layer 4); slot 0 is the building that builds an add-on
// (layer 3), drawn at its own place so that both footprints show.
#pragma once

#include <cstdint>

#include "net/build_command.h"  // the orders a placement gives, and the build command's test

struct CUnit;
struct DialogEvent;

inline constexpr int     kPlacementSlots    = 2;
inline constexpr uint8_t kCellNeverDrawn    = 0x0C;
inline constexpr int     kPlacementLayer    = 4;  // slot 1's
inline constexpr int     kAddonBuilderLayer = 3;  // slot 0's
inline constexpr int     kPlacementNoneType = 228;

// init_building_placement: at a game's set-up: nothing placing, no owner (255), both layers empty.
void init_building_placement();
// begin_building_placement: starts placing `type` with `order` for the console's shown unit.
void begin_building_placement(int order, int type);
bool is_placing_building();

// update_placement_box: snaps the box to the tile under the mouse and checks the site there (every pass
// of the game loop, and each click).
void update_placement_box();
// placement_click: the game's left click while placing: a good site sends the build command; a refused
// one shows why and the placement goes on; a click over the console does nothing.
void placement_click(DialogEvent* event);

/*
==========
end_building_placement

Ends the placement. Not cancelled while the last check refused the site, it goes on instead: the refusal is
shown and the type out is 228. Otherwise the order and type outs get the placement's (a not cancelled end
plays the building's placement sound) and the placement is finished.
==========
*/
void end_building_placement(int* type_out, int* order_out, bool cancelled);
// cancel_building_placement: ends it as cancelled, nothing placed (when one is under way).
void cancel_building_placement();
void finish_building_placement();
void free_placement_pictures();

// The placement's state for the cursor, the console and tests.
int            placement_order();
int            placement_type(int slot);
int            placement_result();
void           placement_tile(int16_t* x, int16_t* y);
const uint8_t* placement_slot_cells(int slot);
const uint8_t* placement_drawn_cells(int slot);
// placement_cells_drawn: the count of cells drawn again since the placement began.
int placement_cells_drawn();

// placement_still_allowed: whether the shown unit may still carry out the placement's order.
bool placement_still_allowed();
// close_invalid_placement_box: a placement whose order the shown unit may no longer carry out ends.
void close_invalid_placement_box();

/*
==========
Placement markers

While a gas building is placed, a marker shows over every neutral geyser; while a building of the race whose
buildings carry add-ons is placed, one shows over every neutral add-on it could pick up again, where its own
site beside that add-on is fine. A marker is the placed type's construction image centred where the
building would stand. They are this copy's presentation, like the box.
refresh_placement_markers: after units changed, the markers of a placement that is not an add-on's are
found again. mark_new_resource: a geyser that appears while a gas building is placed gets its marker.
==========
*/
inline constexpr int kMaxPlacementMarkers = 128;
struct PlacementMarker {
    int32_t  x;  // the map point under the marker's centre
    int32_t  y;
    uint16_t type;
};
void                   refresh_placement_markers();
void                   mark_new_resource(const CUnit* unit);
int                    placement_marker_count();
const PlacementMarker* placement_markers();
