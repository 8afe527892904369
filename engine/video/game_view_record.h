// How the game view is drawn, as the modern view above the screen keeps it: whether its zoomed off-screen
// view is in place, whether the zoom was on for the last drawing, which screen layers the zoomed view drew
// into its own picture (whether the view runs under the console is the terrain view's record,
// map/terrain_view.h). The view writes these as it changes them; the screen and the console read them where
// they draw and map the pointer.
#pragma once

#include "video/vidblit.h"

struct GameViewRecord {
    // The zoomed geometry is in place of the classic one (the software path): the whole view is drawn.
    bool zoom_installed = false;
    // The zoom view was on for the last drawing of the game view: a screen point maps through the camera.
    bool zoom_on = false;
    // The zoomed view drew the layer into its off-screen picture this pass: the compositor leaves it, and
    // clears the mark as it does.
    bool layer_drawn[kScreenLayerCount] = {};
};
extern GameViewRecord game_view_record;
