// Pixel masks: their edges, the block grid and its filter, and the masked copy against plain byte loops on
// random masks; the game-view mask made from cover shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/video/vidblit.h"

namespace {

// Lets a test hold masks in a unique_ptr, so they are released through free_pixel_mask even when
// an assertion leaves the test early. A null result needs no care, since unique_ptr does not call
// its deleter for null.
struct MaskFree {
    void operator()(PixelMask* m) const { free_pixel_mask(m); }
};
using Mask = std::unique_ptr<PixelMask, MaskFree>;

// Makes n bytes of which about one in one_in is non-zero. With one_in 1 none is zero, because any
// number modulo 1 is 0; one_in itself must not be 0.
std::vector<uint8_t> random_bytes(std::mt19937& random, size_t n, int one_in) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
        // Runs of zeros and of ones, as console shapes have, with single bytes between.
        b = random() % one_in == 0 ? static_cast<uint8_t>(1 + random() % 255) : 0;
    }
    return bytes;
}

TEST(PixelMasks, EdgesAndMissingInputs) {
    const uint8_t bytes[6] = {0, 200, 0, 1, 0, 7};
    Mask          mask(make_mask_from_bytes(bytes, 3, 2));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(mask->bytes, mask->bytes + 6), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}))
        << "any non-zero byte is 1";
    struct Point {
        int     x, y;
        uint8_t want;
    };
    // The point (3, 0) is just past the right edge. An index computed without a bounds check would
    // be 3, the first byte of the second row, which is 1, so the expected 0 proves that x is
    // checked and not only the index.
    for (const Point& p :
         {Point{1, 0, 1}, Point{3, 0, 0}, Point{0, 2, 0}, Point{-1, 0, 0}, Point{0, -1, 0}, Point{2, 1, 1}}) {
        EXPECT_EQ(pixel_mask_at(mask.get(), p.x, p.y), p.want) << p.x << "," << p.y;
    }
    EXPECT_EQ(pixel_mask_at(nullptr, 0, 0), 0);
    EXPECT_EQ(make_mask_from_bytes(nullptr, 3, 2), nullptr);
    EXPECT_EQ(make_mask_from_bytes(bytes, 0, 2), nullptr);
    EXPECT_EQ(make_full_mask(4, -1), nullptr);
    int w = 11, h = 12;
    EXPECT_EQ(pixel_mask_bytes(nullptr, &w, &h), nullptr);
    EXPECT_EQ(w, 11) << "no mask leaves the size as it was";
    EXPECT_EQ(pixel_mask_bytes(mask.get(), &w, &h), mask->bytes);
    // Checks both sizes at once: width 3 and height 2 give 3 * 10 + 2 = 32.
    EXPECT_EQ(w * 10 + h, 32);
    Mask copy(clone_pixel_mask(mask.get()));
    EXPECT_NE(copy->bytes, mask->bytes) << "a clone has its own block";
    EXPECT_EQ(std::memcmp(copy->bytes, mask->bytes, 6), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(copy.get()) + sizeof(PixelMask), copy->bytes)
        << "the bytes follow the header in one block";
}

TEST(PixelMasks, ClearingUnderAShapeClipsItToTheMask) {
    Mask          full(make_full_mask(4, 3));
    const uint8_t shape_bytes[4] = {1, 1, 0, 1};
    Mask          shape(make_mask_from_bytes(shape_bytes, 2, 2));
    // At (-1, -1) only the shape's lower right pixel lies over the mask, at (0, 0), and it is set,
    // so one pixel clears.
    Mask          cleared(clear_mask_under(full.get(), shape.get(), -1, -1));
    EXPECT_EQ(std::vector<uint8_t>(cleared->bytes, cleared->bytes + 12),
              (std::vector<uint8_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}))
        << "only the part over the mask clears";
    EXPECT_EQ(full->bytes[0], 1) << "the input stays as it was";
    // The opposite corner: only the shape's upper left pixel is over the mask, at (3, 2), which is
    // byte 2 * 4 + 3 = 11.
    Mask corner(clear_mask_under(full.get(), shape.get(), 3, 2));
    EXPECT_EQ(corner->bytes[11], 0);
    EXPECT_EQ(std::count(corner->bytes, corner->bytes + 12, 0), 1);
}

TEST(PixelMasks, TheGridIsOnlyForPowersOfTwoAndFiltersWholeBlocks) {
    // A block width of 24 is not a power of two, so this call leaves the grid off.
    set_mask_grid(648, 24, 16);
    EXPECT_FALSE(mask_grid_on());
    Mask          full(make_full_mask(48, 32));
    const uint8_t grid[8] = {};
    EXPECT_EQ(filter_mask_by_grid(full.get(), grid, 3), nullptr) << "an off grid filters nothing";
    set_mask_grid(648, 16, 16);
    ASSERT_TRUE(mask_grid_on());
    // 648 / 16 is 40.5; the partial block at the right edge counts as a whole one.
    EXPECT_EQ(mask_grid_blocks_across(), 41);

    set_mask_grid(48, 16, 16);  // three blocks across, two down
    // Under bits 3 a block stays open if its cell has bit 1 or 2 set. Cells 1, 2, 3 and 1 do; 4
    // and 0 do not, so blocks 1 and 3 clear.
    const uint8_t cells[6] = {1, 4, 2, 0, 3, 1};
    EXPECT_EQ(filter_mask_by_grid(full.get(), cells, 0), nullptr);
    EXPECT_EQ(filter_mask_by_grid(nullptr, cells, 3), nullptr);
    Mask filtered(filter_mask_by_grid(full.get(), cells, 3));
    ASSERT_NE(filtered, nullptr);
    for (int block = 0; block < 6; ++block) {
        // Samples one pixel inside the block, away from its edges: block 4 is column 1 of row 1,
        // giving x = 21 and y = 25.
        const int     x    = (block % 3) * 16 + 5;
        const int     y    = (block / 3) * 16 + 9;
        const uint8_t want = (cells[block] & 3) != 0 ? 1 : 0;
        EXPECT_EQ(pixel_mask_at(filtered.get(), x, y), want) << "block " << block;
    }
    EXPECT_EQ(pixel_mask_at(filtered.get(), 16, 0), 0) << "a grid byte of 4 clears its block under bits 3";
    // The grid is shared state that outlives the test, so the 48-pixel one is replaced before
    // leaving.
    set_mask_grid(640, 16, 16);
}

TEST(PixelMasks, GroupedWorkEqualsByteLoopsOnRandomMasks) {
    // The fixed seed repeats the same masks on every run, so a failing round can be reproduced.
    std::mt19937 random(51);
    for (int round = 0; round < 40; ++round) {
        const int  width  = 1 + static_cast<int>(random() % 90);
        const int  height = 1 + static_cast<int>(random() % 12);
        // The density follows the round: rounds 0, 4, 8 and so on get a mask with every pixel set,
        // the others about one in two, three or four.
        const auto bytes  = random_bytes(random, static_cast<size_t>(width) * height, 1 + round % 4);
        Mask       mask(make_mask_from_bytes(bytes.data(), width, height));
        ASSERT_NE(mask, nullptr);

        // The copy, with both steps wider than the mask and with a source step of 0.
        for (const int source_step : {0, width + 7}) {
            // A source step of 0 means that the source rows are packed at the mask's width.
            const int  step        = source_step == 0 ? width : source_step;
            const int  destination = width + 3;
            // The source has no zero bytes and the destination starts with random ones. The
            // expected buffer is copied from it before the call, so the comparison also catches
            // writes to masked-out pixels and to the three spare columns of a row.
            const auto source      = random_bytes(random, static_cast<size_t>(step) * height, 1);
            auto       got         = random_bytes(random, static_cast<size_t>(destination) * height, 2);
            auto       want        = got;
            copy_through_mask(got.data(), source.data(), destination, source_step, mask.get());
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c) {
                    if (bytes[static_cast<size_t>(r) * width + c] != 0) {
                        want[static_cast<size_t>(r) * destination + c] =
                            source[static_cast<size_t>(r) * step + c];
                    }
                }
            }
            EXPECT_EQ(got, want) << "round " << round << ", source step " << source_step;
        }

        // The grid filter against a pixel-by-pixel reading of the same grid.
        set_mask_grid(width, 8, 4);
        const int  across = mask_grid_blocks_across();
        // Both counts round up to cover partial blocks: a mask 90 wide and 9 high needs 12 blocks
        // across and 3 down.
        const auto grid   = random_bytes(random, static_cast<size_t>(across) * ((height + 3) / 4), 2);
        Mask       filtered(filter_mask_by_grid(mask.get(), grid.data(), 0x81));
        ASSERT_NE(filtered, nullptr);
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                // 0x81 holds the lowest and highest bits of a cell, and either one opens the
                // block. With 12 blocks across, pixel (50, 9) reads cell 2 * 12 + 6 = 30.
                const bool    open = (grid[static_cast<size_t>(r / 4) * across + c / 8] & 0x81) != 0;
                const uint8_t want = open && bytes[static_cast<size_t>(r) * width + c] != 0 ? 1 : 0;
                ASSERT_EQ(filtered->bytes[static_cast<size_t>(r) * width + c], want) << r << "," << c;
            }
        }
    }
    set_mask_grid(640, 16, 16);
}

TEST(PixelMasks, CoverShapesMakeTheGameViewMask) {
    const int saved_width = screen_bitmap.width;
    set_screen_size(640, 480);
    // Cover shapes are shared too, so leftovers are dropped before checking that no shapes means
    // no mask.
    clear_cover_shapes();
    EXPECT_EQ(game_view_mask(), nullptr) << "no shapes, no masks";

    std::vector<uint8_t> panel(640 * 80, 0);
    for (int y = 20; y < 80; ++y) {
        std::memset(panel.data() + y * 640, 9, 640);  // opaque below its ragged top
    }
    // Placed at y = 400, the panel reaches the bottom of the screen. Screen row 410 is its
    // transparent row 10, and screen row 470 its opaque row 70.
    add_cover_shape(panel.data(), 640, 80, 0, 400);
    ASSERT_NE(game_view_mask(), nullptr);
    ASSERT_NE(frame_mask(), nullptr);
    EXPECT_EQ(game_view_mask()->width, 640);
    EXPECT_EQ(game_view_mask()->height, 480);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 10, 470), 0) << "under the panel";
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 10, 410), 1) << "the shape's transparent rows show the game";
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 10, 10), 1);
    EXPECT_TRUE(mask_grid_on());
    EXPECT_EQ(mask_grid_blocks_across(), 40);
    clear_cover_shapes();
    EXPECT_EQ(game_view_mask(), nullptr);
    set_screen_size(saved_width, 480);
}

}  // namespace
