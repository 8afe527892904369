#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

void ai_take_placed_unit(CUnit*) {
    svc_not_built("ai_take_placed_unit");
}

// --- the captains ---
void step_captains() {
    SVC_NOT_BUILT_ONCE("step_captains (the computer players' captains)");
}
void request_captain_units(int) {
    SVC_NOT_BUILT_ONCE("request_captain_units (the computer players' captains)");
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

// --- the guard posts, captains and attacks the script opcodes call
// ------------------- Each reports once: a script may run the same opcode every frame.

void add_guard_post(int, int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("add_guard_post (the computer players' guard posts)");
}

bool guard_post_near(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("guard_post_near (the computer players' guard posts)");
    return false;
}

void soldier_step(CUnit*) {
    SVC_NOT_BUILT_ONCE("soldier_step (the soldiers' movement)");
}

void guard_take_unit(void*, CUnit*) {
    SVC_NOT_BUILT_ONCE("guard_take_unit (the computer players' guard posts)");
}

bool empty_guard_post_ready(int, int) {
    SVC_NOT_BUILT_ONCE("empty_guard_post_ready (the computer players' guard posts)");
    return false;
}

void hurry_guard_rebuild(int, int) {
    SVC_NOT_BUILT_ONCE("hurry_guard_rebuild (the computer players' guard posts)");
}

void order_soldier_to_region(CUnit*, int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE("order_soldier_to_region (the soldiers' movement)");
}

void step_captain(int, int) {
    SVC_NOT_BUILT_ONCE("step_captain (the computer players' captains)");
}

void mark_defence_build_regions(int, int) {
    SVC_NOT_BUILT_ONCE("mark_defence_build_regions (the computer players' captains)");
}

bool defence_builds_done(int, int) {
    SVC_NOT_BUILT_ONCE("defence_builds_done (the computer players' captains)");
    return true;
}

int32_t ai_region_danger(int, uint16_t) {
    SVC_NOT_BUILT_ONCE("ai_region_danger (the captains' danger of a region)");
    return 0;
}

bool safe_route_exists(int, uint16_t, uint16_t) {
    SVC_NOT_BUILT_ONCE("safe_route_exists (the computer players' safe routes)");
    return true;
}

// --- what the towns call of the guard posts and the captains' later steps ---

void free_empty_guards(int) {
    SVC_NOT_BUILT_ONCE("free_empty_guards (the computer players' guard posts)");
}

void fill_shelters(int, AiTown*) {
    SVC_NOT_BUILT_ONCE("fill_shelters (the computer players' defence requests)");
}

void request_type124_building(int, AiTown*) {
    SVC_NOT_BUILT_ONCE("request_type124_building (the computer players' defence requests)");
}

void create_guard_for_unit(CUnit*) {
    SVC_NOT_BUILT_ONCE("create_guard_for_unit (the computer players' guard posts)");
}

bool guard_post_take_unit(void*, CUnit*) {
    SVC_NOT_BUILT_ONCE("guard_post_take_unit (the computer players' guard posts)");
    return false;
}

uint32_t guard_to_id(const void*) {
    return 0;
}

void* guard_from_id(uint32_t) {
    return nullptr;
}
