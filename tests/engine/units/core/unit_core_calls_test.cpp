#include "engine/units/core/unit_core_calls.h"

#include <gtest/gtest.h>

#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/combat/CUnitHangar.h"
#include "engine/units/combat/CUnitMindSpells.h"
#include "engine/units/combat/CUnitMissile.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/economy/CUnitAddon.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/economy/CUnitResearch.h"
#include "engine/units/economy/CUnitWorkerCargo.h"
#include "engine/units/mods/ModRaces.h"
#include "engine/units/mods/RaceRules.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/movement/CUnitCollision.h"
#include "engine/units/movement/CUnitMove.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/movement/CUnitPlace.h"
#include "engine/units/movement/repulse.h"
#include "engine/units/orders/CUnitAddonOrders.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/races/CUnitBurrow.h"
#include "engine/units/races/CUnitSpawnling.h"

namespace {

// The unit folders above the record fill its table before main. An entry that named a neighbour of the same
// type would still build and run, yet a unit's removal would undo the wrong part of what those folders keep
// (a worker left in a gather queue, a carrier's children left linked, a power field kept after its source),
// so each entry must be the routine of its own name.
TEST(UnitCoreCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(unit_core_calls.apply_unit_vision, &apply_unit_vision);
    EXPECT_EQ(unit_core_calls.update_unit_detection, &update_unit_detection);
    EXPECT_EQ(unit_core_calls.hangar_unlink_child, &hangar_unlink_child);
    EXPECT_EQ(unit_core_calls.find_loaded_missile_building, &find_loaded_missile_building);
    EXPECT_EQ(unit_core_calls.refresh_status_effect_images, &refresh_status_effect_images);
    EXPECT_EQ(unit_core_calls.unit_drop_allied_targets, &unit_drop_allied_targets);
    EXPECT_EQ(unit_core_calls.unit_attach_nearby_addon, &unit_attach_nearby_addon);
    EXPECT_EQ(unit_core_calls.check_build_site, &check_build_site);
    EXPECT_EQ(unit_core_calls.check_site_without_builder, &check_site_without_builder);
    EXPECT_EQ(unit_core_calls.cancel_building_work, &cancel_building_work);
    EXPECT_EQ(unit_core_calls.unit_cancel_construction, &unit_cancel_construction);
    EXPECT_EQ(unit_core_calls.leave_gather_queue, &leave_gather_queue);
    EXPECT_EQ(unit_core_calls.update_resource_look, &update_resource_look);
    EXPECT_EQ(unit_core_calls.unit_apply_type_upgrades, &unit_apply_type_upgrades);
    EXPECT_EQ(unit_core_calls.unit_refresh_speed, &unit_refresh_speed);
    EXPECT_EQ(unit_core_calls.drop_carried_powerup, &drop_carried_powerup);
    EXPECT_EQ(unit_core_calls.clear_unit_statuses, &clear_unit_statuses);
    EXPECT_EQ(unit_core_calls.status_move_speed, &status_move_speed);
    EXPECT_EQ(unit_core_calls.move_to_point, &move_to_point);
    EXPECT_EQ(unit_core_calls.move_unit_to, &move_unit_to);
    EXPECT_EQ(unit_core_calls.stop_unit, &stop_unit);
    EXPECT_EQ(unit_core_calls.find_free_spot, &find_free_spot);
    EXPECT_EQ(unit_core_calls.free_landing_footprint, &free_landing_footprint);
    EXPECT_EQ(unit_core_calls.find_spawn_spot, &find_spawn_spot);
    EXPECT_EQ(unit_core_calls.unit_set_stray_side, &unit_set_stray_side);
}

}  // namespace
