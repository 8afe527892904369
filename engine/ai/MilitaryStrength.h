// Military strength: one number per unit for each kind of target, its strength against air units (kind 0,
// from the air weapon) and against ground units (kind 1, from the ground weapon). The computer players
// measure armies by them; the unit code keeps each unit's current values in `air_strength` and
// `ground_strength`, recomputed whenever its hit points or shields change.
//
// A type's strength grows with its weapon's reach, damage rate and the type's life, under a square root, so
// that a few strong units do not outweigh an army. The tables are built once per game from the type and
// weapon tables, in integer arithmetic (the square root is an integer one), so every machine rates alike.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr int kStrengthAir    = 0;
inline constexpr int kStrengthGround = 1;

// build_strength_tables: fills the per-type tables from the loaded type and weapon tables (game set-up).
void build_strength_tables();

// The table values; 0 for a type outside the tables.
uint32_t type_air_strength(int type);
uint32_t type_ground_strength(int type);

// weapon_strength: the strength of a type with one weapon: sqrt(reach x damage rate + life x damage per
// frame) x 7.58, in whole numbers; 0 for a type without life.
uint32_t weapon_strength(int type, int weapon);

// The sums strength_root takes. Below 2^34 the double-precision form is the exact root; from 27,682,638,040
// up its rounding starts to part from it at some steps. A weapon table that would rate a type higher rates
// it at the limit: no 16-bit unit strength comes near the root there (993,525).
inline constexpr uint64_t kStrengthSumLimit = uint64_t{1} << 34;
// strength_root: the integer part of sqrt(sum) x 758 / 100, exactly as the double-precision form gives it
// for every sum below the limit, from integers alone; sums at or above the limit count as the limit - 1.
uint32_t strength_root(uint64_t sum);

// unit_type_strength: the type value of a unit for a kind, with the shelter's cargo and a caster's energy.
uint32_t unit_type_strength(const CUnit* unit, int kind);
// unit_strength: the unit's strength now (scaled by its life left).
uint32_t unit_strength(const CUnit* unit, int kind);
// update_unit_strength: stores both strengths in the unit.
void update_unit_strength(CUnit* unit);

// --- what the captains read: threats and per-region sums ----------------------------------------------
struct AiCaptain;

// find_region_target: over the null-terminated unit list (released afterwards), the enemy or wildlife unit
// the player should hit first with the kind's strength: the highest strength per life, the first of equal
// scores. With an attacker only what it can attack and reach counts; a guard looks around its post.
CUnit* find_region_target(int player, CUnit* attacker, int region, CUnit** units, int kind);
// region_threat_targets: find_region_target without an attacker over the units standing in the region, for
// the air and the ground kind at once, from one look at the region's units.
void region_threat_targets(int player, int region, CUnit** air, CUnit** ground);
// unit_region_target: for a computer unit with an AI link, its captain's threat for the kind (a soldier
// that is not a building), or the best target around its region.
CUnit* unit_region_target(CUnit* unit, int kind);
// ai_air_proposal / ai_ground_proposal: the unit code's target choice asks a computer unit's region target
// for the unit's own layer first (kind 0 in the air, 1 on the ground), then for the other one.
CUnit* ai_air_proposal(CUnit* unit);
CUnit* ai_ground_proposal(CUnit* unit);
// enemy_strength_near: over the enemies of the player standing in the region, in the air or not, the sum of
// each one's larger strength, computed afresh.
uint32_t enemy_strength_near(int player, int region, bool air);
// recount_enemy_strength: every captain's enemy sums from the units on the map (start of a sweep cycle).
void recount_enemy_strength();
// region_enemy_strength: near, the larger strengths of the enemies within 512 pixels of the region's centre;
// else the captain's two enemy sums.
uint32_t region_enemy_strength(int player, int region, bool near);
// recount_captain_strength: the captain's own sums from its soldiers, and its needs from the enemy's.
void recount_captain_strength(AiCaptain* captain);
// open_own_unit_census / close_own_unit_census: between them (a sweep of the captains, where no unit moves,
// changes hands or is made), a recount asks the finder for a player's own units around a region only when
// some unit of the player stands in the region: a census of the unit lists, taken at the first need.
void open_own_unit_census();
void close_own_unit_census();
// own_units_may_stand_in: false only when the open census found no unit of the player in the region.
bool own_units_may_stand_in(int player, int region);
