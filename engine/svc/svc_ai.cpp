#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

// --- the captains ---
void step_captains() {
    SVC_NOT_BUILT_ONCE("step_captains (the computer players' captains)");
}
void request_captain_units(int) {
    SVC_NOT_BUILT_ONCE("request_captain_units (the computer players' captains)");
}

// --- the captains and attacks the script opcodes call
// ------------------- Each reports once: a script may run the same opcode every frame.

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

// --- what the towns call of the captains' later steps ---

void fill_shelters(int, AiTown*) {
    SVC_NOT_BUILT_ONCE("fill_shelters (the computer players' defence requests)");
}

void request_type124_building(int, AiTown*) {
    SVC_NOT_BUILT_ONCE("request_type124_building (the computer players' defence requests)");
}
