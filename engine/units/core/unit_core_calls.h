// What the unit record's own routines ask of the unit folders above it: creation, death and removal undo
// or search what combat, economy, movement, the races and the orders keep of a unit, and an owner or type
// change cancels their work. Those folders sit above the record and read it everywhere, so units/core never
// names them: it calls this table, which the highest of them (units/orders) defines with their routines
// (each entry carries the routine's own name). What the units can tell instead of ask goes out as events
// (unit_events.h). The entries are constant from the start, so no unit routine runs without them, and every
// call changes the game state exactly as the routine called by name did.
#pragma once

#include <cstdint>

#include "base/UnitId.h"

struct CUnit;

struct UnitCoreCalls {
    // combat: bullets, sight and detection, the cloak list, energy, hangars, missiles, images of timed
    // states, targets, weapons
    void (*apply_unit_vision)(CUnit* unit);
    void (*update_unit_detection)(CUnit* unit);
    void (*hangar_unlink_child)(CUnit* child);
    CUnit* (*find_loaded_missile_building)(const CUnit* unit, bool exclusive, const CUnit* user);
    void (*refresh_status_effect_images)(CUnit* unit);
    void (*unit_drop_allied_targets)(CUnit* unit);

    // economy: add-ons, build sites, construction, harvesting, production, research and the worker's load
    void (*unit_attach_nearby_addon)(CUnit* building);
    int (*check_build_site)(CUnit* builder, int player, int x, int y, int type, int box, bool view,
                            bool cloaked, bool hidden);
    int (*check_site_without_builder)(int player, int x, int y, int type, int box);
    void (*cancel_building_work)(CUnit* building);
    void (*unit_cancel_construction)(CUnit* unit);
    void (*leave_gather_queue)(CUnit* worker);
    void (*update_resource_look)(CUnit* resource);
    void (*unit_apply_type_upgrades)(CUnit* unit);
    void (*unit_refresh_speed)(CUnit* unit);
    void (*drop_carried_powerup)(CUnit* worker);

    // mods: what a race may make, its rules' creep and gas buildings, the mods' statuses
    void (*clear_unit_statuses)(const CUnit* unit);
    int32_t (*status_move_speed)(const CUnit* unit, int32_t speed);

    // movement: collision's pathing services, movement commands, free spots, the repulsion grid
    int (*move_to_point)(CUnit* unit, int32_t x, int32_t y);
    void (*move_unit_to)(CUnit* unit, int32_t x, int32_t y);
    void (*stop_unit)(CUnit* unit);
    bool (*find_free_spot)(CUnit* unit, int32_t* x, int32_t* y);

    // orders: add-on builders' landing and lift-off, cargo, the unit step's marks and sight
    void (*free_landing_footprint)(CUnit* building);

    // races: the power fields, burrowing, spawnlings
    bool (*find_spawn_spot)(CUnit* producer, int32_t* x, int32_t* y);
    void (*unit_set_stray_side)(CUnit* spawnling);
};

extern const UnitCoreCalls unit_core_calls;
