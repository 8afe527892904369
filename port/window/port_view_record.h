// What the window's presents show of the modern view above them, in the window's own record: the view paces
// and places what the window shows, so the window never names it, and the view writes here as things change.
// The zoomed game view's picture for SDL's renderer is written as the view resamples it and forgotten as the
// next drawing of the game view begins or the game's view is freed; the camera's place for the GPU
// presenter's zoomed map at each of the camera's updates. A present reads the record as it stands.
#pragma once

#include "port/window/port_present.h"

struct PresentViewRecord {
    // The zoomed game view's picture as it was last resampled; no pixels while there is none to show (the
    // zoom is off, the view is being drawn, or the game's view was freed).
    RenderViewImage picture{};
    // The camera's origin on the map and its scale at its last update.
    double camera_x     = 0;
    double camera_y     = 0;
    double camera_scale = 1;
};
// present_view_record: the window's one record of the view, written by the view only.
PresentViewRecord& present_view_record();
