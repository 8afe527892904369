// What the window's presents and its set-up ask of the modern view above them: the zoomed game view's
// picture for SDL's renderer, the camera's place for the GPU presenter's zoomed map, the frame clock's stamp
// of a shown frame and the frame statistics' count of a present and their once-a-second step, the window's
// input descriptor for the loop's rest, and the run's view width for the default window. The view paces and
// places what the window shows, so the window never names it: it calls this table, which the view defines
// with its routines (each entry carries the routine's own name). The entries are constant from the start,
// and every call does exactly what the routine called by name did.
#pragma once

struct RenderViewImage;

struct PresentViewCalls {
    // The game view's zoomed picture while it is valid in a game (port_game_view.h).
    bool (*game_render_view_image)(RenderViewImage* image);
    // The last camera update's origin and scale while the camera runs in a game (port_camera.h).
    bool (*camera_view)(double* origin_x, double* origin_y, double* scale);
    // A frame was shown: its stamp for the frame clock (port_frame_clock.h).
    void (*clock_stamp_shown)();
    // The descriptor the loop's rest waits on for input, -1 for none (port_frame_clock.h).
    void (*set_rest_input_descriptor)(int descriptor);
    // One present of `present_ms` with the GPU scene's time; the perf line's step (port_frame_stats.h).
    void (*perf_count_present)(double present_ms, double scene_ms);
    void (*perf_step)(bool final);
    // The run's view width, fixed at the first call (port_game_view.h).
    int (*current_view_width)();
};

// Defined by the view (port/view/port_game_view_calls.cpp).
extern const PresentViewCalls present_view_calls;
