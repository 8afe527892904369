// What a game mode tells its players: message lines, the HUD's mode values, and the timers, banners and
// counters over the game. Presentation only: nothing here changes the game's state, so a game plays the same
// with these calls or without them, and nothing they keep is part of the scripts' state block or a save.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/frame_counter.h"
#include "base/local_player.h"
#include "game/game_ops.h"
#include "game/script_api.h"
#include "game/script_presentation.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_hud.h"
#include "port/data/port_modlang.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "port/data/port_scripts.h"

using namespace Luau;

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

uint32_t scripts_frame_counter() {
    return script_state().header_area->header.frame;
}

// A number as "%.10g" writes it, whatever the locale.
std::string number_text(double value) {
    char       text[40];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
    return std::string(text, result.ptr);
}

// The value at `at` as a number: a number, or a text that reads whole as one.
bool read_number(lua_State* L, int at, double* number) {
    if (lua_type(L, at) == LUA_TNUMBER) {
        *number = lua_tonumber(L, at);
        return true;
    }
    if (lua_type(L, at) == LUA_TSTRING && lua_isnumber(L, at) != 0) {
        *number = lua_tonumber(L, at);
        return true;
    }
    return false;
}

// The text as the mode's players read it: the mode's translation in the chosen language, else the text.
std::string translated(std::string_view text) {
    return translate_script_text(scripts_mode_id(), text);
}

int absolute(lua_State* L, int at) {
    return at > 0 || at <= LUA_REGISTRYINDEX ? at : lua_gettop(L) + at + 1;
}

// The value text of a placeholder: a number (or a text that reads as one) by "%.10g", another text as it is,
// anything else empty.
std::string value_text(lua_State* L, int at) {
    double number = 0;
    if (read_number(L, at, &number)) {
        return number_text(number);
    }
    if (lua_type(L, at) == LUA_TSTRING) {
        size_t      length = 0;
        const char* text   = lua_tolstring(L, at, &length);
        return std::string(text, length);
    }
    return std::string();
}

// An anchor, style or tone of a member of the call's table; `fallback` when the member is absent.
int32_t named_member(lua_State* L, int table, const char* field, int32_t fallback, const char* function,
                     int32_t (*from_name)(std::string_view)) {
    lua_getfield(L, table, field);
    if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER) {
        lua_pop(L, 1);
        return fallback;
    }
    size_t            length = 0;
    const char*       text   = lua_tolstring(L, -1, &length);
    const std::string name(text, length);
    lua_pop(L, 1);
    const int32_t number = from_name(name);
    if (number < 0) {
        luaL_error(L, "%s: there is no %s named \"%s\"", function, field, name.c_str());
    }
    return number;
}

// A member's number (a number or a text that reads as one), or none.
bool member_number(lua_State* L, int table, const char* field, double* number) {
    lua_getfield(L, table, field);
    const bool found = read_number(L, -1, number) && !std::isnan(*number);
    lua_pop(L, 1);
    return found;
}

// Seconds of a member as frames, floor(seconds x 24 + 0.5); below 1 frame 0.
int32_t seconds_member(lua_State* L, int table, const char* field, double fallback) {
    double seconds = fallback;
    member_number(L, table, field, &seconds);
    const int64_t frames = script_whole(std::floor(seconds * 24 + 0.5), 0, INT32_MAX);
    return frames < 1 ? 0 : static_cast<int32_t>(frames);
}

void guard(lua_State* L, const char* name) {
    scripts_guard(L, name, kGuardTop);
}

}  // namespace

std::string scripts_text(lua_State* L, std::string_view text, int values_at) {
    std::string line = scripts_mode_id().empty() ? std::string(text) : translated(text);
    if (values_at == 0 || !lua_istable(L, values_at)) {
        return line;
    }
    // The steps charged follow the untranslated line, which every copy has alike: a copy playing in a
    // language with longer texts must not run out of steps where the others do not.
    std::string untranslated(text);
    values_at = absolute(L, values_at);
    lua_getfield(L, values_at, "values");
    const int values = lua_istable(L, -1) ? lua_gettop(L) : values_at;
    const int count  = lua_objlen(L, values);
    for (int i = 1; i <= count; ++i) {
        // Every search starts again at the front, so a "%" a value brings in is filled by the next value;
        // each one is charged to the script by the text it walks.
        lua_chargesteps(L, static_cast<int64_t>(untranslated.size() / 64 + 1));
        const size_t percent       = line.find('%');
        const size_t given_percent = untranslated.find('%');
        const bool   filled        = percent != std::string::npos && percent + 1 < line.size();
        const bool   given_filled =
            given_percent != std::string::npos && given_percent + 1 < untranslated.size();
        if (!filled && !given_filled) {
            break;
        }
        lua_rawgeti(L, values, i);
        const std::string value = value_text(L, -1);
        lua_pop(L, 1);
        if (filled) {
            line.replace(percent, 2, value);
        }
        if (given_filled) {
            untranslated.replace(given_percent, 2, value);
        }
    }
    lua_pop(L, 1);
    return line;
}

std::string scripts_text_field(lua_State* L, int at, const char* field) {
    at = absolute(L, at);
    lua_getfield(L, at, field);
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t      length = 0;
        const char* given  = lua_tolstring(L, -1, &length);
        text               = scripts_text(L, std::string_view(given, length), at);
    }
    lua_pop(L, 1);
    return text;
}

std::vector<std::string> scripts_banner_lines(lua_State* L, int at) {
    at = absolute(L, at);
    std::vector<std::string> lines;
    lua_getfield(L, at, "lines");
    if (lua_istable(L, -1)) {
        const int list  = lua_gettop(L);
        const int count = std::min(lua_objlen(L, list), kModeHudBannerRoom);
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, list, i);
            const int kind = lua_type(L, -1);
            if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
                size_t      length = 0;
                const char* given  = lua_tolstring(L, -1, &length);
                lines.push_back(scripts_text(L, std::string_view(given, length), 0));
            } else if (kind == LUA_TTABLE) {
                lines.push_back(scripts_text_field(L, -1, "text"));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return lines;
}

int script_message(lua_State* L) {
    guard(L, "vq.message");
    size_t            length = 0;
    const char*       given  = luaL_checklstring(L, 1, &length);
    const bool        table  = lua_istable(L, 2);
    const std::string line   = scripts_text(L, std::string_view(given, length), table ? 2 : 0);
    ScriptPlayerSet   players;
    players.set();
    if (table) {
        lua_rawgeti(L, 2, 1);
        double     first   = 0;
        const bool is_list = read_number(L, -1, &first);
        lua_pop(L, 1);
        if (is_list) {
            players = scripts_arg_players(L, 2);
        } else {
            lua_getfield(L, 2, "players");
            if (lua_istable(L, -1)) {
                players = scripts_arg_players(L, lua_gettop(L));
            }
            lua_pop(L, 1);
        }
    }
    if (local_player_slot >= 0 && static_cast<size_t>(local_player_slot) < players.size() &&
        players.test(static_cast<size_t>(local_player_slot))) {
        show_script_text(line.c_str(), 0);
    }
    scripts_log("the mode says: " + line, false);
    log_printf(kModsLog, "modes: frame %u: %s", scripts_frame_counter(), line.c_str());
    return 0;
}

int script_hud(lua_State* L) {
    guard(L, "vq.hud");
    size_t      length = 0;
    const char* key    = luaL_checklstring(L, 1, &length);
    std::string text;
    double      number = 0;
    if (read_number(L, 2, &number)) {
        text = number_text(number);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t      size  = 0;
        const char* value = lua_tolstring(L, 2, &size);
        text =
            scripts_mode_id().empty() ? std::string(value, size) : translated(std::string_view(value, size));
    } else if (lua_type(L, 2) == LUA_TBOOLEAN) {
        text = lua_toboolean(L, 2) != 0 ? "1" : "0";
    }
    // A 65th key is dropped without a message.
    set_scripts_hud_value(std::string_view(key, length), text);
    return 0;
}

namespace {

// The id a timer, banner or counter call names, or none when the call takes the item away (no table).
const char* hud_item_id(lua_State* L, const char* name, int32_t kind) {
    guard(L, name);
    const char* id = luaL_checkstring(L, 1);
    if (lua_isnoneornil(L, 2)) {
        remove_hud_item(id, kind);
        return nullptr;
    }
    return id;
}

// A new item of the kind from the call's table, its fields still to be read.
PortModeHudItem hud_item_from_table(lua_State* L, const char* id, int32_t kind) {
    luaL_checktype(L, 2, LUA_TTABLE);
    PortModeHudItem item;
    item.id   = id;
    item.kind = kind;
    return item;
}

}  // namespace

int script_timer(lua_State* L) {
    const char* id = hud_item_id(L, "vq.timer", kModeHudTimer);
    if (id == nullptr) {
        return 0;
    }
    PortModeHudItem item = hud_item_from_table(L, id, kModeHudTimer);
    item.label           = scripts_text_field(L, 2, "label");
    item.anchor          = named_member(L, 2, "anchor", 0, "vq.timer", hud_anchor_from_name);
    item.style           = named_member(L, 2, "style", 1, "vq.timer", hud_style_from_name);
    item.tone            = named_member(L, 2, "tone", 0, "vq.timer", hud_tone_from_name);
    double     ends = 0, seconds = 0;
    const bool has_ends    = member_number(L, 2, "ends", &ends);
    const bool has_seconds = member_number(L, 2, "seconds", &seconds);
    lua_getfield(L, 2, "up");
    const bool up = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    int64_t frames = 0;
    if (up) {
        frames = -1;
    } else if (has_ends) {
        frames = script_whole(ends, INT32_MIN, INT32_MAX) - static_cast<int64_t>(scripts_frame_counter());
    } else if (has_seconds) {
        frames = script_whole(std::floor(seconds * 24 + 0.5), INT32_MIN, INT32_MAX);
    } else {
        luaL_error(L, "vq.timer: a timer takes ends (the frame it ends at), seconds, or up = true");
    }
    if (!up && frames < 0) {
        frames = 0;
    }
    item.frames        = static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
    double        full = 0;
    const int64_t whole_full =
        member_number(L, 2, "full", &full) ? script_whole(full, INT32_MIN, INT32_MAX) : item.frames;
    item.full  = whole_full < 1 ? 0 : static_cast<int32_t>(whole_full);
    item.shows = seconds_member(L, 2, "shows", 0);
    upsert_hud_item(item, game_frame_count());
    return 0;
}

int script_banner(lua_State* L) {
    const char* id = hud_item_id(L, "vq.banner", kModeHudBanner);
    if (id == nullptr) {
        return 0;
    }
    PortModeHudItem item = hud_item_from_table(L, id, kModeHudBanner);
    item.label           = scripts_text_field(L, 2, "title");
    item.lines           = scripts_banner_lines(L, 2);
    item.anchor          = named_member(L, 2, "anchor", 0, "vq.banner", hud_anchor_from_name);
    item.tone            = named_member(L, 2, "tone", 0, "vq.banner", hud_tone_from_name);
    item.style           = 0;
    item.shows           = seconds_member(L, 2, "seconds", 5);
    upsert_hud_item(item, game_frame_count());
    return 0;
}

int script_counter(lua_State* L) {
    const char* id = hud_item_id(L, "vq.counter", kModeHudCounter);
    if (id == nullptr) {
        return 0;
    }
    double number = 0;
    if (read_number(L, 2, &number)) {
        // A count for an id that has no counter is dropped without a message.
        set_hud_counter_value(id, number);
        return 0;
    }
    PortModeHudItem item = hud_item_from_table(L, id, kModeHudCounter);
    item.label           = scripts_text_field(L, 2, "label");
    item.anchor          = named_member(L, 2, "anchor", 2, "vq.counter", hud_anchor_from_name);
    item.style           = named_member(L, 2, "style", 0, "vq.counter", hud_style_from_name);
    item.tone            = named_member(L, 2, "tone", 0, "vq.counter", hud_tone_from_name);
    if (!member_number(L, 2, "value", &item.value)) {
        item.value = 0;
    }
    if (!member_number(L, 2, "of", &item.of)) {
        item.of = 0;
    }
    item.shows = seconds_member(L, 2, "shows", 0);
    upsert_hud_item(item, game_frame_count());
    return 0;
}
