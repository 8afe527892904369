/*
 * Draws small hand-made frames through blit_image_frame and compares the surface bytes with
 * expected rows. The image's render routine and colouring decide how frame values are recoloured,
 * and the pixels land on whatever current_surface points at, so a test swaps in its own bitmap and
 * puts the old pointer back right after the draw. The remap tables are shared globals as well,
 * saved before the first test fills them and restored at its end.
 */
#include "engine/video/imgrender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sprites/CImage.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/vidblit.h"

namespace {

// One line of literal values 8..15 and 1..2, ten pixels: the player-colour and selection entries.
struct ColourFrame {
    std::vector<uint8_t> bytes{2, 0, 0x0A, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2};
    GrpFrame             frame{};
    // frame.data points into this object's own bytes, so a copied ColourFrame would still point at
    // the bytes of its source.
    ColourFrame() {
        frame.width  = 10;
        frame.height = 1;
        frame.data   = bytes.data();
    }
};

CImage image_with(int draw_function, bool flipped, uint64_t colouring) {
    CImage image{};
    image.screen_x       = 1;
    image.screen_y       = 0;
    image.bounds_width   = 10;
    image.bounds_height  = 1;
    // Twice the draw function, plus one for a flipped draw: function 16 flipped gives 33.
    image.render_routine = static_cast<uint8_t>(draw_function * 2 + (flipped ? 1 : 0));
    image.colouring      = colouring;
    return image;
}

TEST(ImageRender, RoutinesSwapRemapEntriesForOneDrawOnly) {
    ColourFrame frame;
    uint8_t     kept_remap[256], kept_shift[256], kept_ramps[sizeof player_color_ramps];
    std::memcpy(kept_remap, draw_remap, 256);
    std::memcpy(kept_shift, image_shift_remap, 256);
    std::memcpy(kept_ramps, player_color_ramps, sizeof player_color_ramps);
    const uint8_t kept_mode = ally_colour_mode;
    ally_colour_mode        = 0;
    for (int i = 0; i < 256; ++i) {
        draw_remap[i]        = static_cast<uint8_t>(i);
        image_shift_remap[i] = static_cast<uint8_t>(i + 40);
    }
    for (int k = 0; k < 8; ++k) {
        player_color_ramps[5][k] = static_cast<uint8_t>(200 + k);
    }
    struct Case {
        int                  draw_function;
        bool                 flipped;
        uint64_t             colouring;
        std::vector<uint8_t> row;  // the 12 surface pixels after the draw
    };
    // Function 14 with colouring 5 turns 8..15 into 200..207 through ramp row 5 and leaves 1 and 2
    // alone. Function 16 adds 40, so its flipped row starts with 2 + 40 = 42. The 0xEE at both
    // ends shows that nothing lands outside columns 1 to 10.
    const Case cases[] = {
        {0, false, 0, {0xEE, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 0xEE}},
        {0, true, 0, {0xEE, 2, 1, 15, 14, 13, 12, 11, 10, 9, 8, 0xEE}},
        {14, false, 5, {0xEE, 200, 201, 202, 203, 204, 205, 206, 207, 1, 2, 0xEE}},
        {16, true, 0, {0xEE, 42, 41, 55, 54, 53, 52, 51, 50, 49, 48, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw_function);
        std::vector<uint8_t> pixels(12, 0xEE);
        CBitmap              surface{12, 1, pixels.data()};
        CBitmap*             kept = current_surface;
        current_surface           = &surface;
        const CImage image        = image_with(c.draw_function, c.flipped, c.colouring);
        blit_image_frame(&image, &frame.frame);
        current_surface = kept;
        EXPECT_EQ(pixels, c.row);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(draw_remap[i], i) << "the remap is put back after the draw";
        }
    }
    std::memcpy(draw_remap, kept_remap, 256);
    std::memcpy(image_shift_remap, kept_shift, 256);
    std::memcpy(player_color_ramps, kept_ramps, sizeof player_color_ramps);
    ally_colour_mode = kept_mode;
}

TEST(ImageRender, BoxOutlineDrawsOnlyTheVisibleEdges) {
    GrpFrame frame{};
    frame.width  = 6;
    frame.height = 4;
    std::vector<uint8_t> pixels(8 * 5, 0xEE);
    CBitmap              surface{8, 5, pixels.data()};
    CBitmap*             kept = current_surface;
    current_surface           = &surface;
    // The visible part starts at the frame's left and top but ends before its right edge.
    CImage image        = image_with(15, false, 0);
    image.screen_x      = 1;
    image.screen_y      = 1;
    // Four of the frame's six columns are visible but all four of its rows, so the bottom edge
    // shows and the right one does not.
    image.bounds_width  = 4;
    image.bounds_height = 4;
    blit_image_frame(&image, &frame);
    current_surface     = kept;
    auto          at    = [&](int x, int y) { return pixels[y * 8 + x]; };
    // The outline colour is not set here, so it is read from a corner. The check against 0xEE
    // keeps the comparisons below from passing on an untouched surface.
    const uint8_t drawn = at(1, 1);
    EXPECT_NE(drawn, 0xEE);
    EXPECT_EQ(at(4, 1), drawn);  // top edge
    EXPECT_EQ(at(1, 4), drawn);  // left edge
    EXPECT_EQ(at(4, 4), drawn);  // bottom edge
    EXPECT_EQ(at(4, 2), 0xEE) << "no right edge: the frame goes on past the visible part";
}

}  // namespace
