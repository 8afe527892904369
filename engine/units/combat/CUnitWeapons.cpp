/*
 * Works out which weapon a unit attacks with, whether it may fire at a given target, and what a
 * landed hit takes away. An attack order goes through unit_attack_step to unit_try_fire_weapon,
 * which checks readiness, sets the cooldowns and starts the animation; the script opcodes at the
 * end make the shot itself through unit_fire_weapon or strike directly. Bullets come back through
 * unit_hit_by_bullet, and take_hit_points is the common last step for weapon damage and plain life
 * loss. Life, shields and damage amounts in that path are fixed point, 256 to a point, while the
 * weapon table holds whole points. Weapon lookups can answer kNoWeapon, so an id must be checked
 * before it indexes weapons_dat.
 */
#include "units/combat/CUnitWeapons.h"

#include <algorithm>

#include "base/cheat_flags.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/program_state.h"
#include "motion/CBullet.h"
#include "motion/CFlingy.h"
#include "port/base/port_rules.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_statuses.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/combat_events.h"
#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitStatusModifiers.h"
#include "units/events/unit_ai_notices.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

constexpr int kTypeBurrowOnlyGround = 103;  // fires on the ground only while burrowed, needs no turning
constexpr int kShelterType          = 125;  // fires through the units it carries

// Valid ids lie in two ranges, the classic types from 0 and the added ones from kFirstModUnitType
// up to the loaded count; an id between the two is refused. Test an id from outside with this
// before it indexes units_dat.
bool type_is_valid(int type) {
    return (type >= 0 && type < kClassicUnitTypes) ||
           (type >= kFirstModUnitType && type < unit_type_count_value);
}

// Rounds up, so a unit with the least bit of life left counts as having one point: 0 gives 0, 1
// and 256 give 1, 257 gives 2.
int32_t whole_points_up(int32_t fixed) {
    return (fixed + 255) >> 8;
}

uint32_t map_tile_flags_at(int32_t x, int32_t y) {
    const int32_t column = x / 32;
    const int32_t row    = y / 32;
    // The sign is tested on the pixel position, because -5 / 32 truncates to column 0 and would
    // pass for a tile on the map.
    if (x < 0 || y < 0 || column >= map_size.width_tiles || row >= map_size.height_tiles) {
        return 0;
    }
    const size_t at = static_cast<size_t>(row) * map_size.width_tiles + static_cast<size_t>(column);
    // The second bound covers a flag table shorter than the map size says; such a tile has no
    // flags, like one off the map.
    return at < map_tile_flags.size() ? map_tile_flags[at] : 0;
}

// Ground level 0 low, 1 middle, 2 high, from the tile's flags.
int map_elevation_at(int32_t x, int32_t y) {
    // High ground is tested first, so a tile with both flags is level 2. A point off the map has
    // no flags and counts as low.
    const uint32_t flags = map_tile_flags_at(x, y);
    return (flags & kTileHighGround) ? 2 : ((flags & kTileMiddleGround) ? 1 : 0);
}

// Reads the sprite without a test, so callers must make sure the unit has one.
int direction_to(const CUnit* unit, int32_t x, int32_t y) {
    return direction_to_point(unit->sprite->x, unit->sprite->y, x, y);
}

// The short way round between two directions, 0..128.
int direction_gap(int a, int b) {
    // The mask wraps the difference into one turn of 256: for 250 and 10 it is 240, which is past
    // half a turn, so the gap is 16.
    const int d = (a - b) & 0xFF;
    return d > 128 ? 256 - d : d;
}

}  // namespace

// Gives the attached unit only when its type is flagged as a subunit; with any other attachment
// the unit itself holds the weapon. The result is not null for a unit that is not null.
CUnit* unit_weapon_holder(CUnit* unit) {
    if (unit->subunit != nullptr && (units_dat.flags[unit->subunit->unit_type] & kTypeSubunit)) {
        return unit->subunit;
    }
    return unit;
}

const CUnit* unit_weapon_holder(const CUnit* unit) {
    return unit_weapon_holder(const_cast<CUnit*>(unit));
}

// The unit's own weapon wins and the attached unit's is the fallback. Unlike unit_weapon_holder,
// the fallback does not ask whether the attachment is flagged as a subunit. May return kNoWeapon.
int unit_ground_weapon(const CUnit* unit) {
    const int own = type_ground_weapon(unit->unit_type, unit);
    if (own != kNoWeapon) {
        return own;
    }
    if (unit->subunit != nullptr) {
        return units_dat.ground_weapon[unit->subunit->unit_type];
    }
    return kNoWeapon;
}

int unit_air_weapon(const CUnit* unit) {
    const int own = units_dat.air_weapon[unit->unit_type];
    if (own != kNoWeapon) {
        return own;
    }
    if (unit->subunit != nullptr) {
        return units_dat.air_weapon[unit->subunit->unit_type];
    }
    return kNoWeapon;
}

// Judges by type alone, without a particular target: no range, visibility or owner is looked at.
// An unknown or invincible type is refused before the attacker is considered.
bool unit_can_attack_type(const CUnit* unit, int type) {
    if (!type_is_valid(type) || (units_dat.flags[type] & kTypeInvincible)) {
        return false;
    }
    const int own = unit->unit_type;
    if (own == kTypeBurrowOnlyGround) {
        return (unit->status & kUnitBurrowed) != 0;
    }
    // These four types pass without a weapon lookup; unit_can_attack_unit also treats them apart
    // from the weapon tables.
    if (own == 72 || own == 81 || own == 82 || own == 83) {
        return true;
    }
    // Only ground weapons count here, the unit's own and then the attached unit's, so a unit armed
    // against air alone gets false.
    if (units_dat.ground_weapon[own] != kNoWeapon) {
        return true;
    }
    return unit->subunit != nullptr && units_dat.ground_weapon[unit->subunit->unit_type] != kNoWeapon;
}

bool unit_is_weak_type_106(const CUnit* unit) {
    if (unit == nullptr || unit->unit_type != 106 || !(unit->status & kUnitCompleted)) {
        return false;
    }
    // Whole percent, rounded down: 749 of 1500 points is 49 and counts as weak, 750 is 50 and does
    // not. The divisor is at least 1 by the rule of unit_max_whole_hit_points.
    return whole_points_up(unit->hit_points) * 100 / unit_max_whole_hit_points(unit) < 50;
}

bool target_can_hit_back(const CUnit* unit, const CUnit* target) {
    if (unit == nullptr || target == nullptr || !unit_is_enemy_of_unit(unit, target) ||
        hallucination_is_damaged(target)) {
        return false;
    }
    // A loaded shelter counts as able to hit back whatever its own weapons are; an empty one falls
    // through to the ordinary test.
    if (target->unit_type == kShelterType && transport_has_cargo(target)) {
        return true;
    }
    // The roles are swapped: the target is asked as attacker, with detection on, so a target whose
    // owner cannot detect the unit is not counted as able to hit back.
    return unit_can_attack_unit(target, unit, true);
}

// Says whether an attack is possible in principle. Range and alliance are not tested, so callers
// that care must ask separately. The general refusals come first and therefore also bind the types
// with special rules further down.
bool unit_can_attack_unit(const CUnit* attacker, const CUnit* target, bool check_detection) {
    if (target == nullptr || unit_is_disabled(attacker)) {
        return false;
    }
    // The sprite is tested for null before its flags are read, and the later code can rely on the
    // target having one.
    if ((target->status & kUnitInvincible) || target->sprite == nullptr ||
        (target->sprite->flags & kSpriteHidden)) {
        return false;
    }
    if (check_detection && unit_is_hidden_from(target, attacker->owner)) {
        return false;
    }
    const int type = attacker->unit_type;
    // These two types may attack anything that got past the refusals above, in the air or on the
    // ground, whatever the weapon tables say.
    if (type == 72 || type == 82) {
        return true;
    }
    // These two reach ground targets only, and only within their own group of regions, since a
    // target in another group cannot be walked to.
    if (type == 81 || type == 83) {
        return !(target->status & kUnitInAir) && unit_same_region_group(attacker, target);
    }
    if (type == 45 || type == 49) {
        return unit_is_weak_type_106(target);
    }
    // Refused only while the unit has a computer-player record; without one the type goes on to
    // the ordinary weapon test.
    if (type == 71 && attacker->ai != nullptr) {
        return false;
    }
    // The weapon of the holder decides, so a unit with a flagged subunit is judged by that
    // subunit's weapons and not by its own.
    const CUnit* holder = unit_weapon_holder(attacker);
    if (target->status & kUnitInAir) {
        return units_dat.air_weapon[holder->unit_type] != kNoWeapon;
    }
    return type_ground_weapon(holder->unit_type, holder) != kNoWeapon;
}

bool weapon_can_target(const CUnit* unit, int weapon, const CUnit* target) {
    if (!weapon_is_valid(weapon)) {
        return false;
    }
    const uint16_t flags = weapons_dat.target_flags[weapon];
    // No target means a shot at a spot on the map, which the weapon must allow by its own flag.
    // The remaining rules need a unit to look at.
    if (target == nullptr) {
        return (flags & kTargetPosition) != 0;
    }
    if (target->status & kUnitInvincible) {
        return false;
    }
    // Exactly one of the two bits is asked for, by where the target is now, so a unit that lifts
    // off or lands changes the answer.
    if (!(flags & ((target->status & kUnitInAir) ? kTargetAir : kTargetGround))) {
        return false;
    }
    // Each flag from here on narrows the choice, and a weapon with several must satisfy them all.
    // kTargetOrgOrMech is the looser one: either property is enough.
    const uint32_t type_flags = units_dat.flags[target->unit_type];
    if ((flags & kTargetMechanical) && !(type_flags & kTypeMechanical)) {
        return false;
    }
    if ((flags & kTargetNoRobotic) && (type_flags & kTypeRobotic)) {
        return false;
    }
    if ((flags & kTargetOrganic) && !(type_flags & kTypeOrganic)) {
        return false;
    }
    if ((flags & kTargetNoBuildings) && (type_flags & kTypeBuilding)) {
        return false;
    }
    if ((flags & kTargetOrgOrMech) && !(type_flags & (kTypeOrganic | kTypeMechanical))) {
        return false;
    }
    if ((flags & kTargetOwnUnitsOnly) && target->owner != unit->owner) {
        return false;
    }
    return true;
}

bool unit_type_is_subunit(const CUnit* unit) {
    return unit != nullptr && (units_dat.flags[unit->unit_type] & kTypeSubunit) != 0;
}

bool unit_type_is_vulnerable(int type) {
    return type_is_valid(type) && !(units_dat.flags[type] & kTypeInvincible);
}

// Five types have a fixed factor that overrides the weapon table. The factor multiplies both the
// base damage and the upgrade bonus, so a change here moves both.
int unit_weapon_hit_factor(const CUnit* unit, int weapon) {
    switch (unit->unit_type) {
        case 10:
        case 32:
        case 65:
        case 77:
            return 2;
        case 58:
            return 1;
        default:
            return weapons_dat.damage_factor[weapon];
    }
}

int32_t unit_weapon_damage(const CUnit* unit, int weapon) {
    return weapons_dat.damage[weapon] * unit_weapon_hit_factor(unit, weapon);
}

int32_t unit_weapon_upgrade_bonus(const CUnit* unit, int weapon) {
    // The product is cut to 16 bits before the hit factor is applied. With a bonus of 1, level 3
    // and factor 2 the result is 6.
    const uint16_t bonus =
        static_cast<uint16_t>(weapons_dat.damage_bonus[weapon] *
                              get_upgrade_level(unit->owner, weapons_dat.damage_upgrade[weapon]));
    return bonus * unit_weapon_hit_factor(unit, weapon);
}

int unit_weapon_cooldown(const CUnit* unit, int weapon) {
    const int base = weapons_dat.cooldown[weapon];
    // Each debuff adds an eighth of the base, but at least 3. A base of 22 with two debuffs gives
    // 22 + 2 * 3 = 28; the modifier below then makes it 14 when sped up or 35 when slowed.
    int       c    = base + unit->armour_debuff_count * std::max(base / 8, 3);
    // The status bit and the two timers are the attack-speed modifier: haste and the upgrade speed up,
    // slowing slows down.
    const int modifier = cooldown_bonus_level(unit);
    if (modifier > 0) {
        c /= 2;
    } else if (modifier < 0) {
        c += c / 4;
    }
    c = status_attack_cooldown(unit, c);
    // The upper bound also keeps the value within a byte: unit_try_fire_weapon adds at most 2 to
    // it, and 252 still fits the cooldown fields.
    return std::clamp(c, 5, 250);
}

int32_t unit_weapon_range(const CUnit* unit, int weapon) {
    const int  type      = unit->unit_type;
    const int  owner     = unit->owner;
    int32_t    bonus     = 0;
    const bool expansion = expansion_mode != 0;
    // One chain, so at most one type bonus applies. Types 3, 4, 17 and 18 get theirs only for the
    // named weapon, and their other weapons keep the table's range.
    if (type == 0 && get_upgrade_level(owner, 16)) {
        bonus = 32;
    } else if ((type == 3 || type == 4) && weapon == 8 && get_upgrade_level(owner, 54)) {
        bonus = 96;
    } else if ((type == 17 || type == 18) && weapon == 10 && expansion) {
        bonus = 96;
    } else if (type == 38 && get_upgrade_level(owner, 30)) {
        bonus = 32;
    } else if (type == 66 && get_upgrade_level(owner, 33)) {
        bonus = 64;
    } else if (type == 78 && expansion) {
        bonus = 64;
    }
    // Added on top of the type bonus: type 0 with its upgrade gains 32 + 64 = 96 inside a
    // building.
    if (unit->status & kUnitInBuilding) {
        bonus += 64;
    }
    return static_cast<int32_t>(weapons_dat.max_range[weapon]) + bonus;
}

int unit_seek_range(const CUnit* unit) {
    const int type = unit->unit_type;
    // While cloaked, these types look for nothing on their own, unless they are under order 107.
    if ((type == 1 || type == 16 || type == 99 || type == 100 || type == 104) &&
        (unit->status & kUnitCloakBits) && unit->order_id != 107) {
        return 0;
    }
    const int owner = unit->owner;
    int       range = units_dat.target_range[type];
    // The steps match those of unit_weapon_range at 32 to 1 (1 for 32, 2 for 64, 3 for 96), so a
    // change to one chain needs the same change in the other. Being inside a building adds nothing
    // here.
    if (type == 0 && get_upgrade_level(owner, 16)) {
        range += 1;
    } else if ((type == 3 || type == 4) && get_upgrade_level(owner, 54)) {
        range += 3;
    } else if ((type == 17 || type == 18) && expansion_mode != 0) {
        range += 3;
    } else if (type == 38 && get_upgrade_level(owner, 30)) {
        range += 1;
    } else if (type == 66 && get_upgrade_level(owner, 33)) {
        range += 2;
    } else if (type == 78 && expansion_mode != 0) {
        range += 2;
    }
    return range;
}

// Life is rounded up and shields are rounded down: 257 of life and 511 of shields make 2 + 1 = 3.
int32_t unit_total_health(const CUnit* unit) {
    int32_t total = whole_points_up(unit->hit_points);
    if (units_dat.shields_enabled[unit->unit_type]) {
        total += unit->shields >> 8;
    }
    return total;
}

// Never returns less than 1, so callers may divide by it.
int32_t unit_max_whole_hit_points(const CUnit* unit) {
    const int32_t max = unit_max_hit_points(unit);
    if (max > 255) {
        return max >> 8;
    }
    // A maximum below one point would divide by zero in the percentage rules: the unit's own points stand in.
    return std::max<int32_t>(whole_points_up(unit->hit_points), 1);
}

int32_t unit_max_total_health(const CUnit* unit) {
    int32_t total = unit_max_whole_hit_points(unit);
    if (units_dat.shields_enabled[unit->unit_type]) {
        total += unit_max_shields(unit);
    }
    return total;
}

namespace {

// Passing null asks about the unit's current order target. The result can still be null, and the
// callers decide what that means: in range, and not inside the minimum range.
const CUnit* target_or_order(const CUnit* unit, const CUnit* target) {
    return target != nullptr ? target : unit->order_target_unit;
}

// Needs a target that is not null. The answer may be kNoWeapon when the holder has nothing for
// that side.
int weapon_for(const CUnit* holder, const CUnit* target) {
    return (target->status & kUnitInAir) ? unit_air_weapon(holder) : unit_ground_weapon(holder);
}

// The stopping allowance: a moving attacker chasing a standing target (or one moving another way) may open
// fire from as far as it runs on while braking.
int32_t lead_allowance(const CUnit* holder, const CUnit* target) {
    const bool holder_moving = (holder->movement_flags & kFlingyMoving) != 0;
    const bool target_moving = (target->movement_flags & kFlingyMoving) != 0;
    // The course test applies whether or not either unit is moving. Directions 0 and 40 are 40
    // apart, more than 32, so the allowance is granted; 0 and 20 give none unless only the holder
    // moves.
    if ((holder_moving && !target_moving) ||
        direction_gap(holder->velocity_direction, target->velocity_direction) > 32) {
        // The cast relies on CUnit beginning with the same fields as CFlingy, so that layout must
        // be kept. The shift turns the fixed-point distance into whole pixels.
        return flingy_halt_distance(reinterpret_cast<const CFlingy*>(holder)) >> 8;
    }
    return 0;
}

}  // namespace

bool unit_in_range_with_lead(const CUnit* unit, int32_t distance, const CUnit* target) {
    target = target_or_order(unit, target);
    if (target == nullptr) {
        return true;
    }
    const CUnit* holder = unit_weapon_holder(unit);
    // Measured from the weapon holder, edge to edge, and a distance exactly at the limit is in
    // range.
    return unit_box_distance(holder, target) <= distance + lead_allowance(holder, target);
}

bool unit_inside_min_range(const CUnit* unit, const CUnit* target) {
    target = target_or_order(unit, target);
    if (target == nullptr) {
        return false;
    }
    const CUnit* holder = unit_weapon_holder(unit);
    const int    weapon = weapon_for(holder, target);
    if (!weapon_is_valid(weapon)) {
        return false;
    }
    const uint32_t min = weapons_dat.min_range[weapon];
    // A minimum of 0 means the weapon has none. The comparison is strict, so a target exactly at
    // the minimum can be fired at.
    return min != 0 && static_cast<uint32_t>(unit_box_distance(holder, target)) < min;
}

// Without any target the answer is true, as nothing is out of reach. Otherwise the target must be
// visible to the unit's owner, the holder must have a weapon for it, and it must be neither too
// near nor too far.
bool unit_in_weapon_range(const CUnit* unit, const CUnit* target) {
    target = target_or_order(unit, target);
    if (target == nullptr) {
        return true;
    }
    if (target->sprite == nullptr || !sprite_visible_to(target->sprite, unit->owner)) {
        return false;
    }
    const CUnit* holder = unit_weapon_holder(unit);
    const int    weapon = weapon_for(holder, target);
    if (!weapon_is_valid(weapon) || unit_inside_min_range(unit, target)) {
        return false;
    }
    return unit_in_range_with_lead(unit, unit_weapon_range(holder, weapon), target);
}

// Not the plain opposite of unit_in_weapon_range: when the unit has no weapon for the target, both
// answer false, so a unit does not close in on something it could not shoot.
bool unit_out_of_weapon_range(const CUnit* unit, const CUnit* target) {
    const CUnit* t = target_or_order(unit, target);
    if (t != nullptr && !weapon_is_valid(weapon_for(unit_weapon_holder(unit), t))) {
        return false;
    }
    return !unit_in_weapon_range(unit, target);
}

bool unit_facing_allows_weapon(const CUnit* unit, int weapon, int32_t x, int32_t y) {
    if (unit->sprite == nullptr) {
        return false;
    }
    const int direction = direction_to(unit, x, y);
    if (unit->unit_type == kTypeBurrowOnlyGround) {
        // This type turns on the spot, so the question itself changes the unit's facing, even
        // through the const pointer.
        const_cast<CUnit*>(unit)->facing = static_cast<uint8_t>(direction);
        return true;
    }
    return direction_gap(direction, unit->facing) <= weapons_dat.attack_angle[weapon];
}

namespace {

// Steps 3 to 5 of firing: the cycle's attack flag, the range, the pathing flag and the facing.
bool fire_checks(CUnit* unit, int weapon) {
    // unit_try_fire_weapon sets this flag when it fires, so there is no second shot from either
    // slot until it is cleared.
    if (unit->movement_flags & kUnitAttackedThisCycle) {
        return false;
    }
    int32_t distance = 0;
    if (unit->order_target_unit != nullptr) {
        distance = unit_box_distance(unit, unit->order_target_unit);
    } else {
        distance = unit_point_distance(unit, unit->order_target_x, unit->order_target_y);
    }
    // The plain weapon range counts here, without the braking allowance of unit_in_weapon_range. A
    // moving unit can therefore be reported in range and still be refused the shot.
    const uint32_t min = weapons_dat.min_range[weapon];
    if ((min != 0 && static_cast<uint32_t>(distance) < min) || distance > unit_weapon_range(unit, weapon) ||
        (unit->path_flags & 0x2)) {
        return false;
    }
    // Facing is measured toward the next target waypoint, not toward the order target. A unit
    // standing exactly on that waypoint has no direction to compare and skips the test.
    if (unit->sprite != nullptr && (unit->sprite->x != unit->next_target_waypoint_x ||
                                    unit->sprite->y != unit->next_target_waypoint_y)) {
        const int direction = direction_to(unit, unit->next_target_waypoint_x, unit->next_target_waypoint_y);
        if (unit->unit_type == kTypeBurrowOnlyGround) {
            unit->facing = static_cast<uint8_t>(direction);
        } else if (direction_gap(direction, unit->facing) > weapons_dat.attack_angle[weapon]) {
            // A refusal for facing also drops the wait left on the order; the refusals for range
            // above leave the timer alone.
            unit->order_process_timer = 0;
            return false;
        }
    }
    return true;
}

}  // namespace

// Does not look at the cooldown, and is not a pure question: fire_checks may turn the unit or
// clear its order timer.
bool unit_can_fire_now(CUnit* unit, int weapon) {
    return weapon_is_valid(weapon) && fire_checks(unit, weapon);
}

bool unit_try_fire_weapon(CUnit* unit, int slot, int weapon, int animation) {
    if (weapon == kNoWeapon || !weapon_is_valid(weapon)) {
        return false;
    }
    // Slot 2 is the air weapon and any other value the ground weapon. The slot only selects which
    // cooldown is tested, since a shot sets both.
    uint8_t& cooldown = slot == 2 ? unit->air_cooldown : unit->ground_cooldown;
    if (cooldown != 0) {
        // Shortens the order's wait so that it is up before the cooldown is: with a cooldown of 5,
        // a timer of 8 becomes 4. A shorter timer is left alone.
        if (unit->order_process_timer > cooldown - 1) {
            unit->order_process_timer = static_cast<uint8_t>(cooldown - 1);
        }
        return false;
    }
    if (!fire_checks(unit, weapon)) {
        return false;
    }
    unit->movement_flags |= kUnitAttackedThisCycle;
    // The random draw is spent only when every check has passed. All game copies must draw in the
    // same order, so it must not move above a return.
    const int r           = game_random(12);
    // Spreads the shots of units that fire together: a cooldown of 22 becomes 21, 22, 23 or 24.
    const int value       = unit_weapon_cooldown(unit, weapon) - 1 + (r & 3);
    // Both slots get the same value, so a unit cannot follow a ground shot at once with an air
    // shot.
    unit->ground_cooldown = static_cast<uint8_t>(value);
    unit->air_cooldown    = static_cast<uint8_t>(value);
    if (unit->sprite != nullptr) {
        sprite_play_animation(unit->sprite, animation, false);
    }
    // True means the attack has begun. No bullet has been created at this point.
    return true;
}

void unit_attack_step(CUnit* unit, int animation) {
    if (unit->status & kUnitInAreaEffect) {
        return;
    }
    const CUnit* target = unit->order_target_unit;
    if (target != nullptr && (target->status & kUnitInAir)) {
        // The air attack's animation must directly follow the ground attack's. With no order
        // target the ground weapon is used, at the order's point.
        unit_try_fire_weapon(unit, 2, units_dat.air_weapon[unit->unit_type], animation + 1);
    } else {
        unit_try_fire_weapon(unit, 1, type_ground_weapon(unit->unit_type, unit), animation);
    }
}

void bullet_target_point(const CUnit* unit, int32_t* x, int32_t* y) {
    const CUnit* target = unit->order_target_unit;
    if (target == nullptr || target->sprite == nullptr) {
        *x = unit->order_target_x;
        *y = unit->order_target_y;
        return;
    }
    const UnitBounds& b      = units_dat.bounds[target->unit_type];
    const int32_t     cx     = target->sprite->x;
    const int32_t     cy     = target->sprite->y;
    const int32_t     w      = b.left + b.right + 1;
    const int32_t     h      = b.up + b.down + 1;
    // The target's box is cut by a quarter on each side so that shots land on its body. With left
    // 16 and right 15 the width is 32, and the box runs from 8 left of the centre to 7 right of
    // it.
    const int32_t     left   = cx - b.left + w / 4;
    const int32_t     right  = cx + b.right - w / 4;
    const int32_t     top    = cy - b.up + h / 4;
    const int32_t     bottom = cy + b.down - h / 4;
    const int32_t     ax     = unit->sprite != nullptr ? unit->sprite->x : cx;
    const int32_t     ay     = unit->sprite != nullptr ? unit->sprite->y : cy;
    // An attacker already within the shrunk box has no edge to aim at, so the shot goes to the
    // centre.
    if (ax >= left && ax <= right && ay >= top && ay <= bottom) {
        *x = cx;
        *y = cy;
        return;
    }
    // The line from the centre toward the attacker leaves the shrunk box where the larger of the two
    // per-axis scale factors first reaches an edge (integer form of the usual slab test).
    const int32_t dx  = ax - cx;
    const int32_t dy  = ay - cy;
    // The half sizes are taken on the side facing the attacker, because a unit's bounds need not
    // be the same on both sides of its centre.
    const int32_t hx  = dx >= 0 ? right - cx : cx - left;
    const int32_t hy  = dy >= 0 ? bottom - cy : cy - top;
    // 64 bits keep the products below from overflowing.
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    // Comparing cross products avoids a division. With dx 100, dy 50 and both half sizes 7, 700 >=
    // 350 picks the vertical edge: x is 7 from the centre and y is 50 * 7 / 100 = 3. The zero
    // tests guard the division when the box has shrunk to no width or height.
    if (adx * hy >= ady * hx) {
        *x = cx + (dx >= 0 ? hx : -hx);
        *y = cy + static_cast<int32_t>(adx == 0 ? 0 : dy * static_cast<int64_t>(hx) / adx);
    } else {
        *x = cx + static_cast<int32_t>(ady == 0 ? 0 : dx * static_cast<int64_t>(hy) / ady);
        *y = cy + (dy >= 0 ? hy : -hy);
    }
}

void unit_launch_weapon(CUnit* unit, int weapon) {
    if (!weapon_is_valid(weapon) || unit->sprite == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    // The behaviour decides where the bullet starts: 2 on the target unit, which must exist, 4 at
    // the order's point, and all others at the attacker, moved forward along its facing. The
    // upward offset is subtracted because y grows downward.
    switch (weapons_dat.behaviour[weapon]) {
        case 2:
            if (unit->order_target_unit == nullptr) {
                return;
            }
            bullet_target_point(unit, &x, &y);
            break;
        case 4:
            x = unit->order_target_x;
            y = unit->order_target_y;
            break;
        default: {
            const DirectionVector v = direction_to_vector(unit->facing, weapons_dat.forward_offset[weapon]);
            x                       = unit->sprite->x + v.x;
            y                       = unit->sprite->y + v.y - weapons_dat.upward_offset[weapon];
            break;
        }
    }
    // A weapon without a flingy creates no bullet, so the call ends quietly.
    if (weapons_dat.flingy[weapon] == 0) {
        return;
    }
    create_bullet(weapon, x, y, unit->owner, unit->facing, unit);
}

const std::vector<PortEffectBlock>* order_effect_list(uint32_t order) {
    const PortStatusTables& t = status_tables();
    // The order is checked against the table size before it is used as an index; a negative entry
    // means the order has no effect list.
    if (!t.live || order >= static_cast<uint32_t>(kStatusOrderLookup) || t.orders[order] < 0 ||
        static_cast<size_t>(t.orders[order]) >= t.effect_lists.size()) {
        return nullptr;
    }
    return &t.effect_lists[static_cast<size_t>(t.orders[order])];
}

// Scripted casts come first and apply wherever the shot came from. An effect list takes the shot
// only when it was fired by the order itself.
ShotTaker shot_taker(const CUnit* unit, ShotFrom from) {
    if (unit == nullptr) {
        return ShotTaker::none;
    }
    if (mod_rules_on != 0 && scripts_on != 0) {
        const PortOrderHooks* hooks = scripts_order_hooks(unit->order_id);
        if (hooks != nullptr && (hooks->is_toggle != 0 || hooks->is_channel != 0)) {
            return ShotTaker::scripted_cast;
        }
    }
    if (from == ShotFrom::order && order_effect_list(unit->order_id) != nullptr) {
        return ShotTaker::effect_list;
    }
    return ShotTaker::none;
}

void unit_fire_weapon(CUnit* unit, int weapon, ShotFrom from) {
    if (!weapon_is_valid(weapon)) {
        return;
    }
    // A scripted toggle or channel casts in place of the shot; then the order's effect blocks may.
    const ShotTaker taker = shot_taker(unit, from);
    // Once something else takes the shot no bullet is created here; whoever listens to the event
    // does the work.
    if (taker != ShotTaker::none) {
        shot_taken_by_order.raise({unit, taker});
        return;
    }
    unit_launch_weapon(unit, weapon);
    // A table factor of 2 means two separate bullets, each with its own hit. Other factors launch
    // one.
    if (weapons_dat.damage_factor[weapon] == 2) {
        unit_launch_weapon(unit, weapon);
    }
}

void unit_script_attack(CUnit* unit, int which) {
    if (unit->order_target_unit == nullptr) {
        return;
    }
    // 1 selects the ground weapon and any other value the air weapon. The unit's own type is used,
    // not an attached unit's.
    const int weapon =
        which == 1 ? type_ground_weapon(unit->unit_type, unit) : units_dat.air_weapon[unit->unit_type];
    unit_fire_weapon(unit, weapon);
}

// Creates the bullets at the order's point even when there is a target unit, and goes past both
// the behaviour switch and the check for a scripted cast.
void unit_fire_at_target_point(CUnit* unit, int weapon) {
    if (!weapon_is_valid(weapon) || weapons_dat.flingy[weapon] == 0) {
        return;
    }
    const int times = weapons_dat.damage_factor[weapon] == 2 ? 2 : 1;
    for (int i = 0; i < times; ++i) {
        create_bullet(weapon, unit->order_target_x, unit->order_target_y, unit->owner, unit->facing, unit);
    }
}

// A direct hit without a bullet: the damage lands at once, undivided.
void unit_strike_target(CUnit* unit) {
    CUnit* target = unit->order_target_unit;
    if (target == nullptr) {
        return;
    }
    const int weapon = unit_ground_weapon(unit);
    if (!weapon_is_valid(weapon)) {
        return;
    }
    // A hallucination's blow takes nothing, but the target still reacts to being attacked.
    if (unit->status & kUnitHallucination) {
        unit_notify_attacked(target, unit, true);
        return;
    }
    // Whole points first, then turned into fixed point: damage 8 with bonus 1 at level 3 is 11
    // points, passed on as 2816. The hit factor plays no part.
    const int32_t amount = weapons_dat.damage_bonus[weapon] *
                               get_upgrade_level(unit->owner, weapons_dat.damage_upgrade[weapon]) +
                           weapons_dat.damage[weapon];
    unit_take_weapon_damage(target, amount * 256, weapon, 1, unit->facing, unit, unit->owner);
}

namespace {

// What taking a unit's life came to: nothing (it had none left), life lost quietly or with the
// under-attack notice, or the unit's death.
enum class LifeLoss { none, quiet, noticed, killed };
LifeLoss take_hit_points(CUnit* target, int32_t damage, CUnit* attacker, int attacking_player, bool notify);

}  // namespace

// The order of the steps decides the result: modifiers and script, divisor, barrier, shields,
// armour, size multiplier, and last the life itself. Armour and the size multiplier work only on
// what the shields let through. Nothing happens to a unit that is dead or invincible.
void unit_take_weapon_damage(CUnit* target, int32_t damage, int weapon, int divisor, int direction,
                             CUnit* attacker, int attacking_player) {
    if (target == nullptr || target->hit_points <= 0 || (target->status & kUnitInvincible) ||
        !weapon_is_valid(weapon)) {
        return;
    }
    if ((cheat_flags() & 0x4) && attacking_player >= 0 && attacking_player < kClassicPlayerSlots &&
        player_slots[attacking_player].type != 2) {
        damage = 0;
    }
    if (target->status & kUnitHallucination) {
        damage *= 2;
    }
    if (status_modifiers_live()) {
        damage = status_damage_taken(target, status_damage_dealt(attacker, damage));
        // In a game with statuses a dying target takes nothing more from the hit.
        if (unit_is_dying(target)) {
            return;
        }
    }
    if (mod_rules_on != 0 && weapon_mod_hooks.damage != nullptr) {
        const int32_t asked = damage;
        damage              = weapon_mod_hooks.damage(target, weapon, attacker, attacking_player, damage);
        // The script may have killed the target itself, so it is looked at again before anything
        // more is taken.
        if (target->hit_points <= 0 || unit_is_dying(target)) {
            return;
        }
        // A script that answers no damage spares the unit whole, without the least hit every other gets.
        if (damage == 0 && asked != 0) {
            UnitDamaged spared{};
            spared.unit             = target;
            spared.attacker         = attacker;
            spared.attacking_player = attacking_player;
            spared.weapon           = weapon;
            spared.life_before      = target->hit_points;
            spared.shields_before   = target->shields;
            spared.kind             = UnitDamaged::Kind::spared_hit;
            unit_damaged.raise(spared);
            return;
        }
    }
    // Kept for the event, since both fields change before it is raised.
    const int32_t life_before    = target->hit_points;
    const int32_t shields_before = target->shields;
    // Callers pass 1, 2, 3, 4 or 9; a zero divisor from a broken table counts as 1 instead of ending the
    // game.
    int32_t d = damage / std::max(divisor, 1) + 256 * target->armour_debuff_count;
    d         = std::max<int32_t>(d, 128);
    // The barrier takes its share before shields and armour. Even when it absorbs the whole hit,
    // the floors further down still let half a point through to the shields or the life.
    if (target->barrier_hit_points != 0) {
        const int32_t absorbed     = std::min<int32_t>(target->barrier_hit_points, d);
        target->barrier_hit_points = static_cast<uint16_t>(target->barrier_hit_points - absorbed);
        d -= absorbed;
    }
    const int damage_type = weapons_dat.damage_type[weapon];
    int32_t   s           = 0;
    // Shields below one full point do not protect, and the hit goes straight on to armour and
    // life.
    if (units_dat.shields_enabled[target->unit_type] && target->shields >= 256) {
        if (damage_type != kDamageIgnoreArmour) {
            const int32_t plate = get_upgrade_level(target->owner, kShieldUpgrade) * 256;
            // For 10 points of shields, an upgrade level of 1 and a hit of 15 points: 14 are left
            // after the upgrade, the shields take 10, and 4 go on to the armour.
            d                   = plate < d ? d - plate : 128;
        }
        s = std::min(target->shields, d);
        d -= s;
    }
    if (damage_type != kDamageIgnoreArmour) {
        int32_t armour = (units_dat.armor[target->unit_type] +
                          get_upgrade_level(target->owner, units_dat.armor_upgrade[target->unit_type])) *
                         256;
        // Statuses may lower armour, but not below zero, or it would add to the damage.
        armour = std::max<int32_t>(status_armor(target, armour), 0);
        d      = std::max<int32_t>(d - armour, 0);
    }
    // The size multiplier comes after armour and does not touch the part the shields took.
    d = apply_damage_multiplier(d, damage_type, units_dat.size[target->unit_type]);
    // The floor of half a point holds only when the shields took nothing, so a hit they stop
    // completely costs no life.
    if (s == 0) {
        d = std::max<int32_t>(d, 128);
    }
    // Life is settled before the shields are lowered, so the attack notice inside runs while both
    // still have their values from before the hit. It is called even when no damage is left,
    // because the unit must still react.
    const LifeLoss loss = take_hit_points(target, d, attacker, attacking_player, weapon != kWeaponSilentHit);
    target->shields -= s;
    if (target->shields < 0) {
        target->shields = 0;
    }
    // Tested after the loss, so a hit that uses up the last of the shields shows no flash.
    if (damage_type != 0 && target->shields > 0) {
        unit_show_shield_hit(target, direction);
    }
    UnitDamaged hit{};
    hit.unit             = target;
    hit.attacker         = attacker;
    hit.attacking_player = attacking_player;
    hit.weapon           = weapon;
    // The amount is what was charged to life and shields together, and may exceed the life that
    // was left. The dealt value is the damage after modifiers and script, before divisor, barrier
    // and armour.
    hit.amount           = d + s;
    hit.dealt            = damage;
    hit.life_before      = life_before;
    hit.shields_before   = shields_before;
    hit.kind             = UnitDamaged::Kind::weapon_hit;
    hit.killed           = target->hit_points == 0;
    hit.noticed          = loss == LifeLoss::noticed;
    unit_damaged.raise(hit);
}

// Takes life directly, past barrier, shields, armour and the half-point floor. The event is raised
// only for a unit that survives; a death is left to the kill routines.
void unit_lose_hit_points(CUnit* target, int32_t damage, CUnit* attacker, int attacking_player, bool notify) {
    const int32_t  life_before = target->hit_points;
    const LifeLoss loss        = take_hit_points(target, damage, attacker, attacking_player, notify);
    if (loss == LifeLoss::none || loss == LifeLoss::killed) {
        return;
    }
    UnitDamaged lost{};
    lost.unit             = target;
    lost.attacker         = attacker;
    lost.attacking_player = attacking_player;
    lost.amount           = damage;
    lost.life_before      = life_before;
    lost.shields_before   = target->shields;
    lost.kind             = UnitDamaged::Kind::hit_points_lost;
    lost.noticed          = loss == LifeLoss::noticed;
    unit_damaged.raise(lost);
}

namespace {

LifeLoss take_hit_points(CUnit* target, int32_t damage, CUnit* attacker, int attacking_player, bool notify) {
    // Keeps a unit from being killed and counted twice.
    if (target->hit_points == 0) {
        return LifeLoss::none;
    }
    // Comes before any loss, so the target learns its attacker even if the damage turns out to be
    // zero or deadly.
    unit_notify_attacked(target, attacker, notify);
    // Repeated from unit_take_weapon_damage because the floors there turn a zeroed hit back into
    // half a point. It also covers the calls that come through unit_lose_hit_points.
    if ((cheat_flags() & 0x4) && attacking_player >= 0 && attacking_player < kClassicPlayerSlots &&
        player_slots[attacking_player].type != 2) {
        damage = 0;
    }
    // Strictly less: damage equal to the remaining life kills.
    if (damage < target->hit_points) {
        target->hit_points -= damage;
        if ((target->status & kUnitCompleted) && target->sprite != nullptr &&
            sprite_damage_point_count(target->sprite) != 0) {
            unit_update_damage_overlays(target);
        }
        return notify && attacker != nullptr && attacker->owner != target->owner ? LifeLoss::noticed
                                                                                 : LifeLoss::quiet;
    }
    // Units carried by anything but a building die with it, and their deaths are recorded for the
    // same player. Slots with id 0 are empty, and cargo already dying is passed over so it is not
    // recorded again.
    if (!(units_dat.flags[target->unit_type] & kTypeBuilding)) {
        for (uint32_t id : target->loaded_units) {
            CUnit* cargo = id != 0 ? unit_from_id(static_cast<UnitId>(id)) : nullptr;
            if (cargo != nullptr && !unit_is_dying(cargo)) {
                cargo->hit_points = 0;
                kill_unit(cargo);
                record_unit_death(cargo, attacking_player);
            }
        }
    }
    // Life is set to zero before kill_unit, so a further hit during the kill stops at the first
    // test above.
    target->hit_points = 0;
    kill_unit(target);
    record_unit_death(target, attacking_player);
    // The attacker earns a kill only for an enemy; the death itself has been recorded either way.
    if (attacker != nullptr && unit_is_enemy_of_unit(attacker, target)) {
        credit_kill_to_parent(attacker);
    }
    return LifeLoss::killed;
}

}  // namespace

// For hits that land without taking anything: the target is alerted and the event raised, while
// life and shields stay as they are. Without an attacker the player is given as -1.
void unit_hit_without_damage(CUnit* target, int weapon, int direction, CUnit* attacker) {
    unit_notify_attacked(target, attacker, weapon != kWeaponSilentHit);
    UnitDamaged hit{};
    hit.unit             = target;
    hit.attacker         = attacker;
    hit.attacking_player = attacker != nullptr ? attacker->owner : -1;
    hit.weapon           = weapon;
    hit.life_before      = target->hit_points;
    hit.shields_before   = target->shields;
    hit.kind             = UnitDamaged::Kind::harmless_hit;
    hit.noticed          = attacker != nullptr && attacker->owner != target->owner;
    // Heard before the shield's flash: a hit that takes nothing alerts the moment it lands.
    unit_damaged.raise(hit);
    if (units_dat.shields_enabled[target->unit_type] && target->shields >= 256 && weapon_is_valid(weapon) &&
        weapons_dat.damage_type[weapon] != kDamageIndependent) {
        unit_show_shield_hit(target, direction);
    }
}

void unit_hit_by_bullet(CUnit* target, CBullet* bullet, int divisor) {
    // A bullet from a hallucination alerts its target but never reaches the damage steps.
    if (bullet->hit_flags & kBulletHallucinated) {
        unit_hit_without_damage(target, bullet->weapon, bullet->facing, bullet->source_unit);
        return;
    }
    // The hit is credited to the player stored in the bullet, not to the source unit's present
    // owner.
    unit_take_weapon_damage(target, bullet_damage_amount(bullet, target), bullet->weapon, divisor,
                            bullet->facing, bullet->source_unit, bullet->player);
}

// The upgrade whose shots of types 3 and 17 spark with the alternate sprite.
constexpr int kUpgradeAlternateSpark = 54;

bool unit_uses_alternate_spark(const CUnit* unit) {
    const int type = unit->unit_type;
    if ((type == 3 || type == 17) && get_upgrade_level(unit->owner, kUpgradeAlternateSpark) > 0) {
        return true;
    }
    return (units_dat.flags[type] & kTypeHero) != 0 && expansion_mode != 0;
}

int32_t unit_destroy_score(int type) {
    return type_is_valid(type) ? units_dat.destroy_score[type] : 0;
}

// The chance runs up to 255. Units in the air have no cover, and buildings can get it from the
// tile but not from a unit of type 202.
int unit_cover_chance(const CUnit* target) {
    if (target->status & kUnitInAir) {
        return 0;
    }
    // The count is asked first to spare the search on maps where the neutral player has no such
    // unit.
    if (!(units_dat.flags[target->unit_type] & kTypeBuilding) &&
        player_completed_count(202, kNeutralPlayer) > 0 && target->sprite != nullptr) {
        const UnitBounds& b    = units_dat.bounds[target->unit_type];
        const FinderRect  r    = {target->sprite->x - b.left, target->sprite->y - b.up,
                                  target->sprite->x + b.right, target->sprite->y + b.down};
        int               type = 202;
        if (find_unit_in_rect(
                r, [](CUnit* u, void* data) { return u->unit_type == *static_cast<int*>(data); }, &type) !=
            nullptr) {
            return 255;
        }
    }
    if (target->sprite != nullptr && (map_tile_flags_at(target->sprite->x, target->sprite->y) & 0x100000)) {
        return 119;
    }
    return 0;
}

int bullet_miss_chance(const CUnit* attacker, const CUnit* target) {
    int chance = unit_cover_chance(target);
    if (attacker != nullptr && attacker->sprite != nullptr && target->sprite != nullptr &&
        !(attacker->status & kUnitInAir) && !(target->status & kUnitInAir) &&
        map_elevation_at(attacker->sprite->x, attacker->sprite->y) <
            map_elevation_at(target->sprite->x, target->sprite->y) &&
        chance < 120) {
        chance = 119;
    }
    return chance;
}

// --- the script unit's weapon opcodes
// -----------------------------------------------------------------------

void unit_melee_hit(CUnit* unit) {
    unit_strike_target(unit);
}

void unit_attack_with(CUnit* unit, int slot) {
    unit_script_attack(unit, slot);
}

void unit_use_weapon(CUnit* unit, int weapon) {
    unit_fire_weapon(unit, weapon);
}

void unit_shift_ground_projectile(CUnit* unit, int n) {
    // The classic opcode changes the weapon's row itself, so every later shot of that weapon starts there.
    const int weapon = unit_ground_weapon(unit);
    if (weapon_is_valid(weapon)) {
        // Only the low byte of n is kept, so 300 is stored as 44. The row must be written before
        // the attack below, which already starts from the new offset.
        weapons_dat.forward_offset[weapon] = static_cast<uint8_t>(n);
    }
    unit_script_attack(unit, 1);
}
