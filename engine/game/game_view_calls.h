// What the game, its screen and its console ask of the modern view above them: the game clock its loop
// schedules frames by, with the fast-forward factor, the clock's skip in an unpaced run and the rest between
// passes; the frame clock's stamp of a game frame; the frame-rate limit that says when a present is due; the
// view's pass of each loop and the zoomed render view around the drawing of the game view (with the placement
// box drawn into it and the screen layers it drew); whether the view runs under the console; the minimap's
// moves of the camera; a scripted scroll's centred target. The modern view draws what the game runs, so the
// game, the screen and the console never name it: they call this table, which the view defines with its
// routines (each entry carries the routine's own name). The entries are constant from the start, and every
// call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

struct GameViewCalls {
    // --- the game clock and the loop's rest (port_frame_clock.h)
    // The game clock in milliseconds (32-bit, wrapping); its fast-forward factor (1..8).
    uint32_t (*game_clock_ms)();
    int32_t (*clock_speed_factor)();
    // A rest an unpaced run does not take: the clock jumps ahead by it instead.
    void (*skip_game_clock)(uint32_t ms);
    // Rests up to 1 ms, never past the next game frame `ms_to_frame` from now; true when it rested.
    bool (*rest_until_next_frame)(int32_t ms_to_frame);
    // A game frame ran: its stamp for the frame clock's statistics.
    void (*clock_stamp_game_frame)();

    // --- the frame-rate limit (port_frame_rate.h)
    // 0 no limit at all, else the limit's kind; present_due: this pass may draw and present.
    int32_t (*frame_rate_setting)();
    bool (*present_due)();

    // --- the view (port_game_view.h, port_camera.h)
    // Each pass of the loop: a pending width change, and the camera's update.
    void (*update_view_pass)();
    // Around the drawing of the game view: the zoomed off-screen view put in place and taken away; the
    // placement box drawn into it after the sprites; whether the zoomed geometry is on the software path.
    void (*prepare_render_view)();
    void (*restore_render_view)();
    void (*draw_placebox_into_zoom)();
    bool (*zoom_cpu_active)();
    // The zoom view was on for the last drawing of the game view (the placement box's point maps through it).
    bool (*zoom_view_on)();
    // Whether the zoomed view already drew screen layer `layer` this pass (the question clears it).
    bool (*take_layer_drawn)(int layer);
    // The game view runs under the console (takes all 480 rows).
    bool (*view_under_console)();
    // The minimap's press and its move of the view (the camera's scroll samples).
    void (*minimap_input_pressed)();
    void (*minimap_input_moved)();
    // A scripted scroll's target, and the classic screen position that centres it.
    void (*set_scroll_target_centre)(int32_t x, int32_t y, int32_t* sx, int32_t* sy);
};
extern const GameViewCalls game_view_calls;
