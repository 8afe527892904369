#include "svc/svc_unit_parts.h"

#include "svc/svc_missing.h"
#include "units/CUnit.h"
#include "units/UnitsDat.h"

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

void report_network_text(int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(9), "report_network_text");
}

void show_site_refused(int, int32_t, int32_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(9), "show_site_refused");
}

void run_unbuilt_order_handler(CUnit*, int, const char* handler) {
    // One report per handler name; the pointer of a string literal is stable, the name is what is logged.
    static const char* reported[256] = {};
    for (const char*& seen : reported) {
        if (seen == handler) {
            return;
        }
        if (seen == nullptr) {
            seen = handler;
            svc_not_built(NOT_BUILT(4), handler != nullptr ? handler : "an order handler");
            return;
        }
    }
}

void redraw_selection_colours() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(4), "redraw_selection_colours");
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
