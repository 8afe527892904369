/*
 * Answers questions about a unit by reading its record and the tables indexed by its type, and
 * makes a few small flag changes for animation scripts. The speed functions build on each other: a
 * bonus level from the upgrade and the two timers scales a table value, and a mod's statuses may
 * scale the top speed after that. Names follow the type a building is turning into, through
 * unit_effective_type. Functions that index a table with the unit's type rely on that type being
 * in range. Many of the script functions further down test for a null unit and then give a neutral
 * answer or do nothing.
 */
#include "units/core/CUnitQueries.h"

#include <algorithm>

#include "port/data/port_modlookups.h"
#include "port/data/port_rich_bases.h"

#include "base/game_texts.h"
#include "base/local_player.h"
#include "map/mapstr.h"
#include "motion/CFlingy.h"
#include "port/base/port_rules.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOrders.h"
#include "units/core/UnitStatusModifiers.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_core_calls.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

bool type_in(int type, std::initializer_list<int> list) {
    for (int t : list) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t unit_sprite_x(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->x : 0;
}

int32_t unit_sprite_y(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->y : 0;
}

bool unit_is_doodad(const CUnit* u) {
    // Both ends count. The two tests below split this range: 203 and 209..213 are traps, 205..208
    // are doors, and 204 is neither.
    return u->unit_type >= 203 && u->unit_type <= 213;
}
bool unit_is_trap(const CUnit* u) {
    return u->unit_type == 203 || (u->unit_type >= 209 && u->unit_type <= 213);
}
bool unit_is_door(const CUnit* u) {
    return u->unit_type >= 205 && u->unit_type <= 208;
}
bool unit_is_critter(const CUnit* u) {
    return type_in(u->unit_type, {89, 90, 93, 94, 95, 96});
}
bool type_starts_uncollidable(const CUnit* u) {
    return (u->unit_type >= 194 && u->unit_type <= 199) || u->unit_type == 204;
}
bool type_has_rally_point(const CUnit* u) {
    return type_in(u->unit_type, {106, 111, 113, 114, 130, 131, 132, 133, 154, 155, 160, 167});
}
bool type_is_trainable_unit(int type) {
    // Below 106 the id alone decides. For a mod type the validity test comes first because it
    // guards the index into the flags table. Ids from 106 up to the first mod type give false.
    return type < 106 || (type >= kFirstModUnitType && unit_type_is_valid(type) &&
                          (units_dat.flags[type] & kTypeBuilding) == 0);
}
bool is_gas_building_type(int type) {
    // A mod gas building works like the classic one it counts as.
    const int gas = mod_gas_building_type(type);
    return gas == 110 || gas == 149 || gas == 157;
}

bool unit_is_morphing_building(const CUnit* u) {
    if (u->status & kUnitCompleted) {
        return false;
    }
    // The slot is the head of a ring, so the modulo keeps the index inside the array. An
    // unfinished unit with 132 at the head of its queue gives true; a finished one has left above,
    // whatever it has queued.
    return type_in(u->build_queue[u->build_queue_slot % kBuildQueueSize], {132, 133, 137, 144, 146});
}

bool unit_fits_group_selection(const CUnit* u, int selection_limit) {
    const int type = u->unit_type;
    // Buildings are barred up to a limit of 12. With a larger limit they go on to the remaining
    // tests like other types.
    if ((units_dat.flags[type] & kTypeBuilding) && selection_limit <= 12) {
        return false;
    }
    if ((units_dat.flags[type] & kTypeSingleEntity) || !unit_can_act(u)) {
        return false;
    }
    if (type_in(type, {13, 36, 89, 90, 93, 94, 95, 96, 105}) || (type >= 202 && type <= 213)) {
        return false;
    }
    return true;
}

bool owner_type_3_or_4(const CUnit* u) {
    const PlayerSlot* slot = get_player_slot(player_slots, u->owner);
    return slot != nullptr && (slot->type == 3 || slot->type == 4);
}

// Slots 12..64 are read from the extended table while extended players are on.
bool player_is_computer(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->type == 1;
}

bool unit_computer_controlled(const CUnit* u) {
    return player_is_computer(u->owner);
}

bool unit_can_move_on_right_click(const CUnit* u) {
    // Reads the table directly, so the burrowed and rally exceptions of unit_right_click_kind do
    // not apply here.
    const uint8_t kind = units_dat.right_click[u->unit_type];
    return !(units_dat.flags[u->unit_type] & kTypeBuilding) && kind != 0 && kind != 3;
}

int unit_right_click_kind(const CUnit* u) {
    // The burrowed case overrides the table, so it is settled first. The rally case below needs
    // table kind 0, so a building with another kind keeps it.
    if (u->unit_type == 103 && (u->status & kUnitBurrowed)) {
        return 3;
    }
    const int kind = units_dat.right_click[u->unit_type];
    if (kind == 0 && (u->status & kUnitGroundedBuilding) && type_has_rally_point(u)) {
        return 2;
    }
    return kind;
}

int unit_race(const CUnit* u) {
    // A type with several group bits takes the first match: swarm 0, then psionic 2, then human 1,
    // and 4 with none of them. A mod type carries 0x100 on top, so a human one gives 0x101 and a
    // comparison with a plain race number needs the low byte.
    const uint8_t g    = units_dat.group_flags[u->unit_type];
    int           race = 4;
    if (g & kGroupSwarm) {
        race = 0;
    } else if (g & kGroupPsionic) {
        race = 2;
    } else if (g & kGroupHuman) {
        race = 1;
    }
    return u->unit_type >= kFirstModUnitType ? (race | 0x100) : race;
}

int unit_overlay_size(const CUnit* u) {
    const uint32_t f = units_dat.flags[u->unit_type];
    // A type with both overlay bits counts as medium.
    if (f & kTypeMediumOverlays) {
        return 1;
    }
    return (f & kTypeLargeOverlays) ? 2 : 0;
}

int unit_effective_type(const CUnit* u) {
    return unit_is_morphing_building(u) ? u->build_queue[u->build_queue_slot % kBuildQueueSize]
                                        : u->unit_type;
}

bool unit_is_enemy_of(int player, const CUnit* u) {
    int owner = u->owner;
    // A neutral unit is judged by the player its sprite carries. The lookup reads the entry of
    // player towards owner and not the reverse, so swapping the two sides asks a different
    // question.
    if (owner == kNeutralPlayer && u->sprite != nullptr) {
        owner = u->sprite->player;
    }
    return *player_alliance_entry(player, owner) == 0;
}

bool unit_is_enemy_of_unit(const CUnit* u, const CUnit* other) {
    return unit_is_enemy_of(u->owner, other);
}

int speed_bonus_level(const CUnit* u) {
    // Ranges from -1 to 2. Haste and slow cancel out, so the upgrade with both timers running
    // still gives 1.
    return ((u->status & kUnitSpeedUpgrade) ? 1 : 0) + (u->haste_timer ? 1 : 0) - (u->slow_timer ? 1 : 0);
}

int cooldown_bonus_level(const CUnit* u) {
    return ((u->status & kUnitCooldownUpgrade) ? 1 : 0) + (u->haste_timer ? 1 : 0) - (u->slow_timer ? 1 : 0);
}

int32_t apply_speed_bonus(const CUnit* u, int32_t v) {
    // The sign of the level matters, not its size: 2 doubles the value just as 1 does. A slowed 10
    // becomes 10 - 2 = 8.
    const int b = speed_bonus_level(u);
    if (b > 0) {
        return v * 2;
    }
    // Classic C: v / 4 truncates toward zero.
    return b < 0 ? v - v / 4 : v;
}

int32_t apply_top_speed_bonus(const CUnit* u, int32_t v) {
    // A positive level gives three types a fixed speed whatever v is. Other types gain half, with
    // 853 as the floor: 500 becomes 750 and is lifted to 853, while 640 becomes 960. A negative
    // level halves the speed.
    const int b = speed_bonus_level(u);
    if (b > 0) {
        if (u->unit_type == 70 || u->unit_type == 80 || u->unit_type == 88) {
            return 1707;
        }
        const int32_t raised = v + v / 2;
        return raised < 853 ? 853 : raised;
    }
    return b < 0 ? v / 2 : v;
}

int32_t unit_acceleration(const CUnit* u) {
    return apply_speed_bonus(u, flingy_dat.acceleration[u->flingy_id]);
}

// A mod's statuses scale the speed after the upgrade and ensnare, in a game by the mod's rules only.
int32_t unit_top_speed(const CUnit* u) {
    const int32_t speed = apply_top_speed_bonus(u, flingy_dat.top_speed[u->flingy_id]);
    return mod_rules_on != 0 ? status_move_speed(u, speed) : speed;
}

uint8_t unit_turn_rate(const CUnit* u) {
    // The cast keeps the low 8 bits, so a doubled rate comes through whole for table values up to
    // 127.
    return static_cast<uint8_t>(apply_speed_bonus(u, flingy_dat.turn_radius[u->flingy_id]));
}

std::string unit_type_name(int type) {
    if (!unit_type_is_valid(type)) {
        return "";
    }
    // String number 0 means the map gives no name. A missing or empty text falls through to the
    // later sources instead of naming the type "".
    if (type < kClassicUnitTypes && units_dat.map_string[type] != 0) {
        if (const char* text = get_map_string(units_dat.map_string[type]); text != nullptr && *text != 0) {
            return text;
        }
    }
    // Mod types name themselves through the mod data, which may rename a classic type too; the status
    // texts hold the classic types' names.
    if (type >= kClassicUnitTypes) {
        return mod_unit_name(type);
    }
    if (const char* edited = edited_unit_name(type)) {
        return edited;
    }
    // The status texts count from 1, so type 0 is string 1.
    const char* text = stat_txt_string(static_cast<uint16_t>(type + 1));
    return text != nullptr ? text : "";
}

std::string unit_display_name(const CUnit* u) {
    // A rich resource is named so first; every other unit keeps its type's name.
    if (u != nullptr && rich_bases_on()) {
        if (const char* rich = rich_resource_name(unit_index(u), u->unit_type)) {
            return rich;
        }
    }
    // A building in the middle of a morph is named after the type at the head of its queue, not
    // the one it still is.
    return unit_type_name(unit_effective_type(u));
}

//======================================================================================================
// the script unit of animation scripts
//======================================================================================================
uint32_t unit_status_flags(const CUnit* u) {
    return u != nullptr ? u->status : 0;
}
void unit_set_status_flags(CUnit* u, uint32_t bits) {
    if (u != nullptr) {
        // Adds bits and leaves the others set; it cannot clear one.
        u->status |= bits;
    }
}
int unit_owner(const CUnit* u) {
    return u != nullptr ? u->owner : 0;
}
int unit_type(const CUnit* u) {
    return u != nullptr ? u->unit_type : 0;
}
int unit_resource_amount(const CUnit* u) {
    return u != nullptr ? u->variant2.resource.resource_amount : 0;
}
bool unit_has_target(const CUnit* u) {
    return u != nullptr && u->order_target_unit != nullptr;
}
bool unit_target_in_air(const CUnit* u) {
    return unit_has_target(u) && (u->order_target_unit->status & kUnitInAir) != 0;
}
bool unit_target_point(const CUnit* u, int* x, int* y) {
    // On false, x and y keep the caller's values.
    if (!unit_has_target(u) || u->order_target_unit->sprite == nullptr) {
        return false;
    }
    *x = u->order_target_unit->sprite->x;
    *y = u->order_target_unit->sprite->y;
    return true;
}
CSprite* unit_target_sprite(const CUnit* u) {
    return unit_has_target(u) ? u->order_target_unit->sprite : nullptr;
}
CSprite* unit_own_sprite(const CUnit* u) {
    const CFlingy* f = unit_flingy(const_cast<CUnit*>(u));
    return f != nullptr ? f->sprite : nullptr;
}
int unit_facing_direction(const CUnit* u) {
    const CFlingy* f = unit_flingy(const_cast<CUnit*>(u));
    return f != nullptr ? f->facing : 0;
}
bool unit_mover_in_range_of_point(const CUnit* u, int distance, int x, int y) {
    const CFlingy* f = unit_flingy(const_cast<CUnit*>(u));
    return f != nullptr && flingy_in_range_of_point(f, distance, x, y);
}
int unit_script_speed(CUnit* u, int speed) {
    if (u == nullptr) {
        return speed;
    }
    // Takes the same two steps as unit_top_speed, but on the speed the script passes in place of
    // the table's.
    const int32_t bonus = apply_top_speed_bonus(u, speed);
    return mod_rules_on != 0 ? status_move_speed(u, bonus) : bonus;
}
void unit_script_idle(CUnit* u) {
    if (u == nullptr) {
        return;
    }
    // The hold and the sprite's uninterruptible flag are both cleared before the flingy is told to
    // go idle, so that call finds neither set.
    u->status &= ~kUnitAnimationHold;
    if (u->sprite != nullptr) {
        u->sprite->flags &= static_cast<uint8_t>(~kSpriteUninterruptible);
    }
    flingy_return_to_idle(unit_flingy(u));
}
void unit_end_uninterruptible(CUnit* u) {
    if (u != nullptr) {
        release_order_lock(u);
    }
}
void unit_clear_movement_flags(CUnit* u, uint32_t bits) {
    if (u != nullptr) {
        u->movement_flags &= static_cast<uint8_t>(~bits);
    }
}
uint32_t unit_set_cloak_bits(CUnit* u, int state) {
    if (u == nullptr) {
        return 0;
    }
    const uint32_t before = u->status;
    // The low two bits of state land in bits 8 and 9: 2 gives 0x200, and 4 gives 0. The flags from
    // before are returned so that a caller can compare.
    u->status             = (u->status & ~kUnitCloakBits) | ((static_cast<uint32_t>(state) & 3) << 8);
    return before;
}
void unit_set_cloak_state(CUnit* u, int state) {
    unit_set_cloak_bits(u, state);
}

bool unit_is_idle_worker(const CUnit* u) {
    return u != nullptr && (units_dat.flags[u->unit_type] & kTypeWorker) != 0 &&
           (u->status & kUnitCompleted) != 0 && u->owner == local_player_slot &&
           u->order_id == units_dat.idle_order[u->unit_type];
}

bool hallucination_is_damaged(const CUnit* unit) {
    if (!(unit->status & kUnitHallucination)) {
        return false;
    }
    const bool    shields = units_dat.shields_enabled[unit->unit_type] != 0;
    // Hit points and shields hold 256 parts to a point. Hit points round up and shields round
    // down: with 40 full hit points, 10000 parts still count as 40 and 9984 as 39, but shields one
    // part below 20 points count as 19. The full shields are already whole points. A full life of
    // 0 is taken as 1, so such a unit counts as damaged.
    const int32_t life    = ((unit->hit_points + 255) >> 8) + (shields ? unit->shields >> 8 : 0);
    const int32_t full    = (unit_max_hit_points(unit) >> 8) + (shields ? unit_max_shields(unit) : 0);
    return life < std::max<int32_t>(full, 1);
}
