// Thingies, remembered buildings and the visibility of sprites.
//
// A thingy is a sprite without a unit: explosions, smoke, dust, remnants, doodads, and the one target
// marker that shows where the local player ordered a move. A remembered building (fog thingy) is a copy of
// a building's sprite left on the map, as last seen, while the building is under the fog; it goes the frame
// the local player sees any tile of its footprint again. Both live in tables of the engine's usual form
// (record_list.h), emptied at each game's set-up.
//
// Visibility rules: a sprite's visibility bits (bit n: player n sees it) are taken from the map's tile
// flags once per frame. Units and bullets take the tile under them; thingies the OR over the tiles under
// their box, by what is seen now for unit-like effects and by what has been explored for the rest, so that
// a remnant stays drawn for every player who has explored the place.
#pragma once

#include <cstdint>

#include "base/record_list.h"

struct CSprite;
struct CUnit;
struct CFlingy;

struct CThingy {
    CThingy* prev;
    CThingy* next;
    int32_t  hit_points;  // 1; for a remembered building the low 16 bits hold its unit type
    uint32_t gap;
    CSprite* sprite;
};

// A remembered building: the same record, in the second table.
using FogThingy = CThingy;

struct ThingyTable {
    CThingy*            records;
    int32_t             capacity;
    RecordList<CThingy> free_list;
    RecordList<CThingy> active_list;
};

extern ThingyTable thingy_table;
extern ThingyTable fog_thingy_table;

// The shared target marker: sprite 318, made first at each reset.
inline constexpr int kTargetMarkerSprite = 318;

struct TargetMarker {
    CThingy* thingy;  // null once its sprite has ended: never used after that
    bool     shown;
};

extern TargetMarker target_marker;

/*
==========
reset_thingies

Game set-up: sizes both tables from the engine's capacities, builds both free lists, empties both active
lists and creates the hidden, unseen target marker.
==========
*/
void reset_thingies();

// clear_thingy_tables: both tables sized and emptied, every record free, no marker (before loading).
void clear_thingy_tables();

// release_thingies: frees the tables' storage (program end; tests).
void release_thingies();

// create_thingy: a thingy with a new sprite, or null when the table is full or the sprite cannot be made.
CThingy* create_thingy(int sprite_id, int32_t x, int32_t y, int player);

// create_fog_thingy: a remembered copy of a building's sprite, or null.
FogThingy* create_fog_thingy(int unit_type, const CSprite* building_sprite);

FogThingy* first_fog_thingy();

// lend_remembered_buildings / take_back_remembered_buildings: a saved game's tables name a remembered
// building's sprite among the game's, where this program never keeps it (its copies are one seat's view):
// before the tables are written the copies are lent to the game's tables in record order, and after the
// save, or after a load, they go back to their own room in the reverse order, which leaves the game's tables
// as they were. A copy that cannot be lent is not saved; one that cannot be taken back is forgotten.
void lend_remembered_buildings();
void take_back_remembered_buildings();

// The 1-based index of a record of a table and the record of an index (null for 0 or past the capacity).
CThingy* thingy_by_index(const ThingyTable& table, uint32_t index);
uint32_t thingy_index(const ThingyTable& table, const CThingy* thingy);

void show_target_marker(int32_t x, int32_t y);
void hide_target_marker();
// draw_target_marker: from the screen draw, while the marker is shown.
void draw_target_marker();

// step_thingies: one simulation frame of every thingy and remembered building.
void step_thingies();

// step_record_sprite: steps the record's sprite's images and drops a sprite that has none left.
void step_record_sprite(CSprite*& sprite);

// --- visibility
// ---------------------------------------------------------------------------------------------

// sprite_take_visibility: the sprite takes the classic visibility bits (when they differ); true when the
// local viewer saw it before and sees it no more.
bool sprite_take_visibility(CSprite* sprite, uint8_t bits);
// refresh_unit_visibility: a unit's or bullet's sprite takes the sight of the tile under it; true when the
// local player has just lost sight of it.
bool refresh_unit_visibility(CFlingy* mover);
// refresh_thingy_visibility: by what is seen now for sprite ids 130..385 and above 480 (effects that stand
// for units), by what has been explored for the rest.
bool refresh_thingy_visibility(CThingy* thingy);
bool thingy_refresh_visibility_box(CThingy* thingy, int width, int height);
bool thingy_refresh_visibility(CThingy* thingy);

bool unit_is_local_players(const CUnit* unit);

// Tile rectangles (left, top in tiles; parts off the map are ignored).
uint8_t tile_rect_visible_players(int left, int top, int columns, int rows);
// tile_rect_visible_players_on_map: the same for a rectangle already cut to the map (columns and rows at
// least 1) whose tile words are loaded; the unit step's sight walk asks it for every unit, and its
// rectangle comes cut to the map already.
uint8_t tile_rect_visible_players_on_map(int left, int top, int columns, int rows);
bool    tile_rect_hidden_from_local(int left, int top, int columns, int rows);
bool    tile_rect_unexplored_by_local(int left, int top, int columns, int rows);

struct TileRect {
    int left;
    int top;
    int columns;
    int rows;
};

// fog_thingy_footprint: the building's placement box centred on its sprite, in tiles.
TileRect fog_thingy_footprint(const FogThingy* fog);
bool     fog_thingy_footprint_test(const FogThingy* fog, bool unexplored);

FogThingy* find_fog_thingy_at(int32_t x, int32_t y);
FogThingy* find_fog_thingy_of_sprite(int sprite_id, int32_t x, int32_t y, int width, int height);
// find_fog_resource_near_tile: also gives the resource's unit type (188 for gas, 176..178 for minerals).
FogThingy* find_fog_resource_near_tile(int column, int row, int distance, int* unit_type = nullptr);
