#include "svc/svc_production.h"

#include "svc/svc_missing.h"

// Each service reports once; the flag keeps the per-frame callers off the report's lock.
#define NOT_BUILT(name)            \
    do {                           \
        static bool noted = false; \
        if (!noted) {              \
            noted = true;          \
            svc_not_built(name);   \
        }                          \
    } while (0)

void ai_production_queued(CUnit*, int, int) {
    NOT_BUILT("ai_production_queued");
}

void ai_production_slot_moved(CUnit*, int, int) {
    NOT_BUILT("ai_production_slot_moved");
}

void ai_production_slot_closed(CUnit*, int) {
    NOT_BUILT("ai_production_slot_closed");
}

void ai_unit_trained(CUnit*, CUnit*) {
    NOT_BUILT("ai_unit_trained");
}

void ai_building_placed(CUnit*, CUnit*) {
    NOT_BUILT("ai_building_placed");
}

void announce_unit_ready(CUnit*) {
    NOT_BUILT("announce_unit_ready");
}

void announce_work_complete(CUnit*) {
    NOT_BUILT("announce_work_complete");
}

void announce_research_complete(CUnit*) {
    NOT_BUILT("announce_research_complete");
}

void announce_upgrade_complete(CUnit*) {
    NOT_BUILT("announce_upgrade_complete");
}

void show_unit_error_text(CUnit*, int) {
    NOT_BUILT("show_unit_error_text");
}

void player_status_notice(int, int, int) {
    NOT_BUILT("player_status_notice");
}

void close_invalid_placement_box() {
    NOT_BUILT("close_invalid_placement_box");
}

void set_tech_in_progress(int, int) {
    NOT_BUILT("set_tech_in_progress");
}

void clear_tech_in_progress(int, int) {
    NOT_BUILT("clear_tech_in_progress");
}

void set_upgrade_in_progress(int, int) {
    NOT_BUILT("set_upgrade_in_progress");
}

void clear_upgrade_in_progress(int, int) {
    NOT_BUILT("clear_upgrade_in_progress");
}

bool mutator_resource_load(const CUnit*, bool, int*, bool*) {
    NOT_BUILT("mutator_resource_load");
    return false;
}

int ai_harvest_bonus(const CUnit*) {
    NOT_BUILT("ai_harvest_bonus");
    return 0;
}

void show_cargo_image(CUnit*, int) {
    NOT_BUILT("show_cargo_image");
}

void remove_cargo_image(CUnit*) {
    NOT_BUILT("remove_cargo_image");
}

void note_gathered_resources(int, bool, int32_t) {
    NOT_BUILT("note_gathered_resources");
}

void depot_delivery_spawn(CUnit*) {
    NOT_BUILT("depot_delivery_spawn");
}

void cancel_swarm_construction(CUnit*) {
    NOT_BUILT("cancel_swarm_construction");
}

bool unit_can_heal_target(const CUnit*, const CUnit*) {
    NOT_BUILT("unit_can_heal_target");
    return false;
}

bool ai_is_town_worker(const CUnit*) {
    NOT_BUILT("ai_is_town_worker");
    return false;
}

void measure_script_speed(CUnit*) {
    NOT_BUILT("measure_script_speed");
}

void unit_field_cloak(CUnit*, int) {
    NOT_BUILT("unit_field_cloak");
}

void unit_field_uncloak(CUnit*, int) {
    NOT_BUILT("unit_field_uncloak");
}
