#include "svc/svc_production.h"

#include "svc/svc_missing.h"

void ai_production_queued(CUnit*, int, int) {
    SVC_NOT_BUILT_ONCE("ai_production_queued");
}

void ai_production_slot_moved(CUnit*, int, int) {
    SVC_NOT_BUILT_ONCE("ai_production_slot_moved");
}

void ai_production_slot_closed(CUnit*, int) {
    SVC_NOT_BUILT_ONCE("ai_production_slot_closed");
}

bool mutator_resource_load(const CUnit*, bool, int*, bool*) {
    SVC_NOT_BUILT_ONCE("mutator_resource_load");
    return false;
}
