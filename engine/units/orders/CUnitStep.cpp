#include "units/orders/CUnitStep.h"

#include "base/play_shown_changes.h"
#include "base/state_regions.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/races/CUnitBurrow.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/engine_capacities.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "map/CreepRecede.h"
#include "map/los.h"
#include "map/map_events.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/base/port_rules.h"
#include "port/data/port_modlookups.h"
#include "port/game/port_vision.h"
#include "port/game/port_vision_ahead.h"
#include "port/svc/svc_modes.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitMindSpells.h"
#include "units/combat/CUnitMissile.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_script_calls.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/movement/repulse.h"
#include "units/orders/CUnitAddonOrders.h"
#include "units/orders/CUnitBasicOrders.h"
#include "units/orders/CUnitCallerOrders.h"
#include "units/orders/CUnitCargo.h"
#include "units/orders/CUnitDoodads.h"
#include "units/orders/economy_listeners.h"
#include "units/races/CUnitAurelic.h"
#include "units/races/CUnitSpawnling.h"
#include "units/races/CUnitSwarmBuild.h"
#include "units/races/CUnitSwarmMorph.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

UnitStepState unit_step_state = {10, 150, 3, false, false, 0};

// Whether some unit may carry the area-effect mark. The frame's clearing walk over every visible unit is a
// whole pass over the records that does nothing while no unit is marked, which is most of every game: it
// runs only while this is set. Set by every mark, by a unit made from its saved form and by a new game;
// dropped only when a look at every listed unit, its subunit and its cargo finds no mark. A unit made anew
// starts unmarked, so a record taken from the free list cannot bring one back.
bool area_effect_marks_possible = true;

namespace {

struct UnitStepRing {
    int     position;
    uint8_t slots[kUnitStepRingSlots][kUnitStepRingSlotBytes];
};
UnitStepRing unit_step_ring;

}  // namespace
CUnit* stepped_unit = nullptr;

namespace {

enum HiddenKind : uint8_t {
    kHiddenCountdown = 0,  // counts the order timer down; nothing runs
    kHiddenNone,           // nothing at all, not even the countdown
    kHiddenGivesFiveOr23,  // order 5 inside a building, else 23
    kHiddenEveryFrame,     // the handler every frame
    kHiddenNinth,          // the handler on the 9th frame
};

// The computer's own part of an order that every unit runs (placed by the computer players at start); defined
// with the order table below.
void run_computer_part(int order, CUnit* u);

struct OrderRow {
    int              order;
    UnitOrderHandler always;
    UnitOrderHandler every_frame;
    UnitOrderHandler ninth;
    HiddenKind       hidden_kind;
    UnitOrderHandler hidden;
};

// Orders 12 and 13 run and do nothing.
void order_does_nothing(CUnit*) {}

// Order 23: the unit starts the next order of its queue, if it has one.
void order_start_queued(CUnit* u) {
    if (u->order_queue_head != nullptr) {
        start_next_order(u);
    }
}

// Orders 108 and 136: the unit stops where it is once, then starts the next order of its queue.
void order_stop_then_start_queued(CUnit* u) {
    if (u->order_state == 0) {
        stop_unit_here(u);
        u->order_state = 1;
    }
    if (u->order_queue_head != nullptr) {
        start_next_order(u);
    }
}

// Order 117: a burrowed unit waits; a computer's unit looks for a target every 7 frames.
void order_burrowed(CUnit* u) {
    if (u->unit_type == 103) {
        end_uninterruptible_order(u);
        return;
    }
    if (u->unit_type == 38 && u->order_queue_head != nullptr && u->order_queue_head->order_id == 42) {
        COrder*           head   = u->order_queue_head;
        const OrderTarget target = {head->target_x, head->target_y, head->target_unit};
        const int         type   = head->unit_type;
        remove_queue_entry(u, head);
        const int32_t x = u->sprite != nullptr ? u->sprite->x : 0;
        const int32_t y = u->sprite != nullptr ? u->sprite->y : 0;
        push_order_front_at_point(u, 118, x, y);
        queue_order_after_entry(u, 42, target, type, u->order_queue_head);
        end_uninterruptible_order(u);
        return;
    }
    if (u->ai != nullptr && u->order_timer == 0) {
        u->order_timer = 7;
        run_computer_part(117, u);
    }
}

// Order 118: leaving the burrowed state, in four steps.
void order_leave_burrow(CUnit* u) {
    switch (u->order_state) {
        case 0:
            if (u->sprite != nullptr) {
                u->sprite->elevation = units_dat.elevation[u->unit_type];
                u->sprite->flags &= static_cast<uint8_t>(~kSpriteBurrowed);
                sprite_play_animation(u->sprite, 26, false);
            }
            u->status &= ~kUnitNeverObstacle;
            flag_units_under(u);
            unit_set_secondary_order(u, kOrderNothing);
            unit_sounded.raise({17, u});
            u->order_state = 1;
            return;
        case 1:
            u->detection_timer = 0;
            u->visibility      = 0x80000000;
            u->order_state     = 2;
            [[fallthrough]];
        case 2:
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            unit_finish_unburrow(u);
            refresh_status_effect_images(u);
            if (u->sprite != nullptr) {
                // The draw order comes from each sprite's key every frame, so the new elevation needs no list
                // to be re-sorted: the sprite is only drawn again in its new place.
                sprite_redraw_all(u->sprite);
                sprite_set_facing(u->sprite, u->facing);
            }
            u->order_state = 3;
            return;
        default:
            if (u->order_queue_head == nullptr) {
                queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
            }
            end_uninterruptible_order(u);
            play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
            return;
    }
}

// The order table: the handler each column runs for the order. The computer players' own orders (156, 158,
// 159, 161, 162) have their handlers above the units: the computer players place them at start
// (place_computer_order_handlers), and until then those columns run nothing.
constexpr OrderRow kOrderRows[] = {
    {0, order_die, nullptr, nullptr, kHiddenEveryFrame, order_die},
    {1, nullptr, nullptr, order_stop, kHiddenCountdown, nullptr},
    {2, nullptr, nullptr, order_guard_start, kHiddenCountdown, nullptr},
    {3, nullptr, nullptr, order_guard, kHiddenGivesFiveOr23, nullptr},
    {4, nullptr, order_subunit_guard, nullptr, kHiddenGivesFiveOr23, nullptr},
    {5, nullptr, nullptr, nullptr, kHiddenNinth, order_fire_from_container},
    {6, nullptr, nullptr, order_move, kHiddenCountdown, nullptr},
    {7, nullptr, nullptr, order_launcher_stop, kHiddenCountdown, nullptr},
    {9, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {10, nullptr, nullptr, order_attack_unit, kHiddenCountdown, nullptr},
    {11, nullptr, nullptr, order_attack_in_place, kHiddenCountdown, nullptr},
    {12, nullptr, nullptr, order_does_nothing, kHiddenCountdown, nullptr},
    {13, nullptr, nullptr, order_does_nothing, kHiddenCountdown, nullptr},
    {14, nullptr, nullptr, order_attack_move, kHiddenCountdown, nullptr},
    {15, nullptr, nullptr, order_get_taken_over, kHiddenCountdown, nullptr},
    {17, nullptr, nullptr, order_powerup_dropped, kHiddenEveryFrame, order_powerup_dropped},
    {18, nullptr, nullptr, order_tower_guard, kHiddenCountdown, nullptr},
    {19, nullptr, nullptr, order_tower_attack, kHiddenCountdown, nullptr},
    {20, nullptr, nullptr, order_mine_lie_in_wait, kHiddenCountdown, nullptr},
    {21, nullptr, nullptr, order_keep_target_in_range, kHiddenCountdown, nullptr},
    {22, nullptr, order_subunit_attack, nullptr, kHiddenGivesFiveOr23, nullptr},
    {23, nullptr, nullptr, order_start_queued, kHiddenNone, nullptr},
    {24, nullptr, nullptr, nullptr, kHiddenNone, nullptr},
    {25, nullptr, nullptr, order_swarm_build, kHiddenCountdown, nullptr},
    {26, nullptr, order_become_building, nullptr, kHiddenCountdown, nullptr},
    {27, nullptr, nullptr, order_take_over_approach, kHiddenCountdown, nullptr},
    {28, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {29, nullptr, nullptr, order_take_over, kHiddenEveryFrame, order_take_over},
    {30, nullptr, order_place_building, nullptr, kHiddenCountdown, nullptr},
    {31, nullptr, order_place_warping_building, nullptr, kHiddenCountdown, nullptr},
    {32, nullptr, nullptr, order_place_warping_building_now, kHiddenCountdown, nullptr},
    {33, nullptr, order_construct_building, nullptr, kHiddenCountdown, nullptr},
    {34, nullptr, order_repair, nullptr, kHiddenCountdown, nullptr},
    {35, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {36, nullptr, nullptr, order_build_addon, kHiddenCountdown, nullptr},
    {41, nullptr, order_hatch, nullptr, kHiddenCountdown, nullptr},
    {42, nullptr, order_morph_unit, nullptr, kHiddenCountdown, nullptr},
    {43, nullptr, nullptr, order_start_building_morph, kHiddenCountdown, nullptr},
    {44, nullptr, order_building_stages, nullptr, kHiddenCountdown, nullptr},
    {45, nullptr, order_grow_building, nullptr, kHiddenCountdown, nullptr},
    {46, nullptr, nullptr, order_place_tunnel_exit, kHiddenCountdown, nullptr},
    {47, nullptr, nullptr, order_enter_tunnel, kHiddenCountdown, nullptr},
    {48, order_building_warp_in, nullptr, nullptr, kHiddenCountdown, nullptr},
    {49, nullptr, nullptr, order_approach_unit, kHiddenCountdown, nullptr},
    {50, nullptr, nullptr, order_carrier_attack, kHiddenCountdown, nullptr},
    {51, nullptr, nullptr, order_move, kHiddenCountdown, nullptr},
    {52, nullptr, nullptr, order_carrier_stop, kHiddenCountdown, nullptr},
    {53, nullptr, nullptr, order_carrier_attack_unit, kHiddenCountdown, nullptr},
    {54, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {55, nullptr, nullptr, order_hangar_move_to_attack, kHiddenCountdown, nullptr},
    {56, nullptr, nullptr, order_carrier_attack, kHiddenCountdown, nullptr},
    {57, nullptr, nullptr, order_carrier_attack, kHiddenCountdown, nullptr},
    {58, nullptr, nullptr, order_launcher_attack, kHiddenCountdown, nullptr},
    {59, nullptr, nullptr, order_launcher_attack_unit, kHiddenCountdown, nullptr},
    {60, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {61, nullptr, nullptr, order_launcher_attack, kHiddenCountdown, nullptr},
    {62, nullptr, nullptr, order_launcher_attack, kHiddenCountdown, nullptr},
    {64, nullptr, nullptr, order_child_attack, kHiddenCountdown, nullptr},
    {65, nullptr, order_child_strike, nullptr, kHiddenCountdown, nullptr},
    {66, nullptr, order_recharge_shields, nullptr, kHiddenCountdown, nullptr},
    {67, nullptr, nullptr, order_battery_recharge_area, kHiddenCountdown, nullptr},
    {69, nullptr, nullptr, order_child_return, kHiddenCountdown, nullptr},
    {70, nullptr, nullptr, order_go_to_build_site, kHiddenCountdown, nullptr},
    {71, nullptr, order_land, nullptr, kHiddenCountdown, nullptr},
    {72, nullptr, order_lift_off, nullptr, kHiddenCountdown, nullptr},
    {74, nullptr, nullptr, order_rise, kHiddenCountdown, nullptr},
    {75, nullptr, order_research, nullptr, kHiddenCountdown, nullptr},
    {76, nullptr, order_upgrade, nullptr, kHiddenCountdown, nullptr},
    {77, nullptr, nullptr, order_spawnling_wander, kHiddenCountdown, nullptr},
    {79, nullptr, nullptr, order_harvest_gas_move, kHiddenCountdown, nullptr},
    {80, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {81, nullptr, nullptr, order_harvest_gas_move, kHiddenCountdown, nullptr},
    {82, nullptr, nullptr, order_harvest_gas_wait, kHiddenCountdown, nullptr},
    {83, nullptr, nullptr, order_harvest_gas_inside, kHiddenEveryFrame, order_harvest_gas_inside},
    {84, nullptr, nullptr, order_return_cargo, kHiddenCountdown, nullptr},
    {85, nullptr, nullptr, order_harvest_minerals_move, kHiddenCountdown, nullptr},
    {86, nullptr, nullptr, order_harvest_minerals_wait, kHiddenCountdown, nullptr},
    {87, nullptr, nullptr, order_mine_minerals, kHiddenCountdown, nullptr},
    {88, nullptr, order_release_harvest_slot, nullptr, kHiddenCountdown, nullptr},
    {89, nullptr, order_leave_harvest_queue, nullptr, kHiddenCountdown, nullptr},
    {90, nullptr, nullptr, order_return_cargo, kHiddenCountdown, nullptr},
    {91, nullptr, order_end_recharge, nullptr, kHiddenCountdown, nullptr},
    {92, nullptr, nullptr, order_enter_transport, kHiddenGivesFiveOr23, nullptr},
    {93, nullptr, nullptr, order_pick_up_unit, kHiddenCountdown, nullptr},
    {94, nullptr, nullptr, order_go_pick_up, kHiddenCountdown, nullptr},
    {95, nullptr, nullptr, order_call_unit_aboard, kHiddenCountdown, nullptr},
    {96, nullptr, nullptr, order_wait_for_transport, kHiddenNinth, order_wait_for_transport},
    {97, nullptr, nullptr, order_powerup_idle, kHiddenEveryFrame, order_powerup_idle},
    {98, nullptr, order_deploy, nullptr, kHiddenCountdown, nullptr},
    {99, nullptr, order_undeploy, nullptr, kHiddenCountdown, nullptr},
    {100, nullptr, nullptr, order_stay_on_target, kHiddenCountdown, nullptr},
    {101, nullptr, nullptr, order_start_spawning, kHiddenCountdown, nullptr},
    {103, nullptr, nullptr, order_stop_secondary, kHiddenCountdown, nullptr},
    {105, nullptr, order_merge_to_type_68, nullptr, kHiddenCountdown, nullptr},
    {106, nullptr, order_merge_finish, nullptr, kHiddenCountdown, nullptr},
    {107, nullptr, nullptr, order_hold_position, kHiddenCountdown, nullptr},
    {108, nullptr, nullptr, order_stop_then_start_queued, kHiddenCountdown, nullptr},
    {111, nullptr, nullptr, order_unload_all, kHiddenCountdown, nullptr},
    {112, nullptr, nullptr, order_carry_to_point, kHiddenCountdown, nullptr},
    {113, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {114, nullptr, nullptr, order_reveal_obscured_target, kHiddenCountdown, nullptr},
    {115, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {116, nullptr, nullptr, order_burrow, kHiddenCountdown, nullptr},
    {117, nullptr, nullptr, order_burrowed, kHiddenCountdown, nullptr},
    {118, nullptr, nullptr, order_leave_burrow, kHiddenCountdown, nullptr},
    {119, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {120, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {121, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {122, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {124, nullptr, order_build_missile, nullptr, kHiddenCountdown, nullptr},
    {125, nullptr, nullptr, order_missile_flight, kHiddenEveryFrame, order_missile_flight},
    {126, nullptr, nullptr, order_designate_target, kHiddenCountdown, nullptr},
    {127, nullptr, nullptr, order_call_missile_at_unit, kHiddenCountdown, nullptr},
    {128, nullptr, nullptr, order_call_missile_at_point, kHiddenCountdown, nullptr},
    {129, order_designate_wait, nullptr, nullptr, kHiddenCountdown, nullptr},
    {130, nullptr, order_cloaker_start, nullptr, kHiddenCountdown, nullptr},
    {132, nullptr, nullptr, order_place_mine, kHiddenCountdown, nullptr},
    {133, nullptr, nullptr, order_move_then_right_click, kHiddenCountdown, nullptr},
    {134, nullptr, nullptr, order_suicide_attack_unit, kHiddenCountdown, nullptr},
    {135, nullptr, nullptr, order_suicide_attack_point, kHiddenCountdown, nullptr},
    {136, nullptr, nullptr, order_stop_then_start_queued, kHiddenCountdown, nullptr},
    {137, nullptr, nullptr, order_recall, kHiddenCountdown, nullptr},
    {139, nullptr, nullptr, order_cast_scan, kHiddenCountdown, nullptr},
    {140, nullptr, nullptr, order_die_on_signal, kHiddenCountdown, nullptr},
    {141, nullptr, nullptr, order_cast_barrier, kHiddenCountdown, nullptr},
    {142, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {143, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {144, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {145, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {146, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {147, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {148, nullptr, nullptr, order_hallucinate, kHiddenCountdown, nullptr},
    {150, nullptr, order_builder_cleanup, nullptr, kHiddenEveryFrame, order_builder_cleanup},
    {151, nullptr, order_restore_collision, nullptr, kHiddenEveryFrame, order_restore_collision},
    {152, nullptr, nullptr, order_patrol, kHiddenCountdown, nullptr},
    {153, nullptr, nullptr, order_flag_beacon_start, kHiddenCountdown, nullptr},
    {154, nullptr, nullptr, order_flag_beacon_watch, kHiddenCountdown, nullptr},
    {155, nullptr, order_flag_beacon_move, nullptr, kHiddenCountdown, nullptr},
    {156, nullptr, nullptr, nullptr, kHiddenNinth, nullptr},  // the computer players place theirs
    {157, nullptr, nullptr, order_computer_attack_move, kHiddenCountdown, nullptr},
    {158, nullptr, nullptr, nullptr, kHiddenCountdown, nullptr},  // the computer players place theirs
    {159, nullptr, nullptr, nullptr, kHiddenCountdown, nullptr},  // the computer players place theirs
    {160, nullptr, nullptr, order_computer_guard_post, kHiddenCountdown, nullptr},
    {161, nullptr, nullptr, nullptr, kHiddenNinth, nullptr},  // the computer players place theirs
    {162, nullptr, nullptr, nullptr, kHiddenNone, nullptr},   // the computer players place theirs
    {163, nullptr, nullptr, order_computer_return_to_guard, kHiddenCountdown, nullptr},
    {164, nullptr, nullptr, order_power_source_start, kHiddenCountdown, nullptr},
    {165, nullptr, kill_unit, nullptr, kHiddenCountdown, nullptr},
    {166, nullptr, order_critter_wander, nullptr, kHiddenCountdown, nullptr},
    {167, nullptr, nullptr, order_trap_wait, kHiddenCountdown, nullptr},
    {168, nullptr, nullptr, order_door_open, kHiddenCountdown, nullptr},
    {169, nullptr, nullptr, order_door_close, kHiddenCountdown, nullptr},
    {170, nullptr, nullptr, order_trap_hide, kHiddenCountdown, nullptr},
    {171, nullptr, nullptr, order_trap_reveal, kHiddenCountdown, nullptr},
    {172, nullptr, nullptr, order_enable_doodad, kHiddenCountdown, nullptr},
    {173, nullptr, nullptr, order_disable_doodad, kHiddenCountdown, nullptr},
    {174, order_warp_in, nullptr, nullptr, kHiddenCountdown, nullptr},
    {175, nullptr, nullptr, order_heal_idle, kHiddenNone, nullptr},
    {176, nullptr, order_heal, nullptr, kHiddenNone, nullptr},
    {177, nullptr, order_heal_move, nullptr, kHiddenCountdown, nullptr},
    {178, nullptr, order_heal_wait, nullptr, kHiddenCountdown, nullptr},
    {179, nullptr, order_heal_finish, nullptr, kHiddenCountdown, nullptr},
    {180, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {181, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {182, nullptr, nullptr, order_mind_control, kHiddenCountdown, nullptr},
    {183, nullptr, order_merge_to_type_63, nullptr, kHiddenCountdown, nullptr},
    {184, nullptr, nullptr, order_feedback, kHiddenCountdown, nullptr},
    {185, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {186, nullptr, nullptr, order_cast_spell, kHiddenCountdown, nullptr},
    {187, nullptr, nullptr, order_wander_and_attack, kHiddenCountdown, nullptr},
};

struct DispatchRow {
    UnitOrderHandler always;
    UnitOrderHandler every_frame;
    UnitOrderHandler ninth;
    UnitOrderHandler hidden;
    HiddenKind       hidden_kind;
    // The computer's own part, which the order's handler runs for a computer's unit at its moment.
    UnitOrderHandler computer;
};

constexpr std::array<DispatchRow, kOrderRoom> dispatch_of_rows() {
    std::array<DispatchRow, kOrderRoom> rows{};
    for (const OrderRow& r : kOrderRows) {
        rows[r.order] = {r.always, r.every_frame, r.ninth, r.hidden, r.hidden_kind, nullptr};
    }
    return rows;
}

// Constant-initialised, so that the computer players' handlers placed at start-up are never overwritten.
constinit std::array<DispatchRow, kOrderRoom> dispatch = dispatch_of_rows();

// An order id outside the table's rows runs nothing; a mod order without a behaviour does nothing either,
// and the first time for each id the log says so.
void note_order_without_handler(int order, const char* what) {
    static bool noted[kOrderRoom] = {};
    if (order < 0 || order >= kOrderRoom || noted[order]) {
        return;
    }
    noted[order] = true;
    std::fprintf(stderr, "units: order %d (%s) has no handler here; the unit does nothing for it\n", order,
                 what);
}

void run(UnitOrderHandler handler, CUnit* u) {
    if (handler != nullptr) {
        handler(u);
    }
}

const DispatchRow& row_of(int order) {
    static const DispatchRow none = {};
    return order >= 0 && order < kOrderRoom ? dispatch[order] : none;
}

void run_computer_part(int order, CUnit* u) {
    run(row_of(order).computer, u);
}

void set_active(CUnit* u) {
    set_active_unit(u);
    stepped_unit = u;
}

bool is_turret(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSubunit) != 0;
}

bool sprite_hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

// The unit's sprite takes its frame of images; the sprite goes when its last image ends.
void unit_sprite_step(CUnit* u) {
    if (u->sprite != nullptr && !sprite_step_images(u->sprite)) {
        u->sprite = nullptr;
    }
}

// The secondary orders' handlers by id; the other ids have none.
constexpr std::array<UnitOrderHandler, kOrderRoom> secondary_rows() {
    std::array<UnitOrderHandler, kOrderRoom> rows{};
    rows[37]  = order_construct_addon;
    rows[38]  = unit_train_step;
    rows[63]  = hangar_train_step;
    rows[68]  = secondary_battery_glow;
    rows[78]  = order_spawn_spawnlings;
    rows[102] = order_spawn_and_spread_creep;
    rows[109] = order_cloak;
    rows[110] = order_decloak;
    rows[131] = order_cloaking_field;
    rows[149] = secondary_hallucination_watch;
    return rows;
}
constexpr std::array<UnitOrderHandler, kOrderRoom> kSecondaryRows = secondary_rows();

bool has_secondary(int secondary) {
    return secondary >= 0 && secondary < kOrderRoom && kSecondaryRows[secondary] != nullptr;
}

void run_secondary(CUnit* u, int secondary) {
    if (has_secondary(secondary)) {
        kSecondaryRows[secondary](u);
    }
}

}  // namespace

void place_computer_order_handlers(int order, void (*ninth)(CUnit* unit), void (*hidden)(CUnit* unit)) {
    if (order >= 0 && order < kOrderRoom) {
        dispatch[order].ninth  = ninth;
        dispatch[order].hidden = hidden;
    }
}

void place_computer_order_part(int order, void (*part)(CUnit* unit)) {
    if (order >= 0 && order < kOrderRoom) {
        dispatch[order].computer = part;
    }
}

namespace {

void stagger_pass(int32_t* counter, int32_t restart, int modulo, bool detection) {
    if (--*counter != 0) {
        return;
    }
    *counter = restart;
    int v    = 0;
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
        if (detection) {
            u->detection_timer = static_cast<uint8_t>(v);
        } else {
            u->order_process_timer = static_cast<uint8_t>(v);
        }
        v = (v + 1) % modulo;
    }
}

}  // namespace

void reset_unit_stagger_counters() {
    unit_step_state.order_stagger     = 10;
    unit_step_state.detection_stagger = 150;
    unit_step_state.creep_retry       = 3;
    unit_step_state.frame_alert       = false;
    area_effect_marks_possible        = true;
    reset_units_step_ring();
}

void units_end_step() {
    unit_step_ring.position = (unit_step_ring.position + 1) % kUnitStepRingSlots;
    std::memset(unit_step_ring.slots[unit_step_ring.position], 0, kUnitStepRingSlotBytes);
}

void reset_units_step_ring() {
    std::memset(&unit_step_ring, 0, sizeof unit_step_ring);
}

int units_step_ring_position() {
    return unit_step_ring.position;
}

uint8_t* units_step_ring_slot(int slot) {
    const int n = ((slot % kUnitStepRingSlots) + kUnitStepRingSlots) % kUnitStepRingSlots;
    return unit_step_ring.slots[n];
}

void reset_frame_alert() {
    unit_step_state.frame_alert = false;
}

bool creep_release_retry(CUnit* u) {
    if (unit_step_state.creep_retry != 0) {
        --unit_step_state.creep_retry;
        return false;
    }
    unit_step_state.creep_retry = 3;
    return creep_footprint_released(u);
}

bool unit_is_heavily_damaged(const CUnit* u) {
    const int32_t hp      = (u->hit_points + 255) / 256;
    int32_t       maximum = unit_max_hit_points(u) / 256;
    if (maximum == 0) {
        maximum = hp < 1 ? 1 : hp;
    }
    return hp * 100 / maximum < 34;
}

void flash_sprite_step(CSprite* sprite, int colour) {
    if (sprite == nullptr || sprite->selection_timer == 0) {
        return;
    }
    const uint8_t n         = sprite->selection_timer;
    sprite->selection_timer = static_cast<uint8_t>(n - 1);
    if ((sprite->flags & unit_step_state.flash_mask) == unit_step_state.flash_mask) {
        if ((n - 1) & 0x8) {
            sprite_show_selection_circle(sprite, colour);
        } else if (n != 1) {
            sprite_hide_selection_circle(sprite);
        }
    } else {
        sprite->selection_timer = 0;
    }
    if (sprite->selection_timer == 0) {
        if (sprite->flags & kSpriteBars) {
            sprite_show_selection_circle(sprite, colour);
        } else {
            sprite_hide_selection_circle(sprite);
        }
    }
}

void sprite_selection_blink(CSprite* sprite, int colour) {
    flash_sprite_step(sprite, colour);
}

void flash_unit_sprite_step(CUnit* u) {
    // Most sprites do not flash; the colour asks the display's settings, so it is looked up for one that
    // does.
    if (u->sprite != nullptr && u->sprite->selection_timer != 0) {
        flash_sprite_step(u->sprite, player_color_index(u->owner));
    }
}

namespace {

bool unit_or_its_parts_marked(const CUnit* u) {
    if ((u->status & kUnitInAreaEffect) ||
        (u->subunit != nullptr && (u->subunit->status & kUnitInAreaEffect))) {
        return true;
    }
    if (units_dat.space_provided[u->unit_type] != 0) {
        for (uint32_t id : u->loaded_units) {
            if (const CUnit* cargo = unit_slot_from_id(id); cargo != nullptr && id != 0) {
                if (cargo->status & kUnitInAreaEffect) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Drops area_effect_marks_possible when no listed unit, subunit or cargo carries the mark. A unit hidden
// with its mark (in a transport in the air, say) keeps it, as the clearing walk never reaches it, until it
// stands among the visible units again: while one does, the walk keeps running.
void settle_area_effect_marks() {
    if (!area_effect_marks_possible) {
        return;
    }
    const CUnit* heads[4] = {unit_table.visible_list.head, unit_table.dead_list.head,
                             unit_table.hidden_list.head, unit_table.revealer_list.head};
    for (const CUnit* head : heads) {
        for (const CUnit* u = head; u != nullptr; u = u->next) {
            if (unit_or_its_parts_marked(u)) {
                return;
            }
        }
    }
    area_effect_marks_possible = false;
}

}  // namespace

void note_area_effect_marks_possible() {
    area_effect_marks_possible = true;
}

void mark_area_effect_units() {
    if (area_effect_marks_possible) {
        for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
            if ((u->status & kUnitInAir) && !(u->status & kUnitInAreaEffect)) {
                continue;
            }
            u->status &= ~kUnitInAreaEffect;
            if (u->subunit != nullptr) {
                u->subunit->status &= ~kUnitInAreaEffect;
            }
            // Only transports carry units; the eight cargo slots of every other unit are empty.
            if (units_dat.space_provided[u->unit_type] != 0) {
                for (uint32_t id : u->loaded_units) {
                    if (CUnit* cargo = unit_slot_from_id(id); cargo != nullptr && id != 0) {
                        cargo->status &= ~kUnitInAreaEffect;
                    }
                }
            }
        }
    }
    if (player_completed_count(105, kNeutralPlayer) == 0) {
        settle_area_effect_marks();
        return;
    }
    for (CUnit* effect = first_player_unit(kNeutralPlayer); effect != nullptr; effect = effect->player_next) {
        if (effect->unit_type != 105 || !(effect->status & kUnitCompleted) || effect->sprite == nullptr) {
            continue;
        }
        // The area is the effect type's own box around where its sprite stands.
        const UnitBounds& b     = units_dat.bounds[105];
        const FinderRect  area  = {effect->sprite->x - b.left, effect->sprite->y - b.up,
                                   effect->sprite->x + b.right, effect->sprite->y + b.down};
        CUnit**           found = find_units_in_rect(area);
        for (CUnit** it = found; *it != nullptr; ++it) {
            mark_unit_in_area_effect(*it);
        }
        finder_pop_result();
    }
}

void mark_unit_in_area_effect(CUnit* u) {
    if (u->status & kUnitInAir) {
        return;
    }
    area_effect_marks_possible = true;
    u->status |= kUnitInAreaEffect;
    if (u->subunit != nullptr) {
        u->subunit->status |= kUnitInAreaEffect;
    }
    if (units_dat.space_provided[u->unit_type] != 0) {
        for (uint32_t id : u->loaded_units) {
            if (CUnit* cargo = unit_slot_from_id(id); cargo != nullptr && id != 0) {
                cargo->status |= kUnitInAreaEffect;
            }
        }
    }
}

// A dying unit of a player of type 2 still shows its owner (and, in extended games, the owner's vision
// sharers) what lies around it.
void apply_dying_unit_sight(CUnit* u) {
    const PlayerSlot* slot = get_player_slot(player_slots, u->owner);
    if (slot == nullptr || slot->type != 2 || u->sprite == nullptr) {
        return;
    }
    const bool air   = (u->status & kUnitInAir) != 0;
    const int  range = unit_sight_range(u, false);
    if (extended_players_enabled) {
        const VisionMask128 seeing = get_shared_vision_mask(u->owner);
        if (seeing.low & 0xFF) {
            apply_unit_sight(u->sprite->x, u->sprite->y, air, static_cast<uint32_t>(seeing.low & 0xFF),
                             range);
        }
        apply_unit_sight_extended(u->sprite->x, u->sprite->y, air, seeing, range);
    } else {
        apply_unit_sight(u->sprite->x, u->sprite->y, air, 1u << u->owner, range);
    }
}

bool update_sight_from_tiles(CUnit* u) {
    CSprite* sprite = u->sprite;
    if (sprite == nullptr || (sprite->flags & kSpriteHidden)) {
        return false;
    }
    // Without the map's tile words (no map loaded) there is no fog to read: the sprite keeps what it has.
    if (map_tile_flags.size() < static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles) {
        return false;
    }
    const UnitPlacementBox box  = unit_placement_box(u->unit_type);
    VisionAheadRect        rect = {};
    if (!vision_ahead_rect(sprite->x, sprite->y, box.width, box.height, map_size.width_tiles,
                           map_size.height_tiles, &rect)) {
        return false;
    }
    uint8_t       seen     = 0;
    VisionMask128 extended = {};
    const bool    grids    = extended_fog_grid() != nullptr;
    if (!lookup_vision_ahead(u, rect.x, rect.y, rect.width, rect.height, &seen, &extended)) {
        // The rectangle is on the map and the tile words are loaded (both tested above).
        seen     = tile_rect_visible_players_on_map(rect.x, rect.y, rect.width, rect.height);
        extended = grids ? tile_rect_hidden_players(rect.x, rect.y, rect.width, rect.height, false)
                         : VisionMask128{};
    }
    if (grids) {
        set_sprite_vision_mask(sprite, extended);
    }
    return sprite_take_visibility(sprite, seen);
}

namespace {

// Remembered under the fog when the viewer loses sight of them: buildings, and the types 203..213.
bool leaves_fog_copy(int type) {
    return (units_dat.flags[type] & kTypeBuilding) != 0 || (type >= 203 && type <= 213);
}

// The viewer cannot keep acting on a unit he no longer sees, nor see its marks; what he last saw of a
// building stays on the screen as a copy until he sees its place again.
void local_sight_lost(CUnit* u) {
    if (unit_locally_selected(u)) {
        deselect_unit(u);
    }
    CSprite* sprite = u->sprite;
    sprite_hide_selection_circle(sprite);
    sprite_team_circle_clear(sprite);
    sprite_hide_bars(sprite);
    sprite_redraw_all(sprite);
    if (leaves_fog_copy(u->unit_type) && !unit_is_dead(u)) {
        create_fog_thingy(u->unit_type, sprite);
    }
}

}  // namespace

void update_unit_sight_state(CUnit* u) {
    // Who sees the unit comes from the tile flags under its placement box; a shown turret follows its base.
    const bool lost = update_sight_from_tiles(u);
    if (u->subunit != nullptr && !is_turret(u) && u->subunit->sprite != nullptr && u->sprite != nullptr &&
        !sprite_hidden(u->subunit)) {
        u->subunit->sprite->elevation = u->sprite->elevation;
        if (extended_fog_grid() != nullptr) {
            set_sprite_vision_mask(u->subunit->sprite, get_sprite_vision_mask(u->sprite));
        }
    }
    if (lost) {
        local_sight_lost(u);
    }
}

void step_unit_timers(CUnit* u) {
    if (u->order_timer) {
        --u->order_timer;
    }
    if (u->ground_cooldown) {
        --u->ground_cooldown;
    }
    if (u->air_cooldown) {
        --u->air_cooldown;
    }
    if (u->spell_cooldown) {
        --u->spell_cooldown;
    }
    const int type = u->unit_type;
    if (units_dat.shields_enabled[type]) {
        const int32_t full = unit_max_shields(u) * 256;
        if (u->shields != full) {
            u->shields = u->shields + 7 > full ? full : u->shields + 7;
        }
    }
    if ((type == 37 || type == 54) && u->ground_cooldown == 0) {
        u->order_process_timer = 0;
    }
    u->being_healed = 0;
    if ((u->status & kUnitCompleted) || !sprite_hidden(u)) {
        if (++u->cycle_counter >= 8) {
            u->cycle_counter = 0;
            step_status_effects(u);
        }
    }
    if (!(u->status & kUnitCompleted)) {
        return;
    }
    const uint32_t f = units_dat.flags[type];
    if ((f & kTypeRegenerate) && u->hit_points > 0 && u->hit_points < unit_max_hit_points(u)) {
        u->hit_points += 4;
    }
    if ((f & kTypeSpellcaster) && !(u->status & kUnitHallucination)) {
        if (!(u->status & kUnitCloakBits) || (u->status & kUnitFieldCloaked)) {
            const uint16_t limit = unit_energy_regen_limit(u);
            u->energy = static_cast<uint16_t>(u->energy + 8 > limit ? (u->energy > limit ? u->energy : limit)
                                                                    : u->energy + 8);
        } else {
            unit_pay_cloak_drain(u);
        }
    }
    if (u->recent_order_timer) {
        --u->recent_order_timer;
    }
    if (u->death_timer != 0) {
        if (--u->death_timer == 0) {
            kill_unit(u);
            return;
        }
    }
    if (((f & kTypeBuilding) || (f & kTypeFlyingBuilding)) && unit_type_race(type) == 1 &&
        unit_is_heavily_damaged(u)) {
        // A burning building has no attacker of its own: the loss is credited to whoever last hit it.
        unit_lose_hit_points(u, kBurningLoss, nullptr, u->last_attacking_player, true);
    }
}

void step_unit_movement_and_turret(CUnit* u) {
    const uint8_t before = u->velocity_direction;
    unit_step_movement(u);
    if (unit_moved_tile) {
        apply_unit_vision(u);
    }
    CUnit* t = u->subunit;
    if (!(u->status & kUnitCompleted) || t == nullptr || is_turret(u)) {
        return;
    }
    if (t->order_target_unit != nullptr) {
        t->status &= ~kUnitTurretFollows;
    } else if (t->facing == u->facing) {
        t->status |= kUnitTurretFollows;
    }
    if (t->status & kUnitTurretFollows) {
        flingy_set_direction(unit_flingy(t), u->facing);
    } else {
        t->velocity_direction =
            static_cast<uint8_t>(t->velocity_direction + (u->velocity_direction - before));
        t->facing = t->velocity_direction;
    }
    // Turrets of these two types aim their weapon within a quarter turn of the base's facing.
    if (t->unit_type == 4 || t->unit_type == 18) {
        turret_follow_base(t);
    }
    t->halt_x = u->halt_x;
    t->halt_y = u->halt_y;
    if (t->sprite != nullptr && u->sprite != nullptr) {
        sprite_move(t->sprite, u->sprite->x, u->sprite->y);
    }
    if ((u->movement_flags & kFlingyMoving) && !(t->status & kUnitTurretWalking)) {
        t->status |= kUnitTurretWalking;
        if (!(t->movement_flags & kFlingyNoWalkAnimations) && t->sprite != nullptr) {
            sprite_play_animation(t->sprite, 11, false);
        }
    } else if (!(u->movement_flags & kFlingyMoving) && (t->status & kUnitTurretWalking)) {
        t->status &= ~kUnitTurretWalking;
        if ((u->status & kUnitCanMove) && !(t->movement_flags & kFlingyNoWalkAnimations) &&
            t->sprite != nullptr) {
            sprite_play_animation(t->sprite, 12, false);
        }
    }
    set_active(t);
    step_unit_movement_and_turret(t);
    set_active(u);
}

// The handlers a mod's own order runs: those of the classic order whose behaviour it takes, or the
// generic cast (the spell casts' routine) for one that names no classic behaviour of its own.
DispatchRow mod_order_row(int behaviour) {
    if (behaviour == kGenericCastOrder) {
        DispatchRow row{};
        row.ninth = order_cast_spell;
        return row;
    }
    return row_of(behaviour);
}

// A mod's order: its behaviour's handlers run under the order's own id, the charges of a charged order
// checked before and one used at the moment of the cast (the order state turning to 2).
void run_mod_order(CUnit* u, int order) {
    const int behaviour = mod_order_behaviour(order, orders_dat.tech[order]);
    if (behaviour == 0) {
        note_order_without_handler(order, "a mod order without a behaviour");
        return;
    }
    if (mod_rules_on != 0 && unit_script_calls.scripts_order_not_ready(u)) {
        return;
    }
    const DispatchRow d     = mod_order_row(behaviour);
    const uint8_t     state = u->order_state;
    run(d.every_frame, u);
    if (u->order_id == order && u->order_process_timer == 0) {
        u->order_process_timer = 8;
        unit_stepped.raise({u, UnitStepped::Kind::order_timer_ran});
        u->ai_action_flag = 0;
        run(d.ninth, u);
    } else if (u->order_id == order) {
        --u->order_process_timer;
    }
    if (u->order_id == order && state != 2 && u->order_state == 2) {
        mod_order_cast.raise({u, order});
    }
}

void run_unit_order(CUnit* u) {
    const int          order = u->order_id;
    const DispatchRow& d     = row_of(order);
    if (d.always != nullptr) {
        run(d.always, u);
        return;
    }
    if (!unit_can_act(u)) {
        unit_stepped.raise({u, UnitStepped::Kind::could_not_act});
        return;
    }
    if ((u->status & kUnitInAreaEffect) && !(u->status & kUnitCanMove)) {
        unit_stepped.raise({u, UnitStepped::Kind::could_not_act});
    }
    if (order >= kFirstModOrder && order < order_count_value) {
        run_mod_order(u, order);
        return;
    }
    run(d.every_frame, u);
    if (u->order_id != order) {
        return;
    }
    if (u->order_process_timer != 0) {
        --u->order_process_timer;
        return;
    }
    u->order_process_timer = 8;
    unit_stepped.raise({u, UnitStepped::Kind::order_timer_ran});
    u->ai_action_flag = 0;
    run(d.ninth, u);
}

void step_visible_unit(CUnit* u) {
    // The sprite's images run last, after the order: their first one's two lines are asked for now, as
    // they were last read a frame ago.
    if (u->sprite != nullptr && u->sprite->first_image != nullptr) {
        __builtin_prefetch(u->sprite->first_image, 1);
        __builtin_prefetch(&u->sprite->first_image->sprite);
    }
    if (!is_turret(u) && !sprite_hidden(u)) {
        flash_unit_sprite_step(u);
    }
    step_unit_timers(u);
    if (u->sprite == nullptr) {
        return;
    }
    run_unit_order(u);
    const int secondary = u->secondary_order_id;
    // The handler is asked first: most units' secondary order has none, and the unit's own test is a call.
    if (secondary == 149 || (has_secondary(secondary) && unit_can_act(u))) {
        run_secondary(u, secondary);
    }
    if (u->subunit != nullptr && !is_turret(u)) {
        set_active(u->subunit);
        step_visible_unit(u->subunit);
        set_active(u);
    }
    unit_sprite_step(u);
}

void step_hidden_unit(CUnit* u) {
    if (u->subunit != nullptr && !is_turret(u)) {
        set_active(u->subunit);
        step_hidden_unit(u->subunit);
        set_active(u);
    }
    unit_step_movement(u);
    step_unit_timers(u);
    const int          order = u->order_id;
    const DispatchRow& d     = row_of(order);
    switch (d.hidden_kind) {
        case kHiddenNone:
            break;
        case kHiddenGivesFiveOr23:
            order_unit(u, (u->status & kUnitInBuilding) ? 5 : kOrderNothing);
            break;
        case kHiddenEveryFrame:
            run(d.hidden, u);
            break;
        case kHiddenCountdown:
        case kHiddenNinth:
            if (u->order_process_timer != 0) {
                --u->order_process_timer;
            } else {
                u->order_process_timer = 8;
                if (d.hidden_kind == kHiddenNinth) {
                    run(d.hidden, u);
                }
            }
            break;
    }
    const int secondary = u->secondary_order_id;
    if (secondary == 63 || secondary == 109 || secondary == 110) {
        run_secondary(u, secondary);
    }
    unit_sprite_step(u);
}

namespace {

// The visible units in the order the frame's walks take them, written by the first walk. The list follows
// creation and removal, not the table's order, so a large game's records come from anywhere in a table far
// larger than the caches and each unit's first touch waited for memory: the walks ask for the records a few
// units ahead from here instead. The first walk reads the last frame's order, which a frame changes only
// where units came or went; a place left stale only costs a useless fetch, as a prefetch never faults.
// Scratch only: nothing here feeds the game.
std::vector<CUnit*> visible_walk;
// The units' sprites as the first walk found them, so that the later walks ask for a sprite as far ahead as
// its record, not once the record's first line is in. Only fetched from: a sprite that went since costs a
// useless fetch.
std::vector<const CSprite*> visible_sprites;
constexpr size_t            kWalkAhead = 6;
// Below this many units the records stay in the caches from walk to walk and the prefetches only cost
// their own instructions (a 1,700-unit frame took a tenth longer with them).
constexpr size_t kWalkPrefetchFrom = 16384;

// The helpers are forced inline: as calls, the compiler takes a function that only prefetches for one
// without effects and drops the calls whole.
// The record's first four lines (it starts on one: units/record/CUnit.h) hold what the movement and order
// steps of an idle unit read; the fifth what a moving unit reads besides, its path and its place in the
// finder, asked for only for a unit on the move.
constexpr size_t kIdleFieldsEnd = 256;
static_assert(offsetof(CUnit, order_target_unit) + sizeof(UnitRef) <= kIdleFieldsEnd);
static_assert(offsetof(CUnit, path) >= kIdleFieldsEnd && offsetof(CUnit, repulse_y) < kIdleFieldsEnd + 64);
// The first walk's movement step of a unit at rest, or one that stays where it is, reads only the first
// three: the fourth (timers, energy, the path flags and contour) is asked for there for the others only,
// two units ahead where the state can be read.
constexpr size_t kRestingFieldsEnd = 192;
static_assert(offsetof(CUnit, movement_state) < kRestingFieldsEnd &&
              offsetof(CUnit, path_flags) >= kRestingFieldsEnd);
[[gnu::always_inline]] inline void prefetch_step_fields(const CUnit* u, size_t end) {
    const char* p = reinterpret_cast<const char*>(u);
    for (size_t at = 0; at < end; at += 64) {
        __builtin_prefetch(p + at, 1);
    }
}
[[gnu::always_inline]] inline bool movement_rests(const CUnit* u) {
    return (u->movement_state == kMoveAtRest || u->movement_state == kMoveDormant) &&
           !unit_step_state.vision_frame;
}
[[gnu::always_inline]] inline void prefetch_moving_fields(const CUnit* u) {
    if (u->movement_flags & kFlingyMoving) {
        __builtin_prefetch(&u->path, 1);
    }
}

// The lines the sight walk reads: the sprite and list links, the type and subunit, the status and
// visibility, the detection timer.
[[gnu::always_inline]] inline void prefetch_sight_fields(const CUnit* u) {
    __builtin_prefetch(&u->sprite);
    __builtin_prefetch(&u->unit_type);
    __builtin_prefetch(&u->subunit);
    __builtin_prefetch(&u->status, 1);
    __builtin_prefetch(&u->detection_timer, 1);
}

// The frame's three walks over the visible units: movement, sight, orders.
enum class Walk { kMovement, kSight, kOrders };

// Whether the walks ask for records ahead, asked once before each walk: the units' steps between two
// units may change any global, so a test in the walk read the list's size again for every unit.
[[gnu::always_inline]] inline bool walk_prefetches() {
    return visible_walk.size() >= kWalkPrefetchFrom;
}

// The first walk only prefetches: its order is the last frame's, whose records may since have gone with
// their table, and a prefetch is the one touch that never faults. The others read it as this frame's.
[[gnu::always_inline]] inline void prefetch_walk(size_t i, Walk walk) {
    const bool whole   = walk != Walk::kSight;
    const bool sprites = walk != Walk::kMovement;
    if (i + kWalkAhead < visible_walk.size()) {
        const CUnit* ahead = visible_walk[i + kWalkAhead];
        if (whole) {
            prefetch_step_fields(ahead, walk == Walk::kMovement ? kRestingFieldsEnd : kIdleFieldsEnd);
        } else {
            prefetch_sight_fields(ahead);
        }
        if (sprites) {
            __builtin_prefetch(visible_sprites[i + kWalkAhead], 1);
        }
    }
    // Half as far ahead the record's first lines are in: for a moving unit the line of its path can be asked
    // for. A unit whose order runs its ninth-frame handler in this walk reads its order queue there (the
    // idle order starts the next one queued), in a line of its own.
    if (sprites && i + kWalkAhead / 2 < visible_walk.size()) {
        const CUnit* half = visible_walk[i + kWalkAhead / 2];
        if (whole) {
            prefetch_moving_fields(half);
            if (half->order_process_timer == 0) {
                __builtin_prefetch(&half->order_queue_head);
            }
        }
    }
    // The order walk runs each unit's images: the sprite of the unit after next is in by now, so its first
    // image's two lines (the links and script, the update routine and owner) can be asked for.
    if (walk == Walk::kOrders && i + 2 < visible_walk.size()) {
        if (const CSprite* sprite = visible_sprites[i + 2]; sprite != nullptr) {
            const char* image = reinterpret_cast<const char*>(sprite->first_image);
            __builtin_prefetch(image, 1);
            __builtin_prefetch(image + offsetof(CImage, sprite));
        }
    }
}

}  // namespace

void step_units() {
    reset_frame_alert();
    advance_splash_pairs();
    stagger_pass(&unit_step_state.order_stagger, 150, 8, false);
    stagger_pass(&unit_step_state.detection_stagger, 300, 30, true);
    mark_area_effect_units();
    for (CUnit* u = unit_table.dead_list.head; u != nullptr;) {
        CUnit* next = u->next;
        set_active(u);
        if (sprite_hidden(u)) {
            sprite_free(u->sprite);
            u->sprite = nullptr;
        }
        unit_sprite_step(u);
        if (u->sprite == nullptr) {
            if (!(u->status & kUnitAwaitsCreepRelease) || creep_release_retry(u)) {
                free_unit_record(u);
            }
        } else {
            if (unit_step_state.vision_frame) {
                apply_dying_unit_sight(u);
            }
            update_unit_sight_state(u);
        }
        u = next;
    }
    size_t walked = 0;
    // The movement walk reads nothing of the extended players' fog, which its units' sights only clear:
    // those sights are laid down together once it is done (with the revealers' of a vision frame), on the
    // worker pool; the dead units' above are read back at once, so they go one by one.
    hold_extended_sights();
    // The first walk's from the last frame's count: a walk that grows the list past it only prefetches
    // from the next frame on.
    bool prefetching = walk_prefetches();
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next, ++walked) {
        if (prefetching) {
            prefetch_walk(walked, Walk::kMovement);
        }
        if (walked < visible_walk.size()) {
            visible_walk[walked]    = u;
            visible_sprites[walked] = u->sprite;
        } else {
            visible_walk.push_back(u);
            visible_sprites.push_back(u->sprite);
        }
        // The first walk's own order: two units on in the list, whose first lines were asked for already,
        // the sprite whose place an idle unit's movement step compares with its target, and the fourth line
        // of a unit that does not rest.
        if (prefetching && u->next != nullptr && u->next->next != nullptr) {
            const CUnit* two = u->next->next;
            prefetch_moving_fields(two);
            __builtin_prefetch(two->sprite, 1);
            if (!movement_rests(two)) {
                __builtin_prefetch(reinterpret_cast<const char*>(two) + kRestingFieldsEnd, 1);
            }
        }
        set_active(u);
        step_unit_movement_and_turret(u);
        collect_vision_ahead(u, units_dat_placement_box);
    }
    visible_walk.resize(walked);
    visible_sprites.resize(walked);
    if (unit_step_state.vision_frame) {
        for (CUnit* u = unit_table.revealer_list.head; u != nullptr; u = u->next) {
            apply_unit_vision(u);
        }
    }
    apply_held_sights();
    // The frame's sight is in: the tile words and grids stay as they are until the lookups are done.
    start_vision_ahead();
    walked      = 0;
    prefetching = walk_prefetches();
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next, ++walked) {
        if (prefetching) {
            prefetch_walk(walked, Walk::kSight);
        }
        update_unit_sight_state(u);
        if (u->status & kUnitCloakBits) {
            u->cloak_sources = 0;
            if (u->detection_timer != 0) {
                --u->detection_timer;
            } else {
                update_unit_detection(u);
                u->detection_timer = 30;
            }
        }
    }
    finish_vision_ahead();
    walked = 0;
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; ++walked) {
        if (prefetching) {
            prefetch_walk(walked, Walk::kOrders);
        }
        CUnit* next = u->next;
        set_active(u);
        step_visible_unit(u);
        u = next;
    }
    for (CUnit* u = unit_table.hidden_list.head; u != nullptr;) {
        CUnit* next = u->next;
        if (u->status & kUnitCloakBits) {
            u->cloak_sources = 0;
        }
        set_active(u);
        step_hidden_unit(u);
        u = next;
    }
    step_cloak_list();
    update_powered_buildings();
    units_end_step();
    for (CUnit* u = unit_table.revealer_list.head; u != nullptr;) {
        CUnit* next = u->next;
        set_active(u);
        step_visible_unit(u);
        u = next;
    }
    set_active(nullptr);
}

//======================================================================================================
// the Die order
//======================================================================================================
void order_die(CUnit* u) {
    if (u->user_action_flags & kUserRemoveSilently) {
        unit_hide(u);
    }
    if (u->subunit != nullptr && is_turret(u->subunit) && !is_turret(u)) {
        CUnit* t   = u->subunit;
        u->subunit = nullptr;
        t->subunit = nullptr;
        // The turret's picture keeps showing on the base's sprite while the base plays its death.
        if (t->sprite != nullptr && t->sprite->primary != nullptr && u->sprite != nullptr) {
            CImage* image = t->sprite->primary;
            sprite_unlink_image(t->sprite, image);
            sprite_link_image_head(u->sprite, image);
        }
        destroy_unit_and_subunit(t);
    }
    u->order_state = 1;
    if (u->sprite != nullptr && !sprite_hidden(u)) {
        if (!(u->status & kUnitHallucination) || (u->status & kUnitSuicideAttacker)) {
            sprite_play_animation(u->sprite, 1, true);
            remove_unit(u);
            return;
        }
        hallucination_death(u);
    }
    destroy_unit_and_subunit(u);
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&unit_step_state, sizeof unit_step_state) &&
    register_state_region(&unit_step_ring, sizeof unit_step_ring) &&
    register_state_region(&area_effect_marks_possible, sizeof area_effect_marks_possible);

}  // namespace

namespace {

// What the economy tells is heard from before the first unit steps.
[[maybe_unused]] const bool kEconomyListenersPlaced = (place_economy_listeners(), true);

[[maybe_unused]] const bool kTablesHeard =
    (unit_shown.listen(UnitShownPlace::sight_state,
                       [](const UnitShown& shown, void*) { update_unit_sight_state(shown.unit); }),
     unit_tables_reading.listen(UnitTablesReadingPlace::unit_step,
                                [](const UnitTablesReading&, void*) { reset_unit_stagger_counters(); }),
     true);

}  // namespace

namespace {

// The map below the units tells of its tileset's grids and its creep's recession: the air units' repulsion
// grid is made and freed with the grids, and the next check of a removed building's creep asks the creep
// layer at once (its countdown of skipped calls cleared) once the recession's table is reset or an area
// registered.
[[maybe_unused]] const bool kMapHeard =
    (tileset_grids_made.listen(TilesetGridsMadePlace::repulse,
                               [](const TilesetGridsMade&, void*) { repulse_alloc(); }),
     tileset_freeing.listen(TilesetFreeingPlace::repulse,
                            [](const TilesetFreeing&, void*) { repulse_free(); }),
     creep_recession_reset.listen(CreepRecessionResetPlace::unit_step,
                                  [](const CreepRecessionReset&, void*) { unit_step_state.creep_retry = 0; }),
     creep_area_receding.listen(CreepAreaRecedingPlace::unit_step,
                                [](const CreepAreaReceding&, void*) { unit_step_state.creep_retry = 0; }),
     true);

}  // namespace
