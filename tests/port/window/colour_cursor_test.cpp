// The colour cursor's picture: palette indexes as ARGB words, transparent where nothing is drawn, at the
// window's scale with nearest pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/window/port_colour_cursor.h"
#include "port/window/port_present.h"

namespace {

TEST(ColourCursorPixels, IndexesBecomeColoursTransparentWhereNothingIsDrawnAndScaleByNearestPixels) {
    FrameColour palette[256] = {};
    palette[0]               = {9, 9, 9, 255};  // never shown: 0 is "nothing drawn"
    palette[5]               = {255, 0, 0, 255};
    palette[7]               = {1, 2, 3, 255};
    const uint8_t  picture[] = {0, 5, 7, 7, 0, 5};  // 3 x 2
    const uint32_t o = 0, r = 0xFFFF0000u, k = 0xFF010203u;
    struct Case {
        float                 scale;
        int                   width, height;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {1.0f, 3, 2, {o, r, k, k, o, r}},
        {2.0f, 6, 4, {o, o, r, r, k, k, o, o, r, r, k, k, k, k, o, o, r, r, k, k, o, o, r, r}},
        {1.5f, 5, 3, {o, o, r, r, k, o, o, r, r, k, k, k, o, o, r}},
        {0.1f, 1, 1, {o}},  // never smaller than one pixel
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(colour_cursor_pixels(picture, 3, 2, c.scale, palette, &w, &h), c.words) << c.scale;
        EXPECT_EQ(w, c.width) << c.scale;
        EXPECT_EQ(h, c.height) << c.scale;
    }
}

}  // namespace
