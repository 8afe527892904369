// The unit folders' side of the units' table of creation's calls (each entry the routine of its name), and
// their places on the units' events, each heard where the routine it stands for was called.
#include "units/events/unit_core_calls.h"

#include "port/base/port_rules.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitTargeting.h"
#include "units/core/CUnitPlace.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitResearch.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/events/unit_events.h"
#include "units/mods/UnitStatuses.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/orders/CUnitAddonOrders.h"
#include "units/races/CUnitSpawnling.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const UnitCoreCalls unit_core_calls = {
    .check_site_without_builder = check_site_without_builder,
};

namespace {

// Compared with the race of the unit's type, not with the race its owner plays.
constexpr int kMachineRace = 1;

// A building looks for an addon beside it only when the event says it was placed, so units created
// in another way pass through. The grounded flag must already be set on the unit when the event is
// raised.
void attach_addon(const UnitCreated& created, void*) {
    const CUnit* u = created.unit;
    if (created.kind == UnitCreated::Kind::placed && (u->status & kUnitGroundedBuilding) &&
        unit_type_race(u->unit_type) == kMachineRace) {
        unit_attach_nearby_addon(created.unit);
    }
}
// Runs when a record is taken for use, so statuses left in it do not pass to the unit that gets
// it. With the mod rules off the statuses are not touched.
void clear_statuses(const UnitRecordTaken& taken, void*) {
    if (mod_rules_on != 0) {
        clear_unit_statuses(taken.unit);
    }
}
// unit_removed carries a stage, and each of the three listeners on it here answers exactly one. A
// raise with a different stage has no effect in them, so moving work to another stage means
// changing the test as well as the raise.
void stop_leaving_unit(const UnitRemoved& removed, void*) {
    if (removed.stage == UnitRemoved::Stage::leaving_map) {
        stop_unit(removed.unit);
    }
}
void shut_building_work(const UnitRemoved& removed, void*) {
    if (removed.stage == UnitRemoved::Stage::building_shut) {
        cancel_building_work(removed.unit);
    }
}
void free_landing(const UnitRemoved& removed, void*) {
    if (removed.stage == UnitRemoved::Stage::landing_abandoned) {
        free_landing_footprint(removed.unit);
    }
}
// The building looked at is the one the passing unit is working on, not the unit itself. A
// finished building is left alone, and so is a unit with no current building.
void cancel_unfinished_building(const UnitPassingToNeutral& passing, void*) {
    CUnit* building = passing.unit->current_build_unit;
    if (building != nullptr && !(building->status & kUnitCompleted)) {
        unit_cancel_construction(building);
    }
}
// The worker flag is read from the type the unit holds while the event is raised. A worker turning
// into something else is recognised only if the raise comes before the new type is written.
void worker_leaves_queue(const UnitTypeChanging& changing, void*) {
    if (units_dat.flags[changing.unit->unit_type] & kTypeWorker) {
        leave_gather_queue(changing.unit);
    }
}

// The constant exists for its initialiser: the comma expression registers each listener in turn
// during start-up and then yields true. Listeners on the same event, such as the two on
// unit_body_made, take different places of it. The language fixes no order of dynamic
// initialisation between source files, so the event objects must be able to take a listener before
// other start-up code has run.
[[maybe_unused]] const bool kUnitCoreHeard =
    (unit_created.listen(UnitCreatedPlace::addon, attach_addon),
     unit_record_taken.listen(UnitRecordTakenPlace::statuses, clear_statuses),
     unit_body_made.listen(UnitBodyMadePlace::upgrades,
                           [](const UnitBodyMade& made, void*) { unit_apply_type_upgrades(made.unit); }),
     unit_body_made.listen(UnitBodyMadePlace::speed,
                           [](const UnitBodyMade& made, void*) { unit_refresh_speed(made.unit); }),
     unit_sight_started.listen(UnitSightStartedPlace::vision, [](const UnitSightStarted& started,
                                                                 void*) { apply_unit_vision(started.unit); }),
     unit_set_down.listen(UnitSetDownPlace::movement,
                          [](const UnitSetDown& down, void*) { move_unit_to(down.unit, down.x, down.y); }),
     resource_amount_set.listen(
         ResourceAmountSetPlace::look,
         [](const ResourceAmountSet& set, void*) { update_resource_look(set.resource); }),
     carried_item_let_go.listen(
         CarriedItemLetGoPlace::drop,
         [](const CarriedItemLetGo& let_go, void*) { drop_carried_powerup(let_go.worker); }),
     unit_owner_changed.listen(
         UnitOwnerChangedPlace::targets,
         [](const UnitOwnerChanged& changed, void*) { unit_drop_allied_targets(changed.unit); }),
     unit_owner_settled.listen(
         UnitOwnerSettledPlace::upgrades,
         [](const UnitOwnerSettled& settled, void*) { unit_apply_type_upgrades(settled.unit); }),
     unit_passing_to_neutral.listen(UnitPassingToNeutralPlace::construction, cancel_unfinished_building),
     unit_type_changing.listen(UnitTypeChangingPlace::gather_queue, worker_leaves_queue),
     unit_look_changed.listen(
         UnitLookChangedPlace::status_images,
         [](const UnitLookChanged& changed, void*) { refresh_status_effect_images(changed.unit); }),
     unit_field_cloaked.listen(
         UnitFieldCloakedPlace::detection,
         [](const UnitFieldCloaked& cloaked, void*) { update_unit_detection(cloaked.unit); }),
     start_spawnling_placed.listen(
         StartSpawnlingPlacedPlace::stray_side,
         [](const StartSpawnlingPlaced& placed, void*) { unit_set_stray_side(placed.spawnling); }),
     unit_removed.listen(UnitRemovedPlace::movement, stop_leaving_unit),
     unit_removed.listen(UnitRemovedPlace::building_work, shut_building_work),
     unit_removed.listen(UnitRemovedPlace::landing, free_landing), true);

}  // namespace
