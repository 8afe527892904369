#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

void ai_take_placed_unit(CUnit*) {
    svc_not_built("ai_take_placed_unit");
}

// --- the script threads ---
int save_ai_threads(FILE*) {
    SVC_NOT_BUILT_ONCE("save_ai_threads (the computer script threads)");
    return 1;
}
int load_ai_threads(uint32_t, FILE*) {
    SVC_NOT_BUILT_ONCE("load_ai_threads (the computer script threads)");
    return 1;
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

// --- the captains ---
void init_captains(int) {
    SVC_NOT_BUILT_ONCE("init_captains (the computer players' captains)");
}
void free_captains() {
    SVC_NOT_BUILT_ONCE("free_captains (the computer players' captains)");
}
int save_captains(FILE*) {
    SVC_NOT_BUILT_ONCE("save_captains (the computer players' captains)");
    return 1;
}
int load_captains(uint32_t, FILE*) {
    SVC_NOT_BUILT_ONCE("load_captains (the computer players' captains)");
    return 1;
}
void step_captains() {
    SVC_NOT_BUILT_ONCE("step_captains (the computer players' captains)");
}
void captains_forget_unit(CUnit*, bool) {
    SVC_NOT_BUILT_ONCE("captains_forget_unit (the computer players' captains)");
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

// --- the pathing data's AI part ---
void init_region_ai() {
    SVC_NOT_BUILT_ONCE("init_region_ai (the regions' computer-player data)");
}
void refresh_resource_areas() {
    SVC_NOT_BUILT_ONCE("refresh_resource_areas (the resource areas)");
}
int save_region_ai(FILE*) {
    SVC_NOT_BUILT_ONCE("save_region_ai (the regions' computer-player data)");
    return 1;
}
int load_region_ai(uint32_t, FILE*) {
    SVC_NOT_BUILT_ONCE("load_region_ai (the regions' computer-player data)");
    return 1;
}
