#include "svc/svc_unit_parts.h"

#include "svc/svc_map.h"
#include "svc/svc_missing.h"
#include "units/CUnit.h"
#include "units/UnitsDat.h"

// Each service reports once; the flag keeps the per-frame callers off the report's lock.
#define NOT_BUILT(name) SVC_NOT_BUILT_ONCE(name)

void selection_forget_unit(CUnit*) {
    NOT_BUILT("selection_forget_unit");
}

bool player_no_longer_counts(int) {
    NOT_BUILT("player_no_longer_counts");
    return false;
}

bool handicaps_on() {
    NOT_BUILT("handicaps_on");
    return false;
}

int32_t handicap_scale_fixed(int32_t, int) {
    NOT_BUILT("handicap_scale_fixed");
    return 0;
}

int32_t handicap_scale(int32_t, int) {
    NOT_BUILT("handicap_scale");
    return 0;
}

bool game_mode_active() {
    NOT_BUILT("game_mode_active");
    return false;
}

int32_t boosted_supply(int32_t) {
    NOT_BUILT("boosted_supply");
    return 0;
}

int32_t mode_supply_max() {
    NOT_BUILT("mode_supply_max");
    return 0;
}

bool program_rules_apply() {
    NOT_BUILT("program_rules_apply");
    return false;
}

void show_status_text(int, int) {
    NOT_BUILT("show_status_text");
}

void report_network_text(int, int) {
    NOT_BUILT("report_network_text");
}

void show_site_refused(int, int32_t, int32_t) {
    NOT_BUILT("show_site_refused");
}

const char* unit_type_text(int) {
    NOT_BUILT("unit_type_text");
    return "";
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
            svc_not_built(handler != nullptr ? handler : "an order handler");
            return;
        }
    }
}

void redraw_selection_colours() {
    NOT_BUILT("redraw_selection_colours");
}

void release_effect_object(CUnit*) {
    NOT_BUILT("release_effect_object");
}

void rules_unit_created(uint32_t) {
    NOT_BUILT("rules_unit_created");
}

void clear_per_game_values() {
    NOT_BUILT("clear_per_game_values");
}

void sprite_resort(CSprite*) {
    NOT_BUILT("sprite_resort");
}

int mode_research_rule() {
    NOT_BUILT("mode_research_rule");
    return 0;
}
