// The game's places on what the map and its reader tell (map/map_events.h, scenario/scenario_events.h).
#pragma once

// place_map_listeners: puts the game's listeners in their places (again: each keeps its place).
void place_map_listeners();
