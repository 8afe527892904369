// The game start's side of the extended players (port/data/port_players.h): the unit capacity of the game
// being set up, with the engine's tables sized from it, and the extended players' colours.
#pragma once

// size_engine_for_players: the unit capacity of the game being set up (its players, rules, replay or save,
// and map size) into the engine's capacities.
void size_engine_for_players();
