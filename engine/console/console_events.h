// What the console tells the folders above it: one record per happening and one list of listeners each
// (base/event_list.h). The console raises them and never names who hears; the HUD and the view place their
// listeners at start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// The console was set up for a new game (a reload in mid-game keeps the game's state and is not told).
struct ConsoleSetUpForGame {};
enum class ConsoleSetUpForGamePlace {
    hud,  // the HUD starts its per-game state over
    count
};
extern EventList<ConsoleSetUpForGame, ConsoleSetUpForGamePlace> console_set_up_for_game;

// The minimap's picture moves the view: `pressed` as a press on it starts, before the view moves there;
// `moved` as the pointer on it moves the view to another tile, before the view goes there.
struct MinimapMovedView {
    enum class Stage : uint8_t { pressed, moved };
    Stage stage = Stage::pressed;
};
enum class MinimapMovedViewPlace {
    camera,  // the camera's scroll samples: a jump from the minimap glides no scroll
    count
};
extern EventList<MinimapMovedView, MinimapMovedViewPlace> minimap_moved_view;
