/*
 * Answers false and leaves both output pointers unwritten, so the caller's own values stand.
 */
#include "svc/svc_production.h"

#include "svc/svc_missing.h"

bool mutator_resource_load(const CUnit*, bool, int*, bool*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "mutator_resource_load");
    return false;
}
