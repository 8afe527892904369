// What the X server holds of a window SDL opened on it, asked of the server itself: a test that must know
// the window is mapped at its size, or that the server has drawn what the program sent, asks here instead of
// pausing for a time guessed to be enough. The X headers stay in the source: they define words such as None
// and Bool as macros.
#pragma once

#include <SDL2/SDL.h>

namespace test_support {

struct XServerView {
    bool on_x     = false;  // false: the window is not on an X server (the offscreen driver's, or none)
    bool viewable = false;  // mapped, and every window above it mapped
    int  width    = 0;
    int  height   = 0;
};

// x_server_view: the server's view of `window` after a round trip on SDL's own connection, so that every
// request the program sent on it before (a resize, a frame drawn into the window) has been handled.
XServerView x_server_view(SDL_Window* window);

}  // namespace test_support
