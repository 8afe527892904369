// The command-card button actions. An action never changes the game state itself: it queues one command of
// the command stream, or starts target selection or building placement, which end in one. Every copy of a
// network game and every replay then applies the command at the same turn.
//
// An action takes the button's action value (a unit type, tech, upgrade or queue slot) and the shift flag,
// which commands with a queued flag pass on so that shift queues the order behind the current ones. The
// routines are declared with the button records (console/statbtn.h).
#pragma once

#include <cstdint>

// selection_has_energy_for_tech: some unit of the console's selection copy has the energy that `tech`
// costs (techdata.dat's energy in whole points, times 256); when none has, the no-energy notice of the
// shown unit's race goes to its owner and the answer is false.
bool selection_has_energy_for_tech(int tech);

// The orders that a spell's targeting gives on a unit, on the ground and on another target; false for a
// tech that is no targeted spell.
struct SpellOrders {
    int unit;
    int ground;
    int other;
};
bool spell_orders(int tech, SpellOrders* orders);
