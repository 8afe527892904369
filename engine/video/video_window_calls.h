// What the screen asks of the program's window and presenter above it: whether a presenter is there and
// draws on the GPU, the present held back, the palette sent with a present, the frame's pixels and width
// with its change count, the mouse put at a screen point, and the game window's set-up and state. The
// window shows what the screen draws, so the screen never names it: it calls this table, which the window
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

// The frame's colour: red, green, blue and a fourth byte (flags in, alpha 255 stored).
struct FrameColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

struct VideoWindowCalls {
    // --- the present (port_present.h)
    bool (*presenter_exists)();
    bool (*gpu_presenter_active)();
    void (*set_present_suppressed)(bool on);
    // count colours from first into the frame's palette, then a present.
    void (*set_frame_palette_and_present)(const FrameColour* colours, int first, int count);
    // The frame's pixels and pitch; its width (a multiple of 16 from 640 to 1,712); its change marks.
    int (*frame_pixels)(uint8_t** pixels, int* pitch);
    void (*set_frame_width)(int width);
    int (*frame_changed)();
    int32_t (*frame_change_count)();

    // --- the mouse (port_mouse.h)
    void (*set_game_mouse_position)(int x, int y);

    // --- the game window (port_video.h, port_window.h)
    void (*setup_video_window)(void* window);
    bool (*game_window_exists)();
    bool (*game_window_minimised)();
    void (*minimise_window)();
    void (*release_presenter_display)();
};
extern const VideoWindowCalls video_window_calls;
