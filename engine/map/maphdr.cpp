/*
 * Reads a map's scenario, the sectioned data inside a map archive or a mission's folder, and hands
 * its sections to their handlers. A read loads the scenario block, finds its version with a
 * two-section probe, then runs that version's header, briefing, melee or map-settings list over
 * the same block. The lists are built once from constant base tables and shared by every read. One
 * current map archive is kept as shared state, which most readers open and close around their
 * work. Tournament condition files are looked up in the same archive and count when the map's
 * signature verifies.
 */
#include "map/maphdr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/map_colour_events.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "map/map_players.h"
#include "map/mapload.h"
#include "platform/files.h"
#include "port/base/port_error.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelsha.h"
#include "port/svc/svc_modes.h"

namespace {
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kFileInvalid      = 1006;
}  // namespace

// --- the lists ---------------------------------------------------------------------------------------------

namespace {

// Index r here is also the index in version_records and in the copies table of
// build_section_tables, so the three must be changed together. Indices 3 and up (64, 206, 1064,
// 1206) are the versions that get the extended strings.
constexpr uint32_t kVersionWords[kScenarioVersionCount] = {59, 63, 205, 64, 206, 1064, 1206};

// One row of a base table: the tag as readable text, its handler, and whether a map must have the
// section. build_list turns it into a ScenarioSection with the tag packed into a word.
struct BaseEntry {
    const char*            tag;
    ScenarioSectionHandler handler;
    bool                   required;
};

// Packs four characters with the first in the low byte, so "DIM " becomes 0x204D4944. The casts
// through uint8_t keep a character above 127 from spreading its sign bit into the other bytes.
uint32_t tag_of(const char* text) {
    return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) |
           (uint32_t(uint8_t(text[2])) << 16) | (uint32_t(uint8_t(text[3])) << 24);
}

// No "UNIT" row stands here, so build_list adds an optional one with read_map_start_owners in
// place of read_map_units. The briefing table gets the same addition.
const BaseEntry kHeaderEntries[] = {
    {"VER ", read_map_version, true},
    {"DIM ", read_map_dimensions, true},
    {"ERA ", read_map_era, true},
    {"OWNR", read_map_owners, true},
    {"SIDE", read_map_sides, true},
    {"STR ", read_map_strings, true},
    {"SPRP", read_map_scenario_properties, true},
    {"FORC", read_map_forces, true},
    {"VCOD", read_map_vcod, true},
};
const BaseEntry kBriefingEntries[]   = {{"STR ", read_map_strings, true}, {"MBRF", read_map_briefing, true}};
const BaseEntry kMelee4Entries[]     = {{"STR ", read_map_strings, true},
                                        {"MTXM", read_map_tiles, true},
                                        {"THG2", read_map_sprites, true},
                                        {"UNIT", read_map_units, true}};
// The rows of kMelee4Entries plus a required "COLR". Version 205 and its copies use this table,
// versions 59 and 63 and theirs the shorter one.
const BaseEntry kMelee5Entries[]     = {{"STR ", read_map_strings, true},
                                        {"MTXM", read_map_tiles, true},
                                        {"THG2", read_map_sprites, true},
                                        {"UNIT", read_map_units, true},
                                        {"COLR", read_map_colours, true}};
// The plain settings sections are required here and their "x" forms optional, so a map may carry
// either the plain ones alone or both. build_section_tables derives version 63's table from this
// one, so a row changed here changes there too.
const BaseEntry kSettings59Entries[] = {
    {"STR ", read_map_strings, true},
    {"MTXM", read_map_tiles, true},
    {"THG2", read_map_sprites, true},
    {"MASK", read_map_mask, true},
    {"UNIS", read_map_unit_settings, true},
    {"UPGS", read_map_upgrade_settings, true},
    {"TECS", read_map_tech_settings, true},
    {"PUNI", read_map_unit_availability, true},
    {"UPGR", read_map_upgrade_levels, true},
    {"PTEC", read_map_tech_state, true},
    {"UNIx", read_map_unit_settings_extended, false},
    {"UPGx", read_map_upgrade_settings_extended, false},
    {"TECx", read_map_tech_settings_extended, false},
    {"PUPx", read_map_upgrade_levels_extended, false},
    {"PTEx", read_map_tech_state_extended, false},
    {"UNIT", read_map_units, true},
    {"UPRP", read_map_unit_properties, true},
    {"MRGN", read_map_locations_64, true},
    {"TRIG", read_map_triggers, true},
};
// Here the "x" forms are the required ones, and "UNIS", "UPGS", "TECS", "UPGR" and "PTEC" are not
// listed at all. "PUNI" has no other form and stays.
const BaseEntry kSettings205Entries[] = {
    {"STR ", read_map_strings, true},
    {"MTXM", read_map_tiles, true},
    {"THG2", read_map_sprites, true},
    {"MASK", read_map_mask, true},
    {"UNIx", read_map_unit_settings_extended, true},
    {"UPGx", read_map_upgrade_settings_extended, true},
    {"TECx", read_map_tech_settings_extended, true},
    {"PUNI", read_map_unit_availability, true},
    {"PUPx", read_map_upgrade_levels_extended, true},
    {"PTEx", read_map_tech_state_extended, true},
    {"UNIT", read_map_units, true},
    {"UPRP", read_map_unit_properties, true},
    {"MRGN", read_map_locations_255, true},
    {"TRIG", read_map_triggers, true},
    {"COLR", read_map_colours, true},
};

// A view of a base table that owns nothing. The tables differ in length, and this gives them one
// type that fits in BaseVersion.
struct BaseList {
    const BaseEntry* entries;
    uint32_t         count;
};

// Takes the array by reference so that N comes from its type, and a row added to a table needs no
// count changed elsewhere.
template <size_t N>
constexpr BaseList base_list(const BaseEntry (&entries)[N]) {
    return {entries, static_cast<uint32_t>(N)};
}

// The four lists lie in the order header, briefing, melee, map settings, and are later picked by
// kHeaderList, kBriefingList, kMeleeList and kMapSettingsList. An initialiser in another order
// would run the wrong handlers.
struct BaseVersion {
    BaseList lists[4];
    uint32_t needs_expansion;
};

// The finished lists live here, and the version records point into this room, so it must last as
// long as they do. build_list does not check the room: the longest list is version 64's map
// settings, 3 program sections, 19 base rows, "STRx" and "CRGB", so kSectionListRoom has to be at
// least 24.
ScenarioSection section_room[kScenarioVersionCount][4][kSectionListRoom];
ScenarioVersion version_records[kScenarioVersionCount];

// What is run before the version is known: "VER " is required and "TYPE" is not.
// find_scenario_version passes the count 2 by hand, which must follow a change here.
const ScenarioSection kProbeList[] = {
    {section_tag("TYPE"), read_map_type, 0},
    {section_tag("VER "), read_map_version, 1},
};

// One list of a record: the program's sections first, then the base entries with the changes of the
// formats that know extended strings, extra colours and the header's start-location marks.
ScenarioSectionList build_list(ScenarioSection* room, const BaseList& base, bool extended_strings,
                               bool data_list) {
    uint32_t n   = 0;
    auto     add = [&](const char* tag, ScenarioSectionHandler handler, bool required) {
        room[n++] = {tag_of(tag), handler, static_cast<uint8_t>(required ? 1 : 0)};
    };
    add("VQPL", read_map_vqpl, false);
    add("VQRG", read_map_vqrg, false);
    add("VQTE", read_map_vqte, false);
    bool has_units = false;
    for (uint32_t i = 0; i < base.count; ++i) {
        const BaseEntry& entry   = base.entries[i];
        bool             strings = std::strcmp(entry.tag, "STR ") == 0;
        has_units                = has_units || std::strcmp(entry.tag, "UNIT") == 0;
        // Where extended strings are known, "STR " stops being required, since such a map may
        // bring its strings in "STRx" instead. In the older versions it keeps the base table's
        // flag.
        add(entry.tag, entry.handler, entry.required && !(strings && extended_strings));
        if (strings && extended_strings) {
            add("STRx", read_map_strings_extended, false);
        }
    }
    if (data_list) {
        add("CRGB", read_map_custom_colours, false);
    }
    // The header and briefing lists reach this. They need no units placed, yet the section still
    // goes to a handler, read_map_start_owners.
    if (!has_units) {
        add("UNIT", read_map_start_owners, false);
    }
    return {room, n};
}

}  // namespace

// Builds all seven records on the first call and gives back the same array afterwards, so its
// pointers stay good for the whole run. A non-zero version word in record 0 means built, which is
// why the loop below runs downward and finishes record 0 last.
const ScenarioVersion* build_section_tables() {
    if (version_records[0].version != 0) {
        return version_records;
    }
    const BaseVersion v59 = {{base_list(kHeaderEntries), base_list(kBriefingEntries),
                              base_list(kMelee4Entries), base_list(kSettings59Entries)},
                             0};
    // Version 63 differs from 59 only in the location count of its "MRGN" handler.
    static BaseEntry settings63[std::size(kSettings59Entries)];
    for (size_t i = 0; i < std::size(kSettings59Entries); ++i) {
        settings63[i] = kSettings59Entries[i];
        // The row is found by its handler, not by its position, so rows may be moved in the base
        // table without breaking this.
        if (settings63[i].handler == read_map_locations_64) {
            settings63[i].handler = read_map_locations_255;
        }
    }
    const BaseVersion  v63  = {{v59.lists[0], v59.lists[1], v59.lists[2], base_list(settings63)}, 0};
    const BaseVersion  v205 = {{base_list(kHeaderEntries), base_list(kBriefingEntries),
                                base_list(kMelee5Entries), base_list(kSettings205Entries)},
                               1};
    // Which base each version takes, by index: 64 and 1064 use version 63's lists, 206 and 1206
    // use version 205's, and with them its need for the expansion.
    const BaseVersion* copies[kScenarioVersionCount] = {&v59, &v63, &v205, &v63, &v205, &v63, &v205};
    for (int r = kScenarioVersionCount - 1; r >= 0; --r) {
        ScenarioVersion& record = version_records[r];
        for (int list = 0; list < 4; ++list) {
            // r >= 3 turns on "STRx", and the melee and map-settings lists, the two that load game
            // data, also take "CRGB". The base lists are copied into section_room, so the local
            // BaseVersion values may go when this function returns.
            record.lists[list] = build_list(section_room[r][list], copies[r]->lists[list], r >= 3,
                                            list == kMeleeList || list == kMapSettingsList);
        }
        record.needs_expansion = copies[r]->needs_expansion;
        // The version word goes in last: a non-zero first record is what marks the table as built.
        record.version = kVersionWords[r];
    }
    return version_records;
}

// Clears the header, lets the probe fill it, then looks for a record with exactly the version
// found. The result is null when the probe fails, when no record matches, or when the record needs
// the expansion and expansion_mode is 0. Because of the clearing, a caller must set its own header
// fields after this call.
const ScenarioVersion* find_scenario_version(const uint8_t* data, uint32_t size, ScenarioHeader* header) {
    std::memset(header, 0, sizeof(*header));
    const ScenarioVersion* records = build_section_tables();
    if (run_section_list(data, size, kProbeList, 2, header) == 0) {
        return nullptr;
    }
    for (int r = kScenarioVersionCount - 1; r >= 0; --r) {
        if (records[r].version != header->version) {
            continue;
        }
        if (records[r].needs_expansion != 0 && expansion_mode == 0) {
            note_map_refusal("it is a map of the expansion, which this game does not play");
            return nullptr;
        }
        return &records[r];
    }
    return nullptr;
}

// --- condition files -------------------------------------------------------------------------------------

// The files named after outside organisations keep the others' pattern with names of our own.
const ConditionFile condition_files[kConditionFileCount] = {
    {"Orlenvik_2.cnd", 1}, {"Ladder_2.cnd", 1},  {"Kestrel_1.cnd", 3},
    {"Ladder_3.cnd", 1},   {"Ladder_4.cnd", 2},  {"Marrowcup_1.cnd", 4},
    {"Tollgate_1.cnd", 3}, {"Fenwick_3.cnd", 6}, {"Tourn_1.cnd", 5},
};

// Names the second file that a kind 5 map must hold: with 3 here, find_condition_file asks for
// "League_3.cnd".
uint8_t condition_league_number = 0;

// Calls back from kind 6 down to kind 1, and within a kind from the end of the table to its start:
// Fenwick_3, Tourn_1, Marrowcup_1, Tollgate_1, Kestrel_1 and so on. A callback that returns 0 ends
// the walk, so the first match it stops at has the highest kind.
void for_each_condition_file(ConditionFileCallback callback, void* context) {
    if (callback == nullptr) {
        kovel_set_last_error(kInvalidParameter);
        return;
    }
    for (uint32_t kind = 6; kind >= 1; --kind) {
        for (int i = kConditionFileCount - 1; i >= 0; --i) {
            if (condition_files[i].kind == kind && callback(condition_files[i].name, kind, context) == 0) {
                return;
            }
        }
    }
}

namespace {

// Tests presence by opening the file and closing it at once; its contents are not read.
bool archive_has_file(KovelArchive* archive, const char* name) {
    void* file = nullptr;
    if (kovel_file_open_ex(archive, name, 0, &file) == 0 || file == nullptr) {
        return false;
    }
    kovel_file_close(static_cast<KovelFile*>(file));
    return true;
}

}  // namespace

// A callback for for_each_condition_file whose context must be a ConditionSearch with an open
// archive. It returns 1 to go on and 0 to stop, either at a match, with the kind stored, or on a
// null argument, with the kind left as it was.
int find_condition_file(const char* name, uint32_t kind, void* context) {
    if (name == nullptr || context == nullptr) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    auto* search = static_cast<ConditionSearch*>(context);
    if (!archive_has_file(search->archive, name)) {
        return 1;
    }
    // A kind 5 file does not count by itself. Without the league file beside it the search goes
    // on, and the map may still match a file of kind 4 or lower.
    if (kind == 5) {
        char league[32];
        std::snprintf(league, sizeof(league), "League_%d.cnd", condition_league_number);
        if (!archive_has_file(search->archive, league)) {
            return 1;
        }
    }
    search->kind = kind;
    return 0;
}

namespace {

// The maker's public key for signed maps: 2,048 bits, exponent 65,537. Only maps the maker signs carry
// their condition kind; every other map loads with kind 0.
const uint8_t kMakerExponent[4] = {0x01, 0x00, 0x01, 0x00};
uint8_t       maker_modulus_bytes[256];

// Fills the table on the first call and returns the same 256 bytes each time.
const uint8_t* maker_modulus() {
    static bool made = false;
    if (!made) {
        // A fixed odd number with its top bit set, written out by a small generator so that the table is
        // reproducible from this line: the key's value is ours, its size and place are the format's.
        uint32_t state = 0x4B3F1D27u;
        for (uint8_t& byte : maker_modulus_bytes) {
            state = state * 1103515245u + 12345u;
            byte  = static_cast<uint8_t>(state >> 16);
        }
        // The bytes run from least to most significant: bit 0 of the first makes the number odd,
        // and bit 7 of the last gives it its full 2,048 bits.
        maker_modulus_bytes[0] |= 1;
        maker_modulus_bytes[255] |= 0x80;
        made = true;
    }
    return maker_modulus_bytes;
}

}  // namespace

// The return value says whether the check could be made, and *ok whether the signature held, so
// callers must test both. An unreadable file gives 0 in both; a readable map with no valid
// signature gives 1 and leaves *ok at 0.
int verify_map_signature(const char* path, int* ok) {
    if (ok == nullptr) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (path == nullptr || !plat::read_file(path, bytes)) {
        *ok = 0;
        return 0;
    }
    // The file's name without its folders goes into the check, so "maps\duel.scm" is checked as
    // "duel.scm". Both kinds of slash count as separators.
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    *ok = verify_signed_data(name, bytes.data(), bytes.size(), maker_modulus(), 256, kMakerExponent, 4) == 1;
    return 1;
}

// --- the map archive -------------------------------------------------------------------------------------

namespace {
// The current map archive, or null. It is owned here and closed through close_map_archive;
// read_scenario_chk_beside sets it aside for a while.
KovelArchive* map_archive = nullptr;
// Map archives sit in the search list above the game's data, so that a map's own files win.
constexpr uint32_t kMapArchivePriority = 9000;

// A map whose archive, or a file of it, the data layer refused for its structures says why on standard
// error, as a malformed section does: players trade maps, and "unreadable" alone leaves them guessing.
void report_refused_archive(const char* path) {
    if (const char* why = kovel_last_refusal(); *why != 0) {
        note_map_refusal(std::string("the archive is refused: ") + why);
        std::fprintf(stderr, "map: %s: the archive is refused: %s; the map is not loaded\n", path, why);
    }
}

// kovel_archive_open for a map, reporting a refusal.
int open_map_file(const char* path, KovelArchive** out) {
    if (kovel_archive_open(path, kMapArchivePriority, 0, out) != 0) {
        return 1;
    }
    report_refused_archive(path);
    return 0;
}
}  // namespace

KovelArchive* current_map_archive() {
    return map_archive;
}

// Having nothing open counts as success, so callers close without asking first. The pointer is
// dropped whatever the close returns, so the same archive is not closed twice.
int close_map_archive() {
    if (map_archive == nullptr) {
        return 1;
    }
    int result  = kovel_archive_close(map_archive);
    map_archive = nullptr;
    return result;
}

// Opens an archive of its own and leaves the current map archive alone. With keep set and archive
// given, the caller receives the open archive and must close it; otherwise it is closed here. When
// the open fails, neither *kind nor *archive is written.
int open_map_archive_checked(const char* path, uint32_t* kind, int keep, KovelArchive** archive) {
    if (path == nullptr || *path == 0) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    KovelArchive* opened = nullptr;
    if (open_map_file(path, &opened) == 0) {
        return 0;
    }
    ConditionSearch search{opened, 0};
    for_each_condition_file(find_condition_file, &search);
    if (search.kind != 0) {
        int ok = 0;
        if (verify_map_signature(path, &ok) == 0 || ok != 1) {
            search.kind = 0;
        }
    }
    if (kind != nullptr) {
        *kind = search.kind;
    }
    if (keep != 0 && archive != nullptr) {
        *archive = opened;
    } else {
        kovel_archive_close(opened);
    }
    return 1;
}

// Closes the previous archive in every case. A campaign mission lies in a folder, so nothing is
// opened and its path is copied to folder_out, cut to length if need be; for other maps folder_out
// is not touched.
int open_current_map_archive(char* folder_out, uint32_t length) {
    close_map_archive();
    if (current_mission_index != 0) {
        if (folder_out == nullptr || length == 0) {
            kovel_set_last_error(kInvalidParameter);
            return 0;
        }
        std::snprintf(folder_out, length, "%s", get_map_path(1));
        return 1;
    }
    const char* path = get_map_path(1);
    if (*path == 0) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    return open_map_file(path, &map_archive);
}

// --- the readers -----------------------------------------------------------------------------------------

namespace {

// The scenario of the map at path: its archive becomes the current map archive (or, for a campaign mission,
// the mission's folder names the file). Null when the archive or the file is missing; the archive is then
// closed again.
uint8_t* load_scenario_of(const char* path, uint32_t* size, uint32_t* kind) {
    *size = 0;
    std::string name;
    // A mission's scenario is a loose file, read with no archive and KOVEL_OPEN_LOOSE in the calls
    // below. In that case the current map archive is not replaced and kind is not written.
    if (current_mission_index != 0) {
        name = std::string(path) + "\\" + kScenarioFileName;
    } else {
        close_map_archive();
        if (open_map_file(path, &map_archive) == 0) {
            map_archive              = nullptr;
            const std::string native = plat::classic_to_native(path);
            note_map_refusal(plat::directory_exists(native) ? "it is a folder, not a map"
                             : plat::file_exists(native)    ? "it is not a map archive"
                                                            : "no such file");
            return nullptr;
        }
        // *kind is written just when a condition file is found and the signature holds, so the
        // caller must start it at 0. Readers with no use for the kind pass null and skip the
        // search.
        if (kind != nullptr) {
            ConditionSearch search{map_archive, 0};
            for_each_condition_file(find_condition_file, &search);
            int ok = 0;
            if (search.kind != 0 && verify_map_signature(path, &ok) == 1 && ok == 1) {
                *kind = search.kind;
            }
        }
        name = kScenarioFileName;
    }
    // A map archive is outside input: the size its scenario claims is checked before room is made for it.
    KovelFile* file = nullptr;
    // A file that does not open is not refused here: the load below fails on it as well and
    // reports the reason. A claim of exactly kScenarioMaxBytes passes.
    if (kovel_file_open_ex(current_mission_index != 0 ? nullptr : map_archive, name.c_str(),
                           current_mission_index != 0 ? KOVEL_OPEN_LOOSE : 0,
                           reinterpret_cast<void**>(&file)) != 0) {
        const uint32_t claimed = kovel_file_size(file, nullptr);
        kovel_file_close(file);
        if (claimed > kScenarioMaxBytes) {
            note_map_refusal("its scenario claims more bytes than a map holds");
            close_map_archive();
            kovel_set_last_error(kFileInvalid);
            return nullptr;
        }
    }
    void*    block  = nullptr;
    uint32_t length = 0;
    // The quiet load: a map without scenario data is refused, never a fatal box.
    if (kovel_file_load_ex(current_mission_index != 0 ? nullptr : map_archive, name.c_str(), &block, &length,
                           0, current_mission_index != 0 ? KOVEL_OPEN_LOOSE : 0, nullptr) == 0 ||
        block == nullptr) {
        report_refused_archive(path);
        note_map_refusal("the archive holds no scenario (" + name + ") that reads");
        close_map_archive();
        return nullptr;
    }
    *size = length;
    // The block now belongs to the caller, who releases it with kovel_file_unload. An archive
    // opened above stays open, and closing it is the caller's part too.
    return static_cast<uint8_t*>(block);
}

bool path_given(const char* path) {
    if (path == nullptr || *path == 0) {
        kovel_set_last_error(kInvalidParameter);
        return false;
    }
    return true;
}

// Set before a game-data list runs, so that section handlers, which get no such argument, can ask
// through game_data_keeps_map_settings. It keeps its last value after the read.
bool reading_with_map_settings = false;

// The game-data list of a read, its game's settings noted for the sections it runs.
const ScenarioSectionList& game_data_list(const ScenarioVersion* version, bool map_settings) {
    reading_with_map_settings = map_settings;
    return version->lists[map_settings ? kMapSettingsList : kMeleeList];
}

// No start location for any player before a map's game data is read: each UNIT section of it adds its
// own to those of the sections before it.
void clear_start_locations() {
    // Two arrays hold the start locations: the base one and an extended one for the
    // kMaxPlayerSlots - 8 slots past the first eight. Clearing one alone would leave the last
    // map's locations for the other's players.
    std::fill(std::begin(start_locations), std::end(start_locations), MapPoint16{});
    std::fill(extended_start_locations(), extended_start_locations() + (kMaxPlayerSlots - 8), MapPoint16{});
}

}  // namespace

bool game_data_keeps_map_settings() {
    return reading_with_map_settings;
}

// Sets the same flag as game_data_list, for a caller that runs sections without going through it.
void note_game_data_settings(bool map_settings) {
    reading_with_map_settings = map_settings;
}

// Fills header from the map at path and returns 0 on any failure. The block is unloaded and the
// archive closed before it returns, whether or not the version was known.
int read_scenario_header(const char* path, ScenarioHeader* header) {
    clear_map_refusal();
    if (!path_given(path) || header == nullptr) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    uint32_t kind = 0;
    uint32_t size = 0;
    uint8_t* data = load_scenario_of(path, &size, &kind);
    if (data == nullptr) {
        return 0;
    }
    const ScenarioVersion* version = find_scenario_version(data, size, header);
    int                    result  = 0;
    if (version == nullptr) {
        note_map_refusal("its scenario is of no version this game reads");
    }
    if (version != nullptr) {
        // This has to come after find_scenario_version, which zeroes the whole header.
        header->condition_kind = kind;
        note_map_being_read(path);
        reset_extended_players();
        reset_placed_unit_count();
        const ScenarioSectionList& list = version->lists[kHeaderList];
        result                          = run_section_list(data, size, list.entries, list.count, header);
    }
    kovel_file_unload(data);
    close_map_archive();
    return result;
}

// Runs the melee or the map-settings list for its effect on the game's own tables, with a null
// header; the local header serves the version probe alone.
int read_scenario_game_data(const char* path, bool map_settings) {
    clear_map_refusal();
    if (!path_given(path)) {
        return 0;
    }
    uint32_t size = 0;
    uint8_t* data = load_scenario_of(path, &size, nullptr);
    if (data == nullptr) {
        return 0;
    }
    ScenarioHeader         header{};
    const ScenarioVersion* version = find_scenario_version(data, size, &header);
    int                    result  = 0;
    if (version != nullptr) {
        const ScenarioSectionList& list = game_data_list(version, map_settings);
        // Raised after the version is accepted and before the first section runs, so a listener
        // hears of the new map ahead of its colour sections, and hears nothing of a map refused
        // for its version.
        map_colour_reading.raise({MapColourReading::Stage::map_data_begins});
        note_map_being_read(path);
        reset_extended_players();
        clear_start_locations();
        result = run_section_list(data, size, list.entries, list.count, nullptr);
    }
    kovel_file_unload(data);
    close_map_archive();
    return result;
}

// Reads as the two path readers do, but the bytes stay the caller's and no archive is opened, so
// no condition kind is looked up. A kind other than kReadHeader or kReadGameData returns 0, though
// the extended players have been reset by then.
int read_scenario_from_memory(const uint8_t* data, uint32_t size, int kind, ScenarioHeader* header,
                              bool map_settings) {
    if (data == nullptr) {
        kovel_set_last_error(kInvalidParameter);
        return 0;
    }
    ScenarioHeader local{};
    if (header == nullptr) {
        header = &local;
    }
    const ScenarioVersion* version = find_scenario_version(data, size, header);
    if (version == nullptr) {
        return 0;
    }
    note_map_being_read("(a map in memory)");
    reset_extended_players();
    if (kind == kReadHeader) {
        reset_placed_unit_count();
        const ScenarioSectionList& list = version->lists[kHeaderList];
        return run_section_list(data, size, list.entries, list.count, header);
    }
    if (kind == kReadGameData) {
        const ScenarioSectionList& list = game_data_list(version, map_settings);
        map_colour_reading.raise({MapColourReading::Stage::map_data_begins});
        clear_start_locations();
        return run_section_list(data, size, list.entries, list.count, nullptr);
    }
    return 0;
}

// Takes the current map's path itself. Unlike the header and game-data reads it does not close the
// archive, so after it current_map_archive still gives the map's archive, except for a mission,
// which opens none.
int read_scenario_briefing() {
    const char* path = get_map_path(1);
    if (!path_given(path)) {
        return 0;
    }
    uint32_t size = 0;
    uint8_t* data = load_scenario_of(path, &size, nullptr);
    if (data == nullptr) {
        return 0;
    }
    ScenarioHeader         header{};
    const ScenarioVersion* version = find_scenario_version(data, size, &header);
    int                    result  = 0;
    if (version != nullptr) {
        const ScenarioSectionList& list = version->lists[kBriefingList];
        result                          = run_section_list(data, size, list.entries, list.count, nullptr);
    }
    kovel_file_unload(data);
    return result;
}

// Gives the raw scenario block with no section run; the caller releases it with free_scenario_chk.
// It closes the current map archive, so use read_scenario_chk_beside while one is in use.
uint8_t* read_scenario_chk(const char* path, uint32_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    if (!path_given(path) || size == nullptr) {
        return nullptr;
    }
    uint8_t* data = load_scenario_of(path, size, nullptr);
    close_map_archive();
    return data;
}

// Reads another map's scenario while a map is loaded. The current archive is hidden behind a null
// pointer first, because the read closes whatever map_archive holds, and is put back afterwards.
// Until then current_map_archive does not give the loaded map's archive.
uint8_t* read_scenario_chk_beside(const char* path, uint32_t* size) {
    KovelArchive* kept = map_archive;
    map_archive        = nullptr;
    uint8_t* data      = read_scenario_chk(path, size);
    close_map_archive();
    map_archive = kept;
    return data;
}

// Accepts null, so the result of a failed read can be passed straight in.
void free_scenario_chk(uint8_t* block) {
    if (block != nullptr) {
        kovel_file_unload(block);
    }
}
