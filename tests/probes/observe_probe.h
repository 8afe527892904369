// What the observation probe (observe_probe.cpp, a library of its own) was told through the table, kept in
// its exported probe_answers for the test that loads it.
#pragma once

#include <cstdint>

#include "port/replay/port_state_hash.h"
#include "port/start/port_observe.h"

struct ProbeAnswers {
    uint64_t      version;
    uint32_t      entered;
    uint32_t      unit_capacity;
    uint32_t      player_slots;
    ObserveState  state;
    ObserveUnit   units[64];
    uint32_t      unit_count;
    uint32_t      stopped_outside;
    uint32_t      short_count;  // the walk with room for two units
    uint32_t      image_address;
    int           image_round_trip;
    PortStateHash hash;
    uint32_t      hook_calls;
    uint32_t      check_status[21];
    void*         window;
    void*         menu_dialog;
    char          presenter[64];
    uint32_t      presenter_counts[2];
};
