// What every section converter of a .vqm map shares: the conversion's context, the readers of numbers and
// sizes, the name tables with the resolver that turns a name or a number into an id, the player and group
// resolvers, little-endian fields, base64 data, the section lists and the map checker's report lines; and the
// map's texts: how a text field is read, encoded and numbered, and the string section built from them.
//
// A converter never stops early: a bad value records its error (the first one wins, later ones are dropped),
// takes its default and the conversion goes on, so that a map converts completely or fails with its first
// error text at the end.
//
// Numbers in map.json are doubles. Each is read once through one saturating conversion to 64 bits (so 1e300
// is the largest value, not an undefined one) and a field then keeps the low bytes its width holds; a range
// a rule checks is checked on the 64-bit value, before any bytes are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_vqm.h"

// One row of a name table: the id a name stands for.
struct PortVqmName {
    int32_t     id = 0;
    std::string name;
};

// A name table: its rows in order and the first row of each name.
struct PortVqmNameTable {
    std::vector<PortVqmName>                 rows;
    std::unordered_map<std::string, int32_t> by_name;
};

// The twelve name tables of map.json's values. The tech, upgrade and unit tables are the install's built-in
// names of those rows (port_modnames.h) with the rows the map format fixes itself; without an install only
// the fixed rows are there.
enum PortVqmTable : int32_t {
    kVqmComparisonNames,
    kVqmForceFlagNames,
    kVqmRaceNames,
    kVqmTilesetNames,
    kVqmSlotNames,
    kVqmBriefingActionNames,
    kVqmConditionNames,
    kVqmTechNames,
    kVqmActionNames,
    kVqmUpgradeNames,
    kVqmColourNames,
    kVqmUnitNames,
    kVqmTableCount,
};

// The largest size or count of map.json's "compat" object.
inline constexpr uint64_t kVqmMaxSize = 16777216;

// The most the scenario's sections may hold together: the scenario's sizes are 32-bit and the archive's
// too, and a list of small entries in map.json can ask for records far larger than the document.
inline constexpr uint64_t kVqmMaxScenarioBytes = 256ull << 20;

// The context of one conversion, created empty for each map. It moves but is not copied: its string index
// names the texts of its own string list.
struct PortVqmConverter {
    PortVqmConverter()                                   = default;
    PortVqmConverter(const PortVqmConverter&)            = delete;
    PortVqmConverter& operator=(const PortVqmConverter&) = delete;
    PortVqmConverter(PortVqmConverter&&)                 = default;
    PortVqmConverter& operator=(PortVqmConverter&&)      = default;

    std::string           error;                     // the first error; empty while the map is sound
    bool                  extended_players = false;  // slots past the eighth are used
    int32_t               slot_count       = 12;     // 12, or the number of "players" + 1 past 11 of them
    std::vector<uint64_t> trigger_masks;             // one per trigger
    bool                  places_mod_units = false;  // a unit was named by a mod's unit name
    bool                  classic_limits   = false;  // "limits" is "classic"
    bool                  check_only       = false;  // converted for the checker
    std::string           text_encoding    = "utf-8";
    uint64_t              scenario_bytes   = 0;  // the records the lists have asked for so far

    // The string list in number order (entry k is string number k + 1), the placeholders among it, the
    // number of every text given out, and the numbers of every {"string_id": N} in the document. Each text
    // is held once, by the list (whose entries never move as it grows); the index looks at them there.
    std::deque<std::string>                        strings;
    std::vector<bool>                              reserved;
    std::unordered_map<std::string_view, uint32_t> string_index;
    std::vector<int64_t>                           string_ids;
    std::unordered_set<int64_t>                    string_id_set;

    // The tech, upgrade and unit tables, made on first use from the install's names.
    PortVqmNameTable derived[3];
    bool             derived_made[3] = {false, false, false};
};

// A section of the scenario: a four-character tag and its body.
struct PortVqmSection {
    std::string          tag;
    std::vector<uint8_t> body;
};

// The map checker's report: its error and warning lines, and a converter used only to resolve names while
// checking (what its look-ups record stays in it: the conversion has reported it already).
struct PortVqmCheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    PortVqmConverter         lookups;
};

// --- context and value readers -------------------------------------------------------------------------

// vqm_set_error: keeps the text as the context's error when it has none yet.
void vqm_set_error(PortVqmConverter& context, const std::string& text);

// vqm_read_int: a number truncated toward zero (saturating at the 64-bit range), true 1, false 0; the
// default for any other kind.
int64_t vqm_read_int(const PortJson& value, int64_t fallback);

// vqm_read_size: vqm_read_int, limited to 0..kVqmMaxSize: anything past it (a negative value too) records
// "compat's KEY is past what a map holds" and reads as 0.
uint32_t vqm_read_size(PortVqmConverter& context, const PortJson& value, uint32_t fallback,
                       std::string_view key);

// vqm_names: the rows of a name table.
const PortVqmNameTable& vqm_names(PortVqmConverter& context, PortVqmTable table);

// vqm_resolve_id: a name of the table, a number, a text of decimal digits, or (when `field` is "unit") a mod
// unit's name, which sets places_mod_units. Absent and null give the default silently; anything else records
// "unknown FIELD TEXT" ("value" in place of the text for a kind that is no text) and gives the default.
int32_t vqm_resolve_id(PortVqmConverter& context, PortVqmTable table, const PortJson& value,
                       std::string_view field, int32_t fallback);

// vqm_resolve_player: a player or group of the classic trigger format: a number (11 or more records that it
// does not fit a classic map, and is still given), a group's name, or "group_" and decimal digits.
int32_t vqm_resolve_player(PortVqmConverter& context, const PortJson& value);

// vqm_resolve_trigger_player: with extended players a number past 11 names a slot of the extended table
// (256 + the slot); every other value is vqm_resolve_player's.
int32_t vqm_resolve_trigger_player(PortVqmConverter& context, const PortJson& value);

// vqm_resolve_owner: the owner of a placed unit or doodad: 0 when absent; with extended players a number
// above 11 and below 65 is that slot; else vqm_resolve_player's.
int32_t vqm_resolve_owner(PortVqmConverter& context, const PortJson& value);

// vqm_player_key: a member name of a "players" object: decimal digits give their value, any other name is
// resolved as a player or group.
int32_t vqm_player_key(PortVqmConverter& context, std::string_view key);

// vqm_fill_row: sets `length` bytes of the body from `offset` to `fill` (growing the body to hold them),
// then writes each member's value (a number's low byte, true 1, any other kind 0) at offset + the id its
// name resolves to, for ids from 0 to length - 1.
void vqm_fill_row(PortVqmConverter& context, std::vector<uint8_t>& body, size_t offset, size_t length,
                  uint8_t fill, const PortJson& object, PortVqmTable table, std::string_view field);

// vqm_take_room: adds count × record size to the scenario's running size before a list is built; false,
// with "the map's sections hold more than 256 MiB" recorded, once the total passes kVqmMaxScenarioBytes, and
// from then on for every list, which is then built without records.
bool vqm_take_room(PortVqmConverter& context, uint64_t count, uint64_t record_size);

// vqm_read_decimal: a member name read as a decimal integer: leading blanks and one sign, then digits up to
// the first other character (none give 0), saturating at the 64-bit range.
int64_t vqm_read_decimal(std::string_view text);

// vqm_list_size: the number of elements of an array; 0 for any other kind.
size_t vqm_list_size(const PortJson& list);

// vqm_put_le: writes the low `width` bytes of the value at `offset`, least significant first; the body
// holds them already.
void vqm_put_le(std::vector<uint8_t>& body, size_t offset, uint64_t value, int width);

// vqm_append_le: appends the low `width` bytes of the value, least significant first.
void vqm_append_le(std::vector<uint8_t>& body, uint64_t value, int width);

// vqm_u16_section: a body of one 16-bit value.
std::vector<uint8_t> vqm_u16_section(uint64_t value);

// vqm_add_section: appends the tag and a copy of the body to a section list.
void vqm_add_section(std::vector<PortVqmSection>& list, std::string_view tag,
                     const std::vector<uint8_t>& body);

// vqm_decode_base64: the bytes of a base64 text; every character outside the alphabet ("=", blanks and line
// breaks too) is skipped and bits left over at the end are dropped.
std::vector<uint8_t> vqm_decode_base64(std::string_view text);
// base64_encode: the standard alphabet, padded with "=".
std::string base64_encode(const uint8_t* bytes, size_t length);

// vqm_find_layer: the bytes of the map's first layer of exactly that name; null when there is none.
const std::vector<uint8_t>* vqm_find_layer(const PortVqmMap& map, std::string_view name);

// vqm_report_error / vqm_report_warning: one printf-formatted line (at most 399 bytes, cut between
// characters) appended to the report's list.
void vqm_report_error(PortVqmCheckReport& report, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void vqm_report_warning(PortVqmCheckReport& report, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// --- texts and the string section ------------------------------------------------------------------------

// utf8_decode_strict: the code points of well-formed UTF-8 (1 to 4 bytes a character, no overlong form, no
// surrogate, nothing past 0x10FFFF); false at the first fault, `out` then holding what came before it.
bool utf8_decode_strict(std::string_view bytes, std::vector<uint32_t>& out);

// vqm_decode_text: strict UTF-8 when the bytes are that, else one character a byte, 0x80 to 0x9F read as
// Windows-1252 (its five undefined bytes stay as they are).
std::vector<uint32_t> vqm_decode_text(std::string_view bytes);

// vqm_encode_text: the bytes a text is stored as: unchanged under "utf-8", else Windows-1252 when that
// carries every character and reads back as the same text, else unchanged.
std::string vqm_encode_text(const PortVqmConverter& context, std::string_view text);

// vqm_collect_string_ids: appends N for every object of the document whose one member is "string_id": N.
void vqm_collect_string_ids(PortVqmConverter& context, const PortJson& document);

// vqm_text_id: the string number of a text field: 0 for absent or null; a text's own number (equal texts
// share one, and no number an explicit id names is given out); an object's "string_id". Any other kind
// records "a text field holds something other than text" and gives 0.
uint32_t vqm_text_id(PortVqmConverter& context, const PortJson& value);

// vqm_text_field16: a string number for a 16-bit field; a number past 65,535 records that the map has more
// texts than the field can name and gives 0.
uint16_t vqm_text_field16(PortVqmConverter& context, uint32_t number);

// vqm_finish_strings: reserves every explicit id up to the minimum count that no text holds, growing the
// list to reach it.
void vqm_finish_strings(PortVqmConverter& context, uint32_t minimum_count);

// vqm_build_string_section: the body of "STRx" (wide) or "STR "; false, writing nothing, when the 16-bit
// form would pass 65,536 bytes.
bool vqm_build_string_section(const PortVqmConverter& context, bool wide, uint32_t minimum_count,
                              std::vector<uint8_t>& body);

// --- players, slots, forces and colours ------------------------------------------------------------------
// Slots 0 to 10 are "players" entries 0 to 10, slot 11 the "neutral" object and slot s from 12 on entry
// s - 1.

// vqm_forc_section: "FORC": the forces of slots 0 to 7, then the name and the flags of forces 0 to 3.
std::vector<uint8_t> vqm_forc_section(PortVqmConverter& context, const PortJson& forces,
                                      const PortJson& players);

// vqm_crgb_section: "CRGB": the colour bytes of slots 0 to 7, then their colour modes.
std::vector<uint8_t> vqm_crgb_section(PortVqmConverter& context, const PortJson& entries);

// vqm_colour_mode: a "color_mode": "random" 0, "rgb" 2, any other text 1; a number its value; else 1.
int64_t vqm_colour_mode(const PortJson& value);

// vqm_players_slot_count: the slot count the map loader reads from "VQPL" and "VQRG": the entry count below
// 12 entries, else the entry count + 1.
int32_t vqm_players_slot_count(const PortJson& players);

// vqm_vqpl_section: "VQPL": version, slot count, then type, race, force and colour of slots 8 and up
// (slot 11 all zero; 255 for a slot with no colour).
std::vector<uint8_t> vqm_vqpl_section(PortVqmConverter& context, const PortJson& players);

// vqm_vqrg_section: "VQRG": version, slot count, then a flag and three colour bytes per slot from 8 on;
// empty when no such slot has an "rgb" of three elements.
std::vector<uint8_t> vqm_vqrg_section(PortVqmConverter& context, const PortJson& players);

// --- placed units, doodads, unit properties and locations ------------------------------------------------

// vqm_unit_section: "UNIT": a 36-byte record per entry of "units" (serial number, place, type, link,
// valid flags, owner, percentages, resources, hangar, state).
std::vector<uint8_t> vqm_unit_section(PortVqmConverter& context, const PortJson& units);

// vqm_thg2_section: "THG2": a 10-byte record per entry of "doodads"; a "sprite" is written in place of the
// unit and marks the record with flag 0x1000.
std::vector<uint8_t> vqm_thg2_section(PortVqmConverter& context, const PortJson& doodads);

// What the meta entry of "unit_properties" (the last entry whose "meta" is an object) says.
struct PortVqmPropertyMeta {
    bool     no_uprp    = false;
    bool     no_upus    = false;
    uint32_t upus_bytes = 64;
};

// vqm_property_meta: the meta entry's keys; the defaults when there is none.
PortVqmPropertyMeta vqm_property_meta(PortVqmConverter& context, const PortJson& unit_properties);

// vqm_uprp_section: "UPRP": 64 property records of 20 bytes; an entry fills the record of its slot 1 to 64.
std::vector<uint8_t> vqm_uprp_section(PortVqmConverter& context, const PortJson& unit_properties);

// vqm_upus_section: "UPUS": the "used" byte of each property slot, exactly `length` bytes.
std::vector<uint8_t> vqm_upus_section(PortVqmConverter& context, const PortJson& unit_properties,
                                      uint32_t length);

// vqm_mrgn_section: "MRGN": 64 location records in a version-59 scenario, else 255; each entry fills the
// record of its "id" - 1. compat's "mrgn_bytes", when a number, sets the section's length.
std::vector<uint8_t> vqm_mrgn_section(PortVqmConverter& context, const PortJson& locations,
                                      int64_t scenario_version, const PortJson& compat);

// --- availability and settings of units, techs and upgrades ----------------------------------------------
// Ids at or past a section's table size (an expansion id in a classic section, a mod's unit) are left out
// without an error; a "players" member resets every row of its player 0 to 11 before it sets them.

// vqm_puni_section: "PUNI": per-player, global and use-global availability of the 228 unit types.
std::vector<uint8_t> vqm_puni_section(PortVqmConverter& context, const PortJson& units_availability);

// vqm_upgrade_availability_section: "UPGR" (n 46) or "PUPx" (n 61): maximum and starting levels.
std::vector<uint8_t> vqm_upgrade_availability_section(PortVqmConverter& context, const PortJson& object,
                                                      size_t n);

// vqm_tech_availability_section: "PTEC" (n 24) or "PTEx" (n 44): available and researched techs.
std::vector<uint8_t> vqm_tech_availability_section(PortVqmConverter& context, const PortJson& object,
                                                   size_t n);

// vqm_unit_settings_section: "UNIS" (100 weapons) or "UNIx" (130): unit figures and weapon damage.
std::vector<uint8_t> vqm_unit_settings_section(PortVqmConverter& context, const PortJson& object,
                                               bool expansion);

// vqm_upgrade_settings_section: "UPGS" (46 upgrades) or "UPGx" (61): costs and research times.
std::vector<uint8_t> vqm_upgrade_settings_section(PortVqmConverter& context, const PortJson& object,
                                                  bool expansion);

// vqm_tech_settings_section: "TECS" (24 techs) or "TECx" (44): costs, research times and energy.
std::vector<uint8_t> vqm_tech_settings_section(PortVqmConverter& context, const PortJson& object,
                                               bool expansion);

// --- triggers and the briefing ---------------------------------------------------------------------------

// The size of one trigger record: 16 conditions, 64 actions, flags and 28 player bytes.
inline constexpr size_t kVqmTriggerBytes = 2400;

// vqm_trigger_section: "TRIG" (briefing false) or "MBRF" (true): one record per entry of the list. For the
// triggers it also appends each trigger's mask of extended slots to the context's trigger masks.
std::vector<uint8_t> vqm_trigger_section(PortVqmConverter& context, const PortJson& list, bool briefing);

// vqm_trigger_action: one 32-byte action of a trigger or of the briefing.
std::array<uint8_t, 32> vqm_trigger_action(PortVqmConverter& context, const PortJson& entry, bool briefing);

// The calls the converter makes up into the engine: its built-in map validation block, which the map loader
// checks a scenario's "VCOD" against.
struct VqmCalls {
    const uint8_t* (*map_vcod_block)(uint32_t* length);
};
extern const VqmCalls vqm_calls;

// --- the whole scenario -----------------------------------------------------------------------------------

// vqm_to_scenario: every section of the map in its fixed order, the scenario's format version chosen last.
// `context` is fresh (the checker sets check_only first). True with the scenario bytes in `out`; false with
// the context's error set and `out` left as it was.
bool vqm_to_scenario(PortVqmConverter& context, const PortVqmMap& map, std::vector<uint8_t>& out);

// vqm_convert_file: open_vqm, then vqm_to_scenario with a fresh converter. False with the container's or the
// converter's message in `error`; `map` stays filled for the caller (the compile cache takes its files).
bool vqm_convert_file(const std::string& path, std::vector<uint8_t>& out, PortVqmMap& map,
                      std::string& error);
