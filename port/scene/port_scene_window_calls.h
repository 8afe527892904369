// What the scene asks of the window above it: the 8-bit frame's size. The window owns the frame and changes
// its width as the screen, the video set-up and the scene's own masks call for, so the scene reads the size
// where it stands: it calls this table, which the window defines with its routine (the entry carries the
// routine's own name). The entry is constant from the start, and the call does exactly what the routine
// called by name did. The cover mask's changes and the check's render log the window hears as the scene's
// events (port_scene_events.h).
#pragma once

struct SceneWindowCalls {
    // The frame's width and height in pixels (port_present.h).
    void (*frame_size)(int* width, int* height);
};

// Defined by the window (port/window/port_scene_window_calls.cpp).
extern const SceneWindowCalls scene_window_calls;
