#include "ai/AiUnitOrders.h"
#include "ai/AiGuards.h"

#include <cstring>

#include "ai/AiAttackReactions.h"
#include "ai/AiLevel.h"
#include "ai/AiRegionOperations.h"
#include "ai/AiReinforce.h"
#include "ai/AiRequests.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiTownRules.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/Sai_path_spots.h"
#include "ai/TAI_Captain.h"
#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "pathing/PathingData.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitRequirements.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/events/unit_notice_events.h"
#include "units/finder/UnitFinder.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/races/CUnitSpawnling.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

// Orders the AI gives.
constexpr int     kOrderRepair         = 34;
constexpr int     kOrderApproachUnit   = 49;
constexpr int     kOrderHealIdle       = 175;
constexpr int     kOrderPlaceAddon     = 36;
constexpr int     kOrderLarvaMorph     = 42;  // the swarm race's makers morph into what they make
constexpr int     kOrderBuildingMorph  = 43;
constexpr int     kOrderResearchTech   = 75;
constexpr int     kOrderUpgrade        = 76;
constexpr int     kOrderGather         = 79;
constexpr int     kOrderReturnMinerals = 84;
constexpr int     kOrderReturnGas      = 90;
constexpr int     kOrderMorphing       = 106;
constexpr int     kOrderMorphingBld    = 150;
constexpr int     kOrderSiegeMode      = 98;
constexpr int     kOrderBurrow         = 116;
constexpr int     kOrderMergeA         = 183;
constexpr int     kOrderRescuedInside  = 5;
constexpr int32_t kRescueReach         = 64;
constexpr int     kOrderMergeB         = 105;
constexpr int     kOrderBuildMissile   = 124;
constexpr int     kLaunchBuilding      = 108;
constexpr int     kMissile             = 14;

// Requirement errors after which a request can never be served by this producer: it is dropped.
bool refusal_is_final(int32_t code) {
    return code == 2 || code == 7 || code == 8 || code == 13 || code == 21 || code == 23;
}

constexpr int32_t kErrorWrongRace = 25;

// How long a producer waits after serving (or finding nothing) before it looks at the heap again.
constexpr uint32_t kProducerPauseBusy  = 45;
constexpr uint32_t kProducerPauseShort = 3;

// A rich player (both resources above 1,500) turns idle producers to surplus units first.
constexpr int32_t kRichMinerals = 1501;
constexpr int32_t kRichGas      = 1501;
// Without a wanted type, surplus production needs 600 minerals and 300 gas.
constexpr int32_t kSurplusMinerals = 600;
constexpr int32_t kSurplusGas      = 300;

// The race worker types and the gas source.
constexpr int kGasSource   = 188;
constexpr int kNoTypeLeft  = 228;  // a wanted type of "nothing": no surplus at all
constexpr int kSpotRange   = 64;
constexpr int kAnyTownType = 109;  // the human race's supply unit: any town of the player may build it
// The defence buildings the captains ask for by region.
constexpr int kDefenceShelter = 125;
constexpr int kDefenceTower   = 124;
constexpr int kSwarmHall      = 131;

bool is_slot_type(int player, int type) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->type == type;
}

int race_group_of(int type) {
    return units_dat.group_flags[type] & (kGroupSwarm | kGroupHuman | kGroupPsionic);
}

bool can_make(int type, int player, const CUnit* producer) {
    return can_make_unit_type(type, player, producer) == 1;
}

// The refusal check: a final requirement error drops the top request; the caller then serves the next.
bool drop_refused(int player) {
    if (!refusal_is_final(last_requirement_error())) {
        return false;
    }
    ai_request_drop(player);
    return true;
}

int32_t player_minerals_now(int player) {
    return *player_minerals_entry(player_minerals, player);
}

int32_t player_gas_now(int player) {
    return *player_gas_entry(player_gas, player);
}

bool is_completed(const CUnit* u) {
    return (u->status & kUnitCompleted) != 0;
}

// The captain of the producer's region asks for the type.
int queue_surplus(int player, CUnit* producer, int type, int priority, bool forced) {
    ai_request_unit(player, captain_of_unit(producer), type, priority, kAiCaptainsContent, forced);
    return top_request_kind(player) != kRequestNone ? 1 : 0;
}

// makeable: can_make_unit_type answers 1 and the type's limit is not reached.
bool makeable(int player, const CUnit* producer, int type) {
    return can_make(type, player, producer) && !type_limit_reached(player, type);
}

// The producer table of surplus production: what an idle producer of each type makes; -1 nothing.
int surplus_choice(int player, const CUnit* producer) {
    auto can       = [&](int type) { return makeable(player, producer, type); };
    auto unlimited = [&](int type) { return !type_limit_reached(player, type); };
    switch (producer->unit_type) {
        case 35:
            return can(38) ? 38 : can(43) ? 43 : -1;
        case 111:
            return unlimited(0) ? 0 : can(1) ? 1 : -1;
        case 113:
            return can(3) ? 3 : can(5) ? 5 : -1;
        case 114:
            return unlimited(8) ? 8 : can(12) ? 12 : -1;
        case 155:
            return can(83) ? 83 : -1;
        case 160:
            return can(66) ? 66 : unlimited(65) ? 65 : -1;
        case 167:
            return unlimited(70) ? 70 : can(72) ? 72 : -1;
        default:
            return -1;
    }
}

// The worker's gathering target by its job; null when there is none to take.
CUnit* gather_target(AiWorkerLink* link, CUnit* worker) {
    AiTown* town = link->town;
    if (link->job == kWorkerJobMinerals) {
        CUnit* m = town->mineral_unit;
        if (m == nullptr || resource_is_busy(m)) {
            const bool near = town->worker_count < 13;
            m = find_free_mineral_field_near(worker, worker->position_x, worker->position_y, !near);
        }
        if (m == nullptr) {
            m = town_gas_site(town, 3, 1);
        }
        if (m == nullptr) {
            m = town_gas_site(town, 2, 1);
        }
        return m;
    }
    const int n = link->job - kWorkerJobGasFirst + 1;
    CUnit*    g = town_gas_site(town, 3, n);
    if (g == nullptr) {
        g = town_gas_site(town, 3, 1);
    }
    if (g == nullptr) {
        g = town_gas_site(town, 2, 1);
    }
    return g != nullptr ? g : town->mineral_unit;
}

// A carried load goes home before the next trip.
bool return_cargo(CUnit* worker) {
    if (worker->carried_kind == 0) {
        return false;
    }
    order_unit(worker, (worker->status & kUnitHarvesting) && worker->carried_kind == 1
                           ? kOrderReturnGas
                           : kOrderReturnMinerals);
    return true;
}

// Repairs of the human race's workers: of the town's buildings without a repairer in a clear region that
// the repair order can mend, the one missing the most whole hit points. Only such a building: a worker
// sent to one the order cannot mend (unfinished, or of a type that is no machine, as every building of the
// demo's data is) was back at its idle order in the same frame and sent there again at its next step, so
// that a human town with a damaged building had its workers stand by the hall instead of mining: in the
// eight computers' game of Reed Marches 12 of a Velkar town's 15 workers stood so while its fields still
// held 6,000 minerals.
bool repair_town_buildings(AiTown* town, CUnit* worker) {
    CUnit*  choice = nullptr;
    int32_t gap    = 0;
    for (AiBuildingLink* b = town->first_building; b != nullptr; b = next_building(b)) {
        CUnit* u = b->unit;
        if (u == nullptr || u->being_healed != 0 || !unit_region_is_clear(u) || !unit_may_repair(worker, u)) {
            continue;
        }
        const int32_t full    = unit_max_hit_points(u) >> 8;
        const int32_t missing = full - ((u->hit_points + 255) >> 8);
        if (missing > gap) {
            gap    = missing;
            choice = u;
        }
    }
    if (choice == nullptr) {
        return false;
    }
    order_unit_at_unit(worker, kOrderRepair, choice);
    choice->being_healed = 1;
    return true;
}

// A damaged, movable machine of the human race that is not a worker, builds nothing and is not in an attack.
bool wants_repair(const CUnit* u) {
    const int type = u->unit_type;
    if (race_group_of(type) != kGroupHuman || (units_dat.flags[type] & kTypeMechanical) == 0 ||
        (units_dat.flags[type] & kTypeWorker) != 0 || (u->status & kUnitCanMove) == 0 ||
        unit_in_attack(u, false)) {
        return false;
    }
    if (u->current_build_unit != nullptr ||
        u->build_queue[u->build_queue_slot % kBuildQueueSize] != kNoTypeLeft) {
        return false;
    }
    // Damaged against its own maximum: a handicapped machine at its full life needs no repair.
    return (u->hit_points + 255) >> 8 < unit_max_hit_points(u) >> 8;
}

// A launch building without its missile makes one when the player may have another and can pay for it.
void arm_launch_building(int player, CUnit* building) {
    if (type_limit_reached(player, kMissile) || !producer_fits(kMissile, building) ||
        !can_make(kMissile, player, building) || !ai_can_pay_unit(player, kMissile) ||
        !unit_queue_production(building, kMissile)) {
        return;
    }
    order_unit(building, kOrderBuildMissile);
    unit_set_secondary_order(building, kOrderTrain);
}

}  // namespace

// --- order 156 ---

void order_ai_idle(CUnit* unit) {
    if (unit->order_timer != 0) {
        return;
    }
    unit->order_timer = static_cast<uint8_t>(scale_ai_reaction(unit, 15));
    if (ai_excluded_unit(unit)) {
        return;
    }
    if (unit->unit_type == 35) {
        // The maker that morphs into what it makes wanders by its producer as it would under anyone, and
        // then serves its town's requests like any producer: the swarm race makes everything through it.
        order_spawnling_wander(unit);
        if (unit_is_dying(unit)) {
            return;
        }
    }
    if (unit->unit_type == 34) {
        // A healer with an idle army keeps out of harm's way; one with an army at work follows it healing.
        if (unit_in_idle_captain(unit)) {
            unit_flee_to_safety(unit);
        } else {
            order_unit(unit, kOrderHealIdle);
        }
        return;
    }
    if (unit->ai == nullptr) {
        order_unit(unit, units_dat.ai_idle_order[unit->unit_type]);
        return;
    }
    if (ai_special_ability(unit) == 1) {
        return;
    }
    switch (unit->ai->kind) {
        case kAiLinkWorker:
            worker_ai_step(unit);
            break;
        case kAiLinkBuilding: {
            const int done    = ai_producer_step(unit);
            unit->order_timer = static_cast<uint8_t>(
                scale_ai_reaction(unit, done == 1 ? kProducerPauseBusy : kProducerPauseShort));
            break;
        }
        case kAiLinkSoldier:
            soldier_step(unit);
            unit->order_timer = static_cast<uint8_t>(scale_ai_reaction(unit, kProducerPauseShort));
            break;
        default:
            order_unit(unit, units_dat.ai_idle_order[unit->unit_type]);
            return;
    }
    if (wants_repair(unit)) {
        // A damaged machine of the human race goes to the town's worker to be mended; with no worker to go
        // to it waits for the next idle step like any other.
        if (CUnit* helper = ai_find_nearest_own_worker(unit)) {
            order_unit_at_unit(unit, kOrderApproachUnit, helper);
        }
        return;
    }
    if (unit->order_id != kOrderComputerIdle && unit->order_id != 2) {
        return;
    }
    // The field armies' siege and burrow stances, once a unit stands where it was sent.
    if (unit_at_move_target(unit) == 0) {
        return;
    }
    if (unit->unit_type == 5) {
        if (!ai_script_flag_set(unit->owner) && tech_use_allowed(5, unit->owner, unit) == 1) {
            order_unit(unit, kOrderSiegeMode);
        }
    } else if ((units_dat.flags[unit->unit_type] & kTypeBurrowable) && !(unit->status & kUnitBurrowed) &&
               unit->unit_type != 41 && tech_use_allowed(11, unit->owner, unit) == 1) {
        order_unit(unit, kOrderBurrow);
    }
}

void secondary_ai_idle(CUnit* unit) {
    if (unit->status & kUnitInBuilding) {
        // Inside a container the unit's idle step is the container's own: look for a target to fire at.
        order_fire_from_container(unit);
    }
}

// --- producers ---

bool producer_fits(int type, const CUnit* producer) {
    const uint8_t wanted = units_dat.group_flags[type];
    const uint8_t have   = units_dat.group_flags[producer->unit_type];
    bool          fits   = false;
    if (wanted & kGroupHuman) {
        fits = (have & kGroupHuman) != 0;
    } else if (wanted & kGroupSwarm) {
        fits = (have & kGroupSwarm) != 0;
    } else {
        fits = (have & kGroupPsionic) != 0;
    }
    if (!fits) {
        set_requirement_error(kErrorWrongRace);
    }
    return fits;
}

int ai_producer_step(CUnit* unit) {
    const int player = unit->owner;
    if (unit->unit_type == kTypeSwarmSupply) {
        // The swarm's supply unit does not hover where it was made: it waits where its player defends.
        if (unit_at_move_target(unit) != 0) {
            int32_t x = 0;
            int32_t y = 0;
            choose_wait_region(unit, &x, &y);
            set_move_target_point(unit, x, y);
        }
    } else if (unit->unit_type == 107) {
        ai_cast_spells(unit, false);
    } else if (unit->unit_type == kLaunchBuilding) {
        arm_launch_building(player, unit);
    }
    AiBuildingLink* link = unit_building_link(unit);
    if (link == nullptr) {
        return 0;
    }
    // Each pass serves the top request or drops it for good; a drop shortens the heap, so the passes end.
    for (int pass = 0; pass <= kAiRequestSlots; ++pass) {
        int retry = 0;
        if (player_minerals_now(player) >= kRichMinerals && player_gas_now(player) >= kRichGas &&
            unit->build_queue[unit->build_queue_slot % kBuildQueueSize] == kNoTypeLeft) {
            retry = ai_surplus_unit(player, unit, 160);
        }
        const int kind = top_request_kind(player);
        const int id   = top_request_id(player);
        void*     data = top_request_data(player);
        switch (kind) {
            case kRequestNone:
                if (ai_surplus_unit(player, unit, 50) == 0) {
                    return 1;
                }
                return ai_train_request(player, unit, 1) > 0 ? 1 : 0;
            case kRequestUnit:
            case kRequestGuard: {
                const int answer = ai_train_request(player, unit, retry);
                if (answer < 0) {
                    continue;  // refused and dropped: the next request at once
                }
                return answer;
            }
            case kRequestBuilding:
                if (!ai_can_pay_unit(player, id)) {
                    return 0;
                }
                if (id == 42) {
                    if (unit->unit_type == 35 && unit_queue_production(unit, id)) {
                        link->slot_kinds[0]  = kSlotOwnerTown;
                        link->slot_owners[0] = link->town;
                        order_unit(unit, kOrderLarvaMorph);
                        ai_request_done(player);
                    }
                    return 0;
                }
                if (!building_needs_worker(id)) {
                    if (data != link->town) {
                        return 0;
                    }
                    if (producer_fits(id, unit) && can_make(id, player, unit)) {
                        if (!unit_queue_production(unit, id)) {
                            return 0;
                        }
                        order_unit(unit, kOrderBuildingMorph);
                        ai_request_done(player);
                        return 1;
                    }
                    if (drop_refused(player)) {
                        continue;
                    }
                    return 0;
                }
                return 0;  // a worker of the town builds it
            case kRequestWorker:
                if (data == link->town) {
                    if (!producer_fits(id, unit)) {
                        // a race mismatch: the error stays for the refusal check of the next pass
                    } else if (can_make(id, player, unit) && ai_can_pay_unit(player, id)) {
                        if (type_limit_reached(player, id)) {
                            ai_request_drop(player);
                        } else if (unit_queue_production(unit, id)) {
                            if (unit->unit_type == 35) {
                                order_unit(unit, kOrderLarvaMorph);
                            } else {
                                unit_set_secondary_order(unit, kOrderTrain);
                            }
                            ai_request_done(player);
                        }
                    }
                }
                return 1;
            case kRequestUpgrade:
            case kRequestTech: {
                const bool upgrade = kind == kRequestUpgrade;
                const int  allowed = upgrade ? upgrade_research_allowed(id, player, unit)
                                             : tech_research_allowed(id, player, unit);
                if (allowed != 1) {
                    if (drop_refused(player)) {
                        continue;
                    }
                    return 1;
                }
                const bool pay = upgrade ? ai_can_pay_upgrade(player, id) : ai_can_pay_tech(player, id);
                if (pay && (upgrade ? unit_start_upgrade(unit, id) : unit_start_research(unit, id))) {
                    order_unit(unit, upgrade ? kOrderUpgrade : kOrderResearchTech);
                    ai_request_done(player);
                }
                return 1;
            }
            case kRequestAddOn:
                ai_place_addon(player, unit);
                if (top_request_kind(player) != kRequestAddOn || top_request_data(player) != data ||
                    top_request_id(player) != id) {
                    continue;  // placed or dropped: the next request
                }
                return 1;
            case kRequestFree:
                if (id != 84) {
                    return 0;
                }
                if (!producer_fits(id, unit) || !can_make(id, player, unit)) {
                    if (drop_refused(player)) {
                        continue;
                    }
                    return 0;
                }
                if (!ai_can_pay_unit(player, id)) {
                    return 0;
                }
                if (type_limit_reached(player, id)) {
                    ai_request_drop(player);
                    return 0;
                }
                if (!unit_queue_production(unit, id)) {
                    return 0;
                }
                link->slot_kinds[0]  = kSlotOwnerFreeA;
                link->slot_owners[0] = nullptr;
                unit_set_secondary_order(unit, kOrderTrain);
                ai_request_done(player);
                return 1;
            default:
                return 1;
        }
    }
    return 1;
}

// ai_train_request's answer: 1 served, 0 waiting or nothing to do, -1 refused and dropped (the producer
// step serves the next request).
int ai_train_request(int player, CUnit* producer, int retry) {
    const int kind  = top_request_kind(player);
    const int id    = top_request_id(player);
    void*     data  = top_request_data(player);
    CUnit*    maker = producer;
    if (id == 63 || id == 68) {
        CUnit* pair[2] = {};
        if (!find_merge_pair(player, id == 63 ? 61 : 67, pair)) {
            ai_request_drop(player);
            return 0;
        }
        const int order = id == 63 ? kOrderMergeA : kOrderMergeB;
        order_unit_at_unit(pair[0], order, pair[1]);
        order_unit_at_unit(pair[1], order, pair[0]);
        ai_request_done(player);
        return 0;
    }
    if (id == 44 || id == 62 || id == 103) {
        maker = find_morph_candidate(player, id == 103 ? 38 : 43);
        if (maker == nullptr) {
            ai_request_drop(player);
            return 0;
        }
    }
    if (!producer_fits(id, maker) || !can_make(id, player, maker)) {
        if (drop_refused(player)) {
            return retry ? 0 : -1;
        }
        return 0;
    }
    if (!ai_can_pay_unit(player, id)) {
        if (ai_script_flag_set(player)) {
            return 0;  // the request waits for the money
        }
        ai_request_drop(player);
        return retry ? 0 : -1;
    }
    if (type_limit_reached(player, id)) {
        ai_request_drop(player);
        return 0;
    }
    if (maker != producer) {
        // The morphing unit leaves the AI and, once made, serves whoever asked.
        if (!unit_queue_production(maker, id)) {
            return 0;
        }
        ai_forget_unit(maker);
        if (kind == kRequestGuard) {
            if (!attach_guard_unit(data, maker)) {
                assign_soldier(captain_of_unit(maker), maker, false);  // the post was filled meanwhile
            }
        } else if (kind == kRequestUnit) {
            assign_soldier(static_cast<AiCaptain*>(data), maker, true);
        }
    } else {
        if (!unit_queue_production_for(maker, id, kind, data)) {
            return 0;
        }
    }
    ai_request_done(player);
    if (maker->unit_type == 35 || maker->unit_type == 38 || maker->unit_type == 43) {
        order_unit(maker, kOrderLarvaMorph);
    } else {
        unit_set_secondary_order(maker, kOrderTrain);
    }
    return 1;
}

void ai_place_addon(int player, CUnit* producer) {
    AiBuildingLink* link = unit_building_link(producer);
    const int       id   = top_request_id(player);
    if (link == nullptr || top_request_data(player) != link->town) {
        return;
    }
    if (!producer_fits(id, producer) || !can_make(id, player, producer)) {
        drop_refused(player);
        return;
    }
    if (!ai_can_pay_unit(player, id)) {
        return;
    }
    int32_t x     = 0;
    int32_t y     = 0;
    bool    found = find_build_spot_near_worker(producer, id, &x, &y, false) != 0;
    if (!found && ai_script_flag_set(player)) {
        found = find_build_spot_for_unit(producer, id, producer->position_x, producer->position_y, &x, &y,
                                         true, kSpotRange) != 0;
    }
    if (!found) {
        ai_request_drop(player);
        return;
    }
    ai_request_done(player);
    clear_order_queue(producer);
    producer->variant1.building.addon_build_type = static_cast<uint16_t>(id);
    order_unit_with_type_at_point(producer, kOrderPlaceAddon, id, x, y);
}

int ai_surplus_unit(int player, CUnit* producer, int priority) {
    if (!is_completed(producer) || producer->order_id == kOrderMorphing ||
        producer->order_id == kOrderMorphingBld || producer->secondary_order_id != kOrderNothing) {
        return 0;
    }
    AiPlayer* r      = ai_player(player);
    const int wanted = r->wanted_type;
    r->wanted_type   = 0;
    if (wanted == 0) {
        if (player_minerals_now(player) < kSurplusMinerals || player_gas_now(player) < kSurplusGas ||
            (r->flags & kAiNoSurplus)) {
            return 0;
        }
    } else {
        const int t = wanted - 1;
        if (empty_guard_post_ready(player, t)) {
            hurry_guard_rebuild(player, t);
        } else if (t == kNoTypeLeft) {
            return 0;
        } else {
            return queue_surplus(player, producer, t, priority, true);
        }
    }
    const int choice = surplus_choice(player, producer);
    return choice < 0 ? 0 : queue_surplus(player, producer, choice, priority, false);
}

// --- workers ---

void worker_ai_step(CUnit* unit) {
    AiWorkerLink* link = unit_worker_link(unit);
    if (link == nullptr) {
        return;
    }
    if (link->countdown != 0) {
        --link->countdown;
        return;
    }
    link->stamp  = game_seconds();
    AiTown* town = link->town;
    if (town == nullptr) {
        return;
    }
    if (race_group_of(unit->unit_type) == kGroupHuman && repair_town_buildings(town, unit)) {
        return;
    }
    if (worker_build_request(town, unit) == 1) {
        return;
    }
    CUnit* hall = town->main_building;
    if (hall == nullptr || !unit_is_resource_depot(hall)) {
        return;
    }
    CUnit* current = unit->variant2.worker.harvest_target;
    if (link->job == kWorkerJobMinerals && current != nullptr && unit->carried_kind == 0) {
        return;  // a worker already gathering keeps its resource
    }
    if (return_cargo(unit)) {
        return;
    }
    CUnit* target = gather_target(link, unit);
    if (target != nullptr && target->unit_type != kGasSource && is_completed(target)) {
        order_unit_at_unit(unit, kOrderGather, target);
        target->ai_action_flag |= 0x01;
    }
}

bool building_needs_worker(int type) {
    return type != 42 && type != 132 && type != 133 && type != 137 && type != 144 && type != 146;
}

namespace {

// A worker retried more than twice leaves the town's builds to its other workers, but not when none is
// left to take them: the building's request held the top of the heap for good, over everything else its
// player asked for (an expansion's lone worker never put up its hall while thousands of minerals piled up).
bool leaves_builds_to_others(const AiTown* town, const AiWorkerLink* link) {
    if (link->retries <= 2) {
        return false;
    }
    for (const AiWorkerLink* w = town->first_worker; w != nullptr; w = next_worker(w)) {
        if (w->retries <= 2) {
            return true;
        }
    }
    return false;
}

}  // namespace

int worker_build_request(AiTown* town, CUnit* worker) {
    AiWorkerLink* link   = unit_worker_link(worker);
    const int     player = worker->owner;
    const int     id     = top_request_id(player);
    if (link == nullptr || top_request_kind(player) != kRequestBuilding ||
        (top_request_data(player) != town && id != kAnyTownType) || leaves_builds_to_others(town, link)) {
        return 0;
    }
    // A mod race that has no power source yet builds one before a building that needs power.
    const int type = ai_power_source_first(player, id);
    if (!producer_fits(type, worker) || !can_make(type, player, worker) || !ai_can_pay_unit(player, type)) {
        return 0;
    }
    int32_t   x      = town->centre_x;
    int32_t   y      = town->centre_y;
    bool      found  = false;
    int32_t   spot_x = 0;
    int32_t   spot_y = 0;
    const int gas    = mod_gas_building_type(type);
    if (gas == 110 || gas == 157 || gas == 149) {
        CUnit* source = town_gas_site(town, 1, 1);
        if (source == nullptr) {
            return 0;
        }
        found  = true;
        spot_x = source->position_x;
        spot_y = source->position_y;
    } else {
        // Defence buildings go where a captain asked for one; without such a wish, beside the town.
        if (type == kDefenceShelter || type == kDefenceTower) {
            int32_t wx = 0;
            int32_t wy = 0;
            if (next_wanted_building_spot(player, type, &wx, &wy)) {
                x = wx;
                y = wy;
            }
        } else if (type == kSwarmHall && town->main_building != nullptr && town->resource_area != 0) {
            // A town that has its hall puts a further one at its area's hall spot, off its fields.
            area_town_position(town->resource_area, &x, &y);
        }
        found = find_build_spot_for_unit(worker, type, x, y, &spot_x, &spot_y, true, kSpotRange) != 0;
        if (found && type == kDefenceShelter) {
            // A shelter stands for a defended base: its region's captain takes it up.
            defend_region(player, region_at(spot_x, spot_y), true);
        }
    }
    if (!found) {
        ai_request_drop(player);
        return 0;
    }
    const int order = worker_build_order(worker, worker->unit_type == 7    ? 30
                                                 : worker->unit_type == 41 ? 25
                                                 : worker->unit_type == 64 ? 31
                                                                           : 0);
    if (order == 0) {
        return 0;
    }
    ai_request_done(player);
    clear_order_queue(worker);
    order_unit_with_type_at_point(worker, order, type, spot_x, spot_y);
    // The placing order reads the building from the worker's current queue slot, as a player's build
    // command leaves it there: without it the worker walks to the spot and places nothing.
    unit_clear_queue(worker);
    unit_queue_production(worker, type);
    return 1;
}

// --- rescue ---

void order_rescue_wait(CUnit* unit) {
    if (unit->order_timer != 0) {
        return;
    }
    unit->order_timer = 1;
    CUnit** found =
        find_units_in_rect(FinderRect{unit->position_x - kRescueReach, unit->position_y - kRescueReach,
                                      unit->position_x + kRescueReach, unit->position_y + kRescueReach});
    CUnit* rescuer = nullptr;
    for (CUnit** at = found; *at != nullptr; ++at) {
        if (is_slot_type((*at)->owner, kSlotHumanOccupied)) {
            rescuer = *at;
            break;
        }
    }
    finder_pop_result();
    if (rescuer == nullptr) {
        return;
    }
    const int to   = rescuer->owner;
    auto      hand = [to](CUnit* u) {
        set_unit_owner(u, to, true);
        order_unit(u,
                   (u->status & kUnitInBuilding) ? kOrderRescuedInside : units_dat.idle_order[u->unit_type]);
    };
    if (unit_is_resource_depot(unit)) {
        // A rescued base comes with everything its owner has.
        const int from = unit->owner;
        CUnit*    next = nullptr;
        for (CUnit* u = first_player_unit(from); u != nullptr; u = next) {
            next = u->player_next;
            if (!unit_is_dead(u)) {
                hand(u);
            }
        }
    } else {
        hand(unit);
    }
    unit_rescued.raise({unit});
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}
