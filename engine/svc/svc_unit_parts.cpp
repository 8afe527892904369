#include "svc/svc_unit_parts.h"

#include "svc/svc_missing.h"
#include "units/CUnit.h"
#include "units/UnitsDat.h"

// Each service reports once (SVC_NOT_BUILT_ONCE); its flag keeps the per-frame callers off the report's lock.

void refresh_unit_vision(CUnit*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(5), "refresh_unit_vision");
}

void unit_cloak(CUnit*, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(4), "unit_cloak");
}

void unit_refresh_cloak(CUnit*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(4), "unit_refresh_cloak");
}

bool find_remembered_resource_near(int, int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(5), "find_remembered_resource_near (the fog's remembered sprites)");
    return false;
}

bool find_remembered_geyser_at(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(5), "find_remembered_geyser_at (the fog's remembered sprites)");
    return false;
}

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

bool program_rules_apply() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "program_rules_apply");
    return false;
}

bool expansion_enabled() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(6), "expansion_enabled");
    return false;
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
