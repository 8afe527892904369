// The team plan at a game's start: the plan's teams written into the player slots' forces, and players
// of one team made allies with shared vision. The plan itself is the set-up record's
// (port/data/port_team_plan.h).
#pragma once

/*
==========
apply_team_setup

For a game whose computers are added as it starts and which does not take its settings from the map,
called right after the computers are seated and before the players are placed on their starts (a placed
player carries its force along): takes the plan's flags from the set-up record and, when teams are given,
sets every slot's force to 0, gives every human slot entry 0's team and the slot of set-up row r entry
r + 1's team, and logs each playing slot's team to the front log.
==========
*/
void apply_team_setup();

/*
==========
apply_team_alliances

At every game start, once the rules are decided: clears the plan's flags and, unless a saved game is being
restored or the rules flags word lacks the team plan bit, makes every two playing slots (not 11) allies
with allied victory and shared vision both ways when they share a team other than 0, and enemies otherwise.
==========
*/
void apply_team_alliances();
