// What the game view's redraw tells the folders above it: one record per happening and one list of
// listeners each (base/event_list.h). The view raises them and never names who hears; the console places its
// listener at start. Nothing that hears these changes the game.
#pragma once

#include "base/event_list.h"

// The game view's picture is drawn into the current surface (terrain, sprites, fog and the drag box, a
// zoomed view already put back) and the GPU scene's recording of the view is about to end: what is drawn now
// lies over the whole view at the screen's own places, unshaded by the fog, and the scene takes it too.
struct GameViewDrawn {};
enum class GameViewDrawnPlace {
    console,  // the message lines
    count
};
extern EventList<GameViewDrawn, GameViewDrawnPlace> game_view_drawn;
