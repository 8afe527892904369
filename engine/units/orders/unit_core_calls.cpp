// The unit folders' side of units/core's table: each entry the routine of the same name.
#include "units/core/unit_core_calls.h"

#include "units/combat/Bullets.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitMindSpells.h"
#include "units/combat/CUnitMissile.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/mods/ModRaces.h"
#include "units/mods/RaceRules.h"
#include "units/mods/UnitStatuses.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/movement/CUnitPlace.h"
#include "units/movement/repulse.h"
#include "units/orders/CUnitAddonOrders.h"
#include "units/orders/CUnitCargo.h"
#include "units/orders/CUnitStep.h"
#include "units/races/CUnitAurelic.h"
#include "units/races/CUnitBurrow.h"
#include "units/races/CUnitSpawnling.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const UnitCoreCalls unit_core_calls = {
    .apply_unit_vision               = apply_unit_vision,
    .update_unit_detection           = update_unit_detection,
    .hangar_unlink_child             = hangar_unlink_child,
    .find_loaded_missile_building    = find_loaded_missile_building,
    .refresh_status_effect_images    = refresh_status_effect_images,
    .unit_drop_allied_targets        = unit_drop_allied_targets,
    .unit_attach_nearby_addon        = unit_attach_nearby_addon,
    .check_build_site                = check_build_site,
    .check_site_without_builder      = check_site_without_builder,
    .cancel_building_work            = cancel_building_work,
    .unit_cancel_construction        = unit_cancel_construction,
    .leave_gather_queue              = leave_gather_queue,
    .update_resource_look            = update_resource_look,
    .unit_apply_type_upgrades        = unit_apply_type_upgrades,
    .unit_refresh_speed              = unit_refresh_speed,
    .drop_carried_powerup            = drop_carried_powerup,
    .clear_unit_statuses             = clear_unit_statuses,
    .status_move_speed               = status_move_speed,
    .move_to_point                   = move_to_point,
    .move_unit_to                    = move_unit_to,
    .stop_unit                       = stop_unit,
    .find_free_spot                  = find_free_spot,
    .free_landing_footprint          = free_landing_footprint,
    .find_spawn_spot                 = find_spawn_spot,
    .unit_set_stray_side             = unit_set_stray_side,
};
