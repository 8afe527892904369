// The computer players' use of the units' special abilities before their idle order's link step, the lent
// detector's order 159 and the hostile turn of order 162.
//
// An ability answers 1 only when it gave the unit something to do that the link step would undo; abilities
// that run beside the unit's work (a hangar's children, a battery's recharge, holding a tower) answer 0 so
// that the unit goes on with its link's step.
#include <cstdint>

#include "ai/AiAttackReactions.h"
#include "ai/AiGuards.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiUnitOrders.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/player_slot.h"
#include "sprites/CSprite.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/orders/CUnitCargo.h"
#include "units/races/CUnitAurelic.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kOrderFireFromInside = 5;
constexpr int kOrderAttackMove     = 14;
constexpr int kOrderHoldPosition   = 18;
constexpr int kOrderApproachUnit   = 49;
constexpr int kOrderBatteryArea    = 67;
constexpr int kOrderSiegeMode      = 98;
constexpr int kOrderUnloadAll      = 111;
constexpr int kOrderPlaceMine      = 132;
constexpr int kSecondaryTrainChild = 63;
constexpr int kSecondaryCloak      = 109;
constexpr int kSecondaryDecloak    = 110;
// A cloaked unit in the missile designator's orders keeps its cloak whatever is around it.
constexpr int kOrderKeepsCloakFirst = 123;
constexpr int kOrderKeepsCloakLast  = 129;

constexpr int kTechMines     = 3;
constexpr int kTechSiegeMode = 5;

// A commander (type 71) goes to help the first unit of its owner within this box that is being attacked.
constexpr int32_t kCommanderReach = 640;
// A battery (type 172) recharges with at least this much energy, for a unit with at most this many shields
// (whole points each).
constexpr int32_t kBatteryEnergy  = 50;
constexpr int32_t kRechargeShield = 40;
// A hangar whose mode byte is this trains its children without the training order.
constexpr uint8_t kHangarSelfTraining = 2;

// The detector order's sub-states and the frames between its steps.
constexpr uint8_t kDetectorIdle    = 0;
constexpr uint8_t kDetectorServing = 1;
constexpr uint8_t kDetectorWaiting = 2;
constexpr uint8_t kDetectorPause   = 15;

FinderRect box_around(const CUnit* unit, int32_t half) {
    return FinderRect{unit->position_x - half, unit->position_y - half, unit->position_x + half,
                      unit->position_y + half};
}

bool has_link(const CUnit* unit, int kind) {
    return unit->ai != nullptr && unit->ai->kind == kind;
}

// A cloaked unit only spends energy on its cloak while something could find and hurt it.
constexpr int32_t kCloakDangerReach = 256;

// The commander's charge: the first unit of its owner in the box with an attacker to answer that is not a
// building.
CUnit* attacked_unit_near(const CUnit* unit) {
    CUnit*  found = nullptr;
    CUnit** list  = find_units_in_rect(box_around(unit, kCommanderReach));
    for (CUnit** at = list; *at != nullptr; ++at) {
        CUnit* u = *at;
        if (u != unit && u->owner == unit->owner && u->auto_target != nullptr &&
            (units_dat.flags[u->unit_type] & kTypeBuilding) == 0) {
            found = u;
            break;
        }
    }
    finder_pop_result();
    return found;
}

// The battery's client: the first unit in the owner's list that may take a recharge from it, is not
// fighting and has few shields left.
CUnit* recharge_client(CUnit* battery) {
    for (CUnit* u = first_player_unit(battery->owner); u != nullptr; u = u->player_next) {
        if (unit_can_recharge_from(u, battery) && u->auto_target == nullptr && !unit_in_attack(u, false) &&
            (u->shields >> 8) <= kRechargeShield) {
            return u;
        }
    }
    return nullptr;
}

// The hangar's next child, made whenever the player may have it; the training order only when the hangar
// does not train by itself.
void train_hangar_child(CUnit* unit) {
    const int child = hangar_child_type(unit);
    if (child == 0 || can_make_unit_type(child, unit->owner, unit) != 1 ||
        !unit_queue_production(unit, child)) {
        return;
    }
    if (unit->variant1.hangar.reserved != kHangarSelfTraining) {
        unit_set_secondary_order(unit, kSecondaryTrainChild);
    }
}

// The attack on the one who turned the unit hostile: its units.dat attack order, the subunit's as well.
void attack_with_subunit(CUnit* unit, CUnit* attacker) {
    order_unit_at_unit(unit, units_dat.attack_unit_order[unit->unit_type], attacker);
    if (CUnit* sub = unit->subunit; sub != nullptr && !unit_is_dead(sub)) {
        order_unit_at_unit(sub, units_dat.attack_unit_order[sub->unit_type], attacker);
    }
}

// An armed enemy in the box around the unit.
bool armed_enemy_near(const CUnit* unit) {
    bool    found = false;
    CUnit** list  = find_units_in_rect(box_around(unit, kCloakDangerReach));
    for (CUnit** at = list; *at != nullptr && !found; ++at) {
        found = unit_is_enemy_of_unit(unit, *at) && unit_has_weapon(*at);
    }
    finder_pop_result();
    return found;
}

// A cloaked unit with nothing to fear drops its cloak: its target cannot answer, nobody attacked it, no
// armed enemy is near, and it is not guiding a missile.
void drop_needless_cloak(CUnit* unit) {
    if ((units_dat.flags[unit->unit_type] & kTypeCloakable) == 0 ||
        unit->secondary_order_id != kSecondaryCloak || target_can_hit_back(unit, unit->order_target_unit) ||
        unit->auto_target != nullptr ||
        (unit->order_id >= kOrderKeepsCloakFirst && unit->order_id <= kOrderKeepsCloakLast) ||
        armed_enemy_near(unit)) {
        return;
    }
    unit_set_secondary_order(unit, kSecondaryDecloak);
}

}  // namespace

int ai_special_ability(CUnit* unit) {
    const int type   = unit->unit_type;
    const int player = unit->owner;
    drop_needless_cloak(unit);
    switch (type) {
        case 2: {
            int32_t x = 0;
            int32_t y = 0;
            if (tech_use_allowed(kTechMines, player, unit) == 1 &&
                choose_spot_in_defended_region(unit, &x, &y)) {
                order_unit_at_point(unit, kOrderPlaceMine, x, y);
                return 1;
            }
            return 0;
        }
        case 5:
            if (!has_link(unit, kAiLinkGuard)) {
                return 0;
            }
            if (guard_return_to_post(unit, false)) {
                return 1;
            }
            if (tech_use_allowed(kTechSiegeMode, player, unit) == 1 && unit->order_queue_head == nullptr) {
                order_unit(unit, kOrderSiegeMode);
                return 1;
            }
            return 0;
        case 11:
            // A damaged transport goes to a worker to be mended, putting its cargo down first.
            if (unit->hit_points < unit_max_hit_points(unit)) {
                if (CUnit* helper = ai_find_nearest_own_worker(unit)) {
                    if (transport_has_cargo(unit)) {
                        order_unit(unit, kOrderUnloadAll);
                    } else {
                        order_unit_at_unit(unit, kOrderApproachUnit, helper);
                    }
                    return 1;
                }
            }
            [[fallthrough]];
        case 69:
            if (unit_flee_to_safety(unit)) {
                return 1;
            }
            [[fallthrough]];
        case 42:
            if (transport_has_cargo(unit)) {
                order_unit(unit, kOrderUnloadAll);
                return 1;
            }
            return 0;
        case 71:
            if (CUnit* hit = attacked_unit_near(unit)) {
                order_unit_at_point(unit, kOrderAttackMove, hit->position_x, hit->position_y);
                return 1;
            }
            return 0;
        case 72:
        case 83:
            train_hangar_child(unit);
            return 0;
        case 124:
        case 144:
        case 146:
        case 162:
            if (unit->order_id != kOrderHoldPosition) {
                order_unit(unit, kOrderHoldPosition);
            }
            return 0;
        case 172:
            if ((unit->energy >> 8) >= kBatteryEnergy) {
                if (CUnit* client = recharge_client(unit)) {
                    order_unit_at_point(unit, kOrderBatteryArea, client->position_x, client->position_y);
                }
            }
            return 0;
        default:
            return 0;
    }
}

// --- order 159 ---

void order_ai_detector(CUnit* unit) {
    if (unit->order_timer != 0) {
        return;
    }
    unit->order_timer = kDetectorPause;
    switch (unit->order_state) {
        case kDetectorIdle:
            if (CUnit* target = unit->order_target_unit) {
                set_move_target_point(unit, target->position_x, target->position_y);
            } else if (detector_step(unit) == 1 || lend_detector(unit) == 1) {
                unit->order_state = kDetectorServing;
            } else {
                unit->order_state = kDetectorWaiting;
            }
            return;
        case kDetectorServing:
            if (detector_step(unit) == 0) {
                unit->order_state = kDetectorIdle;
            }
            return;
        default:
            if (lend_detector(unit) == 1) {
                unit->order_state = kDetectorServing;
            } else if (unit->status & kUnitCanMove) {
                int32_t x = 0;
                int32_t y = 0;
                choose_wait_region(unit, &x, &y);
                set_move_target_point(unit, x, y);
            }
            return;
    }
}

// --- order 162 ---

// The attack that wakes a neutral owner: it becomes a computer player at war with the attacker's, and every
// unit it has turns on the attacker or takes up its post.
void order_turn_hostile(CUnit* unit) {
    CUnit* attacker = unit->auto_target;
    if (attacker == nullptr) {
        return;
    }
    const int owner = unit->owner;
    if (attacker->sprite != nullptr && (attacker->sprite->flags & kSpriteHidden) == 0 &&
        attacker->owner != owner) {
        if (PlayerSlot* slot = get_player_slot(player_slots, owner)) {
            slot->type = kSlotComputerGame;
        }
        *player_alliance_entry(owner, attacker->owner) = 0;
        *player_alliance_entry(attacker->owner, owner) = 0;
        if (unit_can_attack_unit(unit, attacker, true)) {
            unit_clear_target(unit);
            attack_with_subunit(unit, attacker);
        } else {
            order_unit(unit, units_dat.return_to_idle_order[unit->unit_type]);
        }
        guard_unit_created(unit);
        for (CUnit* u = first_player_unit(owner); u != nullptr; u = u->player_next) {
            if (u == unit || unit_is_dead(u) || (units_dat.flags[u->unit_type] & kTypeSubunit) != 0) {
                continue;
            }
            if ((u->status & kUnitInTransport) == 0) {
                order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
            } else if (u->status & kUnitInBuilding) {
                order_unit(u, kOrderFireFromInside);
            }
            if (CUnit* sub = u->subunit; sub != nullptr && !unit_is_dead(sub)) {
                order_unit_at_unit(sub, units_dat.attack_unit_order[sub->unit_type], attacker);
            }
            guard_unit_created(u);
        }
    }
    unit->auto_target = nullptr;
}
