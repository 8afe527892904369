// The computer players' side of the units' table: each entry the routine of the same name.
#include "units/core/unit_ai_notices.h"

#include "ai/AiAttackReactions.h"
#include "ai/AiGuards.h"
#include "ai/AiLevel.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiTowns.h"
#include "ai/AiUnitOrders.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "ai/Teams.h"
#include "units/core/unit_events.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

// Constant-initialised: the entries are in place before any code of the units runs, start-up included.
constinit const UnitAiNotices unit_ai_notices = {
    .ai_unit_changed              = ai_unit_changed,
    .ai_unit_completed            = ai_unit_completed,
    .ai_unit_trained              = ai_unit_trained,
    .ai_unit_produced             = ai_unit_produced,
    .ai_forget_unit               = ai_forget_unit,
    .update_unit_strength         = update_unit_strength,
    .ai_unit_pool_capacity        = ai_unit_pool_capacity,
    .request_target_mark_reset    = request_target_mark_reset,
    .ai_building_placed           = ai_building_placed,
    .ai_worker_became_building    = ai_worker_became_building,
    .ai_worker_building_cancelled = ai_worker_building_cancelled,
    .ai_repair_worker_lost        = ai_repair_worker_lost,
    .ai_is_town_worker            = ai_is_town_worker,
    .ai_production_queued         = ai_production_queued,
    .ai_production_slot_moved     = ai_production_slot_moved,
    .ai_production_slot_closed    = ai_production_slot_closed,
    .ai_add_income                = ai_add_income,
    .harvest_bonus                = harvest_bonus,
    .ai_script_flag_set           = ai_script_flag_set,
    .ai_unit_has_work             = ai_unit_has_work,
    .ai_note_spell_cast           = ai_note_spell_cast,
    .ai_designator_done           = ai_designator_done,
    .ai_use_self_boost            = ai_use_self_boost,
    .ai_cloak_unit                = ai_cloak_unit,
    .ai_unit_attacked             = ai_unit_attacked,
    .notice_disabled_unit         = notice_disabled_unit,
    .notice_marked_unit           = notice_marked_unit,
    .ai_burrowed_unit_check       = ai_burrowed_unit_check,
    .ai_region_is_clear           = ai_region_is_clear,
    .ai_allows_search             = ai_allows_search,
    .ai_retarget                  = ai_retarget,
    .ai_air_proposal              = ai_air_proposal,
    .ai_ground_proposal           = ai_ground_proposal,
    .pick_better_target           = pick_better_target,
    .soldier_group_step           = soldier_group_step,
    .unit_safe_route_to           = unit_safe_route_to,
    .move_to_friendly_neighbour   = move_to_friendly_neighbour,
    .set_guard_post               = set_guard_post,
    .guard_position               = guard_position,
    .guard_at_post                = guard_at_post,
    .guard_return_to_post         = guard_return_to_post,
    .is_team_game                 = is_team_game,
    .team_count                   = team_count,
    .players_per_team             = players_per_team,
    .team_leader_of               = team_leader_of,
    .force_has_computer           = force_has_computer,
    .force_has_human              = force_has_human,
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
// The unit step runs the computer players' own orders with their handlers.
[[maybe_unused]] const bool kComputerOrdersPlaced =
    (place_computer_order_handlers(156, order_ai_idle, secondary_ai_idle),
     place_computer_order_handlers(159, order_ai_detector, nullptr),
     place_computer_order_handlers(161, order_rescue_wait, order_rescue_wait),
     place_computer_order_handlers(162, order_turn_hostile, nullptr), true);
[[maybe_unused]] const bool kStrengthHearsDamage =
    (unit_damaged.listen(UnitDamagedPlace::computer_strength, strength_after_damage), true);

}  // namespace
