// What the scene asks of the window above it: the 8-bit frame's size, the game view's width set on it, the
// cover mask that says where the GPU scene's picture shows, and the render log the scene's check writes into.
// The window owns the frame and presents what the scene records, so the scene never names it: it calls this
// table, which the window defines with its routines (each entry carries the routine's own name). The entries
// are constant from the start, and each call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

struct SceneWindowCalls {
    // The frame's width and height in pixels (port_present.h).
    void (*frame_size)(int* width, int* height);
    // The game view's width, a multiple of 16 from 640 to 1,712.
    void (*set_frame_width)(int width);
    // The cover mask emptied: no pixel shows the scene's picture.
    void (*clear_cover_mask)();
    // The cover mask set where a frame-sized `bitmap` is non-zero: to 1 in its first `rows` rows when `flag`,
    // to 0 elsewhere; true when the mask changed.
    bool (*cover_from_bitmap)(const uint8_t* bitmap, int rows, bool flag);
    // The render log written again, the scene check's figures in it (port_gpu_presenter.h).
    void (*write_render_log)();
};

// Defined by the window (port/window/port_scene_window_calls.cpp).
extern const SceneWindowCalls scene_window_calls;
