// The places of the races and the orders on what the economy tells (units/economy/economy_events.h): a
// swarm building's cancel, a hall's sides and a rally point's marker.
#pragma once

// place_economy_listeners: puts the listeners in their places (again: each keeps its place).
void place_economy_listeners();
