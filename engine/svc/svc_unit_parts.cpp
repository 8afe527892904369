#include "svc/svc_unit_parts.h"

#include "svc/svc_missing.h"

// Each service reports once (SVC_NOT_BUILT_ONCE); its flag keeps the per-frame callers off the report's lock.

bool handicaps_on() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "handicaps_on");
    return false;
}

int32_t handicap_scale_fixed(int32_t, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "handicap_scale_fixed");
    return 0;
}

int32_t handicap_scale(int32_t, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "handicap_scale");
    return 0;
}

void rules_unit_created(uint32_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "rules_unit_created");
}

void clear_per_game_values() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "clear_per_game_values");
}
