// Who is still in the game, counted by side: the teams a watched game has left and the players that make
// up the winning side.
#pragma once

/*
==========
game_counts_teams

Whether players win and lose by force: the game type has teams (its template's team count, Teams.h's
team_count) or the rules flags word has bit 1. Otherwise every player is a side of their own.
==========
*/
bool game_counts_teams();

/*
==========
count_teams_left

The number of sides with a player still playing (a computer or a person whose slot the game has not taken
out), over the classic slots 0 to 10, or every slot but 11 while extended players are on. While teams count
(game_counts_teams), the players of one force are one side and a player of force 0 (no team in the team
plan) a side of its own. *winner (when not null) gets the slot of the first player still playing when exactly
one side is left, -1 otherwise.
==========
*/
int count_teams_left(int* winner);

// count_sides_left: the same count under the name the team plan's callers (the demo games' end, the
// benchmark's checks) know it by.
inline int count_sides_left(int* winner) {
    return count_teams_left(winner);
}
