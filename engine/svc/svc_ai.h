// What the sprite code uses of the computer AI subsystem.
#pragma once

// players_per_team: the size of a team in team games; 0 when there are no teams.
int players_per_team();
