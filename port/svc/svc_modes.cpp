#include "port/svc/svc_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/svc/svc_missing.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_players.h"

// --- the seating's block ---------------------------------------------------------------------------------
int chosen_start(int, uint8_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "the set-up's chosen starts (every start is drawn)");
    return -1;
}

// NOT_BUILT(20): no set-up chooses a start, so every start is drawn.
bool start_is_chosen(int) {
    return false;
}

// --- the research bits' block ------------------------------------------------------------------------------
uint8_t* mod_tech_byte(int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "the mod techs' state bytes");
    return nullptr;
}

uint8_t* mod_upgrade_byte(int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "the mod upgrades' state bytes");
    return nullptr;
}

// --- the pathfinder's block --------------------------------------------------------------------------------
uint32_t rules_decision_flags = 0;

// NOT_BUILT(20): the rules setting (its decision's flags and the pathfinder's budget).
uint32_t rules_flags() {
    const char* budget = std::getenv("VANTRELL_PATH_BUDGET");
    return ((budget != nullptr && std::strcmp(budget, "117") == 0) ? 1u : 0u) | rules_decision_flags;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
void reset_game_setup(int next_state) {
    // The set-up's rows go with its record: a later game maps no colour onto a slot through them.
    if (next_state != 5) {
        reset_player_colour_rows();
    }
}

// --- the computer players' block ---
bool mutator_starting_resources(int32_t*, int32_t*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "the mutators' starting resources (game modes)");
    return false;
}

int mode_own_player() {
    if (game_mode_id().empty() || !game_mode_plays_a_player() || mode_enemy_slot_call == nullptr) {
        SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "mode_own_player (game modes)");
        return -1;
    }
    return mode_enemy_slot_call();
}
