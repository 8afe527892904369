/*
 * Reports once if either value is non-zero; 0 and 0 stay silent, and neither is kept.
 */
#include "port/svc/svc_replay_options.h"

#include <cstring>

#include "engine/svc/svc_missing.h"

void set_replay_army_and_pools(uint32_t army, uint32_t pools) {
    if (army != 0 || pools != 0) {
        SVC_NOT_BUILT_ONCE(NOT_BUILT(28), "set_replay_army_and_pools (the benchmark's values are ignored)");
    }
}
