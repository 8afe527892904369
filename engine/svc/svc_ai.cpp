#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

void ai_take_placed_unit(CUnit*) {
    svc_not_built("ai_take_placed_unit");
}

// --- the towns ---
void init_towns() {
    SVC_NOT_BUILT_ONCE("init_towns (the computer players' towns)");
}
int save_towns(FILE*) {
    SVC_NOT_BUILT_ONCE("save_towns (the computer players' towns)");
    return 1;
}
int load_towns(uint32_t, FILE*) {
    SVC_NOT_BUILT_ONCE("load_towns (the computer players' towns)");
    return 1;
}
void town_remove_unit(CUnit*) {
    SVC_NOT_BUILT_ONCE("town_remove_unit (the computer players' towns)");
}
void ai_budget_pending_builds(int) {
    SVC_NOT_BUILT_ONCE("ai_budget_pending_builds (the computer players' towns)");
}
void manage_towns(int) {
    SVC_NOT_BUILT_ONCE("manage_towns (the computer players' requests)");
}
void ai_worker_step() {
    SVC_NOT_BUILT_ONCE("ai_worker_step (the computer players' workers)");
}
int towns_mineral_fields(int) {
    SVC_NOT_BUILT_ONCE("towns_mineral_fields (the computer players' towns)");
    return 0;
}

// --- the captains ---
void step_captains() {
    SVC_NOT_BUILT_ONCE("step_captains (the computer players' captains)");
}
void request_captain_units(int) {
    SVC_NOT_BUILT_ONCE("request_captain_units (the computer players' captains)");
}
void compare_army_strengths() {
    SVC_NOT_BUILT_ONCE("compare_army_strengths (the computer players' attacks)");
}
void clear_staging_captains(int) {
    SVC_NOT_BUILT_ONCE("clear_staging_captains (the computer players' attacks)");
}

// --- the guard posts ---
void init_guards() {
    SVC_NOT_BUILT_ONCE("init_guards (the computer players' guard posts)");
}
int save_guards(FILE*) {
    SVC_NOT_BUILT_ONCE("save_guards (the computer players' guard posts)");
    return 1;
}
int load_guards(uint32_t, FILE*) {
    SVC_NOT_BUILT_ONCE("load_guards (the computer players' guard posts)");
    return 1;
}
void rebuild_guards(int) {
    SVC_NOT_BUILT_ONCE("rebuild_guards (the computer players' guard posts)");
}
void guard_unit_lost(CUnit*) {
    SVC_NOT_BUILT_ONCE("guard_unit_lost (the computer players' guard posts)");
}

// --- the towns, guard posts, resource areas, captains and attacks the script opcodes call
// ------------------- Each reports once: a script may run the same opcode every frame.

AiTown* found_town_at(int, int32_t, int32_t, uint32_t) {
    SVC_NOT_BUILT_ONCE("found_town_at (the computer players' towns)");
    return nullptr;
}

AiTown* found_town_in_rect(int, const int32_t*, uint32_t) {
    SVC_NOT_BUILT_ONCE("found_town_in_rect (the computer players' towns)");
    return nullptr;
}

int town_count(int) {
    SVC_NOT_BUILT_ONCE("town_count (the computer players' towns)");
    return 0;
}

int town_resource_area(const AiTown*) {
    SVC_NOT_BUILT_ONCE("town_resource_area (the computer players' towns)");
    return 0;
}

void add_town_task(AiTown*, int, int, int, int, bool) {
    SVC_NOT_BUILT_ONCE("add_town_task (the computer players' towns)");
}

void town_pull_workers(AiTown*, int) {
    SVC_NOT_BUILT_ONCE("town_pull_workers (the computer players' towns)");
}

bool town_place(const AiTown*, int, int32_t*, int32_t*) {
    SVC_NOT_BUILT_ONCE("town_place (the computer players' towns)");
    return false;
}

void ai_unit_made(CUnit*, CUnit*) {
    SVC_NOT_BUILT_ONCE("ai_unit_made (the computer players' towns)");
}

void defend_region(int, int, bool) {
    SVC_NOT_BUILT_ONCE("defend_region (the captains)");
}

void defend_approaches(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("defend_approaches (the captains)");
}

bool town_counts_reached(const AiTown*, int, int, bool) {
    SVC_NOT_BUILT_ONCE("town_counts_reached (the computer players' towns)");
    return false;
}

void add_guard_post(int, int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("add_guard_post (the computer players' guard posts)");
}

bool guard_post_near(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("guard_post_near (the computer players' guard posts)");
    return false;
}

void order_soldier_to_region(CUnit*, int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("order_soldier_to_region (the soldiers' movement)");
}

void step_captain(int, int) {
    SVC_NOT_BUILT_ONCE("step_captain (the computer players' captains)");
}

int prepare_attack(int, int32_t, int32_t, int, int) {
    SVC_NOT_BUILT_ONCE("prepare_attack (the computer players' attacks)");
    return 1;
}

void send_army_to_attack(int, int) {
    SVC_NOT_BUILT_ONCE("send_army_to_attack (the computer players' attacks)");
}

void mark_defend_regions(int) {
    SVC_NOT_BUILT_ONCE("mark_defend_regions (the computer players' captains)");
}

void alert_region_at(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("alert_region_at (the computer players' captains)");
}

void idle_captains_in_area(int, const int32_t*) {
    SVC_NOT_BUILT_ONCE("idle_captains_in_area (the computer players' captains)");
}

void settle_isolated_regions(int) {
    SVC_NOT_BUILT_ONCE("settle_isolated_regions (the computer players' captains)");
}

void help_allied_bases(int) {
    SVC_NOT_BUILT_ONCE("help_allied_bases (the computer players' captains)");
}

void mark_defence_build_regions(int, int) {
    SVC_NOT_BUILT_ONCE("mark_defence_build_regions (the computer players' captains)");
}

bool defence_builds_done(int, int) {
    SVC_NOT_BUILT_ONCE("defence_builds_done (the computer players' captains)");
    return true;
}

void assign_to_captain_at(CUnit*, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("assign_to_captain_at (the computer players' captains)");
}

void mark_base_region_of_unit(int, CUnit*) {
    SVC_NOT_BUILT_ONCE("mark_base_region_of_unit (the computer players' captains)");
}

int32_t ai_region_danger(int, uint16_t) {
    SVC_NOT_BUILT_ONCE("ai_region_danger (the captains' danger of a region)");
    return 0;
}

bool safe_route_exists(int, uint16_t, uint16_t) {
    SVC_NOT_BUILT_ONCE("safe_route_exists (the computer players' safe routes)");
    return true;
}
