// The script hooks that a mod's types.json declares: per unit type the functions its units call, per order
// a toggle, a channel, an autocast and a cooldown with charges, for the game a start, a tick, a death
// handler and a director; and the generate function of modes and maps.
//
// The table grows with each data load that succeeds (the mod's own, then each live push); each record
// carries the number of its load, so that the data of a game's pushes and mode can be put away again. A
// read that fails changes nothing, so a bad push leaves the running scripts as they were. Every function a
// hook names must be one a script defines at its top as a global: the hooks are checked against the
// scripts when they are read, never when a game first calls them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_script_files.h"
#include "port/data/port_script_lint.h"

struct PortJson;
struct PortModRowRef;

// Frames a second at the fastest speed, by which seconds in types.json become frames.
inline constexpr int32_t kHookFramesPerSecond = 24;
// The hook lookups' rooms: unit types below 4,096 and orders below 1,024 have a hook record.
inline constexpr int32_t kHookUnitLookup  = 4096;
inline constexpr int32_t kHookOrderLookup = 1024;

struct PortUnitHooks {
    int32_t     unit_type = 0;
    int32_t     source    = 0;
    std::string on_hit, on_damaged, on_death, on_made, tick, brain;
    int32_t     tick_frames  = kHookFramesPerSecond;
    int32_t     brain_frames = kHookFramesPerSecond;
};

struct PortOrderHooks {
    int32_t     order     = 0;
    int32_t     source    = 0;
    uint8_t     is_toggle = 0;
    std::string toggle_on, toggle_off;
    int32_t     drain      = 0;  // energy a second in 1/256 units
    uint8_t     is_channel = 0;
    std::string channel_tick, channel_stop;
    int32_t     channel_frames   = kHookFramesPerSecond;
    int32_t     channel_duration = 0;  // 0: the channel runs until stopped
    int32_t     cooldown         = 0;  // 0: none
    int32_t     charges          = 0;  // 0 when the order has no cooldown
    std::string autocast_choose;
    int32_t     autocast_frames = 12;
};

struct PortGameHooks {
    int32_t     source = 0;
    std::string start, tick, on_death, director;
    int32_t     tick_frames     = kHookFramesPerSecond;
    int32_t     director_frames = kHookFramesPerSecond;
};

struct PortHookTable {
    std::vector<ScriptFile>         files;
    std::vector<ScriptFunctionInfo> functions;  // the top-level functions the files give
    std::vector<PortUnitHooks>      units;
    std::vector<PortOrderHooks>     orders;
    std::vector<PortGameHooks>      games;
    std::string                     generate;  // the generate function; empty for none
    int32_t                         generate_source = 0;
};

// hook_table: the process's table (empty until a mod's data loads).
PortHookTable& hook_table();
// hook_table_holds_anything: any script file or hook record, the test of whether a game's scripts go on.
bool hook_table_holds_anything();

// One script file that a read took in, for the fingerprint: its path ("scripts/...") and source text.
struct ScriptSource {
    std::string path;
    std::string text;
};

// read_script_hooks
// Reads the hooks of one types.json root (the rows are those of its units and orders tables), with the
// script files of the push or of the mod's data folder, each linted, compiled and checked to load; true
// with the table grown and the files read appended to `sources`, else false with the first error and the
// table as it was.
bool read_script_hooks(const PortJson& root, const std::string& data_folder, int32_t source,
                       const std::vector<PortModRowRef>& rows, std::vector<ScriptSource>* sources,
                       std::string* error);

// is_script_key: whether a key of a row of that table belongs to this reader (units "scripts"; orders
// "toggle", "channel", "autocast", "cooldown", "charges").
bool is_script_key(int table, std::string_view key);

// read_hook_function
// The object's member `key` as the name of a known top-level function; absent gives no name unless
// required. False with the error, which begins with `path`.
bool read_hook_function(const PortJson& object, std::string_view key, bool required,
                        const std::vector<ScriptFunctionInfo>& known, std::string* name,
                        const std::string& path, std::string* error);

// read_hook_number: the member as a number from lowest to highest (both included), or the default when
// absent; false with "PATH.KEY takes a number from LOWEST to HIGHEST".
bool read_hook_number(const PortJson& object, std::string_view key, double lowest, double highest,
                      double fallback, double* number, const std::string& path, std::string* error);

// check_hook_object: an object whose members are "comment" or among the allowed keys.
bool check_hook_object(const PortJson& value, const std::vector<std::string_view>& allowed,
                       const std::string& path, std::string* error);

// seconds_to_frames: floor(seconds x 24 + 0.5).
int32_t seconds_to_frames(double seconds);

// scripts_has_function: whether the scripts give a top-level function of that name.
bool scripts_has_function(std::string_view name);

// build_hook_lookups: the unit type and order lookups made anew from the table's records, a later record of
// a type or order replacing an earlier one whole; the game's hooks in use become the last game record.
void build_hook_lookups();
// clear_hook_lookups: no type, order or game hooks in use.
void clear_hook_lookups();
// hook_lookups_generation: raised each time the lookups are cleared or built anew, so that what is made
// from them (the game's cast lists) knows to be made again.
extern uint32_t hook_lookups_generation;
// scripts_unit_hooks / scripts_order_hooks: the record in use for the unit type or order; null for none.
const PortUnitHooks*  scripts_unit_hooks(int32_t unit_type);
const PortOrderHooks* scripts_order_hooks(int32_t order);
// scripts_game_hooks: the game's hooks in use (empty functions and 24-frame periods without any).
const PortGameHooks& scripts_game_hooks();

// reset_hook_table: an empty table and lookups, as at a new start.
void reset_hook_table();
