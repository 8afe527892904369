/*
 * Turns the tables scripts pass to vq.area into a list of marks on the map, and computes what
 * drawing needs from them: edges cut into pieces, opacity, pulse, ripples and minimap shapes.
 * script_area reads a table into a fresh PortArea and hands it to areas_put last, so a bad
 * argument raises its error while the old area still stands. Removal has two steps: areas_remove
 * stamps a time, and areas_erase_removed drops the area once its fade has run. Crossings come from
 * comparing the units of areas_scan_units with the sides the previous area_crossings call
 * recorded. Stamped times come from areas_now or from the caller's now, which must share one
 * clock.
 */
#include "game/script_areas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "base/local_player.h"
#include "base/slot_colours.h"
#include "game/game_loop.h"
#include "platform/clock.h"
#include "port/data/port_moddata.h"
#include "port/game/port_minimap.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"

using namespace Luau;

namespace {

constexpr double kPi = std::numbers::pi;

// Ids are unique because areas_put replaces in place. A replaced area also keeps its position, so
// the order stays that of first appearance.
std::vector<PortArea> areas;
// Null means the platform's tick count is used.
uint64_t (*areas_clock)() = nullptr;

// The last unit scan and the time it was made for; scanned tells a scan made at time 0 from no
// scan at all.
std::vector<AreaUnit> scan;
uint64_t              scanned_at = 0;
bool                  scanned    = false;

// The area colours of players 0 to 11; players above them take a grey.
constexpr uint32_t kPlayerAreaColours[12] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C, 0xF88C14, 0x703014,
                                             0xCCE0D0, 0xFCFC38, 0x10FC18, 0x7CACFC, 0x00E4FC, 0x006400};

// Folds A to Z by hand, so the result does not depend on the machine's locale; other bytes must
// match exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(p) == lower(q);
           });
}

// choice_of: the index of the name among the choices ignoring case, -1 for none.
int choice_of(std::string_view name, std::initializer_list<const char*> choices) {
    int index = 0;
    for (const char* choice : choices) {
        if (same_ignoring_case(name, choice)) {
            return index;
        }
        ++index;
    }
    return -1;
}

// A "#rrggbb" or "rrggbb" text as 0xRRGGBB; false for anything else.
bool hex_colour(std::string_view text, uint32_t* out) {
    // One '#' at most is dropped: "##12345" leaves "#12345", which has six characters but fails
    // the digit test.
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        })) {
        return false;
    }
    // The result needs no check: six hex digits are certain here, and they fit in 24 bits of the
    // 32.
    std::from_chars(text.data(), text.data() + 6, *out, 16);
    return true;
}

// The text of the value at the index, for a message (numbers as %g writes them, locale-free).
std::string value_text(lua_State* L, int index) {
    // The type is tested first because lua_tostring turns a number on the stack into a string in
    // place.
    if (lua_type(L, index) == LUA_TSTRING) {
        return lua_tostring(L, index);
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        // Six significant digits with sign, point and exponent stay far below 32 characters, so
        // to_chars cannot run out of room.
        char       text[32];
        const auto result =
            std::to_chars(text, text + sizeof text, lua_tonumber(L, index), std::chars_format::general, 6);
        return std::string(text, result.ptr);
    }
    return lua_typename(L, lua_type(L, index));
}

// check_fields: every string key of the table at the index is one of the names, else the no-field message.
void check_fields(lua_State* L, int index, const char* what, std::initializer_list<const char*> names) {
    // Each step of lua_rawiter leaves the key at -2 and the value at -1, and both must be popped
    // before the next. The index has to be absolute, since a negative one would point elsewhere
    // after the push. Keys that are not strings are passed over.
    for (int iter = 0; (iter = lua_rawiter(L, index, iter)) >= 0;) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* key   = lua_tostring(L, -2);
            const bool  known = std::any_of(names.begin(), names.end(),
                                            [&](const char* name) { return std::strcmp(name, key) == 0; });
            if (!known) {
                // Copied because the pointer belongs to the Lua string, which leaves the stack
                // before the message is built.
                const std::string name = key;
                lua_pop(L, 2);
                luaL_error(L, "%s: there is no field \"%s\"", what, name.c_str());
            }
        }
        lua_pop(L, 2);
    }
}

// field_type: pushes the table's field and gives its type.
int field_type(lua_State* L, int index, const char* field) {
    // The value stays on the stack whatever its type, nil included, so the caller owes exactly one
    // pop.
    lua_getfield(L, index, field);
    return lua_type(L, -1);
}

// NaN needs its own case, as std::clamp would hand it straight through; infinity ends up at least
// or most.
double kept(double value, double least, double most) {
    if (std::isnan(value)) {
        return least;
    }
    return std::clamp(value, least, most);
}

// A missing field, a value of another type and NaN all give the fallback. Infinity comes through,
// which is why read_geometry sends sizes through kept afterwards.
double number_field(lua_State* L, int index, const char* field, double fallback) {
    double value = fallback;
    if (field_type(L, index, field) == LUA_TNUMBER && !std::isnan(lua_tonumber(L, -1))) {
        value = lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
    return value;
}

// The text of a "look" or an id: a text, or a number taken as its text.
std::string name_text(lua_State* L, int index) {
    // Because of this the id 3 and the id "3" are the same area. A value of any other type gives
    // an empty text.
    if (lua_type(L, index) == LUA_TNUMBER) {
        return value_text(L, index);
    }
    return lua_type(L, index) == LUA_TSTRING ? std::string(lua_tostring(L, index)) : std::string();
}

// Has to run before the other readers: it overwrites fill, edge, curve, crossing and the rest with
// the look's values, which then serve as defaults. With a look whose edge is 0.8 and a table
// saying edge = 0.2, the area ends at 0.2; read in the other order it would end at 0.8.
void read_look(lua_State* L, int t, PortArea& area) {
    const int type = field_type(L, t, "look");
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        const std::string name = name_text(L, -1);
        lua_pop(L, 1);
        const PortMark* mark = find_mark(name);
        if (mark == nullptr) {
            const std::string& names = mark_names_text();
            luaL_error(L, "vq.area: there is no look named \"%s\": the mod's types.json names %s",
                       name.c_str(), names.empty() ? "none of its own" : names.c_str());
        }
        // The mark is copied whole, so the changes read_outside and read_minimap make to area.look
        // touch this area alone.
        area.look = *mark;
    } else {
        lua_pop(L, 1);
    }
    // Done without a named look too, so the values of a default PortMark apply then.
    area.fill        = area.look.fill;
    area.edge        = area.look.edge;
    area.edge_width  = area.look.edge_width;
    area.dash        = area.look.dash;
    area.soft        = area.look.soft;
    area.pulse       = area.look.pulse;
    area.pulse_depth = area.look.pulse_depth;
    area.curve       = area.look.curve;
    area.crossing    = area.look.crossing;
}

// Stores the position of the name in the list, so the names must stand in the order of the
// constants the field is later compared with. A missing field or one that is no text leaves the
// value as it was. The message must hold exactly one %s, for the name.
void read_choice(lua_State* L, int t, const char* field, std::initializer_list<const char*> choices,
                 const char* message, int32_t* out) {
    if (field_type(L, t, field) == LUA_TSTRING) {
        const std::string name  = lua_tostring(L, -1);
        const int         index = choice_of(name, choices);
        lua_pop(L, 1);
        if (index < 0) {
            luaL_error(L, message, name.c_str());
        }
        *out = index;
        return;
    }
    lua_pop(L, 1);
}

// A number is taken as a player and a text as a hex colour; a value of another type is passed over
// and leaves the default. The spelling "colour" is looked at only when "color" is nil.
void read_colour(lua_State* L, int t, PortArea& area) {
    if (field_type(L, t, "color") == LUA_TNIL) {
        // The nil is popped before the other field is pushed, so one value is on the stack either
        // way.
        lua_pop(L, 1);
        field_type(L, t, "colour");
    }
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const double number = lua_tonumber(L, -1);
        lua_pop(L, 1);
        area.colour_player = scripts_check_player(L, "vq.area's colour", number);
    } else if (lua_type(L, -1) == LUA_TSTRING) {
        const std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        if (!hex_colour(text, &area.colour)) {
            luaL_error(L, "vq.area: there is no colour \"%s\": a player's number, or \"#rrggbb\"",
                       text.c_str());
        }
        // A colour_player of 0 or more wins in area_colour, so it must be negative for the text's
        // colour to show.
        area.colour_player = -1;
    } else {
        lua_pop(L, 1);
    }
}

// Sets who sees the area. Without the field the set PortArea starts with stays.
void read_players(lua_State* L, int t, PortArea& area) {
    const int type = field_type(L, t, "players");
    if (type == LUA_TNUMBER) {
        const int player = scripts_check_player(L, "vq.area's players", lua_tonumber(L, -1));
        area.players.reset();
        area.players.set(static_cast<size_t>(player));
    } else if (type == LUA_TSTRING) {
        const std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        luaL_error(
            L,
            "vq.area: players is a player's number or a list of them, not \"%s\" (\"me\", \"allies\" and "
            "\"all\" are the fade's players, whose units light the mark)",
            text.c_str());
    } else if (type == LUA_TTABLE) {
        // The list was just pushed, so the top of the stack is its absolute index, as the argument
        // reader expects.
        area.players = scripts_arg_players(L, lua_gettop(L));
    }
    lua_pop(L, 1);
}

constexpr const char* kOutsideStyles = "\"tint\", \"ring\", \"tether\" or \"none\"";

// The position in this list is the stored style, with "none" at 0. The texts in kOutsideStyles are
// for the message and must be kept in step by hand.
void outside_style(lua_State* L, const std::string& name, PortArea& area) {
    const int style = choice_of(name, {"none", "tint", "ring", "tether"});
    if (style < 0) {
        luaL_error(L, "vq.area: nothing is drawn outside in the way \"%s\": %s", name.c_str(),
                   kOutsideStyles);
    }
    area.look.outside.style = style;
}

// A text is the short form for the style alone; a table may give the band as well. Whatever is
// left out keeps the look's value.
void read_outside(lua_State* L, int t, PortArea& area) {
    const int type = field_type(L, t, "outside");
    const int o    = lua_gettop(L);
    if (type == LUA_TSTRING) {
        outside_style(L, lua_tostring(L, o), area);
    } else if (type == LUA_TTABLE) {
        check_fields(L, o, "vq.area's outside", {"style", "band"});
        if (field_type(L, o, "style") == LUA_TSTRING) {
            const std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            outside_style(L, name, area);
        } else {
            lua_pop(L, 1);
        }
        area.look.outside.band = scripts_field_number(L, o, "band", area.look.outside.band, 0, kAreaSizeMost);
    }
    lua_pop(L, 1);
}

// A boolean switches the look's minimap mark on or off and changes nothing else. A table switches
// it on by being there, so {edge = 0.5} shows the mark, while {on = false, edge = 0.5} stores the
// edge and hides it.
void read_minimap(lua_State* L, int t, PortArea& area) {
    const int        type    = field_type(L, t, "minimap");
    const int        m       = lua_gettop(L);
    PortMarkMinimap& minimap = area.look.minimap;
    if (type == LUA_TBOOLEAN) {
        minimap.on = lua_toboolean(L, m) != 0;
    } else if (type == LUA_TTABLE) {
        check_fields(L, m, "vq.area's minimap", {"on", "fill", "edge", "width", "dash", "color", "colour"});
        minimap.on = true;
        if (field_type(L, m, "on") == LUA_TBOOLEAN) {
            minimap.on = lua_toboolean(L, -1) != 0;
        }
        lua_pop(L, 1);
        minimap.fill  = scripts_field_number(L, m, "fill", minimap.fill, 0, 1);
        minimap.edge  = scripts_field_number(L, m, "edge", minimap.edge, 0, 1);
        minimap.width = scripts_field_number(L, m, "width", minimap.width, 0, 64);
        minimap.dash  = scripts_field_number(L, m, "dash", minimap.dash, 0, 4096);
        if (field_type(L, m, "color") == LUA_TNIL) {
            lua_pop(L, 1);
            field_type(L, m, "colour");
        }
        if (lua_type(L, -1) == LUA_TNUMBER) {
            // colour_given may still be set from the look; areas_minimap_list tests the player
            // first, so the player wins.
            minimap.player = scripts_check_player(L, "vq.area's minimap colour", lua_tonumber(L, -1));
        } else if (lua_type(L, -1) != LUA_TNIL) {
            // Values of other types are refused here, where read_colour passes over them;
            // value_text then puts the type's name in the message, such as "boolean".
            const std::string text = value_text(L, -1);
            uint32_t          rgb  = 0;
            if (lua_type(L, -1) != LUA_TSTRING || !hex_colour(text, &rgb)) {
                lua_pop(L, 1);
                luaL_error(L, "vq.area's minimap colour is a player's number or \"#rrggbb\", not \"%s\"",
                           text.c_str());
            }
            minimap.colour       = rgb;
            minimap.colour_given = true;
            // Clears a player taken from the look, which would otherwise win over the text's
            // colour.
            minimap.player       = -1;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// A boolean only turns the fade on or off and keeps the other values. A table turns it on and sets
// near, most and least afresh, to 192, 1 and 0 where they are missing, while a missing curve
// leaves the look's curve in force.
void read_fade(lua_State* L, int t, PortArea& area) {
    const int type = field_type(L, t, "fade");
    const int f    = lua_gettop(L);
    if (type == LUA_TBOOLEAN) {
        area.fade_on = lua_toboolean(L, f) != 0;
    } else if (type == LUA_TTABLE) {
        check_fields(L, f, "vq.area's fade", {"near", "most", "least", "glow", "curve", "players"});
        area.fade_on = true;
        area.near    = scripts_field_number(L, f, "near", 192, 0, 8192);
        area.most    = scripts_field_number(L, f, "most", 1, 0, 1);
        area.least   = scripts_field_number(L, f, "least", 0, 0, 1);
        if (field_type(L, f, "glow") != LUA_TNIL) {
            // Follows Lua's truth, where the number 0 counts as true.
            area.glow = lua_toboolean(L, -1) != 0;
        }
        lua_pop(L, 1);
        read_choice(L, f, "curve", {"smooth", "even", "sharp"},
                    "vq.area: there is no curve named \"%s\": \"smooth\", \"even\" or \"sharp\"",
                    &area.curve);
        const int players = field_type(L, f, "players");
        const int p       = lua_gettop(L);
        if (players == LUA_TSTRING) {
            const std::string name  = lua_tostring(L, p);
            const int         which = choice_of(name, {"me", "allies", "all"});
            if (which < 0) {
                lua_pop(L, 1);
                luaL_error(
                    L,
                    "vq.area: there are no players named \"%s\": \"me\", \"allies\", \"all\", or a list of "
                    "player numbers",
                    name.c_str());
            }
            area.fade_players = which;
        } else if (players == LUA_TTABLE) {
            area.fade_players = kFadeList;
            // The first 32 elements are looked at, counting those that are no number. Duplicates
            // do no harm, as the list is only searched; an empty list matches no unit, so the area
            // stays at its least opacity.
            const int length  = std::min(lua_objlen(L, p), 32);
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(L, p, i);
                if (lua_type(L, -1) == LUA_TNUMBER) {
                    area.fade_list.push_back(
                        scripts_check_player(L, "vq.area's fade players", lua_tonumber(L, -1)));
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The shape must have been read already, since it decides whether points are looked at.
void read_geometry(lua_State* L, int t, PortArea& area) {
    area.x      = number_field(L, t, "x", 0);
    area.y      = number_field(L, t, "y", 0);
    area.w      = kept(number_field(L, t, "w", 0), 0, kAreaSizeMost);
    area.h      = kept(number_field(L, t, "h", 0), 0, kAreaSizeMost);
    area.radius = kept(number_field(L, t, "radius", 0), 0, kAreaSizeMost);
    area.x2     = number_field(L, t, "x2", 0);
    area.y2     = number_field(L, t, "y2", 0);
    // The second test pushes the field and runs only for a polygon, so the pop below must be
    // limited to polygons too.
    if (area.shape != kAreaPolygon || field_type(L, t, "points") != LUA_TTABLE) {
        if (area.shape == kAreaPolygon) {
            lua_pop(L, 1);
        }
        return;
    }
    const int           p      = lua_gettop(L);
    const int           length = std::min(lua_objlen(L, p), 128);
    std::vector<double> numbers;
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, p, i);
        // Elements that are no number drop out before the pairing, so {10, "a", 20, 30} gives the
        // corner (10, 20) and leaves 30 over.
        if (lua_type(L, -1) == LUA_TNUMBER && !std::isnan(lua_tonumber(L, -1))) {
            numbers.push_back(lua_tonumber(L, -1));
        }
        lua_pop(L, 1);
    }
    // A last number without a partner is dropped, and so are corners beyond kMostAreaCorners.
    for (size_t i = 0; i + 1 < numbers.size() && area.points.size() < kMostAreaCorners; i += 2) {
        area.points.emplace_back(numbers[i], numbers[i + 1]);
    }
    lua_pop(L, 1);
}

// Projects the point on the segment and keeps k within 0 and 1, so that past an end the end itself
// is nearest. For (4, 3) and the segment (0, 0) to (10, 0), k is 40 / 100 = 0.4, the nearest point
// (4, 0) and the distance 3.
double segment_distance(double px, double py, double ax, double ay, double bx, double by, double* cx,
                        double* cy) {
    const double dx = bx - ax, dy = by - ay;
    // The floor avoids a division by zero when both ends coincide; k is then 0 and the start is
    // the nearest point.
    const double length2 = std::max(dx * dx + dy * dy, 1e-12);
    const double k       = std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0);
    *cx                  = ax + k * dx;
    *cy                  = ay + k * dy;
    // Never 0, so that a polygon's inside point lying on its edge still gets a negative distance
    // in area_signed_distance.
    return std::max(std::hypot(px - *cx, py - *cy), 1e-6);
}

// Cuts one side into pieces about 6 long after zooming: a side of 60 gives 10 pieces at zoom 1 and
// 20 at zoom 2. Each piece stores the distance of its middle along the whole edge, and s is moved
// on by the side's length so the next side continues from there.
void cut_side(std::vector<AreaSegment>& out, double x1, double y1, double x2, double y2, double zoom,
              double* s) {
    const double length = std::hypot(x2 - x1, y2 - y1);
    // Clamped before the conversion, so a huge length cannot overflow the int; a side of length 0
    // still gives one piece.
    const int    n      = static_cast<int>(std::clamp(length * zoom / 6, 1.0, 256.0));
    for (int i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) / n, b = static_cast<double>(i + 1) / n;
        out.push_back(AreaSegment{x1 + (x2 - x1) * a, y1 + (y2 - y1) * a, x1 + (x2 - x1) * b,
                                  y1 + (y2 - y1) * b, *s + length * (a + b) / 2});
    }
    *s += length;
}

}  // namespace

// The list itself, not a copy: areas_put and the erasing functions can move its elements, so
// references into it must not be kept across them.
std::vector<PortArea>& map_areas() {
    return areas;
}

void set_areas_clock(uint64_t (*clock)()) {
    areas_clock = clock;
}

uint64_t areas_now() {
    return areas_clock != nullptr ? areas_clock() : plat::tick_count_ms();
}

// Order matters: the look first for its defaults, the shape before the geometry, and the single
// fields, crossing and fade after the look so they override it.
int script_area(lua_State* L) {
    scripts_guard(L, "vq.area", script_guard_of("area"));
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        luaL_typeerror(L, 1, "string");
    }
    const std::string id = name_text(L, 1);
    // A nil or missing table is how a script takes an area away.
    if (lua_isnoneornil(L, 2)) {
        areas_remove(id);
        return 0;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    // Extra arguments are dropped, so the stack starts at a known height for the readers, which
    // take absolute indices from lua_gettop.
    lua_settop(L, 2);
    check_fields(
        L, 2, "vq.area",
        {"shape",  "layer",       "x",       "y",       "w",        "h",    "radius",     "x2",   "y2",
         "points", "color",       "colour",  "players", "fill",     "edge", "edge_width", "dash", "soft",
         "pulse",  "pulse_depth", "outside", "look",    "crossing", "fade", "minimap"});
    PortArea area;
    area.id = id;
    read_look(L, 2, area);
    read_choice(
        L, 2, "shape", {"circle", "ring", "rect", "polygon", "line"},
        "vq.area: there is no shape named \"%s\": \"circle\", \"ring\", \"rect\", \"polygon\" or \"line\"",
        &area.shape);
    read_choice(L, 2, "layer", {"ground", "over"},
                "vq.area: there is no layer named \"%s\": \"ground\" or \"over\"", &area.layer);
    read_geometry(L, 2, area);
    read_colour(L, 2, area);
    read_players(L, 2, area);
    // The defaults given here are the look's values copied by read_look, so a missing field leaves
    // them unchanged.
    area.fill        = scripts_field_number(L, 2, "fill", area.fill, 0, 1);
    area.edge        = scripts_field_number(L, 2, "edge", area.edge, 0, 1);
    area.edge_width  = scripts_field_number(L, 2, "edge_width", area.edge_width, 0, 1024);
    area.dash        = scripts_field_number(L, 2, "dash", area.dash, 0, 4096);
    area.soft        = scripts_field_number(L, 2, "soft", area.soft, 0, 4);
    area.pulse       = scripts_field_number(L, 2, "pulse", area.pulse, 0, 60);
    area.pulse_depth = scripts_field_number(L, 2, "pulse_depth", area.pulse_depth, 0, 1);
    read_outside(L, 2, area);
    read_minimap(L, 2, area);
    read_choice(
        L, 2, "crossing", {"none", "ripple", "flash", "stamp", "arc"},
        "vq.area: nothing answers a crossing in the way \"%s\": \"ripple\", \"flash\", \"stamp\", \"arc\" "
        "or \"none\"",
        &area.crossing);
    read_fade(L, 2, area);
    areas_put(std::move(area));
    return 0;
}

// An id already in the list is replaced but keeps its start time, sides and crossings, so a script
// may send the same area every frame without restarting its pulse or cutting off its ripples.
void areas_put(PortArea area) {
    for (PortArea& old : areas) {
        if (old.id == area.id) {
            // These must be carried over before the assignment below overwrites old.
            area.made           = old.made;
            area.sides          = std::move(old.sides);
            area.crossings      = std::move(old.crossings);
            // Putting an area up again while it fades out cancels the removal and brings it back
            // at full strength.
            area.removing_since = 0;
            old                 = std::move(area);
            return;
        }
    }
    // The limit concerns new ids only; one too many is dropped without an error. Areas still
    // fading out count until they are erased.
    if (areas.size() >= kMostAreas) {
        return;
    }
    area.made = areas_now();
    area.sides.clear();
    area.crossings.clear();
    area.removing_since = 0;
    areas.push_back(std::move(area));
}

void areas_remove(const std::string& id) {
    for (PortArea& area : areas) {
        // An area already on its way out keeps its first stamp, so repeated calls do not restart
        // the fade. An unknown id does nothing.
        if (area.id == id && area.removing_since == 0) {
            const uint64_t now  = areas_now();
            // 0 means "not being removed", so a clock that reads 0 is stored as 1.
            area.removing_since = now == 0 ? 1 : now;
        }
    }
}

// Drops everything at once without a fade. The scan goes too, so that a call with the same time
// walks the units again.
void areas_clear() {
    areas.clear();
    scan.clear();
    scanned = false;
}

void areas_erase_removed(uint64_t now) {
    std::erase_if(areas, [now](const PortArea& area) { return area_removed(area, now); });
}

// -1 stands for no player of this game; area_shown, areas_scan_units and area_fade_units then
// leave out their limits by player.
int areas_local_player() {
    return local_player_slot >= 0 && local_player_slot < scripts_player_count() ? local_player_slot : -1;
}

bool area_shown(const PortArea& area, int local_player) {
    return local_player < 0 || area.players.test(static_cast<size_t>(local_player));
}

// Falls evenly from 1 to 0 over kAreaRemovalMs, reaching 0 at the same moment area_removed becomes
// true.
double area_removal_factor(const PortArea& area, uint64_t now) {
    if (area.removing_since == 0) {
        return 1;
    }
    // The comparison guards the unsigned subtraction: a now before the stamp would otherwise wrap
    // to an enormous age.
    const uint64_t age = now > area.removing_since ? now - area.removing_since : 0;
    return age >= kAreaRemovalMs ? 0 : 1 - static_cast<double>(age) / kAreaRemovalMs;
}

bool area_removed(const PortArea& area, uint64_t now) {
    return area.removing_since != 0 && now >= area.removing_since + kAreaRemovalMs;
}

// A custom slot colour goes before the fixed table. Bytes 0x10, 0x20, 0x30 are packed as 0x102030,
// red highest.
uint32_t area_player_colour(int player) {
    uint8_t rgb[3] = {};
    if (get_slot_custom_colour(player, rgb)) {
        return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return player >= 0 && player < 12 ? kPlayerAreaColours[player] : 0xB0B0B0;
}

uint32_t area_colour(const PortArea& area) {
    return area.colour_player >= 0 ? area_player_colour(area.colour_player) : area.colour;
}

// Negative inside, 0 or more on the edge or outside; area_crossings relies on this sign. A shape
// that cannot enclose anything gives 1, so every point is outside it.
double area_signed_distance(const PortArea& area, double px, double py) {
    switch (area.shape) {
        case kAreaCircle:
        case kAreaRing:
            return std::hypot(px - area.x, py - area.y) - area.radius;
        case kAreaRect: {
            // How far the point lies past the sides on each axis, negative within them. For a 10
            // by 10 rectangle at (0, 0), the point (13, 14) gives 3 and 4 and so a distance of 5,
            // while (5, 8) gives -5 and -2 and so -2, the nearest side.
            const double cx = std::fabs(px - (area.x + area.w / 2)) - area.w / 2;
            const double cy = std::fabs(py - (area.y + area.h / 2)) - area.h / 2;
            return std::hypot(std::max(cx, 0.0), std::max(cy, 0.0)) + std::min(std::max(cx, cy), 0.0);
        }
        case kAreaPolygon: {
            const auto& p = area.points;
            if (p.size() < 3) {
                return 1;
            }
            double least  = 1e300;
            bool   inside = false;
            // j trails i by one corner and starts at the last, which closes the polygon.
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                double cx = 0, cy = 0;
                least = std::min(least, segment_distance(px, py, p[j].first, p[j].second, p[i].first,
                                                         p[i].second, &cx, &cy));
                // Counts the edges a ray towards larger x passes; an odd count means inside.
                // Comparing both ends with the same > counts a shared corner once and leaves out
                // level edges, so the division below is never by zero.
                if ((p[i].second > py) != (p[j].second > py) &&
                    px < (p[j].first - p[i].first) * (py - p[i].second) / (p[j].second - p[i].second) +
                             p[i].first) {
                    inside = !inside;
                }
            }
            return inside ? -least : least;
        }
        // Distance to the endless line through both points, so a unit past an end has a side too.
        // For a line from (0, 0) to (10, 0), the point (5, 3) gives 3 and (5, -3) gives -3, the
        // side treated as inside.
        case kAreaLine: {
            const double length = std::hypot(area.x2 - area.x, area.y2 - area.y);
            if (length <= 0) {
                return 1;
            }
            return ((py - area.y) * (area.x2 - area.x) - (px - area.x) * (area.y2 - area.y)) / length;
        }
        default:
            return 1;
    }
}

// Zoom changes only how finely the edge is cut; coordinates and s stay in map lengths. A circle
// without radius, a rectangle without area and a polygon of fewer than two corners give an empty
// list.
std::vector<AreaSegment> area_edge_segments(const PortArea& area, double zoom) {
    std::vector<AreaSegment> out;
    double                   s = 0;
    switch (area.shape) {
        case kAreaCircle:
        case kAreaRing: {
            if (area.radius <= 0) {
                break;
            }
            // A radius of 96 at zoom 1 gives 603 / 6, so 100 pieces; the lower bound of 12 keeps
            // tiny circles round.
            const int n = static_cast<int>(std::clamp(2 * kPi * area.radius * zoom / 6, 12.0, 256.0));
            for (int i = 0; i < n; ++i) {
                const double a = 2 * kPi * i / n, b = 2 * kPi * (i + 1) / n;
                out.push_back(AreaSegment{area.x + std::cos(a) * area.radius,
                                          area.y + std::sin(a) * area.radius,
                                          area.x + std::cos(b) * area.radius,
                                          area.y + std::sin(b) * area.radius, (a + b) / 2 * area.radius});
            }
            break;
        }
        case kAreaRect:
            if (area.w > 0 && area.h > 0) {
                const double l = area.x, t = area.y, r = area.x + area.w, b = area.y + area.h;
                // The sides must follow one another round the rectangle, since s runs on from call
                // to call and area_ripple measures along it.
                cut_side(out, l, t, r, t, zoom, &s);
                cut_side(out, r, t, r, b, zoom, &s);
                cut_side(out, r, b, l, b, zoom, &s);
                cut_side(out, l, b, l, t, zoom, &s);
            }
            break;
        case kAreaPolygon:
            if (area.points.size() >= 2) {
                for (size_t i = 0; i < area.points.size(); ++i) {
                    const auto& a = area.points[i];
                    // The remainder joins the last corner to the first.
                    const auto& b = area.points[(i + 1) % area.points.size()];
                    cut_side(out, a.first, a.second, b.first, b.second, zoom, &s);
                }
            }
            break;
        case kAreaLine:
            cut_side(out, area.x, area.y, area.x2, area.y2, zoom, &s);
            break;
        default:
            break;
    }
    return out;
}

// Adds up straight pieces, so a circle comes out slightly shorter than its circumference: about
// 603.09 against 603.19 for a radius of 96 cut into 100.
double area_edge_length(const std::vector<AreaSegment>& segments) {
    double length = 0;
    for (const AreaSegment& segment : segments) {
        length += std::hypot(segment.x2 - segment.x1, segment.y2 - segment.y1);
    }
    return length;
}

bool area_closed(const PortArea& area) {
    return area.shape != kAreaLine;
}

// Walks the units once for each now and returns the stored list on further calls. The time alone
// is compared, so calls with the same now must use the same local player. The reference shows new
// contents after the next scan or areas_clear.
const std::vector<AreaUnit>& areas_scan_units(int local_player, uint64_t now) {
    if (scanned && scanned_at == now) {
        return scan;
    }
    scanned    = true;
    scanned_at = now;
    scan.clear();
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        if (unit->sprite == nullptr || unit_is_dead(unit) || unit_is_dying(unit) ||
            (unit->sprite->flags & kSpriteHidden) != 0) {
            continue;
        }
        AreaUnit entry;
        entry.x        = unit_sprite_x(unit);
        entry.y        = unit->sprite->y;
        // The id is kept rather than the pointer, as area_crossings remembers it from one call to
        // the next.
        entry.unit     = unit_to_id(unit);
        entry.owner    = unit->owner;
        // With no local player every unit counts as own, and the || below then skips the two
        // queries that need a valid player number.
        const bool own = local_player < 0 || unit->owner == local_player;
        entry.seen     = own || sprite_visible_to(unit->sprite, local_player);
        entry.friendly = own || !unit_is_enemy_of(local_player, unit);
        scan.push_back(entry);
    }
    return scan;
}

// Picks the units that light an area's fade. area_crossings uses the same choice, even with the
// fade off, so these players also decide whose crossings are answered.
std::vector<AreaUnit> area_fade_units(const PortArea& area, const std::vector<AreaUnit>& units,
                                      int local_player) {
    std::vector<AreaUnit> out;
    for (const AreaUnit& unit : units) {
        // Comes before the choice of players: otherwise a unit the local player cannot see would
        // give its place away by lighting the mark.
        if (!unit.seen) {
            continue;
        }
        bool takes = false;
        switch (area.fade_players) {
            case kFadeMe:
                takes = local_player < 0 || unit.owner == local_player;
                break;
            case kFadeAllies:
                takes = unit.friendly;
                break;
            case kFadeAll:
                takes = true;
                break;
            default:
                takes = std::find(area.fade_list.begin(), area.fade_list.end(), unit.owner) !=
                        area.fade_list.end();
                break;
        }
        if (takes) {
            out.push_back(unit);
        }
    }
    return out;
}

double area_curve(int32_t curve, double t) {
    if (t >= 1) {
        return 0;
    }
    if (t <= 0) {
        return 1;
    }
    switch (curve) {
        case kMarkCurveEven:
            return 1 - t;
        case kMarkCurveSharp: {
            // Full strength up to 0.55, then a squared fall: t = 0.775 gives k = 0.5 and a result
            // of 0.25.
            if (t < 0.55) {
                return 1;
            }
            const double k = 1 - (t - 0.55) / 0.45;
            return k * k;
        }
        default:
            return (3 - 2 * (1 - t)) * (1 - t) * (1 - t);
    }
}

double area_fade_factor(const PortArea& area, const std::vector<AreaUnit>& units, double px, double py) {
    // With no reach, one unit anywhere lights the whole area; this also keeps the division below
    // from dividing by zero.
    if (area.near <= 0) {
        return units.empty() ? 0 : 1;
    }
    double best = 0;
    for (const AreaUnit& unit : units) {
        const double d = std::hypot(unit.x - px, unit.y - py);
        if (d < area.near) {
            // The strongest unit counts, not the sum, so a crowd is no brighter than its nearest
            // member.
            best = std::max(best, area_curve(area.curve, d / area.near));
            if (best >= 1) {
                return 1;
            }
        }
    }
    return best;
}

// One fade for the whole area, the best found at the middles of its edge pieces. The inside is not
// sampled: a unit at the centre of a circle of radius 400 with near at 192 gives 0.
double area_whole_fade(const PortArea& area, const std::vector<AreaUnit>& units,
                       const std::vector<AreaSegment>& segments) {
    if (!area.fade_on) {
        return 1;
    }
    double best = 0;
    for (const AreaSegment& segment : segments) {
        best = std::max(best, area_fade_factor(area, units, (segment.x1 + segment.x2) / 2,
                                               (segment.y1 + segment.y2) / 2));
    }
    return best;
}

// With least 0.2 and most 0.8, a factor of 0.5 gives 0.5. most may be the smaller of the two, and
// the area then dims as units come near.
double area_opacity(const PortArea& area, double fade_factor) {
    return area.fade_on ? area.least + (area.most - area.least) * fade_factor : 1;
}

// Swings between 1 - pulse_depth and 1 once every pulse seconds: a depth of 0.4 gives 0.6 to 1,
// starting at 0.8 for phase 0. The phase shifts the wave, 90 to a radian.
double area_pulse(const PortArea& area, uint64_t now, double phase) {
    if (area.pulse <= 0 || area.pulse_depth <= 0) {
        return 1;
    }
    // Taken as signed, so a now slightly before made gives a small negative age instead of a huge
    // one.
    const double seconds = static_cast<double>(static_cast<int64_t>(now - area.made)) / 1000;
    return 1 - area.pulse_depth * 0.5 * (std::sin(2 * kPi * seconds / area.pulse - phase / 90) + 1);
}

// Strength of the ripples at the position s along the edge, from 0 to 1. The strongest crossing
// counts, not the sum. warmth, which may be null, receives the same for units that left the area.
double area_ripple(const PortArea& area, double s, double edge_length, uint64_t now, double* warmth) {
    double ripple = 0, warm = 0;
    if (area.crossing == kMarkCrossingRipple) {
        const PortMarkRipple& r = area.look.ripple;
        for (const AreaCrossing& crossing : area.crossings) {
            double g = s - crossing.s;
            if (area_closed(area) && edge_length > 0) {
                // On a closed edge the shorter way round counts: with a length of 100, a crossing
                // at 95 and s at 5, g goes from -90 to 10.
                if (g > edge_length / 2) {
                    g -= edge_length;
                } else if (g < -edge_length / 2) {
                    g += edge_length;
                }
            }
            const double a = static_cast<double>(now > crossing.time ? now - crossing.time : 0) / 1000;
            // A bump that runs from the crossing in both directions at r.speed and weakens evenly
            // to nothing over r.life. The small floors keep zero settings from dividing by zero.
            const double ring =
                std::exp(-std::pow((std::fabs(g) - a * r.speed) / std::max(r.width, 0.001), 2)) *
                std::max(0.0, 1 - a / std::max(r.life, 0.001));
            // A flash that stays at the crossing. Its last factor leans it along the unit's
            // movement: side 0.5 and cosine 1 give 1.5 towards larger s and 0.5 the other way.
            const double flash = std::exp(-std::pow(std::fabs(g) / std::max(r.flash, 0.001), 2)) *
                                 std::max(0.0, 1 - a / std::max(r.flash_life, 0.001)) *
                                 std::max(0.0, r.side * crossing.cosine * (g >= 0 ? 1 : -1) + 1);
            const double value = flash + ring;
            ripple             = std::max(ripple, value);
            if (crossing.leaving) {
                warm = std::max(warm, value);
            }
        }
    }
    if (warmth != nullptr) {
        *warmth = std::min(warm, 1.0);
    }
    return std::min(ripple, 1.0);
}

// Compares each unit's side with the one stored by the previous call and records a crossing where
// it changed. A unit seen for the first time only has its side noted, so appearing inside an area
// is no crossing.
void area_crossings(const std::vector<AreaUnit>& units, int local_player, uint64_t now) {
    for (PortArea& area : areas) {
        if (area.crossing == kMarkCrossingNone || area.removing_since != 0) {
            // Forgetting the sides means that crossings switched on again later start afresh
            // instead of comparing with old positions.
            area.sides.clear();
            area.crossings.clear();
            continue;
        }
        std::erase_if(area.crossings,
                      [now](const AreaCrossing& c) { return now >= c.time + kAreaCrossingMs; });
        // Zoom 1 keeps the recorded crossings independent of the view.
        const std::vector<AreaSegment> segments = area_edge_segments(area, 1);
        if (segments.empty()) {
            area.sides.clear();
            continue;
        }
        // Built anew so that units which died or went out of sight are forgotten; on return they
        // do not count as having crossed.
        std::vector<AreaSide> sides;
        for (const AreaUnit& unit : area_fade_units(area, units, local_player)) {
            const double d    = area_signed_distance(area, unit.x, unit.y);
            // Points into area.sides, which therefore stays untouched until the loop is done.
            const auto   last = std::find_if(area.sides.begin(), area.sides.end(),
                                             [&](const AreaSide& side) { return side.unit == unit.unit; });
            if (last != area.sides.end() && last->inside != (d < 0)) {
                const AreaSegment* nearest = nullptr;
                double             least = 1e300, px = 0, py = 0;
                for (const AreaSegment& segment : segments) {
                    double       cx = 0, cy = 0;
                    const double e = segment_distance(unit.x, unit.y, segment.x1, segment.y1, segment.x2,
                                                      segment.y2, &cx, &cy);
                    if (e < least) {
                        least = e, nearest = &segment, px = cx, py = cy;
                    }
                }
                const double tl =
                    std::max(std::hypot(nearest->x2 - nearest->x1, nearest->y2 - nearest->y1), 1e-9);
                const double tx = (nearest->x2 - nearest->x1) / tl, ty = (nearest->y2 - nearest->y1) / tl;
                double       dx = unit.x - last->x, dy = unit.y - last->y;
                const double moved = std::hypot(dx, dy);
                // A unit can change sides while standing still, because areas_put keeps the sides
                // when a script moves or resizes the area.
                if (moved > 0) {
                    dx /= moved, dy /= moved;
                } else {
                    // The segment's normal towards the unit's new side.
                    dx = -ty, dy = tx;
                    const double mx = (nearest->x1 + nearest->x2) / 2, my = (nearest->y1 + nearest->y2) / 2;
                    // Tries a point 2 off the piece's middle; if it lies on the other side than
                    // the unit, the normal is turned round.
                    const bool   out_side = area_signed_distance(area, mx + dx * 2, my + dy * 2) >= 0;
                    if (out_side != (d >= 0)) {
                        dx = -dx, dy = -dy;
                    }
                }
                AreaCrossing crossing;
                // The middle of the nearest piece, not the exact point, which x and y hold.
                crossing.s       = nearest->s;
                crossing.x       = px;
                crossing.y       = py;
                crossing.dx      = dx;
                crossing.dy      = dy;
                // 1 means along the edge towards larger s, -1 the other way and 0 straight across;
                // area_ripple leans its flash by it.
                crossing.cosine  = std::clamp(dx * tx + dy * ty, -1.0, 1.0);
                crossing.time    = now;
                crossing.leaving = d >= 0;
                // Crossings are added in time order, so the first is the oldest and makes room.
                if (area.crossings.size() >= kMostAreaCrossings) {
                    area.crossings.erase(area.crossings.begin());
                }
                area.crossings.push_back(crossing);
            }
            sides.push_back(AreaSide{unit.unit, unit.x, unit.y, d < 0});
        }
        area.sides = std::move(sides);
    }
}

// Refills the caller's list and returns its length, 0 while no game runs. Areas fading out stay in
// it at full strength until area_removed is true.
int areas_minimap_list(std::vector<MinimapShape>& list) {
    list.clear();
    if (!game_running) {
        return 0;
    }
    const int      local = areas_local_player();
    const uint64_t now   = areas_now();
    for (const PortArea& area : areas) {
        const PortMarkMinimap& minimap = area.look.minimap;
        if (!minimap.on || !area_shown(area, local) || area_removed(area, now)) {
            continue;
        }
        MinimapShape shape;
        shape.kind = area.shape;
        shape.x = area.x, shape.y = area.y, shape.w = area.w, shape.h = area.h, shape.r = area.radius;
        shape.x2 = area.x2, shape.y2 = area.y2;
        if (area.shape == kAreaPolygon) {
            shape.points = area.points;
        }
        // The minimap's own player comes first, then its own text colour, which -1 selects, and
        // last the area's colour, itself a player or a value.
        const int32_t  player = minimap.player >= 0    ? minimap.player
                                : minimap.colour_given ? -1
                                                       : area.colour_player;
        const uint32_t rgb    = minimap.colour_given ? minimap.colour : area.colour;
        // One number holds both kinds: 0 and up is a player, below 0 a colour. Black becomes -1
        // and 0xFF0000 becomes -16711681; -1 minus the number gives the colour back.
        shape.colour          = player >= 0 ? player : -1 - static_cast<int32_t>(rgb);
        shape.fill_alpha      = minimap.fill;
        shape.outline_alpha   = minimap.edge;
        shape.outline_width   = minimap.width;
        shape.dash            = minimap.dash;
        list.push_back(std::move(shape));
    }
    return static_cast<int>(list.size());
}
