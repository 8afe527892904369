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

// unit_type_strength: the type value of a unit for a kind, with the shelter's cargo and a caster's energy.
uint32_t unit_type_strength(const CUnit* unit, int kind);
// unit_strength: the unit's strength now (scaled by its life left).
uint32_t unit_strength(const CUnit* unit, int kind);
// update_unit_strength: stores both strengths in the unit.
void update_unit_strength(CUnit* unit);
