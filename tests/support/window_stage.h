// What the window and presenter tests share: a window procedure that takes every message and answers 0,
// stb's PNG reader, compiled static into each test file that reads back a picture, and the check that a
// window on a real X server shows the palette lookup of the frame.
#pragma once

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/clock.h"
#include "platform/window.h"
#include "port/window/port_present.h"
#include "tests/support/outside_tool.h"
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

// settle_window: pumps SDL's events for a while, so that the X server has mapped, sized and drawn the window.
inline void settle_window(int ms) {
    const uint64_t end = plat::tick_count_ms() + static_cast<uint64_t>(ms);
    while (plat::tick_count_ms() < end) {
        SDL_PumpEvents();
        plat::sleep_ms(10);
    }
}

// ChildLeakCheckOff: while it lives, the copies a test starts skip the leak check. X servers' and GPU
// drivers' blocks stay until the process ends, so a copy that opens a window would otherwise fail on them.
class ChildLeakCheckOff {
public:
    ChildLeakCheckOff() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        had_             = asan != nullptr;
        saved_           = asan != nullptr ? asan : "";
        ::setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    }
    ~ChildLeakCheckOff() {
        if (had_) {
            ::setenv("ASAN_OPTIONS", saved_.c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
    }
    ChildLeakCheckOff(const ChildLeakCheckOff&)            = delete;
    ChildLeakCheckOff& operator=(const ChildLeakCheckOff&) = delete;

private:
    bool        had_ = false;
    std::string saved_;
};

// paint_capture_frame: a palette of random colours and a frame of lines and blocks as well as noise, so that
// a shifted or smoothed picture shows in a capture; then a present is asked for.
inline void paint_capture_frame(uint32_t seed) {
    std::mt19937 random(seed);
    FrameColour  colours[256];
    for (FrameColour& c : colours) {
        c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
             0};
    }
    set_frame_palette(colours, 0, 256);
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < pitch; ++x) {
            pixels[y * pitch + x] = static_cast<uint8_t>((x / 7 + y / 5) % 3 == 0 ? random() : (x ^ y));
        }
    }
    frame_changed();
}

// expect_capture_shows_frame: the window named `title` on `display`, captured by ImageMagick's import into
// `keep`, shows the palette lookup of every frame pixel as a scale x scale block.
inline void expect_capture_shows_frame(const std::string& display, const std::string& title, int scale,
                                       const std::string& keep) {
    const std::string command = "DISPLAY=" + display + " import -window \"$(DISPLAY=" + display +
                                " xdotool search --sync --name " + title + " | head -1)\" " + keep;
    if (std::system(command.c_str()) != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
    }
    int   w = 0, h = 0, n = 0;
    auto* rgb = stbi_load(keep.c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr) << keep;
    const PalettedFrame& f = paletted_frame();
    EXPECT_EQ(w, f.width * scale);
    EXPECT_EQ(h, f.height * scale);
    int wrong = 0;
    for (int y = 0; y < std::min(h, f.height * scale) && wrong < 5; ++y) {
        for (int x = 0; x < std::min(w, f.width * scale) && wrong < 5; ++x) {
            const uint8_t*     got = rgb + (static_cast<size_t>(y) * w + x) * 3;
            const FrameColour& c   = f.palette[f.pixels[(y / scale) * f.width + x / scale]];
            if (got[0] != c.red || got[1] != c.green || got[2] != c.blue) {
                ADD_FAILURE() << "window pixel " << x << "," << y << " is " << int(got[0]) << ","
                              << int(got[1]) << "," << int(got[2]) << ", the frame's " << int(c.red) << ","
                              << int(c.green) << "," << int(c.blue);
                ++wrong;
            }
        }
    }
    stbi_image_free(rgb);
}

}  // namespace test_support
