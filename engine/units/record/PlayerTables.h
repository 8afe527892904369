// Per-player tables: unit counts by type, the 28 score and supply rows, unit availability, resources,
// alliances, relation bytes and colours.
//
// The classic tables keep 12 rows (slots 0..11). While 65-slot games are on, slots 12..64 live in extended
// blocks that are registered for snapshots the first time an accessor touches them; unit types added by
// mods (256 and up) keep their counts in one block of all 65 slots whatever the flag says. `PlayerRowRef`
// hides the splits: take the reference of one row, then ask for one player's 32-bit entry.
#pragma once

#include <cstdint>

#include "base/local_player.h"
#include "units/record/UnitsDat.h"

struct CUnit;

struct PlayerRowRef {
    uint32_t* classic_row;  // the row's 12 entries in the classic table, null for a mod type
    int32_t   row;          // the row inside the extended block of its table family
    int32_t   kind;         // unit-count kind 0..3 for a whole-table reference
    uint32_t* mod_row;      // the row's 65 entries in the mod-type block, or null
};

// Unit-count kinds.
enum : int { kCountAll = 0, kCountCompleted = 1, kCountKilled = 2, kCountLost = 3 };

// Score rows.
enum : int {
    kScoreUnitsExisting     = 0,
    kScoreUnitsCompleted    = 1,
    kScoreUnitsProduced     = 2,
    kScoreUnitsLost         = 3,
    kScoreUnitsKilled       = 4,
    kScoreUnitScore         = 5,
    kScoreKillScore         = 6,
    kScoreBuildingsExisting = 7,
    kScoreBuildingsComplete = 8,
    kScoreBuildingsBuilt    = 9,
    kScoreBuildingsLost     = 10,
    kScoreBuildingsRazed    = 11,
    kScoreBuildingScore     = 12,
    kScoreRazingScore       = 13,
    kScoreFactoriesExisting = 14,
    kScoreFactoriesComplete = 15,
    kScoreFactoriesLost     = 16,
    kScoreFactoriesRazed    = 17,
    kScoreSupplyProvided    = 18,  // + 3 x race: provided, used, maximum
    kScoreCustom            = 27,
    kScoreRows              = 28,
};

inline constexpr int kModUnitTypes   = kUnitTypeRoom - kFirstModUnitType;  // 3,840
inline constexpr int kCountTableRows = 4 * kClassicUnitTypes;              // 912

extern uint32_t player_unit_counts[kCountTableRows][kClassicPlayerSlots];
extern uint32_t player_score_rows[kScoreRows][kClassicPlayerSlots];
extern uint8_t  unit_availability[kClassicPlayerSlots][kClassicUnitTypes];

uint32_t* extended_unit_count_table();         // 912 x 53
uint32_t* extended_score_table();              // 28 x 53
uint32_t* mod_unit_count_table();              // 4 x 3,840 x 65
uint8_t*  extended_unit_availability_table();  // 53 x 228
uint32_t* extended_trigger_value_table();      // 53

// count_table_ref: the reference of a whole unit-count table of a kind.
PlayerRowRef count_table_ref(int kind);
// score_row_ref: the reference of one score row.
PlayerRowRef score_row_ref(int row);
PlayerRowRef player_unit_count_row(const PlayerRowRef& table, int unit_type);
uint32_t*    player_row_entry(const PlayerRowRef& ref, int player);
uint32_t*    player_stat_entry(const PlayerRowRef& ref, int player);

uint32_t player_completed_count(int unit_type, int player);
uint32_t player_unit_count(int unit_type, int player);
uint32_t player_score(int row, int player);

void count_unit(int delta, CUnit* unit, bool score);
void count_unit_existing(int delta, CUnit* unit);
void add_completed_unit(CUnit* unit, bool score);
void remove_completed_unit(CUnit* unit, bool score);
void add_existing_unit(CUnit* unit);
void remove_existing_unit(CUnit* unit);
void record_unit_death(CUnit* unit, int killer);

int     unit_type_race(int unit_type);
int32_t player_supply_used(int race, int player);
int32_t player_supply_available(int race, int player);
int32_t player_supply_max_for_type(int unit_type, int player);
int32_t player_supply_free_for_type(int unit_type, int player);

// A team game's supply as the teams give it at a game's start: in a team game each team's leader (255: the
// team has none) holds the supply maximum of all the team's starts, so many times the one start's maximum
// as the team's starts had each race. A game without teams gives each player the one start's maximum.
struct TeamSupplyStarts {
    bool team_game         = false;
    int  leaders[4]        = {255, 255, 255, 255};  // teams 1..4
    int  race_counts[4][3] = {};  // per team, the starts of each race (a leader's team only)
};
// reset_player_counts: the counts, scores and supply of a new game, the supply maxima by the teams.
void reset_player_counts(const TeamSupplyStarts& teams);
// reset_unit_availability: every player may make every type.
void reset_unit_availability();
// unit_type_available: the availability byte (mod types: available).
bool unit_type_available(int unit_type, int player);

// --- resources, alliances, colours ------------------------------------------------------------------------

extern int32_t player_minerals[kClassicPlayerSlots];
extern int32_t player_gas[kClassicPlayerSlots];
// The minerals and gas each player ever delivered (the classic rows; 65-slot games keep players 12 and up
// in extended tables).
extern int32_t player_minerals_total[kClassicPlayerSlots];
extern int32_t player_gas_total[kClassicPlayerSlots];
extern uint8_t player_alliances[kClassicPlayerSlots][kClassicPlayerSlots];
extern uint8_t player_relations[kClassicPlayerSlots];
extern uint8_t player_color_ramps[kClassicPlayerSlots][8];
extern uint8_t player_minimap_colors[kClassicPlayerSlots];
extern uint8_t player_colour_order[8];
extern uint8_t ally_colour_mode;

int32_t* extended_minerals_table();
int32_t* extended_gas_table();
int32_t* extended_minerals_total_table();
int32_t* extended_gas_total_table();
uint8_t* extended_color_ramp_table();  // 53 x 8
uint8_t* extended_color_table();       // 53
uint8_t* extended_relation_table();    // 53
uint8_t* extended_alliance_table();    // 65 x 65

int32_t* player_minerals_entry(int32_t* classic, int player);
int32_t* player_gas_entry(int32_t* classic, int player);
int32_t* player_minerals_total_entry(int32_t* classic, int player);
int32_t* player_gas_total_entry(int32_t* classic, int player);
uint8_t* player_color_ramp_entry(uint8_t (*classic)[8], int player);
uint8_t* player_color_entry(uint8_t* classic, int player);
uint8_t* player_relation_entry(uint8_t* classic, int player);
int      player_relation(int player);
// player_alliance_entry: the deciding player's byte toward `other`.
uint8_t* player_alliance_entry(int player, int other);
bool     players_allied(int player, int other);

// slot_colour_choice: the display's colour a slot shows in a game (base/slot_colours.h's SlotColourChoice):
// with the ally colours on, outside a replay and with a local player among the game's slots, a playing slot
// and the local player take their relation to the local player; else with a colour-blind palette a playing
// slot takes its colours in the playing slots' turn; kSlotOwnColour outside a game, with neither on and for
// every other slot.
int slot_colour_choice(int slot);
// slot_shown_ramp, slot_shown_minimap_colour: the slot's 8-entry ramp and minimap entry as the display shows
// them, its choice's or its own.
const uint8_t* slot_shown_ramp(int slot);
uint8_t        slot_shown_minimap_colour(int slot);
int            player_color_of_slot(int slot);
void           shuffle_player_colours(bool force, bool fixed_colours);
// load_player_colour_tables: "game\tunit.pcx" and "game\tminimap.pcx" into the classic ramps and minimap
// colours (fatal when missing or damaged); the colour order becomes 0..7.
void load_player_colour_tables();
void apply_player_colour_order();
void apply_map_player_colours(const uint8_t* list, int count);
int  display_player_for_color(int player);
void set_player_draw_color(int player);
int  current_draw_player();
void refresh_alliance_view();
// reset_player_resources: a new game's amounts, alliances (each slot allied with itself) and relations.
void reset_player_resources();
