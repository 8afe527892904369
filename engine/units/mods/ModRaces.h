// The mod races in a game: which slot plays one, what a slot of a race may make and what it starts with.
//
// The race list and the slots' race bytes live with the mod data (port/data/port_modraces.h); this side
// gives the races to the slots when a game is set up, from the direct start's choices or from what a replay
// or a restored game carries, and applies a race's "without" list and the mod's tech and upgrade defaults
// when the start units are made.
#pragma once

#include "units/core/UnitTypeRules.h"

// assign_mod_races: every slot's mod race for the game being set up (0 for all unless the rules are on and
// races exist); the pending races of a replay or restored game are used up. In a team game (`team_game`,
// which the game's teams read) no computer's choice goes by its set-up row.
void assign_mod_races(bool team_game);
// remove_race_without_units: each slot with a race may not make the classic types of its "without" list.
void remove_race_without_units();
// reset_mod_tech_state: with the rules on, every new tech with a research list available and not
// researched, every new upgrade at level 0 with its row's maximum, for every slot of the game.
void reset_mod_tech_state();
// race_may_make_unit, the requirement checks' test of a new type: units/core/CUnitRequirements.h.
