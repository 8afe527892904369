// Trigger conditions: the 24 routines the runner calls by a condition's type, and the counting services
// they share with the leaderboards and the unit actions: unit counts over the whole map or inside one
// location, resources, kills, deaths, scores and opponents, each for a player or a player group of the
// current player.
//
// Unit counts are read through a snapshot that lives for one pass at most: the pass start and every action
// that creates, kills, removes, moves or gives units mark it invalid, so the conditions of a pass share one
// count until an action in between changes the units, and several conditions on one location count its
// units once. Every value that indexes a table here comes from a map: a player value that names no slot, a
// unit value past the type tables or a location past the location table reads 0 (and is never an index).
#pragma once

#include <cstdint>

#include "game/victory.h"

struct CUnit;

// --- locations --------------------------------------------------------------------------------------------

// The 20-byte record of the map's location table: a rectangle in pixels, a map string and the flags whose
// bits 0..5 exclude units by ground level.
struct TriggerLocation {
    int32_t  left;
    int32_t  top;
    int32_t  right;
    int32_t  bottom;
    uint16_t string;
    uint16_t flags;
};
static_assert(sizeof(TriggerLocation) == 20);

// Location index 255 of the kill and remove walks: anywhere on the map, no rectangle.
inline constexpr int kAnywhere = 255;

// trigger_location_index: the 0-based index of a record's 1-based location number (its low byte); -1 for
// none (0).
int trigger_location_index(uint32_t location);
// trigger_location: the record at a 0-based index 0..254, or null beyond the table.
TriggerLocation* trigger_location(int index);
// location_centre: the integer centre of the location at a 0-based index.
void location_centre(const TriggerLocation& location, int32_t* x, int32_t* y);

// Special unit values.
inline constexpr uint16_t kTriggerUnitNone  = 228;
inline constexpr uint16_t kTriggerAnyUnit   = 229;
inline constexpr uint16_t kTriggerMen       = 230;
inline constexpr uint16_t kTriggerBuildings = 231;
inline constexpr uint16_t kTriggerFactories = 232;

// unit_matches_trigger_type: 229 always; 230..232 when the type has group bit 3, 4 or 5; else the type.
bool unit_matches_trigger_type(const CUnit* unit, uint32_t unit_value);
// unit_owner_in_group: the unit's owner is the player value (13 the current player; a group: one of its
// members; else equality, the concrete-slot bit stripped).
bool unit_owner_in_group(uint32_t group, const CUnit* unit);
// unit_excluded_by_elevation: the location's flags exclude the unit's ground level (bits 3..5 for air
// units, 0..2 for ground units; low, middle, high).
bool unit_excluded_by_elevation(const CUnit* unit, uint16_t location_flags);

// --- counting services
// --------------------------------------------------------------------------------------

// invalidate_unit_count_snapshot: the next counting condition takes its counts afresh (the pass start and
// the unit-changing actions).
void invalidate_unit_count_snapshot();
// snapshot_unit_counts: the whole-map counts, unless they are already taken.
void snapshot_unit_counts();
// count_units_in_location: the counts of the units in one location (0-based), unless it is counted already.
void count_units_in_location(int location_index);

// Each expands the player value for the current player and sums over its members.
uint32_t unit_count_for_player(uint32_t player, uint32_t unit, bool completed);
uint32_t resources_for_player(uint32_t player, uint32_t resource);
uint32_t kills_for_player(uint32_t player, uint32_t unit);
uint32_t deaths_for_player(uint32_t player, uint32_t unit);
uint32_t score_for_player(uint32_t player, uint32_t kind);
// opponents_of_player: the competitors that are foes of the slot or of one of its mutual allies.
uint8_t opponents_of_player(int player);

// trigger_compare: 0 at_least, 1 at_most, 10 exactly, unsigned; any other comparison is false.
bool trigger_compare(uint32_t value, uint8_t comparison, uint32_t amount);

// --- the condition routines (ids 1..23)
// ------------------------------------------------------------------------
int condition_countdown_timer(TriggerCondition* c);
int condition_command(TriggerCondition* c);
int condition_bring(TriggerCondition* c);
int condition_accumulate(TriggerCondition* c);
int condition_kill(TriggerCondition* c);
int condition_command_the_most(TriggerCondition* c);
int condition_commands_the_most_at(TriggerCondition* c);
int condition_most_kills(TriggerCondition* c);
int condition_highest_score(TriggerCondition* c);
int condition_most_resources(TriggerCondition* c);
int condition_switch(TriggerCondition* c);
int condition_elapsed_time(TriggerCondition* c);
int condition_mission_briefing(TriggerCondition* c);
int condition_opponents(TriggerCondition* c);
int condition_deaths(TriggerCondition* c);
int condition_command_the_least(TriggerCondition* c);
int condition_command_the_least_at(TriggerCondition* c);
int condition_least_kills(TriggerCondition* c);
int condition_lowest_score(TriggerCondition* c);
int condition_least_resources(TriggerCondition* c);
int condition_score(TriggerCondition* c);
int condition_always(TriggerCondition* c);
int condition_never(TriggerCondition* c);
