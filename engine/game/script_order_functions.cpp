// The script API's functions that command units: orders by name or number, casts as a command button gives
// them, the units' states of the mod's orders (toggles, charges, autocast, channels), and the mode's hold on
// units that keeps the computer players' hands off them. Orders go through the
// engine's immediate order routines, so a script's order starts in the frame the script runs, on every copy
// of the game alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/engine_capacities.h"
#include "game/game_ops.h"
#include "game/script_api.h"
#include "game/script_units.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitOrders.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

using namespace Luau;

namespace {

// Turns calls from mod scripts into engine orders and changes of script state. An entry point
// passes scripts_guard under its vq name, with kGuardTop where it just reads and
// kGuardTopAndDamaged where it changes something, and then resolves the Lua stack into units, an
// order number and a place. Faulty arguments raise a Lua error, while a unit that is gone gives
// false, zero or no result. Orders and casts are also reported through scripts_record_act and
// scripts_decision_order; toggles, charges and autocast are read from the OrderState looked up by
// unit and order.
constexpr int kStopOrder = 1;
// vq.make's most units a call, and its longest life: 2,700 seconds.
constexpr int64_t kMostMade    = 64;
// The limit keeps script_make's frame count inside its uint16_t: 2,700 x 24 is 64,800, under
// 65,535, while 2,731 seconds would already give 65,544 and wrap.
constexpr double  kMostSeconds = 2700;

struct ShortOrder {
    const char* name;
    int         order;
};
// "attack" and "attack_move" are two names for the same order, 14; the target or place given with
// it makes the difference.
constexpr ShortOrder kShortOrders[] = {
    {"move", 6}, {"attack", 14}, {"attack_move", 14}, {"patrol", 152}, {"stop", 1}, {"hold", 107},
};

// An order's number by argument 2: a row of "orders" by name or number; `short_names` adds vq.order's own.
int read_order(lua_State* L, const char* function, bool short_names) {
    // Tests the type itself rather than lua_isnumber, so a text such as "14" is looked up as a
    // name and not taken as a number.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const double number = lua_tonumber(L, 2);
        // The check runs on the double before the cast to int. luaL_error does not return, so the
        // cast below sees accepted numbers alone.
        if (!scripts_type_number_valid("orders", number)) {
            luaL_error(L, "%s: no order %d", function,
                       static_cast<int>(script_whole(number, INT32_MIN, INT32_MAX)));
        }
        return static_cast<int>(number);
    }
    // Short names are tried before the rows of "orders", so a row with the same name is hidden
    // from vq.order but still reached by vq.cast.
    if (short_names && lua_type(L, 2) == LUA_TSTRING) {
        const char* text = lua_tostring(L, 2);
        for (const ShortOrder& s : kShortOrders) {
            if (std::strcmp(s.name, text) == 0) {
                return s.order;
            }
        }
    }
    return scripts_arg_type(L, 2, "orders");
}

// A place from a script, made whole and reduced to the engine's coordinate width.
int32_t place(lua_State* L, int arg) {
    return normalise_coordinate(
        static_cast<int32_t>(script_whole(luaL_checknumber(L, arg), INT32_MIN, INT32_MAX)));
}

}  // namespace

// Four or more arguments mean a place, a third that is not nil means a target unit, and otherwise
// the order goes out bare. Returns true when at least one unit was ordered.
int script_order(lua_State* L) {
    scripts_guard(L, "vq.order", kGuardTopAndDamaged);
    std::vector<CUnit*> units;
    scripts_arg_units(L, 1, &units);
    const int  order    = read_order(L, "vq.order", true);
    // Decided by the count of arguments, so explicit nils for x and y raise an error in place
    // instead of giving a bare order.
    const bool at_place = lua_gettop(L) >= 4;
    // -1 stands for no place and is handed on as such to scripts_decision_order when a target or
    // nothing was given.
    int32_t    x = -1, y = -1;
    CUnit*     target = nullptr;
    if (at_place) {
        x = place(L, 3);
        y = place(L, 4);
    } else if (!lua_isnoneornil(L, 3)) {
        target = scripts_arg_unit(L, 3);
        // A target that is gone ends the call before any unit is ordered; falling through would
        // send the units a bare order instead.
        if (target == nullptr) {
            lua_pushboolean(L, false);
            return 1;
        }
    }
    int    ordered = 0;
    CUnit* first   = nullptr;
    for (CUnit* unit : units) {
        // Buildings accept stop alone and are passed over without being counted: "move" for two
        // marines and a barracks gives ordered = 2, and for the barracks alone the call returns
        // false.
        if ((units_dat.flags[unit->unit_type] & kTypeBuilding) != 0 && order != kStopOrder) {
            continue;
        }
        if (at_place) {
            order_unit_at_point(unit, order, x, y);
        } else if (target != nullptr) {
            order_unit_at_unit(unit, order, target);
        } else {
            order_unit(unit, order);
        }
        first = first != nullptr ? first : unit;
        ++ordered;
    }
    if (ordered > 0) {
        // The row names the first unit ordered and how many were.
        if (at_place) {
            scripts_record_act("order", trace_unit_of(first), "order %d to %d, at %d, %d", order, ordered, x,
                               y);
        } else {
            scripts_record_act("order", trace_unit_of(first), "order %d to %d, on %d", order, ordered,
                               target != nullptr ? trace_unit_of(target).place : -1);
        }
        scripts_decision_order(order, target != nullptr ? static_cast<int32_t>(unit_index(target)) : -1, x,
                               y);
    }
    lua_pushboolean(L, ordered > 0);
    return 1;
}

// Unlike vq.order this takes one caster and no short names, and it refuses an explicit nil target.
// Arguments are read before the caster is checked, so a malformed one raises an error even when
// the caster is gone.
int script_cast(lua_State* L) {
    scripts_guard(L, "vq.cast", kGuardTopAndDamaged);
    CUnit*    caster = scripts_arg_unit(L, 1);
    const int order  = read_order(L, "vq.cast", false);
    const int given  = lua_gettop(L);
    int32_t   x = 0, y = 0;
    CUnit*    target    = nullptr;
    bool      has_place = false;
    if (given >= 4) {
        x         = place(L, 3);
        y         = place(L, 4);
        has_place = true;
    } else if (given == 3) {
        // A third argument that names no living unit, nil included, leaves the cast without a target.
        target = lua_isnil(L, 3) ? nullptr : scripts_arg_unit(L, 3);
        if (target == nullptr) {
            lua_pushboolean(L, false);
            return 1;
        }
    }
    // The null test must stay first, as the others read through the caster. Energy is compared
    // here, not deducted. Refusing the order the caster already has lets a script repeat its cast
    // each frame without restarting it.
    if (caster == nullptr || (caster->status & kUnitCompleted) == 0 ||
        (caster->sprite->flags & kSpriteHidden) != 0 || caster->energy < order_energy_cost(order) ||
        caster->order_id == order) {
        lua_pushboolean(L, false);
        return 1;
    }
    if (has_place) {
        scripts_record_act("cast", trace_unit_of(caster), "order %d at %d, %d", order, x, y);
    } else {
        scripts_record_act("cast", trace_unit_of(caster), "order %d on %d", order,
                           trace_unit_of(target).place);
    }
    if (has_place) {
        order_unit_at_point(caster, order, x, y);
        scripts_decision_order(order, -1, x, y);
    } else if (target != nullptr) {
        order_unit_at_unit(caster, order, target);
        scripts_decision_order(order, static_cast<int32_t>(unit_index(target)), -1, -1);
    } else {
        order_unit_at_point(caster, order, normalise_coordinate(caster->sprite->x), caster->sprite->y);
        scripts_decision_order(order, -1, -1, -1);
    }
    lua_pushboolean(L, true);
    return 1;
}

// A unit with no state for the order reads as switched off.
int script_toggled(lua_State* L) {
    scripts_guard(L, "vq.toggled", kGuardTop);
    CUnit*            unit  = scripts_arg_unit(L, 1);
    const int         order = scripts_arg_type(L, 2, "orders");
    const OrderState* state = scripts_order_state(unit, order, false);
    lua_pushboolean(L, state != nullptr && (state->flags & kScriptOrderToggleOn) != 0);
    return 1;
}

int script_toggle(lua_State* L) {
    scripts_guard(L, "vq.toggle", kGuardTopAndDamaged);
    CUnit*                unit  = scripts_arg_unit(L, 1);
    const int             order = scripts_arg_type(L, 2, "orders");
    const PortOrderHooks* hooks = scripts_order_hooks(order);
    // A script that names the wrong order hears so whether its unit lives or not.
    if (hooks == nullptr || hooks->is_toggle == 0) {
        luaL_error(L, "vq.toggle: order %d is no toggle", order);
    }
    if (unit != nullptr) {
        // A missing third argument counts as false, so vq.toggle(unit, order) switches off; it
        // does not flip the state.
        scripts_set_toggle(unit, order, lua_toboolean(L, 3) != 0, kReasonScript);
    }
    return 0;
}

// Gives two values, the charges left and next_charge, or none at all for a missing unit or an
// order without charges, which a script sees as nil.
int script_charges(lua_State* L) {
    scripts_guard(L, "vq.charges", kGuardTop);
    CUnit*                unit  = scripts_arg_unit(L, 1);
    const int             order = scripts_arg_type(L, 2, "orders");
    const PortOrderHooks* hooks = scripts_order_hooks(order);
    if (unit == nullptr || hooks == nullptr || hooks->charges <= 0) {
        return 0;
    }
    const OrderState* state = scripts_order_state(unit, order, false);
    // No state means no charge has been tracked yet, so the unit counts as full: with
    // hooks->charges at 3 the script gets 3 and 0.
    if (state == nullptr) {
        lua_pushnumber(L, hooks->charges);
        lua_pushnumber(L, 0);
        return 2;
    }
    lua_pushnumber(L, state->charges);
    // At full charges next_charge is reported as 0, whatever value the state still holds.
    lua_pushnumber(L, state->charges < hooks->charges ? state->next_charge : 0);
    return 2;
}

int script_autocast(lua_State* L) {
    // Counted before the guard because the number of arguments decides whether this is a read or a
    // change, and so which guard applies.
    const bool setting = lua_gettop(L) >= 3;
    scripts_guard(L, "vq.autocast", setting ? kGuardTopAndDamaged : kGuardTop);
    CUnit*    unit  = scripts_arg_unit(L, 1);
    const int order = scripts_arg_type(L, 2, "orders");
    if (unit == nullptr) {
        return 0;
    }
    if (!setting) {
        const OrderState* state = scripts_order_state(unit, order, false);
        // The stored flag means off, so autocast is on by default and a unit without state answers
        // true.
        lua_pushboolean(L, state == nullptr || (state->flags & kScriptOrderAutocastOff) == 0);
        return 1;
    }
    // A nil third argument turns it off, as every value that is not true does.
    OrderState* state = scripts_order_state(unit, order, true);
    if (state != nullptr) {
        if (lua_toboolean(L, 3) != 0) {
            state->flags &= static_cast<uint8_t>(~kScriptOrderAutocastOff);
        } else {
            state->flags |= kScriptOrderAutocastOff;
        }
    }
    return 0;
}

int script_channel_stop(lua_State* L) {
    scripts_guard(L, "vq.channel_stop", kGuardTopAndDamaged);
    const CUnit* unit = scripts_arg_unit(L, 1);
    if (unit == nullptr) {
        return 0;
    }
    const uint32_t           id     = unit_to_id(unit);
    const ScriptStateBlock&  state  = script_state();
    // Held by reference, so the loop sees channel_count fall as scripts_end_channel removes
    // entries. With the caster in places 0 and 1 of three, ending 0 moves the second to 0 and i
    // stays there to find it; a copied count would run past the end.
    const ScriptStateHeader& header = state.header_area->header;
    // An ended channel moves the later ones down, so the same place is looked at again.
    for (int32_t i = 0; i < header.channel_count && i < kScriptChannelRoom;) {
        if (state.channels[i].caster == id) {
            scripts_end_channel(i, kReasonScript);
        } else {
            ++i;
        }
    }
    return 0;
}

// Returns how many units are now held, counting those that were held before the call, unlike
// vq.release, which counts just the ones it changed.
int script_own(lua_State* L) {
    scripts_guard(L, "vq.own", kGuardTopAndDamaged);
    std::vector<CUnit*> units;
    scripts_arg_units(L, 1, &units);
    int held = 0;
    for (CUnit* unit : units) {
        // Index and id go together, the id telling this unit from another that had the same index.
        // The result can be null, and such a unit is left out of the count.
        ScriptUnitRecord* record = scripts_unit_record(unit_index(unit), unit_to_id(unit));
        if (record != nullptr) {
            record->owned = 1;
            scripts_record_act("own", trace_unit_of(unit), nullptr);
            ++held;
        }
    }
    lua_pushnumber(L, held);
    return 1;
}

int script_release(lua_State* L) {
    scripts_guard(L, "vq.release", kGuardTopAndDamaged);
    std::vector<CUnit*> units;
    scripts_arg_units(L, 1, &units);
    int released = 0;
    for (CUnit* unit : units) {
        // Only a record that holds the unit already: a release makes no record.
        ScriptUnitRecord* record = scripts_find_unit_record(unit_index(unit), unit_to_id(unit));
        if (record != nullptr && record->owned != 0) {
            record->owned = 0;
            scripts_record_act("release", trace_unit_of(unit), nullptr);
            ++released;
        }
    }
    lua_pushnumber(L, released);
    return 1;
}

int script_owned(lua_State* L) {
    scripts_guard(L, "vq.owned", kGuardTop);
    const CUnit*            unit = scripts_arg_unit(L, 1);
    // Looks up without making a record, so asking about a unit changes nothing; a missing record
    // means not held.
    const ScriptUnitRecord* record =
        unit != nullptr ? scripts_find_unit_record(unit_index(unit), unit_to_id(unit)) : nullptr;
    lua_pushboolean(L, record != nullptr && record->owned != 0);
    return 1;
}

// Returns an array of the new units' ids, which is empty when none could be made.
int script_make(lua_State* L) {
    scripts_guard(L, "vq.make", kGuardTopAndDamaged);
    const int32_t type  = scripts_arg_type(L, 1, "units");
    const int     owner = scripts_check_player(L, "vq.make's owner", luaL_checknumber(L, 2));
    const int32_t x     = place(L, 3);
    const int32_t y     = place(L, 4);
    const auto    count = static_cast<int>(
        std::clamp<int64_t>(script_whole(luaL_optnumber(L, 5, 1), 1, kMostMade), 1, kMostMade));
    // (script_whole gives 0 for NaN, below the least of one unit.)
    double seconds               = luaL_optnumber(L, 6, 0);
    // NaN is caught first because std::clamp would let it through, and converting it to an integer
    // below is undefined.
    seconds                      = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, kMostSeconds);
    // Rounds to the nearest frame at 24 a second: 2.5 seconds give 60, while 0.02 give 0 and so
    // set no timer.
    const auto            frames = static_cast<uint16_t>(std::floor(seconds * 24 + 0.5));
    std::vector<uint32_t> made;
    spawn_units_in_frame(type, x, y, owner, count, &made);
    lua_createtable(L, static_cast<int>(made.size()), 0);
    // Counts the ids stored apart from the loop, so a skipped unit leaves no hole in the Lua
    // array.
    int n = 0;
    for (uint32_t index : made) {
        CUnit* unit = script_unit_by_index(index);
        if (unit == nullptr) {
            continue;
        }
        if (frames > 0) {
            // Set just for a positive life; with 0 frames the unit keeps the death_timer it was
            // spawned with.
            unit->death_timer = frames;
        }
        // One row is written per unit, and its count is the number asked for after clamping, not
        // the number made.
        scripts_record_act("make", trace_unit_of(unit), "%d of unit %d for player %d, at %d, %d", count, type,
                           owner, x, y);
        lua_pushnumber(L, unit_to_id(unit));
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}
