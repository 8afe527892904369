#include "svc/svc_unit_actions.h"

#include "svc/svc_missing.h"

bool can_build_with_order(int, int, const CUnit*) {
    svc_not_built("can_build_with_order (building placement)");
    return false;
}
void place_build_order(int, int, uint32_t) {
    svc_not_built("place_build_order (building placement)");
}
bool mod_type_not_building(int) {
    svc_not_built("mod_type_not_building (mods)");
    return false;
}
