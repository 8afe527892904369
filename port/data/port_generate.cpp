#include "port/data/port_generate.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "luau/VM.h"
#include "port/data/port_modrows.h"
#include "port/data/port_script_files.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_json.h"
#include "port/data/port_scripts.h"

using namespace Luau;

namespace {

// The run in progress: its context for ctx.row and the map's functions, and where the writer puts the texts.
struct GenerateRun {
    const GenerateContext* context = nullptr;
    const std::string*     name    = nullptr;
    std::string*           records = nullptr;
    std::string*           run     = nullptr;
    std::string*           error   = nullptr;
    bool                   written = false;
};
GenerateRun* current_run = nullptr;

// A script's number as a whole 32-bit value, toward zero; NaN is 0.
int32_t whole(double number) {
    if (!(number == number)) {
        return 0;
    }
    if (number >= 2147483647.0) {
        return INT32_MAX;
    }
    if (number <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(std::trunc(number));
}

void set_number(lua_State* L, const char* key, double number) {
    lua_pushnumber(L, number);
    lua_setfield(L, -2, key);
}

// ctx.row(table, name): the row as a script value, or the script error naming what was not found.
int generate_row(lua_State* L) {
    size_t                 table_size = 0, name_size = 0;
    const char*            table = luaL_checklstring(L, 1, &table_size);
    const char*            name  = luaL_checklstring(L, 2, &name_size);
    const std::string      table_text(table, table_size), name_text(name, name_size);
    PortJson               row;
    const GenerateContext* context = current_run != nullptr ? current_run->context : nullptr;
    if (context != nullptr && context->row_lookup && context->row_lookup(table_text, name_text, &row)) {
        json_to_script(L, row);
        return 1;
    }
    luaL_error(L, "ctx.row: no %s is named %s", table_text.c_str(), name_text.c_str());
}

// The grid the map tables of a mode's set-up functions walk on, outside any generate run.
GenerateWalkGrid* table_grid = nullptr;

GenerateWalkGrid* current_grid() {
    if (current_run != nullptr && current_run->context != nullptr) {
        return current_run->context->grid;
    }
    return table_grid;
}

// ctx.map.walk(x1, y1, x2, y2): the walking distance in whole tiles, -1 without a grid or a way. The cells a
// new distance map visits are charged as steps, so a walk on a large map counts against the budget.
int generate_walk(lua_State* L) {
    const int32_t     x1 = whole(luaL_checknumber(L, 1)), y1 = whole(luaL_checknumber(L, 2));
    const int32_t     x2 = whole(luaL_checknumber(L, 3)), y2 = whole(luaL_checknumber(L, 4));
    GenerateWalkGrid* grid     = current_grid();
    int64_t           cells    = 0;
    const int32_t     distance = grid != nullptr ? grid->walk_distance(x1, y1, x2, y2, &cells) : -1;
    if (cells > 0) {
        lua_chargesteps(L, cells);
    }
    lua_pushnumber(L, distance);
    return 1;
}

// ctx.map.walkable(tx, ty): whether any walk cell of the tile can be walked on; false without a grid.
int generate_walkable(lua_State* L) {
    const int32_t     tx   = whole(luaL_checknumber(L, 1));
    const int32_t     ty   = whole(luaL_checknumber(L, 2));
    GenerateWalkGrid* grid = current_grid();
    lua_pushboolean(L, grid != nullptr && grid->tile_walkable(tx, ty) ? 1 : 0);
    return 1;
}

// generate_map_table: ctx.map, the map's starts, bases and size (empty and 0 without a description) and
// its two functions.
void generate_map_table(lua_State* L, const GenerateContext& context) {
    const GenerateMap  none;
    const GenerateMap& map = context.map ? *context.map : none;
    lua_createtable(L, 0, 6);
    lua_createtable(L, static_cast<int>(map.starts.size()), 0);
    int i = 0;
    for (const GenerateStart& start : map.starts) {
        lua_createtable(L, 0, 5);
        set_number(L, "x", start.x);
        set_number(L, "y", start.y);
        set_number(L, "tx", start.tx);
        set_number(L, "ty", start.ty);
        set_number(L, "slot", start.slot);
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "starts");
    lua_createtable(L, static_cast<int>(map.bases.size()), 0);
    i = 0;
    for (const GenerateBase& base : map.bases) {
        lua_createtable(L, 0, 6);
        set_number(L, "x", base.x);
        set_number(L, "y", base.y);
        set_number(L, "tx", base.tx);
        set_number(L, "ty", base.ty);
        set_number(L, "fields", base.fields);
        set_number(L, "spread", base.spread);
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "bases");
    set_number(L, "w", map.w);
    set_number(L, "h", map.h);
    lua_pushcfunction(L, generate_walk, "walk");
    lua_setfield(L, -2, "walk");
    lua_pushcfunction(L, generate_walkable, "walkable");
    lua_setfield(L, -2, "walkable");
}

// generate_context: the ctx table of six fields (enemy absent unless its index names a player).
void generate_context(lua_State* L, const GenerateContext& context) {
    lua_createtable(L, 0, 6);
    set_number(L, "seed", context.seed);
    if (context.settings) {
        json_to_script(L, *context.settings);
    } else {
        lua_createtable(L, 0, 0);
    }
    lua_setfield(L, -2, "settings");
    lua_createtable(L, static_cast<int>(context.players.size()), 0);
    int i = 0;
    for (const GeneratePlayer& player : context.players) {
        lua_createtable(L, 0, 4);
        set_number(L, "player", player.player);
        lua_pushlstring(L, player.race.data(), player.race.size());
        lua_setfield(L, -2, "race");
        lua_pushlstring(L, player.kind.data(), player.kind.size());
        lua_setfield(L, -2, "kind");
        lua_createtable(L, 0, 2);
        set_number(L, "x", player.start_x);
        set_number(L, "y", player.start_y);
        lua_setfield(L, -2, "start");
        lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, "players");
    if (context.enemy >= 0 && static_cast<size_t>(context.enemy) < context.players.size()) {
        const GeneratePlayer& enemy = context.players[static_cast<size_t>(context.enemy)];
        lua_createtable(L, 0, 4);
        set_number(L, "player", enemy.player);
        lua_pushlstring(L, enemy.race.data(), enemy.race.size());
        lua_setfield(L, -2, "race");
        set_number(L, "x", enemy.start_x);
        set_number(L, "y", enemy.start_y);
        lua_setfield(L, -2, "enemy");
    }
    generate_map_table(L, context);
    lua_setfield(L, -2, "map");
    lua_pushcfunction(L, generate_row, "row");
    lua_setfield(L, -2, "row");
}

// Steps 4 to 9, in a protected call: making ctx, the call and the writer all allocate in the state and charge
// its budget, and either may raise. The texts are set only when everything was written.
int call_and_write(lua_State* L) {
    GenerateRun& run = *current_run;
    // 4.
    lua_getglobal(L, run.name->c_str());
    if (!lua_isfunction(L, -1)) {
        *run.error = *run.name + " is no function of the mod's scripts";
        return 0;
    }
    // 5.
    generate_context(L, *run.context);
    lua_call(L, 1, 1);
    // 7.
    if (!lua_istable(L, -1)) {
        *run.error = *run.name + " returns a table of records, in types.json's own shape";
        return 0;
    }
    // 8.
    const int   result = lua_gettop(L);
    std::string reason;
    lua_pushstring(L, "run");
    lua_rawget(L, result);
    std::string run_text;
    if (!lua_isnil(L, -1)) {
        PortJson value;
        if (!scripts_table_to_json(L, -1, value, 0, &reason)) {
            *run.error = *run.name + "'s run holds " + reason;
            return 0;
        }
        run_text = json_write(value);
    }
    lua_pop(L, 1);
    // 9. The records as if their run were nil, without changing the script's table (which may be frozen).
    PortJson records;
    if (!scripts_table_to_json(L, result, records, 0, &reason, "run")) {
        *run.error = *run.name + " returned " + reason;
        return 0;
    }
    *run.records = json_write(records);
    *run.run     = std::move(run_text);
    run.written  = true;
    return 0;
}

}  // namespace

void generate_map_table(lua_State* L, const GenerateMap* map) {
    GenerateContext context;
    if (map != nullptr) {
        context.map = *map;
    }
    generate_map_table(L, context);
}

GenerateWalkGrid* set_map_table_grid(GenerateWalkGrid* grid) {
    GenerateWalkGrid* before = table_grid;
    table_grid               = grid;
    return before;
}

bool generate_mod_row(const std::string& table, const std::string& name, PortJson* row) {
    return row_as_json(table.c_str(), name, row);
}

bool scripts_have_generate() {
    return !hook_table().generate.empty();
}

bool run_generate(const GenerateContext& context, std::string* records, std::string* run,
                  std::string* error) {
    // 1.
    records->clear();
    run->clear();
    error->clear();
    const std::string name = hook_table().generate;
    if (name.empty()) {
        return true;
    }
    // 2. The budgets are put back afterwards, the tops' included: generate runs between a game's frames.
    const int64_t call_budget  = scripts_call_budget;
    const int64_t frame_budget = scripts_frame_budget;
    int64_t       counter      = 0;
    lua_State*    L            = open_script_state(&counter, hook_table().files, error);
    if (L == nullptr) {
        scripts_call_budget  = call_budget;
        scripts_frame_budget = frame_budget;
        return false;
    }
    // 3.
    const uint8_t was_no_game = scripts_no_game_yet;
    GenerateRun   state{&context, &name, records, run, error, false};
    GenerateRun*  outer  = current_run;
    scripts_no_game_yet  = 1;
    current_run          = &state;
    scripts_call_budget  = kScriptsGenerateSteps;
    scripts_frame_budget = kScriptsGenerateSteps;
    lua_pushcfunction(L, call_and_write, "generate");
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        // 6.
        const int   kind = lua_type(L, -1);
        const char* text = kind == LUA_TSTRING || kind == LUA_TNUMBER ? lua_tostring(L, -1) : nullptr;
        *error           = text != nullptr ? std::string(text) : name + " failed";
    }
    // 10.
    const bool succeeded = state.written;
    if (!succeeded) {
        records->clear();
        run->clear();
    }
    current_run          = outer;
    scripts_no_game_yet  = was_no_game;
    scripts_call_budget  = call_budget;
    scripts_frame_budget = frame_budget;
    lua_close(L);
    return succeeded;
}
