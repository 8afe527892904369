// The functions of the script API that are not about units: values kept on units and on the game, the
// game's random, frame and time, whole-number arithmetic, type numbers, the log, the mode's settings and
// the game's end for players.
#include <cmath>
#include <cstring>

#include "base/game_random.h"
#include "game/game_ops.h"
#include "game/script_api.h"
#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_trace.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"

using namespace Luau;

namespace {

// The largest whole numbers the random's bounds and vq.seconds keep: every one of them is a double exactly.
constexpr int64_t kExactMost = int64_t{1} << 53;

// A reference into the script state itself, so whatever is written through it changes the game's
// own values at once.
ScriptStateHeader& header() {
    return script_state().header_area->header;
}

// The slot of the name among the slots, the last that matches or the first; -1 for none.
int find_slot(const KeptValue* slots, int count, uint16_t name, bool last) {
    // Two uses meet here: a search for a value's name, and a search for name 0, which finds a free
    // slot.
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (slots[i].name == name) {
            found = i;
            if (!last) {
                break;
            }
        }
    }
    return found;
}

// The kinds a value may have; anything else raises before a name is added for it.
void check_keepable(lua_State* L, int arg, const char* what) {
    const int kind = lua_type(L, arg);
    // None and nil pass because the setters take them as a wish to remove the value.
    if (kind != LUA_TNONE && kind != LUA_TNIL && kind != LUA_TBOOLEAN && kind != LUA_TNUMBER) {
        luaL_error(L, "%s keeps numbers and true or false; a unit is kept as its number", what);
    }
}

// The unit number of argument 1, which must be a number.
double unit_number(lua_State* L) {
    // The type itself is tested, so text that looks like a number, such as "5", raises too instead
    // of being converted.
    if (lua_type(L, 1) != LUA_TNUMBER) {
        luaL_error(L, "argument %d is a unit, a number from a hook's e or vq.units", 1);
    }
    return lua_tonumber(L, 1);
}

// Applies one result to each player of the set in rising player order, then settles once after the
// loop, so players named together are all marked before anything is settled. An empty set leaves
// neither a trace nor a settling. For players 0 and 2 the trace shows 0x5.
void outcome(lua_State* L, const char* name, const char* act, void (*apply)(int player)) {
    scripts_guard(L, name, kGuardTopAndDamaged);
    const ScriptPlayerSet players = scripts_arg_players(L, 1);
    const int             count   = scripts_player_count();
    bool                  any     = false;
    unsigned long         mask    = 0;  // the trace names the first 64 players, as the classic ones fit
    for (int p = 0; p < count; ++p) {
        if (players.test(static_cast<size_t>(p))) {
            apply(p);
            any = true;
            mask |= p < 64 ? 1UL << p : 0;
        }
    }
    if (any) {
        scripts_record_act(act, TraceUnit{}, "players 0x%lX", mask);
        settle_outcomes_as_trigger_pass();
    }
}

// The first arguments vq.id accepts. The error text in script_id spells out the same names, so a
// change here needs one there.
constexpr const char* kIdTables[] = {"units",  "weapons", "flingy",   "sprites", "images",
                                     "orders", "techs",   "upgrades", "sounds",  "portraits"};

}  // namespace

// Turns a name into its number, its place in the table plus 1: the third name gives 3. That leaves
// 0 free to mean both "no such name" here and "free slot" among kept values. Nothing here removes
// a name, so freeing a value does not free its name.
uint16_t scripts_value_name(lua_State* L, int arg, bool make) {
    size_t      length = 0;
    const char* text   = luaL_checklstring(L, arg, &length);
    // A zero byte is no letter: such a name could never be told apart from its first part.
    if (length < 1 || length >= static_cast<size_t>(kScriptNameBytes) ||
        std::memchr(text, 0, length) != nullptr) {
        luaL_error(L, "a value's name has 1 to 31 letters");
    }
    ScriptHeaderArea& area  = *script_state().header_area;
    // Held to the table's room, so a larger stored count cannot lead the search past its end.
    const uint16_t    count = std::min<uint16_t>(area.header.name_count, kScriptNameRoom);
    for (uint16_t i = 0; i < count; ++i) {
        // The zero after the compared letters must match too, or "hp" would be found in "hpmax".
        // The length test above keeps that index inside the row.
        if (std::memcmp(area.names[i], text, length) == 0 && area.names[i][length] == '\0') {
            return static_cast<uint16_t>(i + 1);
        }
    }
    if (!make) {
        return 0;
    }
    if (count >= kScriptNameRoom) {
        luaL_error(L, "the game keeps values under 256 names at most");
    }
    // The whole row is cleared first because the copy brings no ending zero, and the search above
    // relies on one.
    std::memset(area.names[count], 0, sizeof area.names[count]);
    std::memcpy(area.names[count], text, length);
    area.header.name_count = static_cast<uint16_t>(count + 1);
    return area.header.name_count;
}

// Stores, replaces or frees one value. A name that already has a slot is written in place, so this
// never gives a name a second slot, and replacing still works when every slot is taken.
void scripts_keep_value(lua_State* L, KeptValue* slots, int count, uint16_t name, int arg, const char* what) {
    check_keepable(L, arg, what);
    const int kind = lua_type(L, arg);
    int       slot = find_slot(slots, count, name, true);
    // Luau numbers none as -1 and nil as 0, so this one test covers both.
    if (kind <= LUA_TNIL) {
        if (slot >= 0) {
            // Clearing the whole slot sets its name to 0, which is what makes it free for the next
            // new name.
            std::memset(&slots[slot], 0, sizeof slots[slot]);
        }
        return;
    }
    if (slot < 0) {
        slot = find_slot(slots, count, 0, false);
        if (slot < 0) {
            luaL_error(L, "%s keeps %d values at most; set one to nil to free it", what, count);
        }
    }
    KeptValue& kept = slots[slot];
    kept.name       = name;
    kept.reserved   = 0;
    if (kind == LUA_TBOOLEAN) {
        kept.kind = kKeptBoolean;
        set_kept_value_number(kept, lua_toboolean(L, arg) != 0 ? 1.0 : 0.0);
    } else {
        kept.kind = kKeptNumber;
        set_kept_value_number(kept, lua_tonumber(L, arg));
    }
}

// Pushes exactly one value on every path, so callers can return 1 without looking at the result.
void scripts_push_kept(lua_State* L, const KeptValue* slots, int count, uint16_t name, bool last) {
    // Name 0 is never searched for, since it would match a free slot.
    const int slot = name != 0 ? find_slot(slots, count, name, last) : -1;
    if (slot < 0) {
        lua_pushnil(L);
        return;
    }
    const double number = kept_value_number(slots[slot]);
    switch (slots[slot].kind) {
        case kKeptNumber:
            lua_pushnumber(L, number);
            return;
        case kKeptBoolean:
            // NaN is not 0.0, so it reads as true.
            lua_pushboolean(L, number != 0.0 ? 1 : 0);
            return;
        default:
            lua_pushnil(L);
            return;
    }
}

// Gives a whole number from 0 to n - 1 by scaling a 15-bit draw. With n = 6 a draw of 20000 gives
// 120000 >> 15 = 3. An n of 1 or less draws nothing, so the game's random does not advance; adding
// a draw there would shift all later ones.
int64_t scripts_random_below(int64_t n) {
    if (n <= 1) {
        return 0;
    }
    if (n <= 32768) {
        return (n * game_random(kScriptRandomCaller)) >> 15;
    }
    // The draws are separate statements because C++ leaves the order of calls within one
    // expression open, and swapped draws give another number.
    const int64_t r1 = game_random(kScriptRandomCaller);
    const int64_t r2 = game_random(kScriptRandomCaller);
    // Two draws make a 30-bit number. Holding n to 2^30 keeps the product below 2^60, inside
    // int64; a larger n still gives results below 2^30. With n = 100000, r1 = 16384 and r2 = 0 the
    // result is 50000.
    return (std::min<int64_t>(n, int64_t{1} << 30) * (r1 * 32768 + r2)) >> 30;
}

// The exact root rounded down: a double gives the estimate and whole-number steps correct it. For
// 24 the estimate is 4, the Newton step gives (4 + 6) / 2 = 5, and since 25 is above 24 the first
// loop returns to 4.
uint64_t scripts_isqrt_wide(unsigned __int128 v) {
    if (v == 0) {
        return 0;
    }
    auto r = static_cast<unsigned __int128>(std::sqrt(static_cast<double>(v)));
    // One Newton step from the estimate leaves a few units to go, whatever the size.
    if (r != 0) {
        r = (r + v / r) / 2;
    }
    // Every root of a 128-bit number fits in 64 bits, and so does every square tried below.
    r = std::min<unsigned __int128>(r, UINT64_MAX);
    while (r * r > v) {
        --r;
    }
    // Without the bound, r + 1 could reach 2^64, whose square wraps to 0 in 128 bits and would
    // pass the test.
    while (r < UINT64_MAX && (r + 1) * (r + 1) <= v) {
        ++r;
    }
    return static_cast<uint64_t>(r);
}

int64_t scripts_isqrt(int64_t v) {
    return v <= 0 ? 0 : static_cast<int64_t>(scripts_isqrt_wide(static_cast<unsigned __int128>(v)));
}

// Looks among living units first, then among this frame's dead. Reading adds neither a name nor a
// record; whatever is not found reads as nil.
int script_get(lua_State* L) {
    scripts_guard(L, "vq.get", kGuardTop);
    const double   number = unit_number(L);
    const uint16_t name   = scripts_value_name(L, 2, false);
    if (name == 0) {
        lua_pushnil(L);
        return 1;
    }
    if (const CUnit* unit = scripts_living_unit(number); unit != nullptr) {
        const ScriptUnitRecord* record = scripts_find_unit_record(unit_index(unit), unit_to_id(unit));
        if (record == nullptr) {
            lua_pushnil(L);
        } else {
            scripts_push_kept(L, record->values, kScriptUnitValueRoom, name, true);
        }
        return 1;
    }
    // A unit that died this frame: the copy of its values the frame keeps.
    const auto            id    = static_cast<uint32_t>(script_whole(number, 0, UINT32_MAX));
    const ScriptDeadArea& dead  = *script_state().dead;
    const uint32_t        count = std::min<uint32_t>(dead.count, kScriptDeadRoom);
    // Id 0 is no unit, so it must not match an entry that holds 0.
    for (uint32_t i = 0; id != 0 && i < count; ++i) {
        if (dead.entries[i].unit == id) {
            // The first match is taken here and the last for a living unit; they agree as long as
            // a name has one slot, as scripts_keep_value leaves it.
            scripts_push_kept(L, dead.entries[i].values, kScriptUnitValueRoom, name, false);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// Setting a value on a unit that is not living does nothing, and its name and value are then not
// checked either.
int script_set(lua_State* L) {
    scripts_guard(L, "vq.set", kGuardTop);
    const CUnit* unit = scripts_living_unit(unit_number(L));
    if (unit == nullptr) {
        return 0;
    }
    // Checked ahead of the name lookup, so a refused value does not use up one of the limited
    // names.
    check_keepable(L, 3, "a unit");
    // With nil the name is only looked up: clearing a value under a name never used has nothing to
    // clear and adds no name.
    const uint16_t name = scripts_value_name(L, 2, !lua_isnoneornil(L, 3));
    if (name == 0) {
        return 0;
    }
    ScriptUnitRecord* record = scripts_unit_record(unit_index(unit), unit_to_id(unit));
    // When no record is to be had, the value is dropped without an error.
    if (record != nullptr) {
        scripts_keep_value(L, record->values, kScriptUnitValueRoom, name, 3, "a unit");
    }
    return 0;
}

int script_game_get(lua_State* L) {
    scripts_guard(L, "vq.game_get", kGuardTop);
    const uint16_t name = scripts_value_name(L, 1, false);
    scripts_push_kept(L, header().game_values, kScriptGameValueRoom, name, true);
    return 1;
}

int script_game_set(lua_State* L) {
    scripts_guard(L, "vq.game_set", kGuardTop);
    check_keepable(L, 2, "the game");
    const uint16_t name = scripts_value_name(L, 1, !lua_isnoneornil(L, 2));
    if (name != 0) {
        scripts_keep_value(L, header().game_values, kScriptGameValueRoom, name, 2, "the game");
    }
    return 0;
}

int script_random(lua_State* L) {
    scripts_guard(L, "vq.random", kGuardTopAndDamaged);
    const int given = lua_gettop(L);
    // Two draws give a fraction from 0 up to but not including 1, in steps of 1 / 2^30; r1 = 16384
    // with r2 = 0 gives 0.5.
    if (given == 0) {
        const double r1 = game_random(kScriptRandomCaller);
        const double r2 = game_random(kScriptRandomCaller);
        lua_pushnumber(L, (r1 * 32768 + r2) / 1073741824.0);
        return 1;
    }
    if (given == 1) {
        // Rounded down before the test, so 2.9 counts as 2 and 0.5 is refused as 0.
        const int64_t n = script_whole(std::floor(luaL_checknumber(L, 1)), -kExactMost, kExactMost);
        if (n < 1) {
            luaL_error(L, "vq.random(n) wants n >= 1");
        }
        lua_pushnumber(L, static_cast<double>(1 + scripts_random_below(n)));
        return 1;
    }
    const int64_t a = script_whole(std::floor(luaL_checknumber(L, 1)), -kExactMost, kExactMost);
    const int64_t b = script_whole(std::floor(luaL_checknumber(L, 2)), -kExactMost, kExactMost);
    if (b < a) {
        luaL_error(L, "vq.random(a, b) wants a <= b");
    }
    // Both ends can come up. For (3, 8) n is 6, and a draw of 20000 gives 3 + 3 = 6. With both
    // bounds within 2^53 the difference cannot overflow int64.
    lua_pushnumber(L, static_cast<double>(a + scripts_random_below(b - a + 1)));
    return 1;
}

int script_frame(lua_State* L) {
    scripts_guard(L, "vq.frame", kGuardTop);
    lua_pushnumber(L, header().frame);
    return 1;
}

// Seconds become frames at 24 a second, rounded to the nearest: 1.5 gives 36 and 0.1 gives 2.
int script_seconds(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    lua_pushnumber(
        L, static_cast<double>(script_whole(std::floor(seconds * 24 + 0.5), -kExactMost, kExactMost)));
    return 1;
}

// Four or more arguments are two points, x and y each; fewer are two units. Only the unit form
// reads game state, so only it calls the guard.
int script_distance(lua_State* L) {
    __int128 dx = 0;
    __int128 dy = 0;
    if (lua_gettop(L) >= 4) {
        int64_t at[4];
        for (int i = 0; i < 4; ++i) {
            at[i] = script_whole(luaL_checknumber(L, i + 1), -kScriptWholeMost, kScriptWholeMost);
        }
        dx = static_cast<__int128>(at[2]) - at[0];
        dy = static_cast<__int128>(at[3]) - at[1];
    } else {
        scripts_guard(L, "vq.distance", kGuardTop);
        const CUnit* a = scripts_arg_unit(L, 1);
        const CUnit* b = scripts_arg_unit(L, 2);
        if (a == nullptr || b == nullptr) {
            // No value is returned when either unit is missing, so a script that assigns the
            // result gets nil and not a distance of 0.
            return 0;
        }
        dx = static_cast<__int128>(b->sprite->x) - a->sprite->x;
        dy = static_cast<__int128>(b->sprite->y) - a->sprite->y;
    }
    // Squares are never negative, so the casts keep their values. The distance is rounded down:
    // offsets of 3 and 4 give 5, offsets of 1 and 1 give 1.
    const auto squares = static_cast<unsigned __int128>(dx * dx) + static_cast<unsigned __int128>(dy * dy);
    lua_pushnumber(L, static_cast<double>(scripts_isqrt_wide(squares)));
    return 1;
}

int script_isqrt(lua_State* L) {
    lua_pushnumber(
        L, static_cast<double>(scripts_isqrt(script_whole(luaL_checknumber(L, 1), INT64_MIN, INT64_MAX))));
    return 1;
}

// Raises by repeated squaring, using only multiplications and one division, whose IEEE results do
// not hang on the math library as those of std::pow may. For 3 to the 5th, bits 101 take 3 and
// then 81, giving 243. An n of 0 gives 1 for every x.
int script_pow(lua_State* L) {
    const double x = luaL_checknumber(L, 1);
    const double n = luaL_checknumber(L, 2);
    if (std::isnan(n) || n != std::floor(n) || n < -1024 || n > 1024) {
        luaL_error(L, "vq.pow(x, n) takes a whole n from -1024 to 1024");
    }
    auto   bits    = static_cast<uint32_t>(std::fabs(n));
    double product = 1;
    double square  = x;
    while (bits != 0) {
        if ((bits & 1) != 0) {
            product *= square;
        }
        square *= square;
        bits >>= 1;
    }
    // A negative n is worked out as positive and inverted at the end, so x = 0 gives an infinity
    // here, not an error.
    lua_pushnumber(L, n < 0 ? 1 / product : product);
    return 1;
}

// An unknown table raises, as a slip in the script, while an unknown name in a known table returns
// no value, which a script can test for.
int script_id(lua_State* L) {
    const char* table = luaL_checkstring(L, 1);
    bool        known = false;
    for (const char* name : kIdTables) {
        known = known || std::strcmp(name, table) == 0;
    }
    if (!known) {
        luaL_error(L,
                   "vq.id: there is no table \"%s\": units, weapons, flingy, sprites, images, orders, techs, "
                   "upgrades, sounds or portraits",
                   table);
    }
    const int id = type_id_by_name(table, luaL_checkstring(L, 2));
    if (id < 0) {
        return 0;
    }
    lua_pushnumber(L, id);
    return 1;
}

int script_log(lua_State* L) {
    scripts_log(scripts_log_text(L, 1), false);
    return 0;
}

// The setting is converted anew on each call; returning 1 relies on json_to_script leaving one
// value on the stack.
int script_setting(lua_State* L) {
    const char*     id    = luaL_checkstring(L, 1);
    const PortJson& value = json_member(scripts_mode_settings(), id);
    json_to_script(L, value);
    return 1;
}

int script_win(lua_State* L) {
    outcome(L, "vq.win", "win", player_victory_as_trigger);
    return 0;
}

int script_lose(lua_State* L) {
    outcome(L, "vq.lose", "lose", player_defeat_as_trigger);
    return 0;
}
