// What the window's presents and its set-up ask of the modern view above them: the zoomed game view's
// picture for SDL's renderer, the camera's place for the GPU presenter's zoomed map, and the run's view width
// for the default window. The view paces and places what the window shows, so the window never names it: it
// calls this table, which the view defines with its routines (each entry carries the routine's own name).
// The entries are constant from the start, and every call does exactly what the routine called by name did.
// The frame clock's stamps, the frame statistics' counts and step and the loop's input descriptor come as
// the view hears the present's events (port_present_events.h).
#pragma once

struct RenderViewImage;

struct PresentViewCalls {
    // The game view's zoomed picture while it is valid in a game (port_game_view.h).
    bool (*game_render_view_image)(RenderViewImage* image);
    // The last camera update's origin and scale while the camera runs in a game (port_camera.h).
    bool (*camera_view)(double* origin_x, double* origin_y, double* scale);
    // The run's view width, fixed at the first call (port_game_view.h).
    int (*current_view_width)();
};

// Defined by the view (port/view/port_game_view_calls.cpp).
extern const PresentViewCalls present_view_calls;
