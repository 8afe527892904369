#include "svc/svc_unit_parts.h"

#include "svc/svc_missing.h"

// Each service reports once (SVC_NOT_BUILT_ONCE); its flag keeps the per-frame callers off the report's lock.

void clear_per_game_values() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "clear_per_game_values");
}
