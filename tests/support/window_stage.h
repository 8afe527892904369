// What the window and presenter tests share: a window procedure that takes every message and answers 0,
// and stb's PNG reader, compiled static into each test file that reads back a picture.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/window.h"
#include "tests/support/window_queue.h"

namespace test_support {

inline int64_t no_window_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// close_test_window: the window's queued messages go, then the window, video and the driver hint the
// window's creation set, so the next test opens video from the start.
inline void close_test_window(void* window) {
    drain_window_messages();
    plat::destroy_window(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace test_support
