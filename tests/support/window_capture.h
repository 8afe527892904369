// The window's picture on a real X server, captured with ImageMagick's import, against the palette lookup of
// the 8-bit frame: every window pixel is the colour of the frame pixel under it, each frame pixel shown as a
// block of scale x scale window pixels. The capture is kept where the caller says (the build's test-output).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "port/window/port_present.h"
#include "tests/support/outside_tool.h"
#include "tests/support/window_stage.h"

namespace test_support {

// settle_window: pumps SDL's events for a while, so that the X server has mapped, sized and drawn the window.
inline void settle_window(int ms) {
    const uint64_t end = plat::tick_count_ms() + static_cast<uint64_t>(ms);
    while (plat::tick_count_ms() < end) {
        SDL_PumpEvents();
        plat::sleep_ms(10);
    }
}

inline void expect_window_shows_frame(const std::string& display, const std::string& window_name, int scale,
                                      const std::string& keep) {
    const std::string command = "DISPLAY=" + display + " import -window \"$(DISPLAY=" + display +
                                " xdotool search --sync --name " + window_name + " | head -1)\" " + keep;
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
    for (int y = 0; y < std::min(h, f.height * scale); ++y) {
        for (int x = 0; x < std::min(w, f.width * scale); ++x) {
            const uint8_t*     got = rgb + (static_cast<size_t>(y) * w + x) * 3;
            const FrameColour& c   = f.palette[f.pixels[(y / scale) * f.width + x / scale]];
            if (got[0] != c.red || got[1] != c.green || got[2] != c.blue) {
                if (wrong++ < 5) {
                    ADD_FAILURE() << "window pixel " << x << "," << y << " is " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]) << ", the frame's " << int(c.red)
                                  << "," << int(c.green) << "," << int(c.blue);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    stbi_image_free(rgb);
}

}  // namespace test_support
