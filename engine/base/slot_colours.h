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

// The display's overrides of the slots' colours in a game: with the ally colours the local player, its allies
// and its enemies each show in the colour of their relation, and with a colour-blind choice the playing slots
// take its palette's colours in turn (or, with both, the relations take its colours). The looks (port/looks)
// write whether each is on and the ramp and minimap entry of every colour as they read the settings and
// whenever those change in a game, and as each game's looks are rebuilt (game/game_events.h's
// GameColoursSetting), since the entries are the nearest in the game's palette; the players' tables decide
// which colour a slot shows from the game's own state (units/record/PlayerTables.h's slot_colour_choice).
enum SlotColourChoice : int {
    kSlotOwnColour        = -1,  // no override: the slot's own ramp and minimap entry
    kSlotSelfColour       = 0,
    kSlotAllyColour       = 1,
    kSlotEnemyColour      = 2,
    kSlotFirstBlindColour = 3,  // then the colour-blind palette's colours in order
};
inline constexpr int kSlotBlindColours  = 8;
inline constexpr int kSlotColourChoices = kSlotFirstBlindColour + kSlotBlindColours;

struct SlotShownColour {
    uint8_t ramp[8] = {};
    uint8_t minimap = 0;
};
struct SlotColourOverrides {
    bool            by_relation = false;  // the ally colours are on
    bool            blind       = false;  // a colour-blind palette is on
    SlotShownColour choices[kSlotColourChoices];
};
extern SlotColourOverrides slot_colour_overrides;
