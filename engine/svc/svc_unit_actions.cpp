/*
 * Gives fixed answers for mod races: the default order comes back unchanged, with a report only
 * for worker types from 256 up.
 */
#include "svc/svc_unit_actions.h"

#include "svc/svc_missing.h"

int worker_build_order(int worker_type, int default_order) {
    if (worker_type >= 256) {
        SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "worker_build_order (mod races)");
    }
    return default_order;
}

int mod_landing_type(int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "mod_landing_type (mod races)");
    return 228;
}
