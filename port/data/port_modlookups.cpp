/*
 * Answers the engine's questions from three sources: the stored column bytes of a mod row, the
 * members of a row's JSON object, and movie files found through the active mod's load order.
 * Lookups of new units, orders and portraits go through find_new_row_by_id, and a missing row,
 * column or member ends in a fixed fallback value, not an error. The functions keep no state of
 * their own; they read the shared tables of mod_tables and the registry of mods.
 */
#include "port/data/port_modlookups.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modrows.h"

namespace {

// Classic unit types are 0 to 227, so the same number 228 serves below both as the count and as
// the first value that names no classic type.
constexpr int kClassicUnitTypes = 228;
constexpr int kNoUnitType       = 228;
constexpr int kFirstNewOrder    = 190;
constexpr int kClassicPortraits = 110;

// Builds the number lowest byte first, so the bytes 34 12 with width 2 give 0x1234. The loop also
// stops at 8 bytes and at the end of the span, so a short column yields the bytes it has and an
// empty one yields 0.
uint64_t read_le(std::span<const uint8_t> bytes, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width && i < 8 && i < bytes.size(); ++i) {
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return v;
}

// An unknown key and a row without stored values both read as 0, which a caller can't tell from a
// stored 0.
uint64_t column_number(int table, const PortModRow& row, const char* key) {
    const int c = mod_column_by_key(table, key);
    if (c < 0 || row.values.empty()) {
        return 0;
    }
    return read_le(mod_row_column(table, row, c), mod_tables().tables[table].layouts[c].stored_width);
}

// classic_unit_member: the classic type a new unit row's member names ("looks", "buttons"); -1 when the
// member names none.
int classic_unit_member(const PortModRow& row, const char* key) {
    if (row.value == nullptr) {
        return -1;
    }
    const PortJson& value = json_member(*row.value, key);
    if (value.kind == kJsonAbsent) {
        return -1;
    }
    // The reference may resolve to a new unit as well as a classic one. Anything outside 0 to 227
    // becomes -1, so callers move on to their own fallback.
    const int64_t type = resolve_row_reference("units", value, "unit " + row.name + "." + key);
    return type >= 0 && type < kClassicUnitTypes ? static_cast<int>(type) : -1;
}

}  // namespace

const char* edited_unit_name(int unit_type) {
    if (mod_rules_on == 0 || unit_type < 0 || unit_type >= kClassicUnitTypes) {
        return nullptr;
    }
    const std::map<int32_t, std::string>& names = mod_tables().edited_unit_names;
    auto                                  it    = names.find(unit_type);
    // The interned text is handed out, not the map's own string, so the pointer doesn't depend on
    // the map entry staying in place.
    return it != names.end() ? intern_mod_text(it->second) : nullptr;
}

// Edited classic names are tried first, and mod_rules_on isn't consulted here, unlike in
// edited_unit_name.
std::string mod_unit_name(int unit_type) {
    const std::map<int32_t, std::string>& names = mod_tables().edited_unit_names;
    if (auto it = names.find(unit_type); it != names.end()) {
        return it->second;
    }
    const PortModRow* row = find_new_row_by_id(kModUnits, unit_type);
    if (row == nullptr) {
        return std::string();
    }
    if (row->value == nullptr) {
        return row->name;
    }
    const PortJson& name = json_member(*row->value, "name");
    return name.kind == kJsonString ? name.text : row->name;
}

int mod_unit_classic_type(int unit_type) {
    const PortModRow* row = find_new_row_by_id(kModUnits, unit_type);
    if (row == nullptr) {
        return 0;
    }
    const int looks = classic_unit_member(*row, "looks");
    return looks >= 0 ? looks : row->base;
}

// Falls back in two steps: "buttons", then whatever mod_unit_classic_type gives, which is "looks"
// or the row's base. A unit with only "looks" set therefore shows the buttons of the type it
// resembles.
int unit_button_set(int unit_type) {
    const PortModRow* row = find_new_row_by_id(kModUnits, unit_type);
    if (row == nullptr) {
        return kNoUnitType;
    }
    const int buttons = classic_unit_member(*row, "buttons");
    return buttons >= 0 ? buttons : mod_unit_classic_type(unit_type);
}

bool mod_type_not_building(int unit_type) {
    const PortModRow* row = find_new_row_by_id(kModUnits, unit_type);
    // The row must be found first: column_number alone would give 0 for a missing column, and a
    // clear bit 0 counts as not a building.
    return row != nullptr && (column_number(kModUnits, *row, "flags") & 1) == 0;
}

int mod_order_behaviour(int order, int order_tech) {
    if (mod_rules_on == 0 || order < kFirstNewOrder) {
        return 0;
    }
    const PortModRow* row = find_new_row_by_id(kModOrders, order);
    if (row == nullptr) {
        return 0;
    }
    // The classic orders whose routine a new order may run as its own: the casts and toggles a mod copies.
    for (const int behaviour : {137, 139, 141, 148, 182, 184}) {
        // The base is checked before the tech, so an order based on 137 returns 137 whatever tech
        // it names.
        if (row->base == behaviour) {
            return behaviour;
        }
    }
    if (order_tech == 0) {
        return kGenericCastOrder;
    }
    const PortModRow* tech = find_new_row_by_id(kModTechs, order_tech);
    // A tech with no new row, which includes a classic one, gives 0, as does a new tech made from
    // any classic tech but 0.
    return tech != nullptr && tech->base == 0 ? kGenericCastOrder : 0;
}

int mod_sound_min_interval(int sound) {
    const PortJson* value = sound_row_member(sound, "min_interval");
    // The -1 for "not set" keeps a mod's explicit interval of 0 distinct from no interval at all.
    return value != nullptr && value->kind == kJsonNumber ? static_cast<int>(value->number) : -1;
}

const char* mod_sound_subtitle(int sound) {
    const PortJson* value = sound_row_member(sound, "subtitle");
    return value != nullptr && value->kind == kJsonString && !value->text.empty()
               ? intern_mod_text(value->text)
               : nullptr;
}

bool find_mod_movie(const char* movie_name, char* out, size_t size) {
    if (movie_name == nullptr || out == nullptr || size == 0) {
        return false;
    }
    const std::string name(movie_name);
    const size_t      dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string stem = name.substr(0, dot);
    // Classic names part their folders with backslashes; "smk\intro.smk" becomes the stem
    // "smk/intro" before the search.
    std::replace(stem.begin(), stem.end(), '\\', '/');
    std::vector<int> order;
    std::string      error;
    if (!mod_load_order_by_index(active_mod_index(), order, error)) {
        return false;
    }
    const PortModList& list = mod_list();
    // The load order puts the active mod last, so walking it backwards lets a mod override the
    // ones it depends on.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const PortMod& mod = list.mods[static_cast<size_t>(*it)];
        if (mod.data.empty()) {
            continue;
        }
        const std::string folder = mod_data_folder(mod);
        // Extensions are tried within one mod before the next mod is looked at: a ".smk" in the
        // active mod beats a ".webm" in a dependency, while inside one folder ".webm" wins.
        for (const char* extension : {".webm", ".mkv", ".mp4", ".m4v", ".mov", ".smk"}) {
            // find_in_folder matches each part case-blind and refuses a name that climbs out of the folder.
            const std::optional<std::string> path = plat::find_in_folder(folder, stem + extension);
            // The strict comparison leaves room for the ending zero: a path of 259 characters fits
            // a buffer of 260. A path that is too long is passed over and the search goes on.
            if (path && plat::file_exists(*path) && path->size() < size) {
                std::memcpy(out, path->c_str(), path->size() + 1);
                return true;
            }
        }
    }
    return false;
}

int portrait_column_value(int column, int portrait, const uint8_t* classic_columns) {
    const int fallback = column == 0 ? 100 : 0;
    // The column is checked before it indexes the classic table, where column 2 of portrait 5 is
    // byte 2 * 110 + 5 = 225.
    if (column < 0 || column > 3) {
        return fallback;
    }
    if (portrait >= 0 && portrait < kClassicPortraits) {
        return classic_columns != nullptr ? classic_columns[column * kClassicPortraits + portrait] : fallback;
    }
    const PortModRow* row = find_new_row_by_id(kModPortraits, portrait);
    if (row == nullptr) {
        return fallback;
    }
    const std::string key = "idle_chance_" + std::to_string(column);
    return static_cast<int>(column_number(kModPortraits, *row, key.c_str()) & 0xFF);
}

void write_mod_portrait_names(const char** idle, const char** talking, int rows) {
    if (mod_rules_on == 0 || idle == nullptr || talking == nullptr) {
        return;
    }
    for (const PortModRow& row : mod_tables().tables[kModPortraits].edited_rows) {
        // The id indexes the caller's arrays directly, so it must lie in 0 to rows - 1. Rows
        // without values are skipped, which keeps the names already there.
        if (row.id < 0 || row.id >= rows || row.values.empty()) {
            continue;
        }
        idle[row.id] =
            mod_column_text(mod_row_column(kModPortraits, row, mod_column_by_key(kModPortraits, "idle")));
        talking[row.id] =
            mod_column_text(mod_row_column(kModPortraits, row, mod_column_by_key(kModPortraits, "talking")));
    }
}
