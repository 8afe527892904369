#include "svc/svc_production.h"

#include "svc/svc_missing.h"

void ai_production_queued(CUnit*, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(8), "ai_production_queued");
}

void ai_production_slot_moved(CUnit*, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(8), "ai_production_slot_moved");
}

void ai_production_slot_closed(CUnit*, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(8), "ai_production_slot_closed");
}

void show_unit_error_text(CUnit*, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(9), "show_unit_error_text");
}

void player_status_notice(int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(9), "player_status_notice");
}

bool mutator_resource_load(const CUnit*, bool, int*, bool*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "mutator_resource_load");
    return false;
}
