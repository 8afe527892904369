// Weapons, attacks and damage: whether a unit may attack another, with which weapon, how far it reaches,
// when it may fire, where its projectile starts, and what a hit takes from barrier, shields and hit points.
//
// Amounts are 8.8 fixed point (256 is one point) like the unit record's hit points and shields, and every
// rounding step is integer arithmetic in a fixed order: the damage a unit takes is part of the game state,
// so two copies of a game must compute it bit for bit alike.
#pragma once

#include <cstdint>
#include <vector>

#include "sprites/unit_links.h"
#include "units/combat/combat_events.h"
#include "units/core/UnitTypeRules.h"

struct CUnit;
struct CBullet;
struct PortEffectBlock;

// Weapon target flags.
enum : uint16_t {
    kTargetAir          = 0x1,
    kTargetGround       = 0x2,
    kTargetMechanical   = 0x4,
    kTargetOrganic      = 0x8,
    kTargetNoBuildings  = 0x10,
    kTargetNoRobotic    = 0x20,
    kTargetPosition     = 0x40,
    kTargetOrgOrMech    = 0x80,
    kTargetOwnUnitsOnly = 0x100,
};

// Movement flag of units: an attack was made this cycle.
inline constexpr uint8_t kUnitAttackedThisCycle = 0x8;

inline constexpr int kDamageIndependent  = 0;
inline constexpr int kDamageIgnoreArmour = 4;
inline constexpr int kShieldUpgrade      = 15;
inline constexpr int kWeaponSilentHit    = 34;  // a hit that reveals nothing and raises no alert

/*
==========
The mod's weapon rules

What a shot and a hit pass through besides the classic rules. The mod's statuses change a unit's cooldown,
its armour and the damage of a hit: the weapons read those changes in the statuses' modifiers
(units/core/UnitStatusModifiers.h), which answer the value unchanged while the statuses' tables are not live.
A mod's order of its own may take a unit's shot in place of its weapon: the weapons read who takes it in the
mod's tables below them (`shot_taker`), fire nothing and tell the game on `shot_taken_by_order`
(combat_events.h), whose listener flips the scripted toggle, starts the channel or the effect list's run.
A hit's damage as the scripts change it goes through `weapon_mod_hooks.damage`, filled by the game's folder
with its scripts, asked only while the program's own rules are on (before the divisor); a null entry keeps
the classic rule. The order is part of the game: a hit's damage passes the statuses' modifiers first and
then the scripts, which see what the statuses leave and may spare the unit whole. The hits themselves the
mod layer hears on units/events/unit_events.h's list.
==========
*/
struct WeaponModHooks {
    int32_t (*damage)(CUnit* target, int weapon, CUnit* attacker, int attacking_player, int32_t damage);
};
extern WeaponModHooks weapon_mod_hooks;

// Where a shot comes from: the unit's order, or a fire block of an order's effect list, whose shot is the
// block's own and starts no run of the list.
enum class ShotFrom : uint8_t { order, effect_block };
// shot_taker: who takes the unit's shot in place of its weapon: under the program's own rules with the
// scripts on, the unit's order when it is a scripted toggle or channel; else the order's effect list in the
// live statuses' tables, unless the shot is a fire block's own.
ShotTaker shot_taker(const CUnit* unit, ShotFrom from);
// order_effect_list: the effect list of an order in the live statuses' tables, null without one.
const std::vector<PortEffectBlock>* order_effect_list(uint32_t order);

// The unit whose type carries the weapons: a subunit of the subunit type, else the unit.
CUnit*       unit_weapon_holder(CUnit* unit);
const CUnit* unit_weapon_holder(const CUnit* unit);

int  unit_ground_weapon(const CUnit* unit);
int  unit_air_weapon(const CUnit* unit);
bool unit_can_attack_type(const CUnit* unit, int type);
bool unit_can_attack_unit(const CUnit* attacker, const CUnit* target, bool check_detection);
// target_can_hit_back: the target is an enemy of the unit, not a damaged hallucination, and can attack it; a
// shelter (type 125) fires through what it carries, so a loaded one counts.
bool target_can_hit_back(const CUnit* unit, const CUnit* target);
bool weapon_can_target(const CUnit* unit, int weapon, const CUnit* target);
bool unit_type_is_subunit(const CUnit* unit);
bool unit_type_is_vulnerable(int type);
bool unit_is_weak_type_106(const CUnit* unit);

// The hit factor: 2 for the double-hit types, 1 for type 58, else the weapon's damage factor.
int     unit_weapon_hit_factor(const CUnit* unit, int weapon);
int32_t unit_weapon_damage(const CUnit* unit, int weapon);
int32_t unit_weapon_upgrade_bonus(const CUnit* unit, int weapon);
int     unit_weapon_cooldown(const CUnit* unit, int weapon);
int32_t unit_weapon_range(const CUnit* unit, int weapon);
int     unit_seek_range(const CUnit* unit);
int32_t unit_total_health(const CUnit* unit);
int32_t unit_max_total_health(const CUnit* unit);
// unit_max_whole_hit_points: the type's maximum in whole points, or (below one point) the unit's current
// whole points, at least 1.
int32_t unit_max_whole_hit_points(const CUnit* unit);

// Range tests against a target (null: the order target; no target at all: in range).
bool unit_in_weapon_range(const CUnit* unit, const CUnit* target);
bool unit_out_of_weapon_range(const CUnit* unit, const CUnit* target);
bool unit_inside_min_range(const CUnit* unit, const CUnit* target);
bool unit_in_range_with_lead(const CUnit* unit, int32_t distance, const CUnit* target);
bool unit_facing_allows_weapon(const CUnit* unit, int weapon, int32_t x, int32_t y);

// unit_try_fire_weapon: slot 1 ground, 2 air; true when the unit fired (its sprite plays the animation,
// whose script launches the weapon).
bool unit_try_fire_weapon(CUnit* unit, int slot, int weapon, int animation);
bool unit_can_fire_now(CUnit* unit, int weapon);
void unit_attack_step(CUnit* unit, int animation);

// The launches from animation scripts.
void unit_launch_weapon(CUnit* unit, int weapon);
void unit_fire_weapon(CUnit* unit, int weapon, ShotFrom from = ShotFrom::order);
void unit_script_attack(CUnit* unit, int which);
void unit_fire_at_target_point(CUnit* unit, int weapon);
void unit_strike_target(CUnit* unit);
// bullet_target_point: where a projectile that appears on the order target starts.
void bullet_target_point(const CUnit* unit, int32_t* x, int32_t* y);

void unit_take_weapon_damage(CUnit* target, int32_t damage, int weapon, int divisor, int direction,
                             CUnit* attacker, int attacking_player);
void unit_lose_hit_points(CUnit* target, int32_t damage, CUnit* attacker, int attacking_player, bool notify);
void unit_hit_by_bullet(CUnit* target, CBullet* bullet, int divisor);
void unit_hit_without_damage(CUnit* target, int weapon, int direction, CUnit* attacker);

// unit_uses_alternate_spark: sprol's replacement rule, true when the bullet source's upgrades or type ask for
// the alternate spark sprite; the bullets pass it in the script's context as they step each bullet.
bool unit_uses_alternate_spark(const CUnit* unit);
// unit_destroy_score: what killing a unit of the type scores (0 for a type outside the tables).
int32_t unit_destroy_score(int type);

int unit_cover_chance(const CUnit* target);
int bullet_miss_chance(const CUnit* attacker, const CUnit* target);

// The attack opcodes of the script unit (unit_melee_hit, unit_attack_with, unit_use_weapon,
// unit_shift_ground_projectile) are declared with its fields in sprites/unit_links.h.
