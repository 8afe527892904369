// What the console tells the folders above it: one record per happening and one list of listeners each
// (base/event_list.h). The console raises them and never names who hears; the HUD places its listeners at
// start. Nothing that hears these changes the game.
#pragma once

#include "base/event_list.h"

// The console was set up for a new game (a reload in mid-game keeps the game's state and is not told).
struct ConsoleSetUpForGame {};
enum class ConsoleSetUpForGamePlace {
    hud,  // the HUD starts its per-game state over
    count
};
extern EventList<ConsoleSetUpForGame, ConsoleSetUpForGamePlace> console_set_up_for_game;
