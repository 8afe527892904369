// What the mod's statuses tell the game above them: one record per happening and one list of listeners each
// (base/event_list.h). The statuses raise these where the happening takes place and never name who hears;
// the game places its listeners at start, in the places below, which are the order they hear in.
#pragma once

#include <string>

#include "base/event_list.h"

struct CUnit;

// The statuses' frame begins, while their tables are live: the effect runs go first, before any aura or
// tick, as the orders with effect lists queued them.
struct StatusFrameBegun {};
enum class StatusFrameBegunPlace {
    effect_runs,  // the game: each queued effect run takes its next step
    count
};
extern EventList<StatusFrameBegun, StatusFrameBegunPlace> status_frame_begun;

// The statuses are set up for the first game of the program.
struct StatusesFirstSetUp {};
enum class StatusesFirstSetUpPlace {
    live_channel,  // the game: the live channel's "statuses" command is registered
    count
};
extern EventList<StatusesFirstSetUp, StatusesFirstSetUpPlace> statuses_first_set_up;

// A status that names a function of the mod's scripts ended on a unit; its slot is already free.
struct StatusEnded {
    CUnit*             unit     = nullptr;
    const std::string* function = nullptr;  // the scripts' function the status names
    const std::string* status   = nullptr;  // the status's key
};
enum class StatusEndedPlace {
    scripts,  // the game: the mod's scripts run the function
    count
};
extern EventList<StatusEnded, StatusEndedPlace> status_ended;
