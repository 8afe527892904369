// The computer players' side of the units' table (each entry the routine of the same name) and their places
// on the units' events.
#include "units/events/unit_ai_notices.h"

#include "ai/AiAttackReactions.h"
#include "ai/AiGuards.h"
#include "ai/AiLevel.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiTowns.h"
#include "ai/AiUnitOrders.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "units/combat/CUnitTargeting.h"
#include "units/events/unit_events.h"
#include "units/events/unit_work_events.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitAiNotices unit_ai_notices = {
    .ai_unit_has_work   = ai_unit_has_work,
    .ai_allows_search   = ai_allows_search,
    .ai_air_proposal    = ai_air_proposal,
    .ai_ground_proposal = ai_ground_proposal,
    .unit_safe_route_to = unit_safe_route_to,
};

namespace {

// A unit that lost life, or that a weapon's hit reached, carries its air and ground strength anew.
void strength_after_damage(const UnitDamaged& damage, void*) {
    if (damage.kind == UnitDamaged::Kind::weapon_hit || damage.kind == UnitDamaged::Kind::hit_points_lost) {
        update_unit_strength(damage.unit);
    }
}
// A killed unit leaves every structure of the computer players.
void forget_killed_unit(const UnitKilled& killed, void*) {
    ai_forget_unit(killed.unit, false);
}
[[maybe_unused]] const bool kForgetKilledUnits =
    (unit_killed.listen(UnitKilledPlace::computer_players, forget_killed_unit), true);
// A unit that changed hands joins its new owner's computer player.
void take_in_new_unit(const UnitOwnerChanged& change, void*) {
    ai_unit_changed(change.unit);
}
[[maybe_unused]] const bool kTakeInNewUnits =
    (unit_owner_changed.listen(UnitOwnerChangedPlace::computer_players, take_in_new_unit), true);
// A unit placed whole or a hallucination's copy: a town's worker among them is taken in again.
void take_in_created_unit(const UnitCreated& created, void*) {
    ai_unit_changed(created.unit);
}
[[maybe_unused]] const bool kTakeInCreatedUnits =
    (unit_created.listen(UnitCreatedPlace::computer_players, take_in_created_unit), true);
// A unit that goes leaves every captain, town and guard post, first as a unit gone and again once nothing
// names it; a building gone may open the way to targets the computers' units gave up on.
void forget_removed_unit(const UnitRemoved& removed, void*) {
    if (removed.stage == UnitRemoved::Stage::going) {
        if ((units_dat.flags[removed.unit->unit_type] & kTypeBuilding) != 0) {
            request_target_mark_reset();
        }
        ai_forget_unit(removed.unit, true);
    } else if (removed.stage == UnitRemoved::Stage::unlinked) {
        ai_forget_unit(removed.unit, false);
    }
}
[[maybe_unused]] const bool kForgetRemovedUnits =
    (unit_removed.listen(UnitRemovedPlace::computer_players, forget_removed_unit), true);
// A computer's burrowed unit, every 7th frame: a soldier whose captain holds a threat it can fight rises to
// it; any other looks for a target from where it lies.
void burrowed_unit_turn(CUnit* unit) {
    if (!ai_burrowed_unit_check(unit)) {
        ai_unit_pick_target(unit, false, true, false);
    }
}
// The unit step runs the computer players' own orders with their handlers, and their part of the others.
[[maybe_unused]] const bool kComputerOrdersPlaced =
    (place_computer_order_handlers(156, order_ai_idle, secondary_ai_idle),
     place_computer_order_handlers(158, order_group_attack_move, nullptr),
     place_computer_order_handlers(159, order_ai_detector, nullptr),
     place_computer_order_handlers(161, order_rescue_wait, order_rescue_wait),
     place_computer_order_handlers(162, order_turn_hostile, nullptr),
     place_computer_order_part(117, burrowed_unit_turn), true);
[[maybe_unused]] const bool kStrengthHearsDamage =
    (unit_damaged.listen(UnitDamagedPlace::computer_strength, strength_after_damage), true);

// --- what the units' work tells the computer players -------------------------------------------------

void strength_changed(const UnitStrengthChanged& changed, void*) {
    update_unit_strength(changed.unit);
}
void take_in_completed_unit(const UnitMarkedComplete& completed, void*) {
    ai_unit_completed(completed.unit);
}
void file_under_new_type(const UnitTypeChanged& changed, void*) {
    ai_unit_changed(changed.unit);
}
void forget_leaving_unit(const UnitLeavingOwner& leaving, void*) {
    ai_forget_unit(leaving.unit, false);
}
void count_placed_building(const BuildingPlaced& placed, void*) {
    ai_building_placed(placed.builder, placed.building);
}
void move_morphed_worker(const WorkerMorphedBuilding& morphed, void*) {
    if (morphed.kind == WorkerMorphedBuilding::Kind::became_building) {
        ai_worker_became_building(morphed.unit);
    } else {
        ai_worker_building_cancelled(morphed.unit);
    }
}
// A repair worker that boards is no longer there to repair: its town looks for another.
void boarding_worker_lost(const UnitBoarding& boarding, void*) {
    ai_repair_worker_lost(boarding.unit);
}
void follow_production_slot(const ProductionSlotChanged& change, void*) {
    switch (change.change) {
        case ProductionSlotChanged::Change::queued:
            ai_production_queued(change.producer, change.slot, change.kind, change.owner);
            break;
        case ProductionSlotChanged::Change::moved:
            ai_production_slot_moved(change.producer, change.slot, change.to);
            break;
        case ProductionSlotChanged::Change::closed:
            ai_production_slot_closed(change.producer, change.slot);
            break;
    }
}
void take_trained_unit(const UnitTrained& trained, void*) {
    ai_unit_trained(trained.producer, trained.unit);
}
void take_hatched_unit(const UnitHatched& hatched, void*) {
    ai_unit_produced(hatched.unit);
}
void add_delivered_income(const ResourcesDelivered& delivered, void*) {
    ai_add_income(delivered.player, delivered.minerals, delivered.gas);
}
void note_cast(const SpellCast& cast, void*) {
    if (cast.caster->ai != nullptr) {
        ai_note_spell_cast(cast.caster);
    }
}
void free_designator(const DesignatorDone& done, void*) {
    ai_designator_done(done.unit);
}
void answer_attack(const UnitAttacked& attacked, void*) {
    if (attacked.unit->ai != nullptr) {
        ai_unit_attacked(attacked.unit, attacked.attacker, true, false);
    }
}
void offer_stepped_unit(const UnitStepped& stepped, void*) {
    if (stepped.kind == UnitStepped::Kind::order_timer_ran) {
        notice_marked_unit(stepped.unit);
    } else {
        notice_disabled_unit(stepped.unit);
    }
}
void keep_guard_post(const GuardPostChosen& post, void*) {
    set_guard_post(post.unit, post.x, post.y);
}
void boost_attacker(const ComputerUnitAttacking& attacking, void*) {
    ai_use_self_boost(attacking.unit);
}
void cloak_missile_caller(const MissileCallerNearTarget& caller, void*) {
    ai_cloak_unit(caller.unit);
}
// Its computer player looks for another place to set the cargo down.
void find_drop_neighbour(const CargoFoundNoDropSpot& found, void*) {
    move_to_friendly_neighbour(found.transport);
}
void retarget_siege_unit(const SiegeTargetOutOfRange& siege, void*) {
    ai_retarget(siege.unit, siege.target);
}
void look_at_targets_again(const PassageOpened&, void*) {
    request_target_mark_reset();
}

[[maybe_unused]] const bool kWorkHeard =
    (unit_strength_changed.listen(UnitStrengthChangedPlace::computer_strength, strength_changed),
     unit_marked_complete.listen(UnitMarkedCompletePlace::computer_players, take_in_completed_unit),
     unit_type_changed.listen(UnitTypeChangedPlace::computer_players, file_under_new_type),
     unit_leaving_owner.listen(UnitLeavingOwnerPlace::computer_players, forget_leaving_unit),
     building_placed.listen(BuildingPlacedPlace::computer_towns, count_placed_building),
     worker_morphed_building.listen(WorkerMorphedBuildingPlace::computer_towns, move_morphed_worker),
     unit_boarding.listen(UnitBoardingPlace::computer_towns, boarding_worker_lost),
     production_slot_changed.listen(ProductionSlotChangedPlace::computer_towns, follow_production_slot),
     unit_trained.listen(UnitTrainedPlace::computer_players, take_trained_unit),
     unit_hatched.listen(UnitHatchedPlace::computer_players, take_hatched_unit),
     resources_delivered.listen(ResourcesDeliveredPlace::computer_income, add_delivered_income),
     spell_cast.listen(SpellCastPlace::computer_players, note_cast),
     designator_done.listen(DesignatorDonePlace::computer_players, free_designator),
     unit_attacked.listen(UnitAttackedPlace::computer_players, answer_attack),
     unit_stepped.listen(UnitSteppedPlace::computer_players, offer_stepped_unit),
     guard_post_chosen.listen(GuardPostChosenPlace::computer_guards, keep_guard_post),
     computer_unit_attacking.listen(ComputerUnitAttackingPlace::computer_players, boost_attacker),
     missile_caller_near_target.listen(MissileCallerNearTargetPlace::computer_players, cloak_missile_caller),
     cargo_found_no_drop_spot.listen(CargoFoundNoDropSpotPlace::computer_players, find_drop_neighbour),
     siege_target_out_of_range.listen(SiegeTargetOutOfRangePlace::computer_players, retarget_siege_unit),
     passage_opened.listen(PassageOpenedPlace::computer_players, look_at_targets_again), true);

}  // namespace
