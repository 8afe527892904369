// What the teams tell the folders above them: one record per happening and one list of listeners each
// (base/event_list.h). The teams raise these where the happening takes place and never name who hears; the
// network layer places its listeners at start, in the places below, which are the order they hear in.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// A team game's seats were placed (place_teams): each team's leader and its other humans moved into the
// slots their starts give, the slots that do not compete not yet closed.
struct TeamSeatsPlaced {};
enum class TeamSeatsPlacedPlace {
    network_seats,  // net: the seat map made again for the local player's network id
    count
};
extern EventList<TeamSeatsPlaced, TeamSeatsPlacedPlace> team_seats_placed;

// The slot whose commands each network id's player gives in a team game was chosen: the team leader's for a
// seated human, 8 (none) for any other id.
struct TeamActingSlotsChosen {
    const uint8_t* slots = nullptr;  // one a network id, 0 to 7
};
enum class TeamActingSlotsChosenPlace {
    command_slots,  // net: the slots the players' commands act for
    count
};
extern EventList<TeamActingSlotsChosen, TeamActingSlotsChosenPlace> team_acting_slots_chosen;
