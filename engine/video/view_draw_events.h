// What the game view's redraw tells the folders above it: one record per happening and one list of
// listeners each (base/event_list.h). The view raises them and never names who hears; the console places its
// listeners at start, the modern view its own. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CImage;

// The game view's picture is drawn into the current surface (terrain, sprites, fog and the drag box, a
// zoomed view already put back) and the GPU scene's recording of the view is about to end: what is drawn now
// lies over the whole view at the screen's own places, unshaded by the fog, and the scene takes it too.
struct GameViewDrawn {};
enum class GameViewDrawnPlace {
    console,  // the message lines
    scene,    // the scene recorder's recording of the view ends, published there in the map mode; after the
              // message lines, so that it takes their letters too
    count
};
extern EventList<GameViewDrawn, GameViewDrawnPlace> game_view_drawn;

// The game view is being drawn, in four stages: `begun` before anything of it is drawn or recorded (the
// whole view is then drawn while game_view_record.zoom_installed says so); `terrain_copied` once the terrain
// is copied onto the view, before the sprites; `sprites_drawn` once the units and their sprites are, before
// the fog; `fog_drawn` once the fog shaded the view, before the drag box.
struct GameViewDrawStep {
    enum class Stage : uint8_t { begun, terrain_copied, sprites_drawn, fog_drawn };
    Stage stage = Stage::begun;
};
enum class GameViewDrawStepPlace {
    view,   // the zoomed off-screen view goes in place (`begun`), the placement box is drawn into it
            // (`sprites_drawn`) and it is resampled into the screen, the classic view put back (`fog_drawn`)
    scene,  // the scene recorder begins a recording of the view and notes whether it did and whether the view
            // is as its kept terrain (`begun`, base/scene_marks.h), publishes a recording of the terrain mode
            // once the terrain is copied, one of the sprites mode once the sprites are; after the view, so
            // that the zoomed view is in place as it begins and the placement box is in it
    count
};
extern EventList<GameViewDrawStep, GameViewDrawStepPlace> game_view_draw_step;

// A selected unit's status-bar image (draw function 11) is drawn onto the current surface: its screen place,
// visible part and width, and its unit in the image's colouring.
struct StatusBarsDrawn {
    CImage* image = nullptr;
};
enum class StatusBarsDrawnPlace {
    console,  // the image routine that the code address table keeps under the bars' classic address draws
              // the bars, so that the console's drawing is reached the way classic data names it
    count
};
extern EventList<StatusBarsDrawn, StatusBarsDrawnPlace> status_bars_drawn;
