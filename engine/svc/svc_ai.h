// What the sprite code uses of the computer AI subsystem.
#pragma once

// players_per_team: the size of a team in team games; 0 when there are no teams.
int players_per_team();

struct CUnit;
// ai_take_placed_unit: a unit the map placed joins its computer player's unit lists when the owner is one.
void ai_take_placed_unit(CUnit* unit);
