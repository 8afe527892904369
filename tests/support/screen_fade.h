#pragma once

// Menus, the credits and the end of a game leave the palette faded out for whatever comes next, and a
// faded-out screen composes to all zero: a test that reads screen pixels starts faded in, whatever ran
// before it in the same process.

#include "engine/base/screen.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"

namespace test_support {

// Fades the palette back in without drawing: the screen buffer is let go first, so the refresh inside
// the fade composes nothing (an earlier test's buffer or layers may be gone).
inline void start_faded_in() {
    set_screen_buffer(nullptr);
    if (screen_faded_out()) {
        palette_fade_in(0);
    }
}

}  // namespace test_support
