// The custom colour of each player slot that has one: set by the looks (port/looks) as the set-up chooses one
// (port/data/port_players.h's SlotCustomColourChosen) or a replay or saved game restores one
// (port/replay/port_replay_events.h), and cleared as a game's set-up begins (game/game_events.h's
// GameColoursSetting) or the looks let a slot's go. A record of the engine's ground, so that the script
// areas, the readouts and the saved forms read it without asking the looks above them. It is presentation
// only: the state hash leaves it out.
#pragma once

#include <cstdint>

#include "base/player_slot.h"

struct SlotCustomColour {
    bool    chosen = false;
    uint8_t red    = 0;
    uint8_t green  = 0;
    uint8_t blue   = 0;
};
extern SlotCustomColour slot_custom_colours[kMaxPlayerSlots];

// get_slot_custom_colour: the slot's custom colour into out (red, green, blue); false when it has none or is
// no slot.
bool get_slot_custom_colour(int slot, uint8_t out[3]);
