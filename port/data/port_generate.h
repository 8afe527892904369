// A mod's or mode's generate function, run before a game to make the game's records: rows in the shape of
// types.json and an optional run value that the game's scripts later see as `vq.run`.
//
// Generate runs in a state of its own, made from the mod's script files for this one call, with a budget of
// 10,000,000 steps and no game to act on: the `vq` functions that read or change the game refuse, and the
// script builds its records from the context alone (ctx: the seed, the settings, the players, the enemy, the
// map and ctx.row). Every copy of a game runs it before the game starts and the records shape the game, so
// the same context gives the same bytes in every run and every process. Everything here runs on the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "port/base/port_json.h"

namespace Luau {
struct lua_State;
}

// A player the game will have, with its start in pixels.
struct GeneratePlayer {
    int32_t     player = 0;
    std::string race;
    std::string kind;
    int32_t     start_x = 0;
    int32_t     start_y = 0;
};

// The map as the modes' map tools describe it: x and y in pixels, tx and ty in tiles.
struct GenerateStart {
    int32_t x = 0, y = 0, tx = 0, ty = 0, slot = 0;
};
struct GenerateBase {
    int32_t x = 0, y = 0, tx = 0, ty = 0, fields = 0, spread = 0;
};
struct GenerateMap {
    std::vector<GenerateStart> starts;
    std::vector<GenerateBase>  bases;
    int32_t                    w = 0;
    int32_t                    h = 0;
};

// The map's walk grid, which the modes' map tools make with the map's description; ctx.map.walk and
// ctx.map.walkable ask it.
class GenerateWalkGrid {
public:
    virtual ~GenerateWalkGrid() = default;
    // walk_distance: the walking distance in whole tiles between two places given in pixels, -1 when an end
    // is outside the grid or there is no way; `cells` is set to the walk cells the answer had to visit (0
    // when a distance map it kept answered), which the script's budget is charged.
    virtual int32_t walk_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t* cells) = 0;
    // tile_walkable: whether any walk cell of the tile can be walked on; false outside the map.
    virtual bool tile_walkable(int32_t tx, int32_t ty) = 0;
};

// generate_mod_row: the loaded mod's row of that table as JSON (row_as_json), the lookup a context has unless
// its caller gives another.
bool generate_mod_row(const std::string& table, const std::string& name, PortJson* row);

// What the caller knows of the game to be made.
struct GenerateContext {
    double                      seed = 0;
    std::optional<PortJson>     settings;  // none: ctx.settings is an empty table
    std::vector<GeneratePlayer> players;
    int32_t                     enemy = -1;  // an index into the players; -1 for none
    // No map: empty starts and bases, w and h 0. No grid: every walk -1, every tile not walkable.
    std::optional<GenerateMap> map;
    GenerateWalkGrid*          grid = nullptr;
    // The row lookup of ctx.row; empty: no row is found.
    std::function<bool(const std::string& table, const std::string& name, PortJson* row)> row_lookup =
        generate_mod_row;
};

// generate_map_table: pushes the table ctx.map is for the map's description (null: none, empty starts and
// bases, w and h 0), with its walk and walkable, which answer -1 and false outside a generate run that has a
// grid, unless a map table grid is set.
void generate_map_table(Luau::lua_State* L, const GenerateMap* map);
// set_map_table_grid: the grid that the walk and walkable of map tables ask outside a generate run (a mode's
// set-up function is given the map this way); null: none. Gives the one set before.
GenerateWalkGrid* set_map_table_grid(GenerateWalkGrid* grid);

// scripts_have_generate: whether the mod's data names a generate function (callers skip the step when not).
bool scripts_have_generate();

/*
==========
run_generate

Runs the generate function that the mod's data names with a ctx table made from the context. True with the
records (the returned table without its "run" field, as compact JSON) and the run value's JSON (empty when it
has none); true with both empty when no generate is named, without opening a state. False with the reason:
the scripts' load error, "NAME is no function of the mod's scripts", the script's error (its budget's among
them), "NAME failed", "NAME returns a table of records, in types.json's own shape", "NAME's run holds ..." or
"NAME returned ..." with the reason the value is no data. Nothing is logged; the budgets, the no-game flag and
the context are as they were afterwards.
==========
*/
bool run_generate(const GenerateContext& context, std::string* records, std::string* run, std::string* error);
