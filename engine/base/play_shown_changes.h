// What the panel of a game shows changed: one record, one list of listeners (event_list.h). It lies at
// the bottom of the engine so that the units, the network layer's commands and the game raise the same
// happening; the console, far above, places its listener at start and rebuilds its panel. Nothing that hears
// this changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// Something the game's panel shows changed: the replay's pace, the cheats in force, the units a leaving
// player handed on, a unit's own state (its orders, queue, energy, cargo, ...), or a unit command carried
// out.
struct PlayShownChanged {
    enum class Cause : uint8_t { replay_pace, cheats, units_handed_on, unit_state, unit_command };
    Cause cause = Cause::replay_pace;
};
enum class PlayShownChangedPlace {
    console,  // the command card, the portrait and the data panel rebuild in the next update
    count
};
extern EventList<PlayShownChanged, PlayShownChangedPlace> play_shown_changed;
