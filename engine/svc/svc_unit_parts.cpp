#include "svc/svc_unit_parts.h"

#include "svc/svc_missing.h"

// Each service reports once (SVC_NOT_BUILT_ONCE); its flag keeps the per-frame callers off the report's lock.

bool game_mode_active() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "game_mode_active");
    return false;
}

int32_t boosted_supply(int32_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "boosted_supply");
    return 0;
}

int32_t mode_supply_max() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "mode_supply_max");
    return 0;
}

void rules_unit_created(uint32_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "rules_unit_created");
}

void clear_per_game_values() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "clear_per_game_values");
}

int mode_research_rule() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "mode_research_rule");
    return 0;
}
