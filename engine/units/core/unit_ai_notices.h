// What the units tell and ask the computer players: a unit made, changed, trained, placed, attacked or gone;
// the orders only a computer unit runs; the guard posts, the captains' choices of targets, the towns' workers
// and production slots; the teams of a team game. The computer players sit above the units and read their
// tables everywhere, so the units never name them: they call this table, which the computer players' folder
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, so a unit never runs without them, and every call changes the game state exactly as the routine
// called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitAiNotices {
    // --- a unit's life: made, changed, complete, trained, gone ---------------------------------------------
    void (*ai_unit_changed)(CUnit* unit);
    void (*ai_unit_completed)(CUnit* unit);
    void (*ai_unit_trained)(CUnit* producer, CUnit* unit);
    void (*ai_unit_produced)(CUnit* unit);
    void (*ai_forget_unit)(CUnit* unit, bool from_attack);
    void (*update_unit_strength)(CUnit* unit);
    // The pools' record count, which decides how a saved unit's link is numbered.
    int32_t (*ai_unit_pool_capacity)();
    void (*request_target_mark_reset)();

    // --- towns: workers, buildings, production slots, income
    // ------------------------------------------------
    void (*ai_building_placed)(CUnit* worker, CUnit* building);
    void (*ai_worker_became_building)(CUnit* building);
    void (*ai_worker_building_cancelled)(CUnit* worker);
    void (*ai_repair_worker_lost)(CUnit* unit);
    bool (*ai_is_town_worker)(const CUnit* worker);
    void (*ai_production_queued)(CUnit* producer, int slot, int kind, void* owner);
    void (*ai_production_slot_moved)(CUnit* producer, int from, int to);
    void (*ai_production_slot_closed)(CUnit* producer, int slot);
    void (*ai_add_income)(int player, int32_t minerals, int32_t gas);
    uint8_t (*harvest_bonus)(const CUnit* worker, uint32_t amount, uint8_t classic_extra);
    bool (*ai_script_flag_set)(int player);

    // --- orders and reactions (the computer units' own orders' handlers: units/orders/CUnitStep.h)
    bool (*ai_unit_has_work)(CUnit* unit);
    void (*ai_note_spell_cast)(CUnit* unit);
    void (*ai_designator_done)(CUnit* unit);
    void (*ai_use_self_boost)(CUnit* unit);
    void (*ai_cloak_unit)(CUnit* unit);
    void (*ai_unit_attacked)(CUnit* unit, CUnit* attacker, bool damaged, bool neighbour);
    void (*notice_disabled_unit)(CUnit* unit);
    void (*notice_marked_unit)(CUnit* unit);
    bool (*ai_burrowed_unit_check)(CUnit* unit);

    // --- captains, soldiers and guards
    // -----------------------------------------------------------------------
    bool (*ai_region_is_clear)(int player, uint16_t region);
    bool (*ai_allows_search)(CUnit* unit);
    void (*ai_retarget)(CUnit* unit, CUnit* target);
    CUnit* (*ai_air_proposal)(CUnit* unit);
    CUnit* (*ai_ground_proposal)(CUnit* unit);
    CUnit* (*pick_better_target)(CUnit* unit, CUnit* first, CUnit* second);
    bool (*soldier_group_step)(CUnit* unit);
    bool (*unit_safe_route_to)(const CUnit* unit, int32_t x, int32_t y);
    void (*move_to_friendly_neighbour)(CUnit* unit);
    void (*set_guard_post)(CUnit* unit, int32_t x, int32_t y);
    bool (*guard_position)(const CUnit* unit, int32_t* x, int32_t* y);
    bool (*guard_at_post)(const CUnit* unit);
    bool (*guard_return_to_post)(CUnit* unit, bool test_only);

    // --- teams
    // -----------------------------------------------------------------------------------------------
    bool (*is_team_game)();
    int (*team_count)();
    int (*players_per_team)();
    int (*team_leader_of)(int force);
    bool (*force_has_computer)(int force);
    bool (*force_has_human)(int force);
};
extern const UnitAiNotices unit_ai_notices;
