#include "svc/svc_production.h"

#include "svc/svc_missing.h"

void show_unit_error_text(CUnit*, int) {
    SVC_NOT_BUILT_ONCE("show_unit_error_text");
}

void player_status_notice(int, int, int) {
    SVC_NOT_BUILT_ONCE("player_status_notice");
}

bool mutator_resource_load(const CUnit*, bool, int*, bool*) {
    SVC_NOT_BUILT_ONCE("mutator_resource_load");
    return false;
}
