// Teams, forces and competitors.
//
// Players are grouped into forces 1..4 (the force byte of a slot). In a team game every member of a team
// commands one shared slot, the team leader's, and the team competes as one player; in every game the
// triggers, victory checks and scores walk the competitors: the team leaders in team games, the live
// players otherwise. The alliances and shared vision a game starts with are set here too. Every force query
// looks at slots 0..7 only, the seats a human or a set-up computer can take.
#pragma once

#include <cstdint>

#include "units/record/PlayerTables.h"
#include "units/start/CUnitStartUnits.h"

// The slot acting for each force 1..4 in team games (index force - 1); 255 when none.
extern uint8_t team_leaders[4];

// The teams read the game type's template, whether the map's own settings are in use and the map's force
// flags from the game's description (units/record/game_description.h), which the set-up fills; a cleared
// description is no team game. What the teams tell the network layer goes out as events (team_events.h); the
// seat map it makes again as it hears the team seats were placed leaves the local seat in the local player's
// slot.

// A multiplayer game whose template sets a team count.
bool is_team_game();
// 2 for the two-team split game, else the template's team count.
int team_count();
// 4, 3 or 2 for 2, 3 or 4 teams; any other count is a fatal game error (93) and gives 0.
int         players_per_team();
const char* team_name_text(int team);
// team_start_layout: the teams as the start units read them (players_per_team first, with its error).
TeamStartLayout team_start_layout();
int             team_leader_of(int force);

bool force_has_computer(int force);
bool force_has_human(int force);
bool force_is_unmanned(int force);
int  count_players_in_force(int force);
int  force_human_count(int force);
int  force_open_count(int force);
// team_free_slot: the force's first slot that a joining human may take; 8 when none.
int team_free_slot(int force);
// choose_force_to_fill: the force with the most open seats (fewer humans, then the lower number, break
// ties); 0 when no force has one.
int choose_force_to_fill();
// force_leader_slot: the human or computer of the force with the lowest network id (computers, whose id is
// 0xFFFFFFFF, come last); 255 when none.
int force_leader_slot(int force);
// team_race_count: how many of team `team`'s slots had `race` at the game start.
int team_race_count(int team, int race);
// team_supply_starts: the teams' leaders and their starts' races, for the supply of a new game's players
// (reset_player_counts); the races are counted only for a team game's teams that have a leader.
TeamSupplyStarts team_supply_starts();

// The competitors: `cursor` is kept by the caller; the end is the player count (8, or the extended count).
int first_competitor(int32_t* cursor);
int next_competitor(int32_t* cursor);

// place_teams: seats the team leaders on start positions and the other members after them.
void place_teams();
// init_alliances: the alliances and shared vision every game starts with.
void init_alliances();
// set_force_alliances: every pair of the force's human players gets the alliance byte (0 enemy, 1 allied, 2
// allied with shared victory), a player's byte toward itself only when the value is not 0; set_force_vision
// gives (or takes) each member the others' vision.
void set_force_alliances(int force, uint8_t value);
void set_force_vision(int force, bool on);
