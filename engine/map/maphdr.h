// The scenario data of a map: "dunmedit\scenario.chk", a flat run of tagged sections.
//
// Each section is a 4-character tag, a 32-bit body size and the body, one after another with no header,
// padding or terminator; a tag may occur more than once. A reader never acts on the file's order: it walks
// the file once into a list of sections, then runs a handler list (one per format version and purpose)
// over it, so that the list decides which kind of section is applied first and a handler sees every
// occurrence of its tag. The file comes from a map archive that anyone can make, so the walk computes every
// position in 64 bits against the data's end, and each handler checks its size before it copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KovelArchive;

// section_tag: the tag as the file stores it, compared as one little-endian 32-bit value.
constexpr uint32_t section_tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) |
           (uint32_t(uint8_t(text[2])) << 16) | (uint32_t(uint8_t(text[3])) << 24);
}

inline constexpr const char* kScenarioFileName = "dunmedit\\scenario.chk";
// The largest scenario a map archive may hold, far above the largest map's (the tile sections of a 1,024 x
// 1,024-tile map take a few MiB) and as large as the largest file the lobby sends: a larger claim is refused
// before room is made for it, since a small archive of a compressed scenario may claim up to 2 GiB.
inline constexpr uint32_t kScenarioMaxBytes = 64u << 20;

// What a handler receives: the end of the whole file's data, this section's body, tag and declared size.
struct ScenarioSectionRef {
    const uint8_t* end;
    const uint8_t* body;
    uint32_t       tag;
    uint32_t       size;
};

// A handler returns 1 to go on and 0 to fail the whole read.
using ScenarioSectionHandler = int (*)(const ScenarioSectionRef* section, uint32_t size, void* user);

struct ScenarioSection {
    uint32_t               tag;
    ScenarioSectionHandler handler;
    uint8_t                required;
};

struct ScenarioSectionList {
    const ScenarioSection* entries;
    uint32_t               count;
};

// The lists of one format version: 0 game-list header, 1 briefing, 2 melee data, 3 map-settings data.
inline constexpr int kHeaderList      = 0;
inline constexpr int kBriefingList    = 1;
inline constexpr int kMeleeList       = 2;
inline constexpr int kMapSettingsList = 3;

struct ScenarioVersion {
    uint32_t            version;
    ScenarioSectionList lists[4];
    uint32_t            needs_expansion;
};

inline constexpr int kScenarioVersionCount = 7;
inline constexpr int kSectionListRoom      = 24;

#pragma pack(push, 1)
struct ScenarioHeader {
    uint16_t name_string;         // map string number of the name (0 none)
    uint16_t description_string;  // map string number of the description
    uint8_t  forces[20];          // the "FORC" body as stored
    uint32_t version;             // from "VER "
    uint32_t condition_kind;      // 0 none, 1..6
};
#pragma pack(pop)
static_assert(sizeof(ScenarioHeader) == 32);

// The read kinds of read_scenario_from_memory.
inline constexpr int kReadHeader   = 1;
inline constexpr int kReadGameData = 2;

/*
==========
run_section_list

Walks data (size bytes) into sections and runs the handler list over them: 0 when a required tag is
missing (then no handler runs) or a handler returns 0 (what ran before stays applied), else 1.
==========
*/
int run_section_list(const uint8_t* data, uint32_t size, const ScenarioSection* entries, uint32_t count,
                     void* user);

/*
==========
read_section_body

Copies the section's declared size of body to destination; 0 without copying when the body would end past
the end of the data.
==========
*/
int read_section_body(const ScenarioSectionRef* section, void* destination);

// build_section_tables: the 7 version records (59, 63, 205, 64, 206, 1064, 1206), built on the first call.
const ScenarioVersion* build_section_tables();

// find_scenario_version: runs the probe list ("TYPE", "VER ") into header and returns the record of its
// version, or null when the version is unknown or needs the expansion while it is off.
const ScenarioVersion* find_scenario_version(const uint8_t* data, uint32_t size, ScenarioHeader* header);

// map_read_refusal: why the last reading of a map that returned 0 refused it ("no such file", "not a map
// archive", "its MTXM section is damaged", ...); empty after a reading that succeeded. note_map_refusal
// keeps the first reason of a reading, so that a later step's failure does not hide the cause.
const std::string& map_read_refusal();
void               note_map_refusal(std::string reason);
void               clear_map_refusal();

// The readers. Each returns 1 or 0; a path or header that is missing sets the last error 87.
int read_scenario_header(const char* path, ScenarioHeader* header);
// A game-data read takes `map_settings`: the game's template keeps the map's own settings (no victory rule,
// start units or lock of its own), which chooses the map's section list and what its sections place.
int read_scenario_game_data(const char* path, bool map_settings);
int read_scenario_from_memory(const uint8_t* data, uint32_t size, int kind, ScenarioHeader* header,
                              bool map_settings);
// game_data_keeps_map_settings: while a game's data is read (and after, until the next read), whether that
// game keeps the map's own settings, as its reader was told. note_game_data_settings sets it for a section
// handler run alone, outside a read.
bool game_data_keeps_map_settings();
void note_game_data_settings(bool map_settings);
// read_scenario_briefing: the briefing list of the current map; the map archive stays open.
int read_scenario_briefing();
// read_scenario_chk: the raw scenario bytes of the map at path in a new block (release it with
// free_scenario_chk), or null with *size 0.
uint8_t* read_scenario_chk(const char* path, uint32_t* size);
void     free_scenario_chk(uint8_t* block);
// read_scenario_chk_beside: as read_scenario_chk, with the current map's own archive set aside for the read
// and restored after it, so that a map read beside the game's leaves the game's open.
uint8_t* read_scenario_chk_beside(const char* path, uint32_t* size);

// --- the map archive ---------------------------------------------------------------------------------------

// The archive of the map being read or played, or null.
KovelArchive* current_map_archive();

// open_map_archive_checked: opens the map archive at path and finds its condition kind (0 when none or when
// the signature fails); keep hands the archive back, else it is closed. 0 when it cannot be opened.
int open_map_archive_checked(const char* path, uint32_t* kind, int keep, KovelArchive** archive);
// open_current_map_archive: the current map's archive becomes the current map archive; for a campaign
// mission the mission's folder is copied into folder_out instead.
int open_current_map_archive(char* folder_out, uint32_t length);
// close_map_archive: 1 when none was open, else the close result.
int close_map_archive();

// --- condition files and the map signature ----------------------------------------------------------------

struct ConditionFile {
    char     name[20];
    uint32_t kind;
};
inline constexpr int       kConditionFileCount = 9;
extern const ConditionFile condition_files[kConditionFileCount];

// The league number that a kind-5 condition file pairs with ("League_%d.cnd"); 0 at start.
extern uint8_t condition_league_number;

using ConditionFileCallback = int (*)(const char* name, uint32_t kind, void* context);
// for_each_condition_file: kinds 6 down to 1, each kind's entries from the last to the first, until the
// callback returns 0.
void for_each_condition_file(ConditionFileCallback callback, void* context);

struct ConditionSearch {
    KovelArchive* archive;
    uint32_t      kind;
};
// find_condition_file: the readers' callback; records the kind and stops at the first file the archive has.
int find_condition_file(const char* name, uint32_t kind, void* context);

// verify_map_signature: *ok = 1 when the map file at path ends with a signature the maker's key verifies;
// returns 0 when ok is missing or the file cannot be read.
int verify_map_signature(const char* path, int* ok);

// --- section handlers -------------------------------------------------------------------------------------
// Header list (user record: the ScenarioHeader).
int read_map_type(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_version(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_dimensions(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_era(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_owners(const ScenarioSectionRef* section, uint32_t size, void* user);
// read_map_start_owners: "UNIT" of the header and briefing lists: the classic slots that own a start
// location (map_start_owners), then the extended slots' marks.
int read_map_start_owners(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_sides(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_scenario_properties(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_forces(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_vcod(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_strings(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_strings_extended(const ScenarioSectionRef* section, uint32_t size, void* user);
// Game-data lists (no user record).
int read_map_tiles(const ScenarioSectionRef* section, uint32_t size, void* user);
// publish_map_terrain: the map's grids as they stand become the pathfinder's terrain (after the tiles
// section, and after a saved game put its grids back).
void publish_map_terrain();
int  read_map_mask(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_sprites(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_units(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_unit_properties(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_locations_64(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_locations_255(const ScenarioSectionRef* section, uint32_t size, void* user);
int  read_map_triggers(const ScenarioSectionRef* section, uint32_t size, void* user);
// The program's "VQTE" section: the trigger masks of extended players.
int read_map_vqte(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_briefing(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_colours(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_custom_colours(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_unit_settings(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_unit_settings_extended(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_upgrade_settings(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_upgrade_settings_extended(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_tech_settings(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_tech_settings_extended(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_unit_availability(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_upgrade_levels(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_upgrade_levels_extended(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_tech_state(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_tech_state_extended(const ScenarioSectionRef* section, uint32_t size, void* user);

// --- placing the map's units ------------------------------------------------------------------------------
struct CUnit;
// The fields a map's "UNIT" record gives a new unit, as the record stores them (from offset 12 on).
struct MapUnitProperties {
    uint16_t state_allowed;  // bit 0 cloaked, 1 burrowed, 2 lifted, 3 hallucinated, 4 invincible
    uint16_t valid_fields;   // bit 1 hit points, 2 shields, 3 energy, 4 resources, 5 hangar
    uint8_t  hit_points_percent;
    uint8_t  shields_percent;
    uint8_t  energy_percent;
    uint32_t resources;
    uint16_t hangar_count;
    uint16_t states;
};
// create_map_unit: one unit the map places; null for a refused type, a failed creation or no free spot.
CUnit* create_map_unit(int unit_type, int32_t x, int32_t y, int owner);
// apply_map_unit_properties: a "UNIT" record's fields from offset 12 on, for a new unit.
void apply_map_unit_properties(CUnit* unit, const MapUnitProperties& properties);
// refresh_map_units: every unit on the map takes its sight state anew.
void refresh_map_units();

// The placed-unit links of "UNIT": a unit's serial and the serial of the unit it names (0 none).
struct MapUnitLink {
    uint32_t serial;
    uint32_t linked_serial;
    CUnit*   unit;
};
// pair_map_unit_links: calls pair(a, b) for each two entries that name each other, in list order; each
// entry joins one pair at most.
void pair_map_unit_links(const MapUnitLink* links, size_t count, void (*pair)(CUnit* a, CUnit* b));
