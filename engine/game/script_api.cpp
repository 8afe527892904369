/*
 * Binds the functions that a mod's scripts call as vq.<name> to their handlers, and gives those
 * handlers one common way to read and check arguments. install_script_api hands over the table of
 * names and handlers; script_guard_of sorts a name into one of three guard classes, and
 * scripts_guard turns a call away according to two flags, one for a script's top and one for
 * on_damaged. The argument readers share a convention: a required argument of the wrong kind
 * raises a Lua error, while a unit that is gone comes back as null and an optional field that is
 * missing comes back as a default. Type and player numbers are tested against counts read at the
 * moment of the call, so one script number can be valid in one game and refused in another.
 */
#include "game/script_api.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "game/script_areas.h"
#include "motion/CFlingy.h"
#include "port/data/port_moddata.h"
#include "sound/snd.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

using namespace Luau;

// The built functions' handlers (script_values.cpp).
int script_get(lua_State* L);
int script_set(lua_State* L);
int script_game_get(lua_State* L);
int script_game_set(lua_State* L);
int script_random(lua_State* L);
int script_frame(lua_State* L);
int script_seconds(lua_State* L);
int script_distance(lua_State* L);
int script_isqrt(lua_State* L);
int script_pow(lua_State* L);
int script_id(lua_State* L);
int script_log(lua_State* L);
int script_setting(lua_State* L);
int script_win(lua_State* L);
int script_lose(lua_State* L);

// The unit functions' handlers (script_unit_functions.cpp) and the order functions'
// (script_order_functions.cpp).
int script_units(lua_State* L);
int script_alive(lua_State* L);
int script_type(lua_State* L);
int script_is(lua_State* L);
int script_owner(lua_State* L);
int script_position(lua_State* L);
int script_is_building(lua_State* L);
int script_can_target(lua_State* L);
int script_can_reach(lua_State* L);
int script_enemies(lua_State* L);
int script_life(lua_State* L);
int script_max_life(lua_State* L);
int script_set_life(lua_State* L);
int script_shields(lua_State* L);
int script_max_shields(lua_State* L);
int script_set_shields(lua_State* L);
int script_energy(lua_State* L);
int script_max_energy(lua_State* L);
int script_set_energy(lua_State* L);
int script_damage(lua_State* L);
int script_heal(lua_State* L);
int script_kill(lua_State* L);
int script_move(lua_State* L);
int script_order(lua_State* L);
int script_status(lua_State* L);
int script_unstatus(lua_State* L);
int script_has_status(lua_State* L);
int script_statuses(lua_State* L);
int script_cast(lua_State* L);
int script_toggled(lua_State* L);
int script_toggle(lua_State* L);
int script_charges(lua_State* L);
int script_autocast(lua_State* L);
int script_channel_stop(lua_State* L);
int script_own(lua_State* L);
int script_release(lua_State* L);
int script_owned(lua_State* L);
int script_make(lua_State* L);

// The effects' handlers (script_effects.cpp) and the presentation's (script_presentation.cpp).
int script_sound(lua_State* L);
int script_show(lua_State* L);
int script_overlay(lua_State* L);
int script_ping(lua_State* L);
int script_reveal(lua_State* L);
int script_minimap(lua_State* L);
// It has no row in kRows: install_script_api passes it beside the table, and a lookup through
// script_api_row does not find it.
int script_readout_effect(lua_State* L);
int script_message(lua_State* L);
int script_hud(lua_State* L);
int script_timer(lua_State* L);
int script_banner(lua_State* L);
int script_counter(lua_State* L);

namespace {

// The guards of the functions, by the two lists of those that the top refuses; every other row has none.
constexpr const char* kTopOnly[] = {
    "units",      "alive",    "type",     "is",       "owner",    "position",    "is_building", "can_target",
    "can_reach",  "enemies",  "life",     "max_life", "shields",  "max_shields", "energy",      "max_energy",
    "has_status", "statuses", "get",      "set",      "game_get", "game_set",    "frame",       "distance",
    "toggled",    "charges",  "autocast", "owned",    "area",     "ping",        "minimap",     "message",
    "hud",        "timer",    "banner",   "counter",
};
// These are refused at a script's top and inside on_damaged as well. random is among them although
// it only returns a value, so a script cannot draw from the game's random while damage is being
// worked out. The names are the bare ones of kRows, and no name stands in both lists.
constexpr const char* kChangesTheGame[] = {
    "set_life",     "set_shields", "set_energy", "damage",  "heal", "kill",    "move",   "order",
    "make",         "status",      "unstatus",   "sound",   "show", "overlay", "random", "toggle",
    "channel_stop", "cast",        "own",        "release", "win",  "lose",    "reveal",
};

// Compares the text, not the pointers, since the name asked for may come from anywhere. The match
// is exact, so "vq.life" does not find "life".
bool listed(std::span<const char* const> list, const char* name) {
    for (const char* entry : list) {
        if (std::strcmp(entry, name) == 0) {
            return true;
        }
    }
    return false;
}

// A number as %g writes it, whatever the locale.
std::string g_text(double value) {
    // Six significant digits with sign, point and exponent take far less than 32 characters, so
    // the conversion does not run out of room and its error code needs no test.
    char       text[32];
    // Six digits in the general form match %g: 2.5 gives "2.5" and 1234567 gives "1.23457e+06".
    // printf would take the decimal sign from the C locale, and error texts would then differ
    // between machines.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    // to_chars writes no closing zero, so the string is built from the range up to result.ptr and
    // not from text alone.
    return std::string(text, result.ptr);
}

// A row is the bare name, the handler, the arguments as a reader sees them and a description. The
// guard lists refer to a row by its name alone: when a function is renamed here and not there, it
// still compiles but loses its guard. A function that reads or changes the game therefore needs an
// entry in one of the two lists as well as its row.
constexpr PortScriptFunction kRows[] = {
    {"units", script_units, "{x, y, radius, type, owner, enemies_of, allies_of, buildings, max}",
     "the units that live, in the area given or on the whole map, as a list of unit numbers"},
    {"alive", script_alive, "(u)", "whether the unit still lives"},
    {"type", script_type, "(u)", "the unit's type, a number (compare with vq.is or vq.id)"},
    {"is", script_is, "(u, type)", "whether the unit is of a type, named as types.json names it"},
    {"owner", script_owner, "(u)", "the player who owns it, 0 to 11"},
    {"position", script_position, "(u)", "its place, x and y in pixels"},
    {"is_building", script_is_building, "(u)", "whether it is a building"},
    {"can_target", script_can_target, "(a, b)", "whether a's weapons can hit b at all"},
    {"can_reach", script_can_reach, "(a, b)", "whether a can walk to b, true for anything that flies"},
    {"enemies", script_enemies, "(a, b)", "whether b is an enemy of a's owner"},
    {"life", script_life, "(u)", "its life in points (a step is 1/256)"},
    {"max_life", script_max_life, "(u)", "its most life"},
    {"set_life", script_set_life, "(u, n)", "its life set, up to its most; 0 kills it"},
    {"shields", script_shields, "(u)", "its shields in points"},
    {"max_shields", script_max_shields, "(u)", "its most shields"},
    {"set_shields", script_set_shields, "(u, n)", "its shields set, up to their most"},
    {"energy", script_energy, "(u)", "its energy"},
    {"max_energy", script_max_energy, "(u)", "its most energy, 0 for a unit that has none"},
    {"set_energy", script_set_energy, "(u, n)", "its energy set, up to its most"},
    {"damage", script_damage, "(u, amount, {type, source})",
     "damage dealt as a weapon deals it (shields, armour, size), its on_damaged called; what it took"},
    {"heal", script_heal, "(u, amount)", "life given, up to its most; what it gained"},
    {"kill", script_kill, "(u)", "the unit killed"},
    {"move", script_move, "(u, x, y)",
     "the unit put at the free place nearest x, y; false when there is none"},
    {"order", script_order, "(u, order, target | x, y)",
     "an order given: move, attack, patrol, stop, hold, or any order by name, at a unit or a place"},
    {"make", script_make, "(type, owner, x, y, count?, seconds?)",
     "units made as Create Unit makes them; their numbers"},
    {"status", script_status, "(u, status, player?)", "one of the mod's statuses put on the unit"},
    {"unstatus", script_unstatus, "(u, status?)", "a status taken off, or every one"},
    {"has_status", script_has_status, "(u, status)", "the stacks of a status it has, 0 for none"},
    {"statuses", script_statuses, "(u)",
     "the statuses on it, each {id, name, left, duration, stacks, icon, good}, the longest-held first"},
    {"sound", script_sound, "(sound, x, y)", "a sound played at a place"},
    {"show", script_show, "(sprite, x, y, elevation?)", "a sprite shown at a place, as a block's show"},
    {"overlay", script_overlay, "(u, image)", "an image played over the unit"},
    {"area", script_area,
     "(id, {shape, x, y, radius | w, h | x2, y2 | points, color, players, fill, edge, edge_width, dash, "
     "soft, pulse, fade} | nil)",
     "an area marked on the map, which a unit coming near can reveal; set again to move or update it and nil "
     "to clear it; presentation"},
    {"get", script_get, "(u, name)", "a value kept on the unit, nil for none"},
    {"set", script_set, "(u, name, value)",
     "a number or true or false kept on the unit (8 a unit); nil takes it away"},
    {"game_get", script_game_get, "(name)", "a value the game keeps"},
    {"game_set", script_game_set, "(name, value)", "a number or true or false the game keeps (64 in all)"},
    {"random", script_random, "() | (n) | (a, b)",
     "the game's random, as math.random is written: a part of 1, a whole number from 1 to n, or one from a "
     "to b"},
    {"frame", script_frame, "()", "the game's frame, 24 a second at Fastest"},
    {"seconds", script_seconds, "(s)", "seconds at Fastest as frames"},
    {"distance", script_distance, "(a, b) | (x1, y1, x2, y2)", "the distance in whole pixels"},
    {"isqrt", script_isqrt, "(n)", "the whole square root"},
    {"pow", script_pow, "(x, n)", "x to a whole power n, by products (the ^ operator is not in scripts)"},
    {"id", script_id, "(table, name)", "a type's number by its name: vq.id(\"units\", \"velkar_marine\")"},
    {"toggled", script_toggled, "(u, order)", "whether a toggle order is on for the unit"},
    {"toggle", script_toggle, "(u, order, on)", "a toggle turned on or off, its on or off called"},
    {"charges", script_charges, "(u, order)", "an order's charges the unit has, and frames to its next"},
    {"autocast", script_autocast, "(u, order, on?)",
     "whether the unit casts an order by itself; with on, set"},
    {"channel_stop", script_channel_stop, "(u)", "the unit's channel stopped, its stop called"},
    {"log", script_log, "(...)", "a line in the scripts' log (print is the same)"},
    {"setting", script_setting, "(id)",
     "the mode setting's value for this game; nil for an id it does not declare"},
    {"cast", script_cast, "(u, order, target | x, y)",
     "the unit casts the order as its button would, paying its tech's energy; false when it cannot"},
    {"own", script_own, "(units)",
     "the mode takes the units off their owner's computer, which then leaves them alone"},
    {"release", script_release, "(units)", "and gives them back to it"},
    {"owned", script_owned, "(u)", "whether the mode owns the unit"},
    {"win", script_win, "(players)", "those players win, as a trigger's Victory does"},
    {"lose", script_lose, "(players)", "those players lose, as Defeat does"},
    {"message", script_message, "(text | key, players | {values, players})",
     "a line on the game's message line; presentation, the same game with it or without"},
    {"hud", script_hud, "(key, value)", "a value the HUD format draws as mode.<key>; presentation"},
    {"timer", script_timer, "(id, {label, ends | seconds | up, style, anchor, tone} | nil)",
     "a countdown over the game, set again to update and nil to clear; presentation"},
    {"banner", script_banner, "(id, {title, lines, seconds, anchor, tone} | nil)",
     "a title with lines over the game, which goes by itself; presentation"},
    {"counter", script_counter, "(id, {label, value, of, style, anchor, tone} | n | nil)",
     "a count over the game, as the fifth wave of 25; a number alone sets the count; presentation"},
    {"ping", script_ping, "(x, y)", "a ping on the minimap, as an ally's is"},
    {"reveal", script_reveal, "(x, y, radius, seconds?, players?)",
     "the ground round the place shown for that long"},
    {"minimap", script_minimap, "()",
     "the minimap's picture: {width, height, scale}, the map pixels one of its pixels covers; false before "
     "there is one"},
};

// The help carries the full names and is kept by hand beside kRows; nothing derives one from the
// other. It has 14 entries without a row: vq.readout.fx, vq.run and the twelve of math. With the
// 65 rows that makes the 79 asserted below.
constexpr PortScriptHelp kHelp[] = {
    {"vq.units", "{x, y, radius, type, owner, enemies_of, allies_of, buildings, max}",
     "the units that live, in the area given or on the whole map, as a list of unit numbers"},
    {"vq.alive", "(u)", "whether the unit still lives"},
    {"vq.type", "(u)", "the unit's type, a number (compare with vq.is or vq.id)"},
    {"vq.is", "(u, type)", "whether the unit is of a type, named as types.json names it"},
    {"vq.owner", "(u)", "the player who owns it, 0 to 11"},
    {"vq.position", "(u)", "its place, x and y in pixels"},
    {"vq.is_building", "(u)", "whether it is a building"},
    {"vq.can_target", "(a, b)", "whether a's weapons can hit b at all"},
    {"vq.can_reach", "(a, b)", "whether a can walk to b, true for anything that flies"},
    {"vq.enemies", "(a, b)", "whether b is an enemy of a's owner"},
    {"vq.life", "(u)", "its life in points (a step is 1/256)"},
    {"vq.max_life", "(u)", "its most life"},
    {"vq.set_life", "(u, n)", "its life set, up to its most"},
    {"vq.shields", "(u)", "its shields in points"},
    {"vq.max_shields", "(u)", "its most shields"},
    {"vq.set_shields", "(u, n)", "its shields set, up to their most"},
    {"vq.energy", "(u)", "its energy"},
    {"vq.max_energy", "(u)", "its most energy, 0 for a unit that has none"},
    {"vq.set_energy", "(u, n)", "its energy set, up to its most"},
    {"vq.damage", "(u, amount, {type, source})",
     "damage dealt as a weapon deals it, its type normal (the default), explosive, concussive, ignore_armour "
     "or independent (half a point, as classic's); what it took"},
    {"vq.heal", "(u, amount)", "life given, up to its most"},
    {"vq.kill", "(u)", "the unit killed"},
    {"vq.move", "(u, x, y)", "the unit put at the free place nearest x, y"},
    {"vq.order", "(u, order, target | x, y)",
     "an order given: move, attack, patrol, stop, hold, or any order by name, at a unit or a place"},
    {"vq.make", "(type, owner, x, y, count?, seconds?)", "units made as Create Unit makes them"},
    {"vq.status", "(u, status, player?)", "one of the mod's statuses put on the unit"},
    {"vq.unstatus", "(u, status?)", "a status taken off, or every one"},
    {"vq.has_status", "(u, status)", "the stacks of a status it has, 0 for none"},
    {"vq.statuses", "(u)", "the statuses on it, each with its name, time, stacks, icon and side"},
    {"vq.readout.fx", "(u, op, args)", "an effect on the unit readout, in readout(unit) alone"},
    {"vq.sound", "(sound, x, y)", "a sound played at a place"},
    {"vq.show", "(sprite, x, y, elevation?)", "a sprite shown at a place, as a block's show"},
    {"vq.overlay", "(u, image)", "an image played over the unit"},
    {"vq.area",
     "(id, {shape, x, y, radius | w, h | x2, y2 | points, color, players, fill, edge, edge_width, dash, "
     "soft, pulse, fade} | nil)",
     "an area marked on the map (a circle, ring, rect, polygon or line), which a unit coming near can "
     "reveal; nil clears it"},
    {"vq.get", "(u, name)", "a value kept on the unit, nil for none"},
    {"vq.set", "(u, name, value)", "a number or true or false kept on the unit (8 a unit)"},
    {"vq.game_get", "(name)", "a value the game keeps"},
    {"vq.game_set", "(name, value)", "a number or true or false the game keeps (64 in all)"},
    {"vq.random", "() | (n) | (a, b)",
     "the game's random, as math.random is written: a part of 1, a whole number from 1 to n, or one from a "
     "to b"},
    {"vq.frame", "()", "the game's frame, 24 a second at Fastest"},
    {"vq.seconds", "(s)", "seconds at Fastest as frames"},
    {"vq.distance", "(a, b) | (x1, y1, x2, y2)", "the distance in whole pixels"},
    {"vq.isqrt", "(n)", "the whole square root"},
    {"vq.pow", "(x, n)", "x to a whole power n, by products (the ^ operator is not in scripts)"},
    {"vq.id", "(table, name)", "a type's number by its name: vq.id(\"units\", \"velkar_marine\")"},
    {"vq.toggled", "(u, order)", "whether a toggle order is on for the unit"},
    {"vq.toggle", "(u, order, on)", "a toggle turned on or off, its on or off called"},
    {"vq.charges", "(u, order)", "an order's charges the unit has, and frames to its next"},
    {"vq.autocast", "(u, order, on?)", "whether the unit casts an order by itself"},
    {"vq.channel_stop", "(u)", "the unit's channel stopped, its stop called"},
    {"vq.log", "(...)", "a line in the scripts' log (print is the same)"},
    {"vq.setting", "(id)", "the mode setting's value for this game"},
    {"vq.run", "", "the table the mode's generate returned, read only"},
    {"vq.cast", "(u, order, target | x, y)",
     "the unit casts the order as its button would, paying its tech's energy"},
    {"vq.own", "(units)",
     "the mode takes the units off their owner's computer, which then leaves them alone"},
    {"vq.release", "(units)", "and gives them back to it"},
    {"vq.owned", "(u)", "whether the mode owns the unit"},
    {"vq.win", "(players)", "those players win, as a trigger's Victory does"},
    {"vq.lose", "(players)", "those players lose, as Defeat does"},
    {"vq.message", "(text | key, players | {values, players})", "a line on the game's message line"},
    {"vq.hud", "(key, value)", "a value the HUD format draws as mode.<key>"},
    {"vq.timer", "(id, {label, ends | seconds | up, style, anchor, tone} | nil)",
     "a countdown over the game, set again to update and nil to clear"},
    {"vq.banner", "(id, {title, lines, seconds, anchor, tone} | nil)",
     "a title with lines over the game, which goes by itself"},
    {"vq.counter", "(id, {label, value, of, style, anchor, tone} | n | nil)",
     "a count over the game, as 5 of 25"},
    {"vq.ping", "(x, y)", "a ping on the minimap, as an ally's is"},
    {"vq.minimap", "()",
     "the minimap's picture: {width, height, scale}, the map pixels one of its pixels covers"},
    {"vq.reveal", "(x, y, radius, seconds?, players?)", "the ground round the place shown for that long"},
    {"math.sin", "(x)", "the sine, the same on every machine"},
    {"math.cos", "(x)", "the cosine"},
    {"math.atan2", "(y, x)", "the angle of a direction"},
    {"math.sqrt", "(x)", "the square root"},
    {"math.floor", "(x)", "the whole number at or below"},
    {"math.ceil", "(x)", "the whole number at or above"},
    {"math.abs", "(x)", "the size of a number"},
    {"math.min", "(a, b, ...)", "the least"},
    {"math.max", "(a, b, ...)", "the most"},
    {"math.clamp", "(x, lo, hi)", "x kept between lo and hi"},
    {"math.random", "() | (n) | (a, b)", "the game's random, as vq.random"},
    {"math.pi", "", "pi"},
};

// A row is the hook's name, the place in the mod's data where it is declared, and when it runs
// with the fields its e holds. This is text for readers: no hook is registered or called through
// it, so a change to a hook's fields has to be carried over here by hand.
constexpr PortScriptHookHelp kHooks[] = {
    {"block script", "orders.<order>.blocks[{\"do\": \"script\", \"call\": fn}]",
     "where the cast's program has it, with e.caster, e.target, e.x, e.y, e.order, e.player"},
    {"on_hit", "units.<unit>.scripts.on_hit",
     "at the frame's end after a unit of the type hits with a weapon: e.unit, e.target, e.weapon, e.damage, "
     "e.taken"},
    {"on_damaged", "units.<unit>.scripts.on_damaged",
     "as a unit of the type is damaged, before shields and armour: e.unit, e.source, e.weapon, e.damage; "
     "return the damage to take"},
    {"on_death", "units.<unit>.scripts.on_death",
     "at the frame's end after a unit of the type dies: e.unit, e.type, e.owner, e.x, e.y; vq.get still "
     "reads e.unit's values"},
    {"on_made", "units.<unit>.scripts.on_made",
     "once, on the first frame a unit of the type is finished: e.unit"},
    {"tick", "units.<unit>.scripts.tick, every", "each unit of the type, every so many seconds: e.unit"},
    {"toggle on, off", "orders.<order>.toggle {on, off, drain}",
     "as the toggle is cast on or off, or runs out of energy: e.unit, e.order, e.reason"},
    {"channel tick, stop", "orders.<order>.channel {tick, every, stop, seconds}",
     "while the caster stands after the cast: e.caster, e.target, e.x, e.y, e.ticks; stop with e.reason"},
    {"autocast choose", "orders.<order>.autocast {choose, every}",
     "for an idle caster that can cast it: e.unit, e.order; return a unit, or x and y, to cast at"},
    {"game start, tick", "game {start, tick, every}",
     "the game's first frame, and every so many seconds: e.frame"},
    {"game on_death", "game {on_death}",
     "at the frame's end after any unit of the game dies: e.unit, e.type, e.owner, e.x, e.y, e.killer"},
    {"game director", "game {director: {call, every}}",
     "every so many seconds, to play the player a mode plays itself: e.frame, e.seconds, e.player, e.units, "
     "e.buildings, e.minerals, e.gas"},
    {"brain", "units.<unit>.scripts {brain, every}",
     "every so many seconds for each unit of the type a computer or the mode owns: e.unit; it may order and "
     "cast"},
    {"cast ai", "cards.<card>[{\"ai\": {\"call\": fn, \"every\": s}}]",
     "for a caster a computer or the mode owns: e.unit, e.order; return a unit, or x and y, or nothing"},
    {"generate", "generate",
     "once as the game loads, with ctx (seed, settings, players, enemy, map, row); returns records and run"},
};

// The counts make a change to one table stop the build until somebody has looked at the others. Of
// the 65 rows, 36 are in kTopOnly, 23 in kChangesTheGame, and 6 have no guard: seconds, isqrt,
// pow, id, log and setting. The asserts see the number of rows only, not whether names agree or
// whether a guard was chosen.
static_assert(sizeof kRows / sizeof kRows[0] == 65);
static_assert(sizeof kHelp / sizeof kHelp[0] == 79);
static_assert(sizeof kHooks / sizeof kHooks[0] == 15);

// The rows a number of each table may name: 0 to the count less one, without the "none" row (and for the
// units without 228 to 255, which no unit type ever takes).
struct TypeTable {
    // The word a caller passes as its table, which is also the word put into the error texts of
    // scripts_arg_type.
    const char* name;
    int32_t     none;  // -1: every row below the count
    // A function and not a number, so that the count is read when a script's number is checked. A
    // value copied when this table is initialised would miss rows counted later.
    int32_t (*count)();
};
// The tables with a "none" row have it at the classic count, so it can lie in the middle once a
// game has more rows than the classic ones: the rows below it and those above it are valid, and it
// alone is not. A table missing here makes scripts_type_number_valid refuse each of its numbers.
const TypeTable kTypeTables[] = {
    {"units", kClassicUnitTypes, [] { return unit_type_count_value; }},
    {"weapons", kClassicWeapons, [] { return weapon_count_value; }},
    {"flingy", -1, [] { return static_cast<int32_t>(flingy_dat.count); }},
    {"sprites", -1, [] { return static_cast<int32_t>(sprite_count); }},
    {"images", -1, [] { return static_cast<int32_t>(image_count); }},
    {"orders", kClassicOrders, [] { return order_count_value; }},
    {"techs", kClassicTechs, [] { return tech_count_value; }},
    {"upgrades", kClassicUpgrades, [] { return upgrade_count_value; }},
    {"sounds", -1, [] { return static_cast<int32_t>(sound_count); }},
    {"portraits", -1, [] { return mod_tables().row_counts[kModPortraits]; }},
};

// The test behind every unit a script names through the readers below. A unit still in memory is
// not enough: it must have its sprite and hit points above 0, and must not be dying already. Null
// is tested first, so callers may pass the result of a lookup straight in.
bool unit_lives(const CUnit* unit) {
    return unit != nullptr && unit->sprite != nullptr && unit->hit_points > 0 && !unit_is_dying(unit);
}

// Serves the error text of scripts_arg_players, which counts list entries from 1: entry 2 is named
// "2nd".
const char* ordinal_suffix(int n) {
    switch (n) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

}  // namespace

// This and the two functions below return views of constant tables with static storage, so the
// spans and the texts in them stay valid for the whole run and the caller frees nothing.
std::span<const PortScriptFunction> script_api_rows() {
    return kRows;
}

std::span<const PortScriptHelp> script_api_help() {
    return kHelp;
}

std::span<const PortScriptHookHelp> script_hook_help() {
    return kHooks;
}

// Takes the bare name, "life" and not "vq.life", and compares by strcmp, so name must not be null.
// The result points into kRows, or is null for a name without a row; the functions that only the
// help lists, such as math.sin, are among those.
const PortScriptFunction* script_api_row(const char* name) {
    for (const PortScriptFunction& row : kRows) {
        if (std::strcmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

void install_script_api() {
    // The readout's handler goes separately because it belongs to readout(unit) alone, as its help
    // entry says, and not to the functions open to every hook.
    set_script_api_table(kRows, script_readout_effect);
}

// "damage" gives kGuardTopAndDamaged, "life" gives kGuardTop and "isqrt" gives kGuardNone. A name
// in neither list, even one that is no function at all, also gives kGuardNone, so forgetting to
// list a new function leaves it open everywhere without any message.
ScriptGuard script_guard_of(const char* name) {
    if (listed(kChangesTheGame, name)) {
        return kGuardTopAndDamaged;
    }
    return listed(kTopOnly, name) ? kGuardTop : kGuardNone;
}

// Returns when the call may go on and otherwise raises a Lua error, which does not come back here.
// It has to run before the handler's own work, or a refused call would already have touched the
// game. full_name serves the message only; the decision rests on guard and the two flags.
void scripts_guard(lua_State* L, const char* full_name, ScriptGuard guard) {
    if (guard == kGuardNone) {
        return;
    }
    // Both remaining guards share this test, so a function barred from on_damaged is barred from a
    // script's top too.
    if (scripts_no_game_yet != 0) {
        luaL_error(L, "%s is for hooks: a script's top runs as the game is made, before there is a game",
                   full_name);
    }
    // The hook runs in the middle of a hit, before shields and armour are taken off. A function
    // that changed the game there would do so under a calculation still under way, so the message
    // sends the script's author to on_hit, which runs at the frame's end.
    if (guard == kGuardTopAndDamaged && scripts_inside_on_damaged != 0) {
        luaL_error(L,
                   "%s cannot be called in on_damaged, which reads, keeps values and returns the damage; "
                   "change the game in on_hit",
                   full_name);
    }
}

// Turns a script's double into a whole number between least and most, dropping the fraction toward
// zero: with 0 to 10, 7.9 gives 7, 25 gives 10 and -3 gives 0. least must not be above most.
int64_t script_whole(double number, int64_t least, int64_t most) {
    // NaN has to go first: it fails both comparisons below and would reach the cast, where its
    // value is undefined. It gives 0 even when 0 lies outside least to most, so a caller whose
    // range leaves out 0 must allow for that.
    if (std::isnan(number)) {
        return 0;
    }
    // The limits are compared as doubles before the cast, because casting a double beyond int64_t
    // is undefined. The equal case belongs here: INT64_MAX as a double rounds up to 2 to the 63rd,
    // which no longer fits, and returning most itself avoids that.
    if (number >= static_cast<double>(most)) {
        return most;
    }
    if (number <= static_cast<double>(least)) {
        return least;
    }
    return static_cast<int64_t>(std::trunc(number));
}

// Gives null for every number that stands for no living unit, so a script may keep a unit's number
// after the unit has died and ask again. The pointer is meant for the call at hand; what a script
// holds on to is the number.
CUnit* scripts_living_unit(double number) {
    // The clamp to 32 bits comes before the cast to UnitId. Negative numbers and NaN become 0,
    // which means no unit, and 12.7 is read as 12. A number too large becomes UINT32_MAX instead
    // of wrapping round to some other unit's number.
    const auto id   = static_cast<UnitId>(script_whole(number, 0, UINT32_MAX));
    CUnit*     unit = id != 0 ? unit_from_id(id) : nullptr;
    return unit_lives(unit) ? unit : nullptr;
}

// Tells two cases apart: an argument that is no number is a mistake in the script and raises an
// error, while a number whose unit is gone is ordinary play and returns null. Each caller has to
// test for null.
CUnit* scripts_arg_unit(lua_State* L, int arg) {
    // The kind is tested, not whether it converts: lua_tonumber would accept the string "12" as a
    // number, and this refuses it.
    if (lua_type(L, arg) != LUA_TNUMBER) {
        luaL_error(L, "argument %d is a unit, a number from a hook's e or vq.units", arg);
    }
    return scripts_living_unit(lua_tonumber(L, arg));
}

// Reads either one unit or a list of them. Units are added behind what the vector already holds,
// it is not emptied first, and a unit listed twice is added twice. The order is that of the list.
void scripts_arg_units(lua_State* L, int arg, std::vector<CUnit*>* units) {
    if (!lua_istable(L, arg)) {
        // Outside a list the strict reader applies, so a missing argument raises an error here,
        // while a dead unit just adds nothing.
        if (CUnit* unit = scripts_arg_unit(L, arg); unit != nullptr) {
            units->push_back(unit);
        }
        return;
    }
    // Lua lists start at 1, so the loop runs from 1 to length inclusive. An empty table has length
    // 0 and adds no units.
    const int length = lua_objlen(L, arg);
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, arg, i);
        // Inside a list, entries that are not numbers and units that have died are passed over in
        // silence: from a living unit, a string and a dead unit, one pointer is added. Lists kept
        // over several frames stay usable that way.
        if (lua_type(L, -1) == LUA_TNUMBER) {
            if (CUnit* unit = scripts_living_unit(lua_tonumber(L, -1)); unit != nullptr) {
                units->push_back(unit);
            }
        }
        // Takes off the value that lua_rawgeti pushed, for skipped entries too. Without it the Lua
        // stack would grow by one with each entry.
        lua_pop(L, 1);
    }
}

// Says whether a number names a usable row of the table without raising an error, so it can serve
// as a plain question too. An unknown table name gives false, the same as a bad number.
bool scripts_type_number_valid(const char* table, double number) {
    // Refuses fractions instead of rounding them, since 3.5 names no type. Infinity equals its own
    // floor and passes this line; the count check below stops it.
    if (std::isnan(number) || number < 0 || number != std::floor(number)) {
        return false;
    }
    for (const TypeTable& t : kTypeTables) {
        if (std::strcmp(t.name, table) != 0) {
            continue;
        }
        // Compared as doubles, before the cast to int32_t: a script can pass 1e12, which does not
        // fit an int32_t and would make the cast undefined. Past this line the number is known to
        // be small enough.
        if (number >= static_cast<double>(t.count())) {
            return false;
        }
        const auto row = static_cast<int32_t>(number);
        if (t.none >= 0 && row == t.none) {
            return false;
        }
        // Only units have a whole range of unused numbers between the classic types and the first
        // type of a mod. Going by the 228 to 255 named above, 227 passes, 240 is refused although
        // the count may be higher, and 256 passes once the count is above it.
        return std::strcmp(table, "units") != 0 || row < kClassicUnitTypes || row >= kFirstModUnitType;
    }
    return false;
}

// Accepts a type as its number or its name and returns a row number. A caller never sees a failed
// lookup, since each failure raises a Lua error, so the result needs no further check against the
// table.
int32_t scripts_arg_type(lua_State* L, int arg, const char* table) {
    const int kind = lua_type(L, arg);
    if (kind == LUA_TNUMBER) {
        const double number = lua_tonumber(L, arg);
        if (!scripts_type_number_valid(table, number)) {
            // The commonest slip is passing a unit's number, as from vq.units, where a type is
            // wanted, so the text names that case. g_text writes the number because the value may
            // be a fraction or far too large for an integer format.
            luaL_error(L,
                       "no %s of this game is number %s (vq.id(\"%s\", name) gives a number, and a unit "
                       "number is not a type)",
                       table, g_text(number).c_str(), table);
        }
        return static_cast<int32_t>(number);
    }
    // The kind decides, not the content: the string "12" is looked up as a name and is not read as
    // row 12.
    if (kind == LUA_TSTRING) {
        const char*   name = lua_tostring(L, arg);
        const int32_t id   = type_id_by_name(table, name);
        if (id < 0) {
            luaL_error(L, "no %s is named %s", table, name);
        }
        return id;
    }
    // Everything else ends here, a missing argument and nil included. No return follows because
    // luaL_error does not come back.
    luaL_error(L, "argument %d names one of the %s, by its name or number", arg, table);
}

// The number of player slots, not of players taking part. Valid player numbers run from 0 to one
// less, and the extended setting is read anew at each call.
int scripts_player_count() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// Returns the number as an int from 0 to count - 1 or raises an error; it does not clamp, since a
// wrong player pulled into range would hit somebody else. 2.5, -1 and count itself are all
// refused. what opens the message, so it should name the function or argument the script's author
// will recognise.
int scripts_check_player(lua_State* L, const char* what, double number) {
    const int count = scripts_player_count();
    if (std::isnan(number) || number != std::floor(number) || number < 0 || number >= count) {
        luaL_error(L, "%s: %s is no player of this game, which has 0 to %d (vq.owner gives a unit's)", what,
                   g_text(number).c_str(), count - 1);
    }
    return static_cast<int>(number);
}

// Reads an optional player from an options table. No table, no such field or a value that is no
// number gives -1, which the caller must treat as "not given" before using it as an index. A
// number that is present but wrong is not taken as absent: it raises an error.
int scripts_field_player(lua_State* L, int arg, const char* field, const char* function) {
    if (!lua_istable(L, arg)) {
        return -1;
    }
    lua_getfield(L, arg, field);
    if (lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        return -1;
    }
    // The value is read before the pop takes it off the stack, and popped before the check, so
    // both ways out leave the stack as it was found.
    const double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    char what[80];
    // For the function "f" and the field "p" the error starts with "f's p: ". A longer text is cut
    // at 79 characters by snprintf, which spoils the message only.
    std::snprintf(what, sizeof what, "%s's %s", function, field);
    return scripts_check_player(L, what, number);
}

// Turns a list of player numbers into a set. {0, 2} gives players 0 and 2, a repeated number
// changes nothing, and an empty list gives an empty set, which is not the same as giving no list.
ScriptPlayerSet scripts_arg_players(lua_State* L, int arg) {
    ScriptPlayerSet players;
    // Without a table the whole set is filled, so leaving the argument out means everyone. The
    // full set does not depend on scripts_player_count, so code that walks it must keep to the
    // players there are.
    if (!lua_istable(L, arg)) {
        return players.set();
    }
    const int length = lua_objlen(L, arg);
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, arg, i);
        // Stricter than scripts_arg_units: a wrong entry raises an error instead of being skipped,
        // because a list that silently lost a player would act on the wrong ones. {0, "x"} is
        // refused with "its 2nd is not a number".
        if (lua_type(L, -1) != LUA_TNUMBER) {
            luaL_error(L, "a players list holds the players' numbers, and its %d%s is not a number", i,
                       ordinal_suffix(i));
        }
        const double number = lua_tonumber(L, -1);
        lua_pop(L, 1);
        players.set(static_cast<size_t>(scripts_check_player(L, "a players list", number)));
    }
    return players;
}

// Reads an optional number from an options table and never raises an error over its kind or size.
// With 0 to 255 and a fallback of 10, a field of 500 gives 255, a field of -4 gives 0, and a
// missing field or a string gives 10.
double scripts_field_number(lua_State* L, int arg, const char* field, double fallback, double least,
                            double most) {
    double number = fallback;
    if (lua_istable(L, arg)) {
        lua_getfield(L, arg, field);
        // NaN counts as not given. The two comparisons at the end are both false for it, so it
        // would otherwise pass the limits untouched and reach the caller.
        if (lua_type(L, -1) == LUA_TNUMBER && !std::isnan(lua_tonumber(L, -1))) {
            number = lua_tonumber(L, -1);
        }
        lua_pop(L, 1);
    }
    // The limits apply to the fallback too, so a default outside them is never returned as it
    // stands. most is applied first and least last; should a caller pass a least above most, least
    // wins.
    number = number > most ? most : number;
    return number < least ? least : number;
}
