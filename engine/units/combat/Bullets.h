// What bullets do: creation from a weapon shot, the per-frame states, and the damage they deal.
//
// A new bullet waits in state 0 for its script's launch signal, then flies to a position, follows a unit,
// bounces between units, stays on its target site or flies to an offset of its target; its script calls
// the damage routine when it hits, and the bullet ends through state 5 once its "Death" script is over.
// `step_bullets` runs once per simulation frame after the units. Everything here draws `game_random` in a
// fixed order and reads only live units: a source or target that dies is forgotten by its bullets first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "units/core/UnitTypeRules.h"

struct CBullet;
struct CUnit;

inline constexpr int kBulletSplashRows    = 32;
inline constexpr int kBulletSplashPairs   = 16;
inline constexpr int kWeaponOncePerPair   = 109;
inline constexpr int kWeaponMarksOnce     = 84;
inline constexpr int kWeaponCapacityLimit = 103;

// reset_bullets: a new game's table, spin memory, spread counters and splash ring; registers the bullet
// hooks of the animation scripts.
void reset_bullets();
void clear_splash_pairs();
void advance_splash_pairs();
void forget_spin_source();
// save_bullet_memory / load_bullet_memory: the spin memory and the splash ring in saved games, one block,
// units as ids. Loading refuses (changing nothing) a block that is short or damaged, or a count, row or
// unit slot out of range; the unit table is loaded first.
bool save_bullet_memory(FILE* file);
bool load_bullet_memory(FILE* file);

CBullet* create_bullet(int weapon, int32_t x, int32_t y, int player, int direction, CUnit* source);
bool bullet_init(CBullet* bullet, int weapon, int32_t x, int32_t y, int player, int direction, CUnit* source);
void step_bullets();
void bullet_do_damage(CBullet* bullet);
// bullets_forget_unit: the bullets that name the unit (as source or target) forget it.
void bullets_forget_unit(CUnit* unit);
// invalidate_bullet_index: the bullet table was filled by copying bytes (a rewind) and the index of which
// bullets name a unit is rebuilt from it on next use; a new game's or a loaded game's table does so itself.
void invalidate_bullet_index();

int32_t bullet_damage_amount(const CBullet* bullet, const CUnit* unit);
int32_t unit_max_hp(const CUnit* unit);
bool    bullet_in_range_of_unit(const CBullet* bullet, int32_t distance, const CUnit* unit);
