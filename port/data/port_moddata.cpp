/*
 * Reads a mod's types.json into one process-wide store of table rows and answers lookups by name,
 * id and path from that store. A read runs begin_mod_read, build_mod_read_rows and finish_mod_read
 * in that order over one PortModRead: the first parses, sorts and numbers the rows, the second
 * fills in their bytes, and the third settles what depends on finished rows. Rows point into
 * parsed trees that the store keeps, and later reads add to the rows of earlier ones. A failure
 * leaves its message in the store and keeps what was already written; save_mod_tables and
 * restore_mod_tables put an earlier state back.
 */
#include "port/data/port_moddata.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "platform/files.h"
#include "port/base/port_log.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modcard_store.h"
#include "port/data/port_moddata_calls.h"
#include "port/data/port_modimages.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modnames.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modreqs.h"
#include "port/data/port_modrows.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_statuses.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// --- the tables and their columns --------------------------------------------------------------------------

constexpr int kU  = kModUnits;
constexpr int kW  = kModWeapons;
constexpr int kF  = kModFlingy;
constexpr int kS  = kModSprites;
constexpr int kI  = kModImages;
constexpr int kO  = kModOrders;
constexpr int kT  = kModTechs;
constexpr int kUp = kModUpgrades;
constexpr int kSn = kModSounds;
constexpr int kP  = kModPortraits;
constexpr int kN  = kModRefersNone;

// The values stand for key, referred table, scale, limit, number of values and file flag, in that
// order. Scale 1 stores a number as it is given, and limit 0 means that read_column_values checks
// no range.
constexpr PortModColumn plain(const char* key) {
    return {key, kN, 1, 0, 1, false};
}
// The column holds a row id of the given table. A text is turned into an id by resolve_row_name,
// while a number is taken as the id itself; for a real table both must then pass
// is_valid_reference.
constexpr PortModColumn names(const char* key, int table) {
    return {key, table, 1, 0, 1, false};
}
// The limit is exclusive: a limit of 8 takes 0 to 7.
constexpr PortModColumn limited(const char* key, int64_t limit) {
    return {key, kN, 1, limit, 1, false};
}
// The JSON value must be an array of exactly this many entries. read_column_values has room for
// four, so a larger count here would make it refuse every value.
constexpr PortModColumn several(const char* key, uint32_t values) {
    return {key, kN, 1, 0, values, false};
}
// A file column takes a path text. In a row's bytes it holds the address of a kept text, so it is
// read with mod_column_text and not as a number.
constexpr PortModColumn file(const char* key) {
    return {key, kN, 1, 0, 1, true};
}

// The order is that of the columns in units.dat: read_classic_descriptors pairs the descriptor at
// position c with the column at position c, so a moved line would give a key another column's
// bytes. The scale of hit_points turns 40 in the JSON into a stored 10240.
const PortModColumn kUnitColumns[] = {
    names("flingy", kF),
    names("subunit", kU),
    names("subunit2", kU),
    names("infestation", kU),
    names("construction_image", kI),
    plain("direction"),
    plain("shields_enabled"),
    plain("shields"),
    {"hit_points", kN, 256, 0, 1, false},
    plain("elevation"),
    plain("movement_flags"),
    plain("rank"),
    names("ai_idle_order", kO),
    names("idle_order", kO),
    names("return_to_idle_order", kO),
    names("attack_unit_order", kO),
    names("attack_move_order", kO),
    names("ground_weapon", kW),
    plain("max_ground_hits"),
    names("air_weapon", kW),
    plain("max_air_hits"),
    plain("ai_internal"),
    plain("flags"),
    plain("target_range"),
    plain("sight_range"),
    names("armor_upgrade", kUp),
    plain("size"),
    plain("armor"),
    plain("right_click"),
    names("ready_sound", kSn),
    names("what_sound_first", kSn),
    names("what_sound_last", kSn),
    names("pissed_sound_first", kSn),
    names("pissed_sound_last", kSn),
    names("yes_sound_first", kSn),
    names("yes_sound_last", kSn),
    several("placement_box", 2),
    several("addon_position", 2),
    several("bounds", 4),
    names("portrait", kP),
    plain("minerals"),
    plain("gas"),
    plain("build_time"),
    plain("requirements"),
    plain("group_flags"),
    plain("supply_provided"),
    plain("supply_required"),
    plain("space_required"),
    plain("space_provided"),
    plain("build_score"),
    plain("destroy_score"),
    plain("map_string"),
    plain("ashenrim"),
    plain("editor_flags"),
};

// The "label" column also receives the id of a mod text when a row gives "name"; see
// read_row_fields. Techs and upgrades have a column of that key for the same use.
const PortModColumn kWeaponColumns[] = {
    plain("label"),
    names("flingy", kF),
    plain("unused"),
    plain("target_flags"),
    plain("min_range"),
    plain("max_range"),
    names("damage_upgrade", kUp),
    plain("damage_type"),
    plain("behavior"),
    plain("remove_after"),
    plain("explosion"),
    plain("inner_splash"),
    plain("middle_splash"),
    plain("outer_splash"),
    plain("damage"),
    plain("damage_bonus"),
    plain("cooldown"),
    plain("damage_factor"),
    plain("attack_angle"),
    plain("launch_spin"),
    plain("forward_offset"),
    plain("upward_offset"),
    plain("target_error"),
    plain("icon"),
};

const PortModColumn kFlingyColumns[] = {
    names("sprite", kS),  plain("top_speed"), plain("acceleration"),     plain("halt_distance"),
    plain("turn_radius"), plain("unused"),    plain("movement_control"),
};

const PortModColumn kSpriteColumns[] = {
    names("image", kI), plain("health_bar"),       plain("unknown"),
    plain("visible"),   plain("selection_circle"), plain("selection_offset"),
};

// "script" refers to the animation scripts and not to a table, so its names are looked up in the
// store's script_ids and its numbers skip the row check. "draw_function" takes 0 to 17 and
// "remapping" 0 to 7.
const PortModColumn kImageColumns[] = {
    plain("grp"),
    plain("turns"),
    plain("clickable"),
    plain("use_full_iscript"),
    plain("draw_if_cloaked"),
    limited("draw_function", 18),
    limited("remapping", 8),
    names("script", kModRefersScripts),
    plain("shield_overlay"),
    plain("attack_overlay"),
    plain("damage_overlay"),
    plain("special_overlay"),
    plain("landing_dust_overlay"),
    plain("liftoff_dust_overlay"),
};

const PortModColumn kOrderColumns[] = {
    plain("label"),
    plain("use_weapon_targeting"),
    plain("secondary"),
    plain("non_subunit"),
    plain("subunit_inheritance"),
    plain("subunit_can_use"),
    plain("interruptible"),
    plain("stop_moving"),
    plain("can_be_queued"),
    plain("keep_target_disabled"),
    plain("can_be_obstructed"),
    plain("fleeable"),
    plain("requires_movable"),
    names("weapon", kW),
    names("tech", kT),
    limited("animation", 28),
    plain("highlight"),
    plain("requirements"),
    names("obscured", kO),
};

const PortModColumn kTechColumns[] = {
    plain("minerals"),         plain("gas"),  plain("research_time"), plain("energy"), plain("requirements"),
    plain("use_requirements"), plain("icon"), plain("label"),         plain("race"),   plain("researched"),
    plain("ashenrim"),
};

const PortModColumn kUpgradeColumns[] = {
    plain("minerals"),    plain("minerals_factor"), plain("gas"),  plain("gas_factor"), plain("time"),
    plain("time_factor"), plain("requirements"),    plain("icon"), plain("label"),      plain("race"),
    plain("max_level"),   plain("ashenrim"),
};

// The classic file stores "file" as an index into sfxdata.tbl; classic_row_values replaces that
// index with the address of the name.
const PortModColumn kSoundColumns[] = {
    file("file"), plain("priority"), plain("flags"), plain("length_adjust"), plain("min_volume"),
};

// Positions in this table are used as plain numbers elsewhere: build_new_row copies column 0 to
// column 1, and read_row_fields writes "idle_chances" to columns 2 to 5. Adding or moving a column
// means changing those too.
const PortModColumn kPortraitColumns[] = {
    file("idle"),           file("talking"),        plain("idle_chance_0"),
    plain("idle_chance_1"), plain("idle_chance_2"), plain("idle_chance_3"),
};

template <size_t N>
constexpr uint32_t count_of(const PortModColumn (&)[N]) {
    // The parameter is a reference to an array, so the length comes from the type and a pointer
    // passed by mistake does not compile.
    return N;
}

// After the column count come the number of classic rows, the first new id, the end of the new ids
// (exclusive), the id that means "none" (-1 where there is none) and the string table. For
// weapons, 0 to 129 are classic rows, 130 is none and a mod's rows take 131 to 2047. The order of
// the tables has to agree with the kMod constants and with mod_table_index.
const PortModTableInfo kTables[kModTableCount] = {
    {"units", "arr\\units.dat", kUnitColumns, count_of(kUnitColumns), 228, 256, 4096, 228, nullptr},
    {"weapons", "arr\\weapons.dat", kWeaponColumns, count_of(kWeaponColumns), 130, 131, 2048, 130, nullptr},
    {"flingy", "arr\\flingy.dat", kFlingyColumns, count_of(kFlingyColumns), 209, 209, 2048, -1, nullptr},
    {"sprites", "arr\\sprites.dat", kSpriteColumns, count_of(kSpriteColumns), 517, 517, 8192, -1, nullptr},
    {"images", "arr\\images.dat", kImageColumns, count_of(kImageColumns), 999, 999, 16384, -1, nullptr},
    {"orders", "arr\\orders.dat", kOrderColumns, count_of(kOrderColumns), 189, 190, 1024, 189, nullptr},
    {"techs", "arr\\techdata.dat", kTechColumns, count_of(kTechColumns), 44, 45, 1024, 44, nullptr},
    {"upgrades", "arr\\upgrades.dat", kUpgradeColumns, count_of(kUpgradeColumns), 61, 62, 1024, 61, nullptr},
    {"sounds", "arr\\sfxdata.dat", kSoundColumns, count_of(kSoundColumns), 1144, 1144, 16384, -1,
     "arr\\sfxdata.tbl"},
    {"portraits", "arr\\portdata.dat", kPortraitColumns, count_of(kPortraitColumns), 110, 110, 4096, -1,
     "arr\\portdata.tbl"},
};

// The position is the bit number: "building" is bit 0 and "addon" is bit 1, the value 2 that
// check_add_on tests.
const char* const kUnitFlagNames[32] = {
    "building",
    "addon",
    "flyer",
    "worker",
    "subunit",
    "flying_building",
    "hero",
    "regenerate",
    "animated_idle",
    "cloakable",
    "two_in_egg",
    "single_entity",
    "resource_depot",
    "resource_container",
    "robotic",
    "detector",
    "organic",
    "requires_creep",
    "unused",
    "requires_psi",
    "burrowable",
    "spellcaster",
    "permanent_cloak",
    "pickup_item",
    "ignores_supply",
    "medium_overlays",
    "large_overlays",
    "battle_reactions",
    "auto_attack",
    "invincible",
    "mechanical",
    "produces_units",
};
// Bits 2 and 3 of a sound's flags have no name.
const char* const kSoundFlagNames[8] = {
    "preload", "one_per_unit", nullptr, nullptr, "one_at_a_time", "uninterrupted", nullptr, nullptr,
};

// The keys a row may give that are no column, each taken by a reader of its own; the column reader passes
// over them. A key listed for one table is a column name in the others.
bool is_key_of_other_reader(int table, std::string_view key) {
    auto among = [key](std::initializer_list<std::string_view> keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // read_row_fields asks here before it looks for a column, so a key in this list never reaches
    // a column of the same name. An image's "grp" is passed over even though kImageColumns has
    // that key.
    if (among({"comment", "edit", "base", "grp", "buttons", "looks", "requires", "use_requires"}) ||
        is_script_key(table, key) || is_status_key(table, key)) {
        return true;
    }
    // These keys are split by table because they are ordinary columns elsewhere: "icon" is a
    // picture of its own for a unit, but a number column for weapons, techs and upgrades.
    switch (table) {
        case kModUnits:
            return among({"icon", "wireframe", "transport_wireframe", "aura"});
        case kModWeapons:
            return among({"status"});
        case kModImages:
            return among({"team", "frame", "origin", "scale", "frames", "directions"});
        case kModOrders:
            return among({"blocks"});
        default:
            return false;
    }
}

// The number of mod texts that have ids: 0xF000 to 0xFFFF.
constexpr size_t kModStringRoom = 4096;

// types.json's cap: a bigger file counts as unreadable.
constexpr uint64_t kTypesJsonCap = 64ull << 20;

// A JSON number is taken only while a double holds it exactly as an integer: beyond 2^53 it is no count,
// and converting 1e300 to a 64-bit integer is undefined.
constexpr double kLargestExactInteger = 9007199254740992.0;

// The root whose text the messages' lines are counted in, while a read runs.
const PortModRoot* reading_root = nullptr;

// A static inside a function is made at its first use, so the mutex and the map it guards are
// ready even when another file's initializer calls in early. Every use of mod_folders here holds
// this lock.
std::mutex& folders_mutex() {
    static std::mutex m;
    return m;
}
// Maps a mod's id to its data folder. begin_mod_read fills it, resolve_mod_path reads it through
// mod_folder_of_id, and reset_mod_tables empties it.
std::map<std::string, std::string>& mod_folders() {
    static std::map<std::string, std::string> folders;
    return folders;
}

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters. The callers here pass only numbers and table names; texts
// from the mod are joined on as std::string, so their length does not matter.
std::string format_text(const char* format, ...) {
    char    buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

// Returns false so that a caller can record the message and leave in one statement. Each call
// replaces the previous message, so a caller that gets false from a helper here passes it on
// without a message of its own.
bool fail(const std::string& text) {
    mod_tables().error = text;
    return false;
}

// fail_at: the message after the line of the value in the types.json being read ("types.json line 4: ").
bool fail_at(const PortJson* value, const std::string& text) {
    std::string prefix = "types.json";
    // Without a read under way, or without a value to point at, the message starts with the bare
    // file name. The line is found by counting up to the value's offset, which is work done only
    // for a failure.
    if (reading_root != nullptr && value != nullptr) {
        const int line = count_lines(std::string_view(reading_root->text), value->offset);
        if (line > 0) {
            prefix += format_text(" line %d", line);
        }
    }
    return fail(prefix + ": " + text);
}

std::string row_prefix(int table, const PortModRow& row) {
    return std::string(kTables[table].name) + " " + row.name;
}

bool integer_of(const PortJson& value, int64_t* out) {
    // The comparison is written with a negation so that a NaN, which compares false with
    // everything, is refused too. On false *out keeps its value, and callers rely on that by
    // setting a default such as -1 first.
    if (value.kind != kJsonNumber || !(std::fabs(value.number) <= kLargestExactInteger)) {
        return false;
    }
    *out = static_cast<int64_t>(value.number);
    return true;
}

uint64_t read_le(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    // The lowest byte comes first on any machine: the bytes 34 12 read as 0x1234. Bytes past the
    // eighth are ignored, since a shift by 64 or more is undefined.
    for (uint32_t i = 0; i < width && i < 8; ++i) {
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

void write_le(uint8_t* p, uint32_t width, uint64_t value) {
    for (uint32_t i = 0; i < width; ++i) {
        // Only the low bytes that fit are kept, and bytes past the eighth become zero. A -1 cast
        // to unsigned fills two bytes with FF FF, so negative numbers keep their usual form.
        p[i] = i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
    }
}

void write_text(std::span<uint8_t> column, const char* text) {
    set_text_value(column, text);
}

// The context of a field's messages, "units name.key", made only when a message needs it.
struct FieldContext {
    // Both members borrow their text: the row's prefix and the member's key must outlive the
    // context. In read_row_fields they do, because a context lives for one turn of the loop.
    const std::string& prefix;
    std::string_view   key;
    std::string        text() const { return prefix + "." + std::string(key); }
};

bool has_member(const PortModRow& row, std::string_view key) {
    // A key counts as given whatever its value is, a null or an empty text included; only a
    // missing key, or a row without a JSON value, gives false.
    return row.value != nullptr && json_member(*row.value, key).kind != kJsonAbsent;
}

// Accepts a classic row, the table's "none" id, or the id of a new row that exists. For weapons,
// 129 and 130 pass, and 131 passes only once some mod row has that id. Ids are handed out in
// begin_mod_read, before any field is read, so a row may refer to one that is not built yet.
bool is_valid_reference(int refers, int64_t value) {
    const PortModTableInfo& info = kTables[refers];
    if ((value >= 0 && value < info.classic_rows) || (info.none_id >= 0 && value == info.none_id) ||
        (refers == kModPortraits && value == 65535)) {
        return true;
    }
    return value >= info.first_new_id && value < info.end_id &&
           find_new_row_by_id(refers, static_cast<int32_t>(value)) != nullptr;
}

// read_flag_list: a "flags" list of names into its bits.
bool read_flag_list(int table, const PortJson& list, const PortModColumnLayout& layout,
                    const FieldContext& context, std::span<uint8_t> column) {
    const char* const* flag_names = table == kModUnits ? kUnitFlagNames : kSoundFlagNames;
    const size_t       count      = table == kModUnits ? 32 : 8;
    uint64_t           bits       = 0;
    for (const PortJson& element : list.elements) {
        // An element that is no text becomes an empty name, which matches no flag, so it is
        // refused by the same message as an unknown name. The null entries of the sound flags are
        // skipped because they cannot be compared.
        const std::string name  = element.kind == kJsonString ? element.text : std::string();
        bool              found = false;
        for (size_t bit = 0; bit < count; ++bit) {
            if (flag_names[bit] != nullptr && name == flag_names[bit]) {
                bits |= uint64_t{1} << bit;
                found = true;
            }
        }
        if (!found) {
            return fail_at(&element, context.text() + " has no flag " + name);
        }
    }
    // The list replaces the whole value: flags inherited from the base and not named here are
    // cleared. For a unit, ["building", "flyer"] sets bits 0 and 2 and stores 5. Nothing is
    // written until every name is known.
    std::fill(column.begin(), column.end(), 0);
    write_le(column.data(), layout.stored_width, bits);
    return true;
}

// kept_value: what `width` little-endian bytes keep of a value, read back as the column's signed or
// unsigned number, whichever is nearer (the engine reads some columns each way).
bool keeps_value(int64_t value, uint32_t width) {
    // Any 64-bit value fits in eight bytes, and the shift below would be by 64, which is
    // undefined.
    if (width >= 8) {
        return true;
    }
    // For one byte top is 256, so 0 to 255 fits as unsigned and -128 to -1 as signed; 256 and -129
    // do not.
    const int64_t top = int64_t{1} << (8 * width);
    return (value >= 0 && value < top) || (value < 0 && value >= -(top / 2));
}

// read_column_values: a column's numbers (or names of rows) read, checked and stored.
bool read_column_values(int table, int c, const PortJson& value, const FieldContext& field,
                        std::span<uint8_t> column) {
    // Works in three passes: collect the values with the element each came from, check them all,
    // then store them. A refused value therefore leaves the column as the base gave it, and the
    // message can point at the element at fault.
    const PortModColumn&       desc   = kTables[table].columns[c];
    const PortModColumnLayout& layout = mod_tables().tables[table].layouts[c];
    // No column holds more than four values; the count of a longer list is kept for its message.
    constexpr size_t kMostValues = 4;
    int64_t          values[kMostValues];
    const PortJson*  sources[kMostValues];
    size_t           count = 0;
    auto             keep  = [&](int64_t v, const PortJson* source) {
        if (count < kMostValues) {
            values[count]  = v;
            sources[count] = source;
        }
        // The count goes on rising after the arrays are full, so a list of six is reported as the
        // wrong length and never written past the fourth slot.
        ++count;
    };
    auto take = [&](const PortJson& element) {
        int64_t v = -1;
        if (element.kind == kJsonNumber) {
            if (!integer_of(element, &v)) {
                return fail_at(&element, field.text() + " takes a number");
            }
        } else if (element.kind == kJsonString) {
            // For a column that refers to nothing, resolve_row_name gives -1 for every text, so a
            // word in a plain number column is refused here.
            v = resolve_row_name(desc.refers, element.text);
            if (v < 0) {
                const char*       kind    = desc.refers >= 0                   ? kTables[desc.refers].name
                                            : desc.refers == kModRefersScripts ? "script"
                                                                               : "table";
                const std::string context = field.text();
                mod_note(context + " names no " + kind + " " + element.text);
                return fail_at(&element, context + " names " + element.text +
                                             ", which is no type the mod or the original has");
            }
        }
        keep(v, &element);
        return true;
    };
    if (value.kind == kJsonArray) {
        for (const PortJson& element : value.elements) {
            if (!take(element)) {
                return false;
            }
        }
    } else if (value.kind == kJsonBool) {
        // A lone true or false is stored as 1 or 0, which lets on/off columns be written either
        // way.
        keep(value.flag ? 1 : 0, &value);
    } else if (!take(value)) {
        return false;
    }
    // This must come before the loops below: they run to count, and the arrays hold only the first
    // four values.
    if (count != desc.values || count > kMostValues) {
        return fail_at(&value, field.text() + format_text(" takes %d values", static_cast<int>(desc.values)));
    }
    for (size_t i = 0; i < count; ++i) {
        const long long v = static_cast<long long>(values[i]);
        // Texts and numbers both pass through here, so a number that names no existing row is
        // refused just as an unknown name is. References to scripts are left out, having no table
        // to check against.
        if (desc.refers >= 0 && !is_valid_reference(desc.refers, v)) {
            return fail_at(
                sources[i],
                field.text() + format_text(" names %s row %lld, which neither the original nor the mod has",
                                           kTables[desc.refers].name, v));
        }
        if (desc.limit != 0 && (v < 0 || v >= desc.limit)) {
            return fail_at(sources[i], field.text() + format_text(" is %lld, where it takes 0 to %lld", v,
                                                                  static_cast<long long>(desc.limit - 1)));
        }
    }
    // The column already holds the base's bytes, so it is cleared before the new values go in, one
    // after another at the stored width.
    std::fill(column.begin(), column.end(), 0);
    for (size_t i = 0; i < count; ++i) {
        // The value is below 2^53 and the scale at most 256, so the product fits in 64 bits.
        const int64_t  scaled = values[i] * desc.scale;
        const uint32_t width  = layout.stored_width;
        write_le(column.data() + i * width, width, static_cast<uint64_t>(scaled));
        // A value too wide for its column is stored cut down and only noted, not refused: 300 in a
        // one-byte column keeps 44, and the note gives both numbers.
        if (!keeps_value(scaled, width)) {
            mod_note(field.text() +
                     format_text(" is %lld, which its %u bytes keep as %llu", static_cast<long long>(scaled),
                                 width,
                                 static_cast<unsigned long long>(read_le(column.data() + i * width, width))));
        }
    }
    return true;
}

}  // namespace

// --- the tables' descriptions ------------------------------------------------------------------------------

const PortModTableInfo& mod_table_info(int table) {
    // A number outside the tables gives the nearest one, the first or the last, so the reference
    // is always to a real entry.
    return kTables[std::clamp(table, 0, kModTableCount - 1)];
}

int mod_column_by_key(int table, std::string_view key) {
    // Names from outside may map to no table, so a bad number is answered with -1 before it is
    // used as an index.
    if (table < 0 || table >= kModTableCount) {
        return -1;
    }
    // Each table's keys in byte order with their columns, made once: every member of every row is looked
    // up here, and a big mod has tens of thousands of rows.
    using Keys                                         = std::vector<std::pair<std::string_view, int>>;
    // The initializer runs once, at the first call, and the language makes other threads wait for
    // it. The views point at the literals in the column tables, which last as long as the program.
    static const std::array<Keys, kModTableCount> keys = [] {
        std::array<Keys, kModTableCount> all;
        for (int t = 0; t < kModTableCount; ++t) {
            for (uint32_t c = 0; c < kTables[t].column_count; ++c) {
                all[t].emplace_back(kTables[t].columns[c].key, static_cast<int>(c));
            }
            std::sort(all[t].begin(), all[t].end());
        }
        return all;
    }();
    const Keys& list = keys[table];
    // The pairs sort by key and then by column. Searching with column -1, lower than any real one,
    // lands on the entry for the key itself or, if there is none, on its successor, which the
    // comparison below rejects.
    auto        it   = std::lower_bound(list.begin(), list.end(), std::pair<std::string_view, int>(key, -1));
    return it != list.end() && it->first == key ? it->second : -1;
}

// --- the store ---------------------------------------------------------------------------------------------

namespace {

// The row counts start at the classic numbers, so they are right before any mod is read; a default
// store would report empty tables.
PortModTables empty_store() {
    PortModTables store;
    for (int t = 0; t < kModTableCount; ++t) {
        store.row_counts[t] = kTables[t].classic_rows;
    }
    return store;
}

}  // namespace

// constinit requires the list to be set up at compile time, so it can be used by initializers that
// run before main. restore_mod_tables raises it once for each new image it takes away.
constinit EventList<ModImageForgotten, ModImageForgottenPlace> mod_image_forgotten;

// The engine's column descriptors have to be in here before a table is first read:
// read_classic_descriptors refuses a table whose descriptor count differs from its column count,
// which includes an empty list.
ModEngineLayouts& mod_engine_layouts() {
    static ModEngineLayouts layouts;
    return layouts;
}

// All readers and lookups share this one store. reset_mod_tables assigns to it and does not
// replace it, so a reference to the store itself stays valid, while pointers to its rows do not.
PortModTables& mod_tables() {
    static PortModTables store = empty_store();
    return store;
}

const std::string& mod_error_text() {
    return mod_tables().error;
}

namespace {

// Notes are always logged; while "on" is set they are also collected here for a caller that wants
// to show them.
struct NoteCapture {
    bool                     on = false;
    std::vector<std::string> notes;
};

NoteCapture& note_capture() {
    static NoteCapture capture;
    return capture;
}

}  // namespace

void mod_note(const std::string& text) {
    log_printf(kModsLog, "mods: %s", text.c_str());
    if (note_capture().on) {
        note_capture().notes.push_back(text);
    }
}

void capture_mod_notes(bool on) {
    // Starting a capture drops the notes of the last one. Stopping keeps them, so the caller can
    // switch capture off and read captured_mod_notes afterwards, until the next capture begins.
    if (on) {
        note_capture().notes.clear();
    }
    note_capture().on = on;
}

const std::vector<std::string>& captured_mod_notes() {
    return note_capture().notes;
}

std::string mod_folder_of_id(const std::string& mod_id) {
    // The folder is returned as a copy, so the caller can use it after the lock is gone. An
    // unknown id gives an empty text, which resolve_mod_path takes as a failure.
    std::lock_guard<std::mutex> lock(folders_mutex());
    auto                        it = mod_folders().find(mod_id);
    return it == mod_folders().end() ? std::string() : it->second;
}

// Turns an engine name such as "vqmod\abc\sound\hit.wav" into a file on disk: "abc" selects the
// folder and "sound\hit.wav" is looked up inside it. out_path is written only when the result is
// true.
bool resolve_mod_path(const char* name, char* out_path, size_t out_size) {
    if (name == nullptr) {
        return false;
    }
    const std::string_view     whole(name);
    constexpr std::string_view kPrefix = "vqmod\\";
    const size_t               at      = whole.find(kPrefix);
    // The prefix may follow other folders, but it has to be a whole path part:
    // "data\vqmod\abc\x.grp" is taken and "myvqmod\abc\x.grp" is not. Only the first place it
    // occurs is looked at.
    if (at == std::string_view::npos || (at != 0 && whole[at - 1] != '\\')) {
        return false;
    }
    const std::string_view after = whole.substr(at + kPrefix.size());
    const size_t           slash = after.find('\\');
    // A name without a part after the id, or with an empty id as in "vqmod\\x.grp", belongs to no
    // mod.
    if (slash == std::string_view::npos || slash == 0) {
        return false;
    }
    const std::string folder = mod_folder_of_id(std::string(after.substr(0, slash)));
    if (folder.empty()) {
        return false;
    }
    // The rest comes from data and scripts: it may not climb out of the data folder, and it matches the
    // files on disk whatever their case (find_in_folder refuses ".." parts, drives and absolute parts).
    const std::string_view           rest = after.substr(slash + 1);
    const std::optional<std::string> path = plat::find_in_folder(folder, rest);
    // A length equal to out_size is refused as well, because the copy below adds the closing zero
    // byte. The result is never cut short.
    if (rest.empty() || !path || path->size() >= out_size) {
        return false;
    }
    std::memcpy(out_path, path->c_str(), path->size() + 1);
    return true;
}

namespace {

struct LoadedMod {
    std::string id, name, dependencies;
    uint8_t     fingerprint[20] = {};
};
LoadedMod& loaded_mod() {
    static LoadedMod mod;
    return mod;
}

}  // namespace

const std::string& active_mod_id() {
    return loaded_mod().id;
}
const std::string& active_mod_name() {
    return loaded_mod().name;
}
const std::string& active_mod_dependencies() {
    return loaded_mod().dependencies;
}
void mod_data_fingerprint(uint8_t out[20]) {
    std::memcpy(out, loaded_mod().fingerprint, 20);
}
// Describes the mod as a whole, apart from the tables. Without a fingerprint the 20 bytes are
// cleared, so that those of the mod before do not stay behind under a new id.
void set_loaded_mod(const std::string& id, const std::string& name, const std::string& dependencies,
                    const uint8_t* fingerprint) {
    LoadedMod& mod   = loaded_mod();
    mod.id           = id;
    mod.name         = name;
    mod.dependencies = dependencies;
    if (fingerprint != nullptr) {
        std::memcpy(mod.fingerprint, fingerprint, 20);
    } else {
        std::memset(mod.fingerprint, 0, 20);
    }
}

const char* intern_mod_text(std::string_view text) {
    // A node set: a kept text never moves, and the engine holds its address for the program's life.
    static std::mutex            mutex;
    static std::set<std::string> texts;
    std::lock_guard<std::mutex>  lock(mutex);
    // emplace returns the entry already there when the text is known, so equal texts share one
    // address and repeated reads of a mod add nothing. The set is never emptied, not even by
    // reset_mod_tables.
    return texts.emplace(text).first->c_str();
}

// A row's bytes are its columns laid end to end, and the offsets have one entry more than there
// are columns, so column + 1 exists for the last one. With widths 2, 1 and 4 the offsets are 0, 2,
// 3 and 7, and column 1 is the byte at 2. The table's descriptors must have been read and
// row.values filled; replacing row.values ends the span's life.
std::span<uint8_t> mod_row_column(int table, PortModRow& row, int column) {
    const std::vector<uint32_t>& at = mod_tables().tables[table].column_offsets;
    return std::span<uint8_t>(row.values).subspan(at[column], at[column + 1] - at[column]);
}

std::span<const uint8_t> mod_row_column(int table, const PortModRow& row, int column) {
    const std::vector<uint32_t>& at = mod_tables().tables[table].column_offsets;
    return std::span<const uint8_t>(row.values).subspan(at[column], at[column + 1] - at[column]);
}

const char* mod_column_text(std::span<const uint8_t> column) {
    const char* text = nullptr;
    if (column.size() >= sizeof text) {
        // The address lies at any byte offset in the row, so it is copied out and not read through
        // a cast pointer, which could be misaligned. A column too narrow for an address gives
        // null.
        std::memcpy(&text, column.data(), sizeof text);
    }
    return text;
}

void hash_mod_file(PortModHash* hash, std::string_view name, std::string_view content) {
    if (hash == nullptr || hash->add == nullptr) {
        return;
    }
    // The length goes between the name and the content, so that bytes moved from one file to the
    // next change the hash. It is written lowest byte first, 300 as 2C 01 00 00, so the result is
    // the same on every machine.
    const uint32_t length   = static_cast<uint32_t>(content.size());
    const uint8_t  bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    hash->add(hash->context, name.data(), name.size());
    hash->add(hash->context, bytes, sizeof bytes);
    if (!content.empty()) {
        hash->add(hash->context, content.data(), content.size());
    }
}

bool add_mod_string(const std::string& text, uint16_t* id) {
    std::vector<std::string>& strings = mod_tables().strings;
    // The ids are 16 bits wide: the first text gets 0xF000 and the 4096th 0xFFFF, and one more
    // would wrap round to 0. Equal texts are not shared; each call uses up an id.
    if (strings.size() >= kModStringRoom) {
        return false;
    }
    strings.push_back(text);
    *id = static_cast<uint16_t>(0xF000 + strings.size() - 1);
    return true;
}

const char* mod_string(uint32_t id) {
    const std::vector<std::string>& strings = mod_tables().strings;
    // The first comparison has to come first: for a smaller id the unsigned subtraction would
    // wrap. The pointer belongs to the stored string, so it should not be held over a later
    // add_mod_string or a restore.
    return id >= 0xF000 && id - 0xF000 < strings.size() ? strings[id - 0xF000].c_str() : nullptr;
}

void update_table_counts() {
    PortModTables& store = mod_tables();
    for (int t = 0; t < kModTableCount; ++t) {
        // The count is one past the highest id in use, not the number of rows. Three new units
        // give 259, which spans the unused ids 228 to 255, while a table without new rows keeps
        // its classic count.
        const int32_t n     = static_cast<int32_t>(store.tables[t].new_rows.size());
        store.row_counts[t] = n == 0 ? kTables[t].classic_rows : kTables[t].first_new_id + n;
    }
}

// --- classic rows ------------------------------------------------------------------------------------------

namespace {

bool load_game_file(const char* name, std::vector<uint8_t>& out) {
    void*    block = nullptr;
    uint32_t size  = 0;
    // The block belongs to the file layer, so its bytes are copied out and it is unloaded at once.
    // On failure out is left alone.
    if (kovel_file_load(name, &block, &size, 0, nullptr) != 1) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    out.assign(bytes, bytes + size);
    kovel_file_unload(block);
    return true;
}

// The names of a classic string table: a 16-bit count, 16-bit offsets, each name to its zero byte.
std::vector<const char*> read_tbl_names(const std::vector<uint8_t>& tbl) {
    std::vector<const char*> names;
    const size_t             count = tbl.size() >= 2 ? read_le(tbl.data(), 2) : 0;
    // The offset of name i lies at byte 2 + 2 * i. The second condition ends the loop at the last
    // offset that is wholly inside the file, whatever the count claims.
    for (size_t i = 0; i < count && 2 + 2 * i + 2 <= tbl.size(); ++i) {
        const size_t at  = read_le(tbl.data() + 2 + 2 * i, 2);
        size_t       end = at;
        while (end < tbl.size() && tbl[end] != 0) {
            ++end;
        }
        const char* text = reinterpret_cast<const char*>(tbl.data());
        // An offset past the end of the file still adds an empty name: the .dat refers to names by
        // position, so a skipped entry would shift all those after it. Interning keeps the names
        // valid after the file's bytes are gone.
        names.push_back(
            intern_mod_text(at < tbl.size() ? std::string_view(text + at, end - at) : std::string_view()));
    }
    return names;
}

}  // namespace

bool read_classic_descriptors(int table) {
    PortModTable&           store = mod_tables().tables[table];
    const PortModTableInfo& info  = kTables[table];
    // The classic data is read once per table, and only when a mod first gives that table rows.
    // "read" is set at the very end, so after a failure the next call starts over.
    if (store.read) {
        return true;
    }
    std::vector<uint8_t> dat;
    if (!load_game_file(info.dat_file, dat)) {
        return fail(std::string("the original's ") + info.dat_file + " does not read");
    }
    const std::vector<PortDatDescriptor>& descriptors = mod_engine_layouts().dat_columns[table];
    const size_t                          count       = descriptors.size();
    // Descriptors and columns are matched by position alone, so a differing count would pair keys
    // with the wrong bytes.
    if (count != info.column_count) {
        return fail(std::string(info.dat_file) + " has a column of rows this build does not know");
    }
    std::vector<PortModColumnLayout> layouts;
    uint64_t                         offset = 0;
    for (size_t c = 0; c < count; ++c) {
        const PortDatDescriptor& d      = descriptors[c];
        const PortModColumn&     column = info.columns[c];
        // A column covers every row, or one of the ranges the classic files keep apart: the selected
        // sprites (rows 130 to 516), the units' buildings (106 to 201) and the units before them (0 to 105).
        uint32_t first = 0, rows = 0;
        if (d.rows == static_cast<uint32_t>(info.classic_rows)) {
            rows = d.rows;
        } else if ((table == kModSprites && d.rows == 387) || (table == kModUnits && d.rows == 96)) {
            first = table == kModSprites ? 130 : 106;
            rows  = d.rows;
        } else if (table == kModUnits && d.rows == 106) {
            rows = d.rows;
        }
        // rows is still 0 when the descriptor's row count fits none of the known ranges. The
        // divisions make sure each value has a whole number of bytes: a column of four values with
        // 8 bytes has 2 for each, and one with 6 is refused.
        if (rows == 0 || d.file_bytes == 0 || d.file_bytes % column.values != 0 ||
            d.stored_bytes % column.values != 0) {
            return fail(std::string(info.dat_file) + " has a column of rows this build does not know");
        }
        // Holds the column's place in the file, its bytes per row and per value there, the rows it
        // covers, and then the bytes per row and per value in the store. The two widths may
        // differ; classic_row_values converts between them.
        PortModColumnLayout layout{offset, d.file_bytes,   d.file_bytes / column.values,  first,
                                   rows,   d.stored_bytes, d.stored_bytes / column.values};
        if (column.file) {
            // A file column holds a kept text's address, whatever width the engine's column has.
            layout.stored_bytes = layout.stored_width = sizeof(const char*);
        }
        layouts.push_back(layout);
        // The .dat keeps its data by column: all the rows of one column, then all those of the
        // next. The next column therefore starts after bytes per row times rows.
        offset += uint64_t{d.file_bytes} * rows;
    }
    // The columns have to add up to the exact file size. This catches a descriptor that is wrong
    // in a way the checks on a single column would not see.
    if (offset != dat.size()) {
        return fail(std::string(info.dat_file) + " is not the size the original's descriptors give it");
    }
    std::vector<const char*> names;
    if (info.tbl_file != nullptr) {
        std::vector<uint8_t> tbl;
        if (!load_game_file(info.tbl_file, tbl)) {
            return fail(std::string("the original's ") + info.tbl_file + " does not read");
        }
        names = read_tbl_names(tbl);
    }
    // The store is changed only from here on, after everything that can be refused has passed.
    store.dat = std::move(dat);
    // Running sums of the stored sizes, starting from 0. The last entry is the size of a whole
    // row, which classic_row_values uses to make its buffer.
    store.column_offsets.assign(1, 0);
    for (const PortModColumnLayout& layout : layouts) {
        store.column_offsets.push_back(store.column_offsets.back() + layout.stored_bytes);
    }
    store.layouts   = std::move(layouts);
    store.tbl_names = std::move(names);
    store.read      = true;
    return true;
}

std::vector<uint8_t> classic_row_values(int table, int row) {
    PortModTable& store = mod_tables().tables[table];
    // Rows are made from a few base rows many times over: each classic row is laid out once.
    const bool cached = row >= 0 && row < kTables[table].classic_rows;
    // An empty vector in the cache marks a row that has not been laid out yet.
    if (cached && store.classic_rows.size() == static_cast<size_t>(kTables[table].classic_rows) &&
        !store.classic_rows[row].empty()) {
        return store.classic_rows[row];
    }
    // The buffer starts as zeros, and a column that does not cover this row leaves its part that
    // way: unit 50 gets 0 in the columns that exist only for units 106 to 201.
    std::vector<uint8_t> values(store.column_offsets.empty() ? 0 : store.column_offsets.back(), 0);
    for (size_t c = 0; c < store.layouts.size(); ++c) {
        const PortModColumnLayout& layout = store.layouts[c];
        if (row < static_cast<int>(layout.first_row) ||
            row >= static_cast<int>(layout.first_row + layout.rows)) {
            continue;
        }
        // Rows are counted from the column's first one: for unit 110 in a column that starts at
        // 106, the data lies four entries past the column's offset.
        const uint8_t* source = store.dat.data() + layout.offset +
                                static_cast<uint64_t>(row - layout.first_row) * layout.file_bytes;
        uint8_t* column = values.data() + store.column_offsets[c];
        if (kTables[table].columns[c].file) {
            // The index counts from 1 and 0 means no file, so index 1 is tbl_names[0]. An index
            // past the end of the list gives a null text as well.
            const uint64_t index = read_le(source, 2);
            write_text(std::span<uint8_t>(column, layout.stored_bytes),
                       index != 0 && index <= store.tbl_names.size() ? store.tbl_names[index - 1] : nullptr);
        } else {
            const uint32_t count = layout.file_bytes / layout.file_width;
            for (uint32_t j = 0; j < count; ++j) {
                // Each value is converted on its own, so a wider stored column is filled up with
                // zero bytes: FF in one file byte becomes 255 in four stored bytes, not -1.
                write_le(column + j * layout.stored_width, layout.stored_width,
                         read_le(source + j * layout.file_width, layout.file_width));
            }
        }
    }
    // A row laid out before the descriptors were read is empty and is not kept, as it would stand
    // for nothing. The resize makes room for all classic rows the first time and changes nothing
    // afterwards.
    if (cached && !values.empty()) {
        store.classic_rows.resize(static_cast<size_t>(kTables[table].classic_rows));
        store.classic_rows[row] = values;
    }
    return values;
}

std::vector<uint8_t> current_row_values(int table, int row) {
    const std::vector<PortModRow>& edits = mod_tables().tables[table].edited_rows;
    // Each edit starts from the values this function gave at the time, so the newest one already
    // contains those before it. Searching from the back finds it first.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        if (it->id == row) {
            return it->values;
        }
    }
    return classic_row_values(table, row);
}

// --- names and references ----------------------------------------------------------------------------------

PortModRow* find_new_row(int table, std::string_view name) {
    std::vector<PortModRow>& rows = mod_tables().tables[table].new_rows;
    // The search runs from the newest row, so a later read's record hides an earlier one of the
    // same name. The pointer goes into the table's vector and lasts only until rows are added or
    // restored.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

PortModRow* find_new_row_by_id(int table, int32_t id) {
    std::vector<PortModRow>& rows = mod_tables().tables[table].new_rows;
    // New rows hold the ids from the table's first new id on, one after another; the walk below serves a
    // read that failed before all of its rows had ids.
    const int64_t place = int64_t{id} - kTables[table].first_new_id;
    // Weapon 133 is expected at place 133 - 131 = 2. The id stored there is compared too, because
    // a row has no valid id until its table has been numbered.
    if (place >= 0 && place < static_cast<int64_t>(rows.size()) && rows[place].id == id) {
        return &rows[place];
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->id == id) {
            return &*it;
        }
    }
    return nullptr;
}

int32_t row_id_by_name(int table, std::string_view name) {
    // A mod's own name wins over a built-in one. With a table number outside the range the mod's
    // rows are skipped and the built-in lookup alone decides.
    const PortModRow* row = table >= 0 && table < kModTableCount ? find_new_row(table, name) : nullptr;
    return row != nullptr ? row->id : builtin_row_by_name(table, name);
}

int64_t resolve_row_name(int refers, const std::string& text) {
    if (refers >= 0) {
        return row_id_by_name(refers, text);
    }
    // Scripts have names but no table, so their ids come from a map. Any other negative kind of
    // reference has nothing to name and gives -1.
    if (refers == kModRefersScripts) {
        const auto& ids = mod_tables().script_ids;
        auto        it  = ids.find(text);
        return it == ids.end() ? -1 : it->second;
    }
    return -1;
}

int64_t resolve_script_kind(const std::string& kind, const std::string& name) {
    // A kind that is none of the four named here is looked up among the flingy rows, so an unknown
    // word is not reported as such.
    const int table = kind == "image"    ? kModImages
                      : kind == "sprite" ? kModSprites
                      : kind == "weapon" ? kModWeapons
                      : kind == "sound"  ? kModSounds
                                         : kModFlingy;
    return row_id_by_name(table, name);
}

// --- a row's fields ----------------------------------------------------------------------------------------

bool read_file_column(int table, const PortJson& value, const std::string& context,
                      std::span<uint8_t> column) {
    std::string path;
    std::string error;
    if (!read_mod_data_path(value, context, &path, &error)) {
        return fail_at(&value, error);
    }
    const std::string& folder = mod_tables().reading_folder;
    bool               found  = false;
    if (table == kModPortraits) {
        // A portrait's path is only the start of a file name: the "0" and an ending are added to
        // it, so "portrait\abc" is present when "portrait\abc0.webm" or one of the others is.
        // Sounds name the whole file.
        for (const char* ending : {"0.smk", "0.webm", "0.mkv", "0.mp4", "0.m4v", "0.mov"}) {
            found = found || plat::find_in_folder(folder, path + ending).has_value();
        }
    } else {
        found = plat::find_in_folder(folder, path).has_value();
    }
    // A missing file is noted and the row is still read, so a mod loads without some of its media.
    // A path that read_mod_data_path refuses is an error.
    if (!found) {
        mod_note(
            context + " names " + path + ", which the mod's folder does not have" +
            (table == kModPortraits ? " (with 0 and .webm, .mkv, .mp4, .m4v, .mov or .smk after it)" : ""));
    }
    // Stored in the form resolve_mod_path takes apart: "sound/hit.wav" in the mod "abc" becomes
    // "vqmod\abc\sound\hit.wav". The column keeps only the address, so the text has to be
    // interned.
    write_text(column, intern_mod_text("vqmod\\" + mod_tables().reading_id + "\\" + path));
    return true;
}

// Writes the members a row gives over the bytes it already has, so row.values must hold the base
// or the edited row before this is called. Members are taken in the order they are given; where
// two write the same column, such as "name" and "label", the later one stays.
bool read_row_fields(int table, PortModRow& row) {
    const PortModTableInfo& info   = kTables[table];
    const std::string       prefix = row_prefix(table, row);
    if (row.value == nullptr || row.value->kind != kJsonObject) {
        return true;
    }
    for (const PortJsonMember& member : row.value->members) {
        const std::string& key   = member.name;
        const PortJson&    value = member.value;
        const FieldContext context{prefix, key};
        if (key == "name") {
            // These three tables show their name through a string id, so the text is added to the
            // mod's strings and its id goes into "label". For other tables "name" is passed over
            // here; finish_mod_read picks up the names of edited units.
            if (table == kModWeapons || table == kModTechs || table == kModUpgrades) {
                if (value.kind != kJsonString || value.text.empty()) {
                    return fail_at(&value, prefix + ".name takes a text");
                }
                uint16_t id = 0;
                if (!add_mod_string(value.text, &id)) {
                    return fail_at(&value,
                                   context.text() + " is a mod text past the 4096 the build gives ids");
                }
                const int                label  = mod_column_by_key(table, "label");
                const std::span<uint8_t> column = mod_row_column(table, row, label);
                // The label column still holds the base's string id and is cleared before the new
                // one is written.
                std::fill(column.begin(), column.end(), 0);
                write_le(column.data(), mod_tables().tables[table].layouts[label].stored_width, id);
            }
            continue;
        }
        if (is_key_of_other_reader(table, key)) {
            continue;
        }
        // "subtitle" and "min_interval" have no column, so here they are only checked. Without
        // these two branches they would end in the "has no field" error.
        if (table == kModSounds && key == "subtitle") {
            if (value.kind != kJsonString) {
                return fail_at(&value, "sounds " + row.name + ".subtitle takes a text");
            }
            continue;
        }
        if (table == kModSounds && key == "min_interval") {
            // The range test is negated so that a number that compares with nothing is refused as
            // well.
            if (value.kind != kJsonNumber || !(value.number >= 0 && value.number <= 600000)) {
                return fail_at(&value,
                               "sounds " + row.name + ".min_interval takes milliseconds, 0 to 600000");
            }
            continue;
        }
        if (table == kModPortraits && key == "idle_chances") {
            if (value.kind != kJsonArray || value.elements.size() != 4) {
                return fail_at(&value, "portraits " + row.name + ".idle_chances takes 4 values");
            }
            for (size_t m = 0; m < 4; ++m) {
                int64_t chance = 0;
                if (!integer_of(value.elements[m], &chance)) {
                    chance = 0;
                }
                // Entry m belongs to column 2 + m, "idle_chance_0" to "idle_chance_3". Only the
                // low byte of each chance is written.
                const std::span<uint8_t> column = mod_row_column(table, row, static_cast<int>(2 + m));
                std::fill(column.begin(), column.end(), 0);
                column[0] = static_cast<uint8_t>(chance);
            }
            continue;
        }
        const int c = mod_column_by_key(table, key);
        // An unknown key stops the read, so a misspelled field shows up at once with its line and
        // does not silently keep the base's value.
        if (c < 0) {
            return fail_at(&value, prefix + " has no field " + key);
        }
        const std::span<uint8_t> column = mod_row_column(table, row, c);
        if (info.columns[c].file) {
            if (!read_file_column(table, value, context.text(), column)) {
                return false;
            }
        } else if (key == "flags" && (table == kModUnits || table == kModSounds) &&
                   value.kind == kJsonArray) {
            // Only an array is read as flag names. "flags" given as a number goes to
            // read_column_values and is stored as the bits themselves.
            if (!read_flag_list(table, value, mod_tables().tables[table].layouts[c], context, column)) {
                return false;
            }
        } else if (!read_column_values(table, c, value, context, column)) {
            return false;
        }
    }
    return true;
}

// --- edits and new rows ------------------------------------------------------------------------------------

bool apply_row_edit(int table, PortModRow& row, std::vector<PortModRow*>& touched) {
    const std::string prefix = row_prefix(table, row);
    // These keys describe how a new record is made, and an edit changes a record that already has
    // all of it. They are refused before the row is touched, with the key named in the message.
    for (const char* key :
         {"base", "grp", "buttons", "looks", "team", "frame", "origin", "scale", "frames", "directions"}) {
        if (has_member(row, key)) {
            return fail_at(&json_member(*row.value, key), prefix + " is an edit, which keeps its row's " +
                                                              key + "; a new record has one of its own");
        }
    }
    const PortJson& edit   = json_member(*row.value, "edit");
    PortModRow*     target = nullptr;
    int64_t         id     = -1;
    if (edit.kind == kJsonString) {
        // A text finds only rows that mods added; a classic row is edited by its number. A number
        // may also be the id of a mod's new row, which is looked up first.
        target = find_new_row(table, edit.text);
    } else if (edit.kind == kJsonNumber && integer_of(edit, &id) && id >= 0 && id < kTables[table].end_id) {
        target = find_new_row_by_id(table, static_cast<int32_t>(id));
    }
    if (target != nullptr) {
        // A record made in this same read has not been built yet, so there are no values to edit.
        // Only new rows from earlier reads can be targets.
        if (target->load_index == row.load_index) {
            return fail_at(&edit, prefix + " edits " + target->name +
                                      ", a record of the same data, which gives its fields itself");
        }
        // The edit works on a copy of the target's bytes and hands them back after all its fields
        // were read, so a refused field leaves the target as it was. The target keeps its id, name
        // and base.
        row.id     = target->id;
        row.base   = target->base;
        row.values = target->values;
        if (!read_row_fields(table, row)) {
            return false;
        }
        row.build_state = kModRowBuilt;
        target->values  = row.values;
        touched.push_back(target);
        return true;
    }
    // Catches an edit that names nothing, where id is still -1, and numbers that are neither a
    // classic row nor an existing new one, such as weapon 130.
    if (id < 0 || id >= kTables[table].classic_rows) {
        return fail_at(&edit, prefix + " edits no row of the original's or of a mod it depends on");
    }
    row.id     = static_cast<int32_t>(id);
    row.base   = static_cast<int32_t>(id);
    // The row starts from the values as edited so far and not from the original's, so edits by
    // several reads of one row add up: one may change the cost and a later one the armor.
    row.values = current_row_values(table, row.id);
    if (!read_row_fields(table, row)) {
        return false;
    }
    row.build_state = kModRowBuilt;
    // Classic data is never overwritten. The edited row is kept beside it, and current_row_values
    // finds it there.
    mod_tables().tables[table].edited_rows.push_back(row);
    return true;
}

bool read_row_base(int table, const PortJson& base, PortModRow& row) {
    int64_t d = -1;
    if (base.kind == kJsonString) {
        if (PortModRow* named = find_new_row(table, base.text)) {
            // The named row may come later in the order, so it is built first, as deep as the
            // chain goes. row.base then takes over the classic row at the end of the chain: if B
            // is made from unit 7 and C from B, C's base is 7 while its values are B's.
            if (!build_new_row(table, *named)) {
                return false;
            }
            row.values = named->values;
            row.base   = named->base;
            return true;
        }
        d = row_id_by_name(table, base.text);
    } else if (base.kind == kJsonNumber) {
        if (!integer_of(base, &d)) {
            d = -1;
        }
    } else if (table == kModSounds || table == kModPortraits) {
        // Sounds and portraits may leave the base out; they start from row 0 so that every column
        // has a value. build_new_row then asks for their own file or idle videos.
        d = 0;
    }
    // A base given as a number has to be a classic row; a mod's own row is named by text. A
    // missing or unusable base is still -1 and ends here too.
    if (d < 0 || d >= kTables[table].classic_rows) {
        return fail_at(base.kind == kJsonAbsent ? row.value : &base,
                       row_prefix(table, row) + " needs a base, an original row or one of the mod's");
    }
    row.base   = static_cast<int32_t>(d);
    // Uses the current values, so a new row made from an edited classic row inherits the edit.
    row.values = current_row_values(table, row.base);
    return true;
}

bool build_new_row(int table, PortModRow& row) {
    // Meeting a row that is still being built means the chain of bases has come back to it: A from
    // B and B from A would otherwise recurse without end.
    if (row.build_state == kModRowBuilding) {
        return fail_at(row.value, row_prefix(table, row) + " is its own base");
    }
    // A row may already have been built as the base of an earlier one; reading it again would add
    // its texts a second time.
    if (row.build_state == kModRowBuilt) {
        return true;
    }
    row.build_state = kModRowBuilding;
    // The base comes first because it fills all the bytes; the row's own fields are then written
    // over them.
    if (!read_row_base(table, json_member(*row.value, "base"), row) || !read_row_fields(table, row)) {
        return false;
    }
    if (table == kModPortraits && !has_member(row, "base")) {
        if (!has_member(row, "idle")) {
            return fail_at(row.value, "portraits " + row.name + " needs idle videos, or a base");
        }
        if (!has_member(row, "talking")) {
            // Without talking videos the portrait uses its idle ones. Both are file columns of the
            // same stored size, so copying the address is enough.
            const std::span<const uint8_t> idle = mod_row_column(table, std::as_const(row), 0);
            std::copy(idle.begin(), idle.end(), mod_row_column(table, row, 1).begin());
        }
    }
    if (table == kModSounds && !has_member(row, "base") && !has_member(row, "file")) {
        return fail_at(row.value, "sounds " + row.name + " needs a file, or a base");
    }
    row.build_state = kModRowBuilt;
    return true;
}

namespace {

// looks_type: the unit type a new unit's "looks" names (a new unit's id, a classic id); -1 for none, and
// false when a name names nothing.
bool looks_type(const PortModRow& row, int64_t* type) {
    const PortJson& looks = json_member(*row.value, "looks");
    *type                 = -1;
    // A text may name a unit of a mod or a built-in one and is an error when it names neither. A
    // number is passed on unchecked, so callers compare it with the classic range themselves.
    if (looks.kind == kJsonString) {
        *type = resolve_row_name(kModUnits, looks.text);
        if (*type < 0) {
            mod_note("units " + row.name + ".looks names no units " + looks.text);
            return fail_at(&looks, "units " + row.name + ".looks names " + looks.text +
                                       ", which is no type the mod or the original has");
        }
    } else if (!integer_of(looks, type)) {
        *type = -1;
    }
    return true;
}

}  // namespace

bool apply_unit_looks(PortModRow& row) {
    int64_t type = -1;
    if (!looks_type(row, &type)) {
        return false;
    }
    // Only a classic unit lends its sounds and portrait. A row without "looks", or one that looks
    // like a mod's own unit, keeps what its base gave it.
    if (type < 0 || type >= kTables[kModUnits].classic_rows) {
        return true;
    }
    // Takes the classic unit with the edits made to it so far, so a changed portrait carries over
    // to the units that look like it.
    const std::vector<uint8_t>   alike       = current_row_values(kModUnits, static_cast<int>(type));
    const std::vector<uint32_t>& at          = mod_tables().tables[kModUnits].column_offsets;
    auto                         take_alikes = [&](int c) {
        std::copy(alike.begin() + at[c], alike.begin() + at[c + 1], row.values.begin() + at[c]);
    };
    static const char* const sounds[] = {"ready_sound",        "what_sound_first",  "what_sound_last",
                                         "pissed_sound_first", "pissed_sound_last", "yes_sound_first",
                                         "yes_sound_last"};
    // The sounds come as a set: ranges are given by a first and a last id, and mixing one unit's
    // first with another's last would name unrelated sounds. If the row gives any of the seven,
    // none is copied and the others stay the base's.
    if (std::none_of(std::begin(sounds), std::end(sounds),
                     [&](const char* key) { return has_member(row, key); })) {
        for (const char* key : sounds) {
            const int c = mod_column_by_key(kModUnits, key);
            take_alikes(c);
        }
    }
    if (!has_member(row, "portrait")) {
        const int c = mod_column_by_key(kModUnits, "portrait");
        take_alikes(c);
    }
    return true;
}

// --- the reader --------------------------------------------------------------------------------------------

namespace {

bool read_text_file(const std::string& folder, const char* name, std::string* out) {
    const std::optional<std::string> path = plat::find_in_folder(folder, name);
    std::vector<uint8_t>             bytes;
    // The size cap applies to iscript.txt as well, as it is read through here too. A missing file,
    // an unreadable one and one past the cap all give false.
    if (!path || !plat::read_file(*path, bytes, nullptr, kTypesJsonCap)) {
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool is_other_top_level_member(const std::string& name) {
    // Top-level members that are no table but have a reader of their own or are passed over.
    // begin_mod_read refuses anything else, so a new section has to be added here before a mod can
    // use it.
    for (const char* known :
         {"cards", "races", "statuses", "tilesets", "marks", "game", "generate", "comment"}) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// check_add_on: a new add-on unit is made from a classic add-on, or looks like one, whose place beside its
// building it takes; the classic file's flags say which units are add-ons.
bool check_add_on(const PortModRow& row) {
    const int      flags = mod_column_by_key(kModUnits, "flags");
    const uint32_t width = mod_tables().tables[kModUnits].layouts[flags].stored_width;
    // 2 is bit 1, "addon" in kUnitFlagNames. Units without it need no further check.
    if ((read_le(mod_row_column(kModUnits, row, flags).data(), width) & 2) == 0) {
        return true;
    }
    int64_t alike = row.base, looks = -1;
    if (!looks_type(row, &looks)) {
        return false;
    }
    // "looks" goes before the base here: a unit made from a plain building passes if it looks like
    // a classic add-on.
    if (looks >= 0 && looks < kTables[kModUnits].classic_rows) {
        alike = looks;
    }
    // 106 to 201 are the classic buildings, the same range the unit columns use. The flag is read
    // from the classic row and not from the current one, so an edit that sets the flag does not
    // turn another building into an add-on.
    if (alike >= 106 && alike <= 201 &&
        (read_le(classic_row_values(kModUnits, static_cast<int>(alike)).data() +
                     mod_tables().tables[kModUnits].column_offsets[flags],
                 width) &
         2) != 0) {
        return true;
    }
    return fail_at(row.value,
                   "units " + row.name +
                       " is an add-on, so it is made from a classic add-on or looks like one, whose "
                       "place beside its building it takes");
}

// The script hooks of this read's rows (units, weapons, orders; each table's new rows in id order, then its
// edits in name order), with the script files they take in added to the fingerprint in the order read.
bool read_hooks_of_tables(const PortJson& root, const std::string& data_folder, uint32_t load_index,
                          const std::array<size_t, kModTableCount>&                  first_new,
                          const std::array<std::vector<PortModRow>, kModTableCount>& edits,
                          PortModHash*                                               hash) {
    // The order of this list is fixed by ids and names, not by the order of the JSON file.
    // read_script_hooks receives it as it is, and the files it returns are hashed in sequence, so
    // another order could change the fingerprint.
    std::vector<PortModRowRef> rows;
    for (const int t :
         {static_cast<int>(kModUnits), static_cast<int>(kModWeapons), static_cast<int>(kModOrders)}) {
        const std::vector<PortModRow>& news = mod_tables().tables[t].new_rows;
        // Starts at this read's first new row, as the rows before it were handled by the reads
        // they came from.
        for (size_t p = first_new[t]; p < news.size(); ++p) {
            rows.push_back(PortModRowRef{t, news[p].id, news[p].name, news[p].value});
        }
        for (const PortModRow& edit : edits[t]) {
            rows.push_back(PortModRowRef{t, edit.id, edit.name, edit.value});
        }
    }
    std::vector<ScriptSource> sources;
    std::string               error;
    if (!read_script_hooks(root, data_folder, static_cast<int32_t>(load_index), rows, &sources, &error)) {
        return fail(error);
    }
    // The statuses name the scripts' functions (on_end, a block's call), so they are read after the hooks.
    if (!read_status_table(root, load_index, rows, &error)) {
        return fail(error);
    }
    for (const ScriptSource& source : sources) {
        hash_mod_file(hash, source.path, source.text);
    }
    return true;
}

}  // namespace

// The root whose text the messages count their lines in is the read's for as long as the read lasts.
PortModRead::~PortModRead() {
    // The comparison keeps a read that ends late from clearing the root of a newer one. Without
    // the reset, messages after the read would still count lines in its text.
    if (root != nullptr && reading_root == root) {
        reading_root = nullptr;
    }
}

bool refuse_mod_read(const std::string& why) {
    return fail(why);
}

// The first step of a read. When it succeeds, each row of this read has a name, a JSON value and,
// if it is new, an id, but no bytes yet. Texts passed in are used in place of the files of the
// same name in the folder. A failure does not take back what was stored so far; that is the work
// of a snapshot.
bool begin_mod_read(PortModRead& read, const std::string& mod_id, const std::string& data_folder,
                    const std::string* types_text, const std::string* iscript_text, PortModHash* hash) {
    read.data_folder     = data_folder;
    read.hash            = hash;
    PortModTables& store = mod_tables();
    store.error.clear();
    store.reading_id     = mod_id;
    store.reading_folder = data_folder;
    {
        // The braces end the lock before the files are read. The folder is known from here on, so
        // paths of the form "vqmod\<id>\" already resolve while the read goes on.
        std::lock_guard<std::mutex> lock(folders_mutex());
        mod_folders()[mod_id] = data_folder;
    }

    auto root = std::make_unique<PortModRoot>();
    // Given text and file share one size cap: the text is measured here, while read_text_file
    // applies the cap to the file.
    if (types_text != nullptr ? types_text->size() > kTypesJsonCap
                              : !read_text_file(data_folder, "types.json", &root->text)) {
        return fail("types.json does not read");
    }
    if (types_text != nullptr) {
        root->text = *types_text;
    }
    hash_mod_file(hash, "types.json", root->text);

    // The store owns the root through a pointer, so its address stays the same when the list of
    // roots grows. Rows keep pointers into its tree and messages count lines in its text, which
    // both depend on this.
    store.roots.push_back(std::move(root));
    PortModRoot& current = *store.roots.back();
    std::string  parse_error;
    if (!json_parse(std::string_view(current.text), current.json, &parse_error)) {
        return fail("types.json does not read: " + parse_error);
    }
    if (current.json.kind != kJsonObject) {
        return fail("types.json does not read: the file is no object");
    }
    // The fingerprint above is over the file's bytes: the texts translated into the tree are presentation,
    // the same for every copy whatever its language.
    translate_mod_records(mod_id, current.json);
    read.root    = &current;
    reading_root = &current;

    // The first read gets 1. Each row carries this number, and it tells apart the rows of this
    // read from older ones in apply_row_edit and the loads to drop in restore_mod_tables.
    const uint32_t load_index      = ++store.mod_load_index;
    read.load_index                = load_index;
    store.load_folders[load_index] = data_folder;

    for (const PortJsonMember& member : current.json.members) {
        // A misspelled table name would otherwise drop all its records without a word.
        if (mod_table_index(member.name) < 0 && !is_other_top_level_member(member.name)) {
            return fail("types.json has no table " + member.name);
        }
    }

    // The looks of the map areas come before the tables.
    if (!read_marks(json_member(current.json, "marks"), current.text)) {
        return false;
    }

    // Each table's rows: this read's edits kept aside, its new rows appended in name order and given ids.
    std::array<std::vector<PortModRow>, kModTableCount>& edits     = read.edits;
    std::array<size_t, kModTableCount>&                  first_new = read.first_new;
    for (int t = 0; t < kModTableCount; ++t) {
        PortModTable&   table = store.tables[t];
        const PortJson& rows  = json_member(current.json, kTables[t].name);
        // Set before the check for an empty table, because later steps loop from here to the end
        // for every table, with or without rows in this read.
        first_new[t]          = table.new_rows.size();
        if (rows.kind != kJsonObject || rows.members.empty()) {
            continue;
        }
        // The column layouts have to exist before the build step reads any field into a row's
        // bytes.
        if (!read_classic_descriptors(t)) {
            return false;
        }
        for (const PortJsonMember& member : rows.members) {
            PortModRow row;
            row.name       = member.name;
            // The pointer leads into the tree owned by the store, so copying or moving the row
            // does not affect it.
            row.value      = &member.value;
            row.load_index = load_index;
            (json_member(member.value, "edit").kind != kJsonAbsent ? edits[t] : table.new_rows)
                .push_back(std::move(row));
        }
        // Byte order, a shorter name first: ids and the order of edits follow the names, never the file.
        auto by_name = [](const PortModRow& a, const PortModRow& b) { return a.name < b.name; };
        // Only the rows added by this read are sorted. Those of earlier reads already have ids
        // that other rows refer to, and they must stay in place.
        std::stable_sort(table.new_rows.begin() + static_cast<std::ptrdiff_t>(first_new[t]),
                         table.new_rows.end(), by_name);
        std::stable_sort(edits[t].begin(), edits[t].end(), by_name);
        const PortModTableInfo& info = kTables[t];
        for (size_t p = first_new[t]; p < table.new_rows.size(); ++p) {
            // The id follows from the place in the whole table, not within this read: with two new
            // units already there, the next one is 256 + 2 = 258. find_new_row_by_id depends on
            // this.
            const int64_t id = info.first_new_id + static_cast<int64_t>(p);
            if (id >= info.end_id) {
                return fail(format_text("%s has %u records, past the %d the build holds", info.name,
                                        static_cast<unsigned>(table.new_rows.size()),
                                        info.end_id - info.first_new_id));
            }
            table.new_rows[p].id = static_cast<int32_t>(id);
        }
    }

    // The animation scripts' text joins the fingerprint, so that a copy with other scripts never passes for
    // this one.
    std::string iscript;
    // A mod without iscript.txt is accepted and simply has no scripts. The text is only kept in
    // the read here; nothing in this function parses it.
    if (iscript_text != nullptr || read_text_file(data_folder, "iscript.txt", &iscript)) {
        const std::string& scripts = iscript_text != nullptr ? *iscript_text : iscript;
        hash_mod_file(hash, "iscript.txt", scripts);
        read.has_scripts = true;
        read.scripts     = scripts;
    }
    return true;
}

bool build_mod_read_rows(PortModRead& read) {
    PortModTables&                                       store     = mod_tables();
    std::array<std::vector<PortModRow>, kModTableCount>& edits     = read.edits;
    const std::array<size_t, kModTableCount>&            first_new = read.first_new;
    std::vector<PortModRow*>                             touched;
    // All edits, in every table, go before the first new row, so that a new row based on an edited
    // one starts from the edited values whichever name sorts first.
    for (int t = 0; t < kModTableCount; ++t) {
        for (PortModRow& row : edits[t]) {
            if (!apply_row_edit(t, row, touched)) {
                return false;
            }
        }
    }
    for (int t = 0; t < kModTableCount; ++t) {
        std::vector<PortModRow>& rows = store.tables[t].new_rows;
        // Some of these rows may already be finished as the base of another; build_new_row returns
        // at once for them.
        for (size_t p = first_new[t]; p < rows.size(); ++p) {
            if (!build_new_row(t, rows[p])) {
                return false;
            }
        }
    }
    return true;
}

// A view of the images this read added, for a caller that works on them between the steps. It
// points into the table's vector, so adding or restoring rows ends its use. The minimum guards
// against a table that has become shorter since the read began, which gives an empty view.
std::span<PortModRow> mod_read_new_images(const PortModRead& read) {
    std::vector<PortModRow>& images = mod_tables().tables[kModImages].new_rows;
    const size_t             first  = std::min(read.first_new[kModImages], images.size());
    return std::span<PortModRow>(images).subspan(first);
}

bool finish_mod_read(PortModRead& read) {
    PortModTables&                                             store      = mod_tables();
    const std::array<std::vector<PortModRow>, kModTableCount>& edits      = read.edits;
    const std::array<size_t, kModTableCount>&                  first_new  = read.first_new;
    const PortModRoot&                                         current    = *read.root;
    const uint32_t                                             load_index = read.load_index;
    std::vector<PortModRow>&                                   units      = store.tables[kModUnits].new_rows;
    // A loop of its own over all units, after every row of every table is built: it takes values
    // from finished rows, and the checks that follow see the result.
    for (size_t p = first_new[kModUnits]; p < units.size(); ++p) {
        if (!apply_unit_looks(units[p])) {
            return false;
        }
    }
    for (size_t p = first_new[kModUnits]; p < units.size(); ++p) {
        if (!check_add_on(units[p])) {
            return false;
        }
    }
    // The units' own console pictures: the new rows', then the edits' over them.
    for (size_t p = first_new[kModUnits]; p < units.size(); ++p) {
        if (!read_unit_pictures(units[p])) {
            return false;
        }
    }
    for (const PortModRow& edit : edits[kModUnits]) {
        if (!read_unit_pictures(edit)) {
            return false;
        }
    }
    if (!read_requires_of_tables(first_new, edits)) {
        return false;
    }
    // The races name the rows of this reading and those before it, so they are read after every row; a
    // reading with races replaces those of the readings before it.
    const bool has_races = json_member(current.json, "races").kind != kJsonAbsent;
    // The first read after a reset clears whatever races are left. A later read without a "races"
    // member leaves those of the earlier reads in place.
    if (has_races || load_index == 1) {
        clear_mod_races();
    }
    if (has_races && !read_mod_races()) {
        return false;
    }
    for (const PortModRow& edit : edits[kModUnits]) {
        const PortJson& name = json_member(*edit.value, "name");
        // Kept by unit id, as units have no label column to hold a string id. When several edits
        // name the same unit, the last one read stays.
        if (name.kind == kJsonString) {
            store.edited_unit_names[edit.id] = name.text;
        }
    }
    if (!read_hooks_of_tables(current.json, read.data_folder, load_index, first_new, edits, read.hash)) {
        return false;
    }
    // The cards name the rows of this read and those before it, and a cast's computer call a function of
    // the scripts just taken in.
    if (const PortJson& cards = json_member(current.json, "cards");
        cards.kind != kJsonAbsent && !read_cards_of_read(cards)) {
        return false;
    }
    // Comes last, so a read that fails in any step above leaves the counts as they were, and ids
    // of its half-made rows lie outside them.
    update_table_counts();
    return true;
}

// --- snapshots ---------------------------------------------------------------------------------------------

void save_mod_tables(PortModTablesSnapshot& snapshot) {
    const PortModTables& store = mod_tables();
    snapshot.holds             = true;
    for (int t = 0; t < kModTableCount; ++t) {
        snapshot.new_rows[t]    = store.tables[t].new_rows;
        snapshot.edited_rows[t] = store.tables[t].edited_rows;
    }
    // Only the number of roots is saved. Rows copied into the snapshot point into those roots, and
    // as reads only add to the end of the list, the number is enough to find the later ones.
    snapshot.root_count        = store.roots.size();
    snapshot.script_ids        = store.script_ids;
    snapshot.strings           = store.strings;
    snapshot.cards             = store.cards;
    snapshot.edited_unit_names = store.edited_unit_names;
    snapshot.unit_pictures     = store.unit_pictures;
    snapshot.row_counts        = store.row_counts;
    snapshot.mod_load_index    = store.mod_load_index;
    snapshot.load_folders      = store.load_folders;
    snapshot.requirements      = store.requirements;
    snapshot.marks             = store.marks;
    snapshot.races             = save_mod_races();
    snapshot.tilesets          = mod_tilesets();
}

void restore_mod_tables(const PortModTablesSnapshot& snapshot) {
    // A snapshot that was never filled would empty all the tables, so it is ignored.
    if (!snapshot.holds) {
        return;
    }
    PortModTables& store = mod_tables();
    // The new images of the reads after the snapshot lose their frames and their art, so that a later read
    // giving those ids starts from nothing.
    const int32_t kept_images =
        mod_table_info(kModImages).first_new_id + static_cast<int32_t>(snapshot.new_rows[kModImages].size());
    // Runs while the rows to be dropped are still in the table, as their ids are needed for the
    // event. With two new images in the snapshot, the ids from 1001 on are announced and then
    // dropped.
    for (const PortModRow& image : store.tables[kModImages].new_rows) {
        if (image.id >= kept_images) {
            mod_image_forgotten.raise(ModImageForgotten{image.id});
        }
    }
    drop_mod_images_from(kept_images);
    mod_tilesets() = snapshot.tilesets;
    // Only new and edited rows are put back. The classic data, layouts and cached rows do not
    // depend on the mod, so they stay and need not be read again.
    for (int t = 0; t < kModTableCount; ++t) {
        store.tables[t].new_rows    = snapshot.new_rows[t];
        store.tables[t].edited_rows = snapshot.edited_rows[t];
    }
    // The rows put back refer only to roots read before the snapshot; the later ones go.
    if (store.roots.size() > snapshot.root_count) {
        store.roots.resize(snapshot.root_count);
    }
    store.script_ids        = snapshot.script_ids;
    store.strings           = snapshot.strings;
    store.cards             = snapshot.cards;
    store.edited_unit_names = snapshot.edited_unit_names;
    store.unit_pictures     = snapshot.unit_pictures;
    store.row_counts        = snapshot.row_counts;
    store.mod_load_index    = snapshot.mod_load_index;
    store.load_folders      = snapshot.load_folders;
    store.requirements      = snapshot.requirements;
    store.marks             = snapshot.marks;
    // The scripts and hooks of the loads after the snapshot go with their rows.
    drop_script_loads_after(static_cast<int32_t>(snapshot.mod_load_index));
    // Scripts and statuses are dropped by load number. The store's own counter went back to the
    // same number above, so the next read reuses the numbers freed here.
    drop_statuses_after(snapshot.mod_load_index);
    restore_mod_races(snapshot.races);
}

void reset_mod_tables() {
    // Frees all roots and rows, and the classic data with them, so each table is read from the
    // game's files again when next needed. No pointer to a row may be kept over this call.
    mod_tables() = empty_store();
    restore_mod_races(PortModRaceState{});
    reset_builtin_names();
    clear_mod_images();
    clear_mod_tilesets();
    // Clears the id, name and dependencies and sets the fingerprint to zeros, so no mod counts as
    // active any more.
    set_loaded_mod(std::string(), std::string(), std::string(), nullptr);
    reset_hook_table();
    reset_statuses();
    std::lock_guard<std::mutex> lock(folders_mutex());
    mod_folders().clear();
}

int type_id_by_name(const char* table, const char* name) {
    // Null arguments are answered here because both are turned into string views below, and making
    // one from a null pointer is undefined.
    if (table == nullptr || name == nullptr) {
        return -1;
    }
    return row_id_by_name(mod_table_index(table), name);
}
