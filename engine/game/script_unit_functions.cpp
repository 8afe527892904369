// The script API's functions on units: finding them, reading their state, and changing their life,
// shields, energy, place and statuses. They work on the unit records directly, through the engine's own
// routines for hit points, damage, placement and statuses, so a script's change is the same change the
// game itself would make, in the same frame on every copy of the game.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/engine_capacities.h"
#include "game/script_api.h"
#include "game/script_units.h"
#include "pathing/PathingData.h"
#include "port/data/port_script_state.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitResearch.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/UnitStatuses.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

using namespace Luau;

namespace {

// This is both the default and the ceiling of the filter's max, so vq.units hands back at most
// 1700 ids whatever the script asks for.
constexpr int32_t kMostUnits      = 1700;
// The largest whole amount that still fits 32 bits once it is in 1/256 steps: 8388607 * 256 is
// 2147483392, while one point more would be 2^31 and overflow.
constexpr double  kMostAmount     = 8388607;
// This and kNormalDamage are places in kDamageTypes and must be changed together with that list.
constexpr int     kIgnoreArmour   = 4;
constexpr int     kNormalDamage   = 3;
// The attacking player that vq.damage names when the damage has no living source.
constexpr int     kNoSourcePlayer = 11;
// Half a point in 1/256 steps, the least damage that scripts_deal_damage lets go on to shields or
// life.
constexpr int32_t kHalfPoint      = 128;

// A name's place in the list is the damage type handed to the multiplier, so the order is part of
// the rules: script_damage turns a name into its place and, for the trace, the place back into the
// name.
constexpr const char* kDamageTypes[] = {"independent", "explosive", "concussive", "normal", "ignore_armour"};

bool type_has(const CUnit* unit, uint32_t flag) {
    return (units_dat.flags[unit->unit_type] & flag) != 0;
}

bool invincible(const CUnit* unit) {
    return (unit->status & kUnitInvincible) != 0;
}

// The stored coordinates' signed range: a place outside it would wrap to the map's other side.
int32_t coordinate_least() {
    // One further from zero than the greatest, as in two's complement: a mask of 0xFFFF gives
    // 32767 as the most and -32768 as the least.
    return static_cast<int32_t>(static_cast<int32_t>(engine_capacities.position_mask >> 1) * -1 - 1);
}
int32_t coordinate_most() {
    return static_cast<int32_t>(engine_capacities.position_mask >> 1);
}

// The x goes through normalise_coordinate before it is compared or given to a script, while this
// file reads the sprite's y as it stands.
int32_t sprite_x(const CUnit* unit) {
    return normalise_coordinate(unit->sprite->x);
}

// A place from a script: made whole (NaN gives 0) and reduced to the engine's coordinate width.
int32_t script_place(double value) {
    // The bounds bring the number into the range of int32_t before the cast, which has no defined
    // result for a double outside it.
    return normalise_coordinate(static_cast<int32_t>(script_whole(value, INT32_MIN, INT32_MAX)));
}

// An amount of life, shields or energy: kept to about eight million points, then in 1/256 steps.
int32_t amount_steps(lua_State* L, int arg) {
    // Raises a script error when the argument is no number, so callers read the amount before they
    // look at whether the unit still lives.
    double n = luaL_checknumber(L, arg);
    // NaN needs its own test: it compares false with both bounds, so the clamp would hand it on to
    // the cast.
    n        = std::isnan(n) ? 0 : std::clamp(n, -kMostAmount, kMostAmount);
    // Rounds to the nearest step, a half going up: 1.5 points give 384 steps, 0.002 gives 1 and
    // 0.001 gives 0.
    return static_cast<int32_t>(std::floor(n * 256 + 0.5));
}

// The way back from amount_steps: 384 steps reach the script as 1.5. The 64-bit parameter takes
// max_shield_steps without narrowing.
void push_points(lua_State* L, int64_t steps) {
    lua_pushnumber(L, static_cast<double>(steps) / 256);
}

// The first argument as a unit (the unit message when it is no number).
CUnit* first_unit(lua_State* L) {
    return scripts_arg_unit(L, 1);
}

// Both units of a two-unit query, their arguments checked in order before either is resolved.
bool two_units(lua_State* L, CUnit** a, CUnit** b) {
    for (int arg = 1; arg <= 2; ++arg) {
        if (lua_type(L, arg) != LUA_TNUMBER) {
            luaL_error(L, "argument %d is a unit, a number from a hook's e or vq.units", arg);
        }
    }
    *a = scripts_living_unit(lua_tonumber(L, 1));
    *b = scripts_living_unit(lua_tonumber(L, 2));
    // A number that names no living unit is not an error: the query built on this answers false,
    // and its && keeps the null pointers from being used.
    return *a != nullptr && *b != nullptr;
}

// unit_max_shields counts whole points, so it is multiplied here, in 64 bits; unit_max_hit_points
// and unit_max_energy are used in this file as steps already. A type without shields gives 0,
// whatever its record says.
int64_t max_shield_steps(const CUnit* unit) {
    return units_dat.shields_enabled[unit->unit_type] != 0
               ? static_cast<int64_t>(unit_max_shields(unit)) * 256
               : 0;
}

// The filter of vq.units, read once from the table.
struct UnitFilter {
    // Decides which walk script_units takes: the finder's over a square, or the plain list of
    // visible units.
    bool    area   = false;
    // The place and the radius are 64 bits wide so that x - radius and x + radius can be formed
    // first and cut to the map's range afterwards.
    int64_t x      = 0;
    int64_t y      = 0;
    int64_t radius = 0;
    // Here and in the three player fields below, -1 stands for no condition, since 0 is a real
    // unit type and a real player.
    int32_t type   = -1;
    // enemies_of and allies_of hold player numbers, not units.
    int     owner = -1, enemies_of = -1, allies_of = -1;
    bool    buildings = true;
    int32_t most      = kMostUnits;
    // What the walk takes.
    std::vector<UnitId> taken;
};

// The conditions shared by both walks. Dead, dying, hidden and subunit records are left out
// whatever the filter says, and the sprite's null test has to come before its flags are read.
bool passes(const UnitFilter& f, const CUnit* unit) {
    if (unit->sprite == nullptr || unit->hit_points <= 0 || unit_is_dying(unit) ||
        (unit->sprite->flags & kSpriteHidden) != 0 || type_has(unit, kTypeSubunit)) {
        return false;
    }
    if (!f.buildings && type_has(unit, kTypeBuilding)) {
        return false;
    }
    if ((f.type >= 0 && unit->unit_type != f.type) || (f.owner >= 0 && unit->owner != f.owner)) {
        return false;
    }
    // A player's view of the unit decides. allies_of is the exact opposite of enemies_of, so with
    // the same player in both fields nothing passes.
    if (f.enemies_of >= 0 && !unit_is_enemy_of(f.enemies_of, unit)) {
        return false;
    }
    return f.allies_of < 0 || !unit_is_enemy_of(f.allies_of, unit);
}

// scripts_units_in_circle: takes a unit of the square that lies within the radius and passes the filter,
// while fewer than the most are taken; it never stops the finder's walk.
bool scripts_units_in_circle(CUnit* unit, void* data) {
    // The finder passes the caller's pointer through untouched; script_units gives it the filter,
    // whose list is filled here.
    auto& f = *static_cast<UnitFilter*>(data);
    if (static_cast<int32_t>(f.taken.size()) >= f.most) {
        return false;
    }
    // The squares are formed in 128 bits, because the radius may be as large as kScriptWholeMost.
    // The edge belongs to the circle: 3 across and 4 down is within a radius of 5, as 9 + 16 is
    // not more than 25.
    const __int128 dx = static_cast<__int128>(sprite_x(unit)) - f.x;
    const __int128 dy = static_cast<__int128>(unit->sprite->y) - f.y;
    if (dx * dx + dy * dy <= static_cast<__int128>(f.radius) * f.radius && passes(f, unit)) {
        f.taken.push_back(unit_to_id(unit));
    }
    return false;
}

// A number field of the filter, or null when it is absent or no number.
bool number_field(lua_State* L, const char* name, double* out) {
    // vq.units may be called without a table, and asking a nil for a field would raise an error.
    if (!lua_istable(L, 1)) {
        return false;
    }
    lua_getfield(L, 1, name);
    // The type is tested strictly: a text such as "12" does not count, although lua_tonumber would
    // convert it.
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    *out              = number ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    return number;
}

// Starts from the defaults of UnitFilter and overwrites what the table gives. Places and amounts
// of the wrong kind are quietly taken as 0 by number_field, while the type goes through
// scripts_arg_type, the check used for arguments.
UnitFilter read_filter(lua_State* L) {
    UnitFilter f;
    double     x = 0, y = 0, radius = 0;
    const bool has_x = number_field(L, "x", &x);
    number_field(L, "y", &y);
    number_field(L, "radius", &radius);
    f.x      = script_place(x);
    f.y      = script_place(y);
    f.radius = script_whole(radius, 0, kScriptWholeMost);
    // The circle needs an x and a radius above 0; otherwise the place is ignored and the whole
    // list is searched. A missing y counts as 0.
    f.area   = has_x && f.radius > 0;
    if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "type");
        if (!lua_isnil(L, -1)) {
            // The index is given as an absolute stack place, since -1 would point elsewhere as
            // soon as something more is pushed.
            f.type = scripts_arg_type(L, lua_gettop(L), "units");
        }
        lua_pop(L, 1);
    }
    f.owner      = scripts_field_player(L, 1, "owner", "vq.units");
    f.enemies_of = scripts_field_player(L, 1, "enemies_of", "vq.units");
    f.allies_of  = scripts_field_player(L, 1, "allies_of", "vq.units");
    if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "buildings");
        // An absent field must leave the default of true, which lua_toboolean would turn into
        // false. By Lua's rules a 0 counts as true here.
        if (!lua_isnil(L, -1)) {
            f.buildings = lua_toboolean(L, -1) != 0;
        }
        lua_pop(L, 1);
    }
    // script_whole makes the number whole before the cast and holds it to the same bounds again. A
    // max of 0 is allowed and gives an empty table.
    f.most = static_cast<int32_t>(
        script_whole(scripts_field_number(L, 1, "max", kMostUnits, 0, kMostUnits), 0, kMostUnits));
    return f;
}

// A corner of the area's square: a corner past the coordinates' range is cut at its edge, so that a huge
// radius covers the whole map instead of wrapping round to a square somewhere else.
int32_t corner(int64_t at) {
    // The cut comes before the normalising: with a mask of 0xFFFF a corner at -40000 becomes
    // -32768, where wrapping alone would put it at 25536.
    return normalise_coordinate(
        static_cast<int32_t>(std::clamp<int64_t>(at, coordinate_least(), coordinate_most())));
}

// Copies by length, so a zero byte inside the text does not end the name. luaL_checklstring also
// takes a number as its text and raises an error for other kinds.
void status_name_arg(lua_State* L, int arg, std::string* name) {
    size_t      length = 0;
    const char* text   = luaL_checklstring(L, arg, &length);
    name->assign(text, length);
}

}  // namespace

// scripts_deal_damage: damage dealt to the unit as a weapon deals it: the statuses' percentages, the unit's
// on_damaged, the floor of half a point, shields from one whole point with their upgrade, armour, the
// type-by-size multiplier; the source becomes the unit's last attacker. The damage taken (shields and
// life), in steps.
int32_t scripts_deal_damage(CUnit* unit, int32_t steps, int damage_type, CUnit* source, int player) {
    // These units are turned away before the hook, so on_damaged does not run for a hit that
    // cannot count.
    if (unit == nullptr || unit->sprite == nullptr || unit->hit_points <= 0 || unit_is_dying(unit) ||
        invincible(unit)) {
        return 0;
    }
    // The source's percentages come first, so the target's statuses and its on_damaged work on an
    // amount the source has already changed.
    if (source != nullptr) {
        steps = status_damage_dealt(source, steps);
    }
    steps = status_damage_taken(unit, steps);
    // The unit's own on_damaged has its say as for a weapon's hit, with no weapon; it may kill the unit.
    steps = scripts_on_damaged(unit, -1, source, player, steps);
    // The hook ran script code, so the unit's state is read afresh. A unit that died in there
    // reports 0 taken by this hit.
    if (unit->sprite == nullptr || unit->hit_points <= 0 || unit_is_dying(unit)) {
        return 0;
    }
    // The floor is applied after the hook: an on_damaged that answers 0 still lets 128 steps, half
    // a point, go on.
    int32_t       d    = std::max(steps, kHalfPoint);
    int32_t       s    = 0;
    const int32_t type = unit->unit_type;
    // Shields below one whole point absorb nothing, and the whole hit goes on to the armour.
    if (units_dat.shields_enabled[type] != 0 && unit->shields >= 256) {
        if (damage_type != kIgnoreArmour) {
            const int32_t upgrade =
                static_cast<int32_t>(get_upgrade_level(unit->owner, kShieldUpgrade)) * 256;
            // The upgrade takes one point a level but leaves at least half a point: 10 points
            // against level 2 go on as 2560 - 512 = 2048 steps.
            d = upgrade < d ? d - upgrade : kHalfPoint;
        }
        // Shields take what they can hold; the rest, which may be 0, meets the armour and the
        // multiplier.
        s = std::min(unit->shields, d);
        d -= s;
    }
    if (damage_type != kIgnoreArmour) {
        // A negative armour counts as 0, and no more than d is taken off, so the damage cannot
        // turn negative.
        const int32_t armour = status_armor(
            unit, (static_cast<int32_t>(units_dat.armor[type]) + unit_armor_upgrade_level(unit)) * 256);
        d -= std::min(std::max(armour, 0), d);
    }
    // The engine's multiplier is a 32-bit product, which a script's amount of 65,536 points or more would
    // wrap round to almost nothing: the same multiplier (its value for one point) in 64 bits.
    const int64_t multiplier = apply_damage_multiplier(256, damage_type, units_dat.size[type]);
    // The multiplier is in 1/256 too, hence the shift: with 128 a hit of 2560 steps becomes 1280.
    // The cut at INT32_MAX keeps a large product from wrapping in the cast.
    d = static_cast<int32_t>(std::min<int64_t>((static_cast<int64_t>(d) * multiplier) >> 8, INT32_MAX));
    // The floor is repeated for a hit that the shields did not touch at all. When they took a
    // part, life may lose nothing.
    if (s == 0 && d < kHalfPoint) {
        d = kHalfPoint;
    }
    // Worked out before the hit points change, and held to what is left so that the excess of a
    // deadly hit is not reported as taken.
    const int32_t  life  = std::min(unit->hit_points, d);
    const uint32_t index = unit_index(unit);
    // Unit indexes count from 1, so 0 means no record, and the last valid index equals the
    // capacity.
    if (index >= 1 && index <= static_cast<uint32_t>(script_state_capacity)) {
        const CUnit* attacker = source;
        // A subunit's hit is credited to the unit its link points to, as scripts_note_attacker
        // does for weapons.
        if (source != nullptr && type_has(source, kTypeSubunit) && source->subunit != nullptr) {
            attacker = source->subunit;
        }
        // Noted before the hit points go, because scripts_unit_died reads the note to name the
        // killer. Without a source it writes 0, so an earlier attacker is not credited with this
        // damage.
        scripts_note_last_attacker(index, attacker != nullptr ? unit_to_id(attacker) : 0);
    }
    unit_lose_hit_points(unit, d, source, player, true);
    unit->shields -= s;
    // For example 10 points on a unit with 5 points of shields, no upgrade, 1 armour and a
    // multiplier of 256: the shields take 1280 steps, life takes 1280 - 256 = 1024, and 2304
    // steps, 9 points, are returned.
    return s + life;
}

// Gathers the ids in a C++ list while walking and builds the Lua table afterwards. The ids stand
// in the order of the walk, which need not be the same for the two kinds of walk.
int script_units(lua_State* L) {
    scripts_guard(L, "vq.units", kGuardTop);
    UnitFilter f = read_filter(L);
    if (f.area) {
        // The square encloses the circle, and the callback drops what lies in its corners.
        const FinderRect square{corner(f.x - f.radius), corner(f.y - f.radius), corner(f.x + f.radius),
                                corner(f.y + f.radius)};
        find_unit_in_rect(square, scripts_units_in_circle, &f);
    } else {
        for (CUnit* unit                                                            = first_visible_unit();
             unit != nullptr && static_cast<int32_t>(f.taken.size()) < f.most; unit = unit->next) {
            if (passes(f, unit)) {
                f.taken.push_back(unit_to_id(unit));
            }
        }
    }
    lua_createtable(L, static_cast<int>(f.taken.size()), 0);
    for (size_t i = 0; i < f.taken.size(); ++i) {
        lua_pushnumber(L, f.taken[i]);
        // Lua lists start at 1, the vector at 0.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Unlike the other queries it takes any kind of value, so a script can ask about a nil without an
// error.
int script_alive(lua_State* L) {
    scripts_guard(L, "vq.alive", kGuardTop);
    lua_pushboolean(L, lua_type(L, 1) == LUA_TNUMBER && scripts_living_unit(lua_tonumber(L, 1)) != nullptr);
    return 1;
}

// For a unit that no longer lives nothing is pushed and the script sees nil. The queries for
// owner, place, life, shields and energy do the same.
int script_type(lua_State* L) {
    scripts_guard(L, "vq.type", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    lua_pushnumber(L, unit->unit_type);
    return 1;
}

int script_is(lua_State* L) {
    scripts_guard(L, "vq.is", kGuardTop);
    const CUnit*  unit = first_unit(L);
    // Resolved before the unit's state is looked at, so the type argument is checked even when the
    // unit is gone; the answer is then false.
    const int32_t type = scripts_arg_type(L, 2, "units");
    lua_pushboolean(L, unit != nullptr && unit->unit_type == type);
    return 1;
}

int script_owner(lua_State* L) {
    scripts_guard(L, "vq.owner", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    lua_pushnumber(L, unit->owner);
    return 1;
}

int script_position(lua_State* L) {
    scripts_guard(L, "vq.position", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    // Two results, x and then y, in whole map units. A script that takes just one gets the x.
    lua_pushnumber(L, sprite_x(unit));
    lua_pushnumber(L, unit->sprite->y);
    return 2;
}

int script_is_building(lua_State* L) {
    scripts_guard(L, "vq.is_building", kGuardTop);
    const CUnit* unit = first_unit(L);
    lua_pushboolean(L, unit != nullptr && type_has(unit, kTypeBuilding));
    return 1;
}

int script_can_target(lua_State* L) {
    scripts_guard(L, "vq.can_target", kGuardTop);
    CUnit *a = nullptr, *b = nullptr;
    // Goes one way: whether the first unit can attack the second, which says nothing of the
    // reverse.
    lua_pushboolean(L, two_units(L, &a, &b) && unit_can_attack_unit(a, b, true));
    return 1;
}

int script_can_reach(lua_State* L) {
    scripts_guard(L, "vq.can_reach", kGuardTop);
    CUnit *    a = nullptr, *b = nullptr;
    const bool both = two_units(L, &a, &b);
    // One unit in the air is enough for true, and the regions are then not asked. Two units on the
    // ground must stand in the same region group.
    lua_pushboolean(L, both && ((a->status & kUnitInAir) != 0 || (b->status & kUnitInAir) != 0 ||
                                units_in_same_region_group(a, b)));
    return 1;
}

int script_enemies(lua_State* L) {
    scripts_guard(L, "vq.enemies", kGuardTop);
    CUnit *a = nullptr, *b = nullptr;
    // The second unit is judged from the side of the first one's owner, so swapping the arguments
    // may change the answer.
    lua_pushboolean(L, two_units(L, &a, &b) && unit_is_enemy_of(a->owner, b));
    return 1;
}

int script_life(lua_State* L) {
    scripts_guard(L, "vq.life", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    // Hit points are stored in 1/256 steps, so a script may see fractions.
    push_points(L, unit->hit_points);
    return 1;
}

int script_max_life(lua_State* L) {
    scripts_guard(L, "vq.max_life", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    push_points(L, unit_max_hit_points(unit));
    return 1;
}

int script_shields(lua_State* L) {
    scripts_guard(L, "vq.shields", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    push_points(L, unit->shields);
    return 1;
}

int script_max_shields(lua_State* L) {
    scripts_guard(L, "vq.max_shields", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    // Goes through max_shield_steps, so a type without shields answers 0 rather than nil; nil is
    // kept for a unit that is gone.
    push_points(L, max_shield_steps(unit));
    return 1;
}

int script_energy(lua_State* L) {
    scripts_guard(L, "vq.energy", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    push_points(L, unit->energy);
    return 1;
}

int script_max_energy(lua_State* L) {
    scripts_guard(L, "vq.max_energy", kGuardTop);
    const CUnit* unit = first_unit(L);
    if (unit == nullptr) {
        return 0;
    }
    // A type that is no spellcaster has a maximum of 0, the same test by which vq.set_energy
    // refuses it.
    push_points(L, type_has(unit, kTypeSpellcaster) ? unit_max_energy(unit) : 0);
    return 1;
}

// The kill of vq.kill and of a life set to nothing: the unit takes its whole life, from no attacker.
void kill_by_script(CUnit* unit) {
    // The amount is read from the unit at the call, so it is exactly the life left. No last
    // attacker is noted here, unlike in scripts_deal_damage.
    unit_lose_hit_points(unit, unit->hit_points, nullptr, unit->owner, false);
}

int script_set_life(lua_State* L) {
    scripts_guard(L, "vq.set_life", kGuardTopAndDamaged);
    CUnit*        unit  = first_unit(L);
    const int32_t steps = amount_steps(L, 2);
    if (unit == nullptr || invincible(unit)) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Decided on the rounded steps: 0.001 points round to 0 and kill, as 0 and negative amounts
    // do.
    if (steps > 0) {
        unit_set_hit_points(unit, steps);
    } else {
        kill_by_script(unit);
    }
    lua_pushboolean(L, true);
    return 1;
}

int script_set_shields(lua_State* L) {
    scripts_guard(L, "vq.set_shields", kGuardTopAndDamaged);
    CUnit*        unit  = first_unit(L);
    const int32_t steps = amount_steps(L, 2);
    if (unit == nullptr || units_dat.shields_enabled[unit->unit_type] == 0) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Clamped in 64 bits against the type's maximum, so a negative amount empties the shields and
    // a large one fills them.
    unit->shields = static_cast<int32_t>(std::clamp<int64_t>(steps, 0, max_shield_steps(unit)));
    lua_pushboolean(L, true);
    return 1;
}

int script_set_energy(lua_State* L) {
    scripts_guard(L, "vq.set_energy", kGuardTopAndDamaged);
    CUnit*        unit  = first_unit(L);
    const int32_t steps = amount_steps(L, 2);
    if (unit == nullptr || !type_has(unit, kTypeSpellcaster)) {
        lua_pushboolean(L, false);
        return 1;
    }
    // The clamp has to come before the cast: energy is stored in 16 bits, and 65536 steps would
    // otherwise become 0.
    unit->energy = static_cast<uint16_t>(std::clamp<int32_t>(steps, 0, unit_max_energy(unit)));
    lua_pushboolean(L, true);
    return 1;
}

int script_heal(lua_State* L) {
    scripts_guard(L, "vq.heal", kGuardTopAndDamaged);
    CUnit*        unit  = first_unit(L);
    const int32_t steps = amount_steps(L, 2);
    // A heal of 0 or less changes nothing, so it cannot be used to hurt.
    if (unit == nullptr || steps <= 0) {
        lua_pushnumber(L, 0);
        return 1;
    }
    const int32_t old  = unit->hit_points;
    const int64_t most = unit_max_hit_points(unit);
    // Added in 64 bits, because life plus an amount near the limit passes 32 bits.
    unit_set_hit_points(unit,
                        static_cast<int32_t>(std::min<int64_t>(most, static_cast<int64_t>(old) + steps)));
    // Measured on the unit after the change, so the script learns what was really gained: 10
    // points for a unit at 40 of 45 give 5.
    push_points(L, static_cast<int64_t>(unit->hit_points) - old);
    return 1;
}

int script_kill(lua_State* L) {
    scripts_guard(L, "vq.kill", kGuardTopAndDamaged);
    CUnit* unit = first_unit(L);
    if (unit == nullptr || invincible(unit)) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Recorded while the unit still stands, since the trace takes its type and owner from the
    // record.
    scripts_record_act("kill", trace_unit_of(unit), nullptr);
    kill_by_script(unit);
    lua_pushboolean(L, true);
    return 1;
}

int script_damage(lua_State* L) {
    scripts_guard(L, "vq.damage", kGuardTopAndDamaged);
    CUnit*        unit        = first_unit(L);
    const int32_t steps       = amount_steps(L, 2);
    int           damage_type = kNormalDamage;
    CUnit*        source      = nullptr;
    if (lua_istable(L, 3)) {
        lua_getfield(L, 3, "type");
        // A number is let in so that it meets the error below, its text being none of the names.
        // Other kinds, nil among them, leave the damage normal.
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
            const std::string name = lua_tostring(L, -1);
            // -1 marks a name not found; the loop runs through the whole list, whose names all
            // differ.
            damage_type            = -1;
            for (int i = 0; i < static_cast<int>(std::size(kDamageTypes)); ++i) {
                damage_type = name == kDamageTypes[i] ? i : damage_type;
            }
            if (damage_type < 0) {
                luaL_error(L,
                           "vq.damage's type is normal, explosive, concussive, ignore_armour or independent");
            }
        }
        lua_pop(L, 1);
        lua_getfield(L, 3, "source");
        if (lua_type(L, -1) == LUA_TNUMBER) {
            // A source that is gone becomes null: the damage is still dealt, with no attacker and
            // for kNoSourcePlayer.
            source = scripts_living_unit(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
    }
    // Needed before the deal: the floor of half a point in scripts_deal_damage would turn an
    // amount of 0 into real damage.
    if (unit == nullptr || steps <= 0) {
        lua_pushnumber(L, 0);
        return 1;
    }
    const int       player = source != nullptr ? source->owner : kNoSourcePlayer;
    // Taken as a copy before the damage, which may kill the unit.
    const TraceUnit traced = trace_unit_of(unit);
    const int32_t   taken  = scripts_deal_damage(unit, steps, damage_type, source, player);
    // The trace shows whole points, cut downwards: 384 steps read as 1, while the script gets 1.5.
    scripts_record_act("damage", traced, "%d of %s damage, %d taken", steps / 256, kDamageTypes[damage_type],
                       taken / 256);
    push_points(L, taken);
    return 1;
}

int script_move(lua_State* L) {
    scripts_guard(L, "vq.move", kGuardTopAndDamaged);
    CUnit*        unit = first_unit(L);
    const int32_t x    = script_place(luaL_checknumber(L, 2));
    const int32_t y    = script_place(luaL_checknumber(L, 3));
    // Refused before anything is touched. Both coordinates have been checked by then, so a wrong
    // argument is reported even for a unit that is gone.
    if (unit == nullptr || type_has(unit, kTypeBuilding) || (unit->sprite->flags & kSpriteHidden) != 0) {
        lua_pushboolean(L, false);
        return 1;
    }
    // Kept for the way back, as the unit is put at the wanted place before it is known whether
    // there is room.
    const int32_t was_x = sprite_x(unit);
    const int32_t was_y = unit->sprite->y;
    move_unit_to(unit, x, y);
    int32_t free_x = 0, free_y = 0;
    // The spot found may differ from the place asked for. Without one the unit goes back to where
    // it was and the script gets false.
    if (!find_free_spot_for_unit(unit, x, y, &free_x, &free_y, nullptr, 1, 0)) {
        move_unit_to(unit, was_x, was_y);
        lua_pushboolean(L, false);
        return 1;
    }
    // Taken off the map, placed and shown again, in that order, so that the final place is set
    // while the unit is off the map.
    unit_take_off_map(unit, false);
    unit->order_target_unit = nullptr;
    move_unit_to(unit, free_x, free_y);
    unit_show(unit);
    // The unit drops what it was doing and takes its type's idle order; the old target was cleared
    // above.
    order_unit(unit, units_dat.return_to_idle_order[unit->unit_type]);
    lua_pushboolean(L, true);
    return 1;
}

int script_status(lua_State* L) {
    scripts_guard(L, "vq.status", kGuardTopAndDamaged);
    CUnit*      unit = first_unit(L);
    std::string name;
    status_name_arg(L, 2, &name);
    // The status counts as the unit owner's unless a player is given. The 0 for a missing unit is
    // not applied to anything, as put is then false.
    int player = unit != nullptr ? unit->owner : 0;
    if (!lua_isnoneornil(L, 3)) {
        player = scripts_check_player(L, "vq.status's player", luaL_checknumber(L, 3));
    }
    // Asked before the unit's state counts, so a misspelt name raises an error even when the unit
    // is already gone.
    if (!status_known(name)) {
        luaL_error(L, "vq.status: the mod has no status %s", name.c_str());
    }
    // False both for a unit that is gone and for a status that did not take; just a status really
    // put on is traced.
    const bool put = unit != nullptr && apply_status_by_name(unit, name, player);
    if (put) {
        scripts_record_act("status", trace_unit_of(unit), "%s, of player %d", name.c_str(), player);
    }
    lua_pushboolean(L, put);
    return 1;
}

int script_unstatus(lua_State* L) {
    scripts_guard(L, "vq.unstatus", kGuardTopAndDamaged);
    CUnit*      unit = first_unit(L);
    std::string name;
    // The name is optional: another kind of value, or none, leaves it empty, which stands for
    // every status of the unit.
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER) {
        status_name_arg(L, 2, &name);
    }
    if (unit != nullptr) {
        scripts_record_act("unstatus", trace_unit_of(unit), "%s",
                           name.empty() ? "every status" : name.c_str());
        remove_statuses_by_name(unit, name);
    }
    return 0;
}

int script_has_status(lua_State* L) {
    scripts_guard(L, "vq.has_status", kGuardTop);
    const CUnit* unit = first_unit(L);
    std::string  name;
    status_name_arg(L, 2, &name);
    // Gives the number of stacks, 0 for none or for a unit that is gone. Since 0 counts as true in
    // Lua, a script has to compare it.
    lua_pushnumber(L, unit != nullptr ? status_stacks(unit, name) : 0);
    return 1;
}

int script_statuses(lua_State* L) {
    scripts_guard(L, "vq.statuses", kGuardTop);
    const CUnit*                unit = first_unit(L);
    std::vector<PortStatusView> views;
    if (unit != nullptr) {
        unit_status_views(unit, views);
    }
    // A unit that is gone gives an empty table rather than nil, so a script can loop over the
    // result without a test.
    lua_createtable(L, static_cast<int>(views.size()), 0);
    for (size_t i = 0; i < views.size(); ++i) {
        const PortStatusView& v = views[i];
        // The 7 is room for the fields set below and should follow their number.
        lua_createtable(L, 0, 7);
        lua_pushlstring(L, v.key.data(), v.key.size());
        lua_setfield(L, -2, "id");
        lua_pushlstring(L, v.name.data(), v.name.size());
        lua_setfield(L, -2, "name");
        // Frames become seconds at 24 a second: 36 frames give 1.5. The divisor is a double so
        // that the fraction is kept.
        lua_pushnumber(L, v.frames_left / 24.0);
        lua_setfield(L, -2, "left");
        lua_pushnumber(L, v.duration / 24.0);
        lua_setfield(L, -2, "duration");
        lua_pushnumber(L, v.stacks);
        lua_setfield(L, -2, "stacks");
        lua_pushnumber(L, v.icon);
        lua_setfield(L, -2, "icon");
        lua_pushboolean(L, v.good);
        lua_setfield(L, -2, "good");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
