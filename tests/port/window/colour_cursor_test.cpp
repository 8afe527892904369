// The colour cursor's picture: palette indexes as ARGB words, transparent where nothing is drawn, at the
// window's scale with nearest pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/window/port_colour_cursor.h"
#include "port/window/port_present.h"

namespace {

// Works through a 3 x 2 picture small enough to write out every expected word, so size, colour and
// sampling are checked together.
TEST(ColourCursorPixels, IndexesBecomeColoursTransparentWhereNothingIsDrawnAndScaleByNearestPixels) {
    FrameColour palette[256] = {};
    palette[0]               = {9, 9, 9, 255};  // never shown: 0 is "nothing drawn"
    palette[5]               = {255, 0, 0, 255};
    palette[7]               = {1, 2, 3, 255};
    const uint8_t  picture[] = {0, 5, 7, 7, 0, 5};  // 3 x 2
    // Entry 0 is opaque in the palette, yet index 0 must give the word 0 and not 0xFF090909: the
    // index decides transparency, not the colour's alpha.
    const uint32_t o = 0, r = 0xFFFF0000u, k = 0xFF010203u;
    struct Case {
        float                 scale;
        int                   width, height;
        std::vector<uint32_t> words;
    };
    // Sizes round up: 3 * 1.5 = 4.5 gives 5 columns. An output column takes source column floor(x
    // / scale): at 1.5, columns 0 to 4 read 0, 0, 1, 2, 2. Rows work the same way.
    const Case cases[] = {
        {1.0f, 3, 2, {o, r, k, k, o, r}},
        {2.0f, 6, 4, {o, o, r, r, k, k, o, o, r, r, k, k, k, k, o, o, r, r, k, k, o, o, r, r}},
        {1.5f, 5, 3, {o, o, r, k, k, o, o, r, k, k, k, k, o, r, r}},
        {1.05f, 4, 3, {o, o, r, k, o, o, r, k, k, k, o, r}},  // a part of a pixel is a pixel more
        {0.1f, 1, 1, {o}},                                    // never smaller than one pixel
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(colour_cursor_pixels(picture, 3, 2, c.scale, palette, &w, &h), c.words) << c.scale;
        EXPECT_EQ(w, c.width) << c.scale;
        EXPECT_EQ(h, c.height) << c.scale;
    }
}

TEST(ColourCursorPixels, TheBoxHoldsTheHotSpotAndTheScaleIsCappedAt256) {
    FrameColour palette[256] = {};
    palette[3]               = {10, 20, 30, 255};
    palette[9]               = {200, 100, 50, 255};
    // Two marked pixels in a plain frame: index 3 shows where the frame begins, and the 0 beside
    // it is a gap inside the frame.
    std::vector<uint8_t> frame(64 * 32, 9);
    frame[0] = 3;
    frame[1] = 0;
    struct Case {
        const char* what;
        int         width, height, hot_x, hot_y;
        float       scale;
        int         want_w, want_h, want_hot_x, want_hot_y;
    };
    // The box grows until it holds the hot spot's pixel: 64 wide with the spot at -6 gives 70. The
    // scale is then cut so that the longer side is at most 256: 256 / 70 = 3.66, and 32 rows
    // become 118. The spot scales by its pixel's centre, so 10 at scale 2 is 10.5 * 2 = 21.
    const Case cases[] = {
        {"the hot spot inside the frame", 64, 32, 10, 5, 1.0f, 64, 32, 10, 5},
        {"the hot spot left of the frame widens the box", 64, 32, -6, 0, 1.0f, 70, 32, 0, 0},
        {"the hot spot above it", 64, 32, 0, -4, 2.0f, 128, 72, 1, 1},
        {"the hot spot right of and below it", 8, 8, 11, 12, 1.0f, 12, 13, 11, 12},
        {"scale 20 on a 64-wide box is capped", 64, 32, 0, 0, 20.0f, 256, 128, 2, 2},
        {"the hot spot scaled with the picture", 64, 32, 10, 5, 2.0f, 128, 64, 21, 11},
        {"a widened box is capped on its own longer side", 64, 32, -6, 0, 20.0f, 256, 118, 1, 1},
        {"a scale below the cap is kept", 64, 32, 0, 0, 3.0f, 192, 96, 1, 1},
    };
    for (const Case& c : cases) {
        CursorPicture             picture{c.width, c.height, c.hot_x, c.hot_y, 0, 0};
        const ColourCursorSurface s = colour_cursor_surface(frame.data(), picture, c.scale, palette);
        EXPECT_EQ(s.width, c.want_w) << c.what;
        EXPECT_EQ(s.height, c.want_h) << c.what;
        EXPECT_EQ(s.hot_x, c.want_hot_x) << c.what;
        EXPECT_EQ(s.hot_y, c.want_hot_y) << c.what;
        EXPECT_EQ(s.words.size(), size_t(s.width) * s.height) << c.what;
        // The indexes come once each, in ascending order, and 0 is left out because it needs no
        // colour.
        EXPECT_EQ(s.used, (std::vector<uint8_t>{3, 9})) << c.what;
    }
    // The widened part is transparent; the frame starts right of it.
    CursorPicture             left_of{64, 32, -6, 0, 0, 0};
    // At scale 1 the first row's words match the box's columns: 0 to 5 are the added strip, and
    // the frame starts at 6.
    const ColourCursorSurface s = colour_cursor_surface(frame.data(), left_of, 1.0f, palette);
    EXPECT_EQ(s.words[0], 0u);
    EXPECT_EQ(s.words[5], 0u);
    EXPECT_EQ(s.words[6], 0xFF0A141Eu) << "the frame's first pixel";
    EXPECT_EQ(s.words[7], 0u) << "index 0 is transparent";
    EXPECT_EQ(s.words[8], 0xFFC86432u);
}

}  // namespace
