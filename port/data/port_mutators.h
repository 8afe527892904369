// Mutator sets: the game-variety values that hold for every player of a game, in all their stored forms.
//
// A set is fifteen whole numbers (the fields of SetupMutators, in their order). Its classic values change
// nothing; every reader holds each field to its range (normalise_mutators), so that a set read from a
// command line, a room message, a replay or a saved game is always one the engine can play. The forms:
// - the JSON object of room messages, benchmark settings and screens (mutators_to_json, mutators_from_json);
// - the text of `--mutators` and of the front end ("minerals=x2,supply=unlimited", or a preset's name);
// - the 64-byte record in replays and saved games (sixteen little-endian words, the mutators' revision among
//   them), read from the shorter records of earlier versions too.
// Sets wait for the coming game in two places: the set-up's set inside GameSetupExtras, and the room
// match's set. The set read from a replay or saved game is kept apart, with its revision.
//
// Describing: one line of phrases for a whole set (describe_mutators), and the twelve rows of the mutators
// panel, each with a label, help, a few choices and a label for the current value.
//
// Main thread only. Log lines go to the "mutators" channel ("vantrell_mutators.log", fresh each run), in
// English whatever the language, so that logs read alike on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_rules.h"

using PortMutators = SetupMutators;

inline constexpr int    kMutatorPresetCount  = 5;
inline constexpr int    kMutatorRowCount     = 12;
inline constexpr size_t kMutatorRecordBytes  = 64;
inline constexpr int    kUnitsChoiceCount    = 8;
inline constexpr int    kMutatorsNewRevision = 2;  // the revision new games are applied by

// The bits of richRules.
inline constexpr int32_t kRichFairBit     = 1;  // bases that mirror each other turn rich together
inline constexpr int32_t kRichAtLeastBit  = 2;  // at least one base turns rich
inline constexpr int32_t kRichSeedBit     = 4;  // the choice is the map's, the same every game
inline constexpr int32_t kRichAnnounceBit = 8;  // set: the rich bases are not announced

const PortLogChannel& mutators_log();

// --- the set ----------------------------------------------------------------------------------------------
// normalise_mutators: every field held to its range.
PortMutators normalise_mutators(const PortMutators& set);
// mutators_equal: the fields that play equal; the rich fields only as far as the rich value uses them.
bool mutators_equal(const PortMutators& a, const PortMutators& b);
bool mutators_are_classic(const PortMutators& set);
// mutator_preset: preset 0..4 (others give the classic set); mutator_preset_of: the first preset whose
// resources, start, supply and rich value the set has with everything else classic, or -1.
PortMutators mutator_preset(int index);
int          mutator_preset_of(const PortMutators& set);

// --- JSON
// ---------------------------------------------------------------------------------------------------
// mutators_from_json: each member that is a number, truncated and held within int32 before the clamps;
// anything else (and a value that is no object) the classic value. Never fails.
PortMutators mutators_from_json(const PortJson& value);
// mutators_to_json: one line, the fifteen members in their order, the fields as they are.
std::string mutators_to_json(const PortMutators& set);

// --- the text form
// ------------------------------------------------------------------------------------------ letters_lower:
// the ASCII letters of the text in lower case, nothing else.
std::string letters_lower(std::string_view text);
// parse_mutator_percent: "inf"/"endless" 0; else a multiplier (x1.5, 2) or a percentage (150%, 25) as a
// whole percentage; 100 when no number reads. Not clamped.
int32_t parse_mutator_percent(std::string_view value);
// read_mutators_text: the text as a set, clamped: a preset's name (any case and punctuation; "rich" is
// preset 1), or, when it holds a "=" or ":", "key=value" items; false when nothing in it was recognised (the
// set then untouched). A key of none of the known ones is logged and skipped.
bool read_mutators_text(std::string_view text, PortMutators* set);
// first_unknown_mutator_key: in a text of items, the first key that is none of the known ones; empty when
// every key is known (and for a preset's name).
std::string first_unknown_mutator_key(std::string_view text);
// parse_mutators_text: read_mutators_text into the set-up's set (flag set) with the line
// "--mutators TEXT: DESCRIPTION" logged; false, and the set-up's set as it was, when nothing was recognised.
bool parse_mutators_text(std::string_view text);
// mutators_to_text: the fields of the normalised set that differ from classic as "key=value" items joined
// by ","; empty for the classic set. It reads back to an equal set.
std::string mutators_to_text(const PortMutators& set);

// --- where sets wait
// -----------------------------------------------------------------------------------------
// set_setup_mutators: the set, normalised, becomes the set-up's set and is marked chosen.
void set_setup_mutators(const PortMutators& set);
// set_room_mutators: the set, normalised, becomes the room match's set; room_mutators: it, or null when no
// room match's launch left one.
// clear_room_mutators: no room match's set any more (each launch serves one game).
void                set_room_mutators(const PortMutators& set);
const PortMutators* room_mutators();
void                clear_room_mutators();

// --- the record
// ------------------------------------------------------------------------------------------------
// write_mutators_record: the 64 bytes of a set and the revision it is applied by.
void write_mutators_record(uint8_t* out, const PortMutators& set, int32_t revision);
// mutator_record_size_ok: 28, 40, 44, 56, 60 or 64 bytes, the sizes every version wrote.
bool mutator_record_size_ok(size_t size);
// read_mutators_record: the recorded set reset to classic (revision 0, none read); no data: true; a size
// not listed: false; else the words present (defaults for the rest), clamped, kept with word 10 as the
// revision, and true.
bool read_mutators_record(const uint8_t* data, size_t size);

struct RecordedMutators {
    PortMutators set;
    int32_t      revision = 0;
    bool         read     = false;
};
const RecordedMutators& recorded_mutators();

// --- describing
// ------------------------------------------------------------------------------------------------
// group_digits: the decimal number with a separator every three digits ("," or, translating, the locale's
// "thousands" separator).
std::string group_digits(int64_t value, bool translate);
// describe_mutators: the phrases of the fields that differ from classic, joined by ", " (translating: the
// locale's "list" separator); empty for the classic set.
std::string describe_mutators(const PortMutators& set, bool translate);
// multiplier_text: "×1.5" for 150, "×0.25" for 25, "Infinite" for 0.
std::string multiplier_text(int32_t percent);
// describe_radius: the rich radius in a phrase ("half the map", "40% of the map", "48 tiles").
std::string describe_radius(int32_t radius, bool translate);
std::string describe_rich_radius(const PortMutators& set);
// rich_radius_choice_label: the radius as the panel's choice names it ("Half map", "48 tiles").
std::string rich_radius_choice_label(int32_t radius);
// rich_radius_tiles: a positive radius in tiles as it stands; a negative one that percentage of the mean
// of the map's sides.
int32_t rich_radius_tiles(const PortMutators& set, int32_t width, int32_t height);

// The panel's rows: 0 minerals, 1 gas, 2 start resources, 3 supply, 4 workers, 5 boost, 6 fog, 7 build,
// 8 tech, 9 rich, 10 richChance, 11 richRadius. Rows outside 0..11 answer with empty texts, 0 or false.
enum MutatorRow : int {
    kRowMinerals   = 0,
    kRowGas        = 1,
    kRowStart      = 2,
    kRowSupply     = 3,
    kRowWorkers    = 4,
    kRowBoost      = 5,
    kRowFog        = 6,
    kRowBuild      = 7,
    kRowTech       = 8,
    kRowRich       = 9,
    kRowRichChance = 10,
    kRowRichRadius = 11,
};

std::string mutator_row_label(int row);
std::string mutator_row_help(int row);
int         mutator_row_choice_count(int row);
// apply_mutator_choice: the row's choice written into the set; an index outside the choices changes nothing.
void apply_mutator_choice(PortMutators& set, int row, int index);
// nearest_choice_index: of the choices, the one nearest the value, 0 counting as infinite; the first of
// equal distances.
int nearest_choice_index(int32_t value, const int32_t* choices, int count);
int mutator_row_nearest_choice(const PortMutators& set, int row);
// mutator_row_choice: the nearest choice when it is exactly what the set holds, else -1 (a custom value).
int         mutator_row_choice(const PortMutators& set, int row);
std::string mutator_choice_label(int row, int index);
std::string mutator_value_label(const PortMutators& set, int row);
// mutator_row_differs: rows 0..9, whether the set's value is not the classic one.
bool mutator_row_differs(const PortMutators& set, int row);
// The values that make the game harder than classic: fewer resources, supply or workers, or no upgrades.
bool mutator_row_is_below_classic(const PortMutators& set, int row);
bool mutator_choice_is_below_classic(int row, int index);
// mutator_preset_name: the preset's name translated ("Custom" for another index); mutator_preset_key: the
// English name, the key of its translation and what the text form's preset names are compared with.
std::string mutator_preset_name(int index);
const char* mutator_preset_key(int index);

// The benchmark screen's unit-table choices: 0 "Automatic", then seven sizes.
int32_t     units_choice_value(int index);
std::string units_choice_label(int index);
int         units_choice_of(int32_t size);
int         units_choice_count();
