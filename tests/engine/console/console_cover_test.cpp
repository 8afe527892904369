// The console's picture as the screen's cover shape: the game-view mask a loaded console makes, how it
// follows a wide screen and a hidden console, and that it goes with the console.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/video/vidblit.h"
#include "port/view/port_game_view.h"
#include "tests/support/console_stage.h"
#include "tools/fixture/fixture_console.h"

namespace {

// Whether the fixture's console picture has a pixel at (x, y) of its 640 x 480.
bool picture_opaque(int x, int y) {
    return y >= fixture::kConsoleTop && (y >= fixture::kConsoleFullRow || x >= fixture::kConsoleRaisedLeft);
}

class ConsoleCover : public console_stage::ConsoleStage {
protected:
    void TearDown() override {
        set_console_hidden(false, false);
        set_initial_view_width(kClassicViewWidth);
        ConsoleStage::TearDown();
    }

    // The console's picture at 640 with the 16 x 16 block at the screen's corner: both cover.
    static void expect_mask_is_console_and_block() {
        const PixelMask* mask = game_view_mask();
        ASSERT_NE(mask, nullptr);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool under = picture_opaque(x, y) || (x < 16 && y < 16);
                wrong += pixel_mask_at(mask, x, y) != (under ? 0 : 1);
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Every pixel of the mask against the picture placed at `shift`: 0 exactly under its opaque pixels.
    static void expect_mask_is_picture_at(int width, int shift, const char* what) {
        const PixelMask* mask = game_view_mask();
        ASSERT_NE(mask, nullptr) << what;
        ASSERT_EQ(mask->width, width) << what;
        ASSERT_EQ(mask->height, kScreenHeight) << what;
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < width; ++x) {
                const int     column = x - shift;
                const bool    under  = column >= 0 && column < 640 && picture_opaque(column, y);
                const uint8_t want   = under ? 0 : 1;
                if (pixel_mask_at(mask, x, y) != want && ++wrong <= 5) {
                    ADD_FAILURE() << what << ": mask at (" << x << ", " << y << ") is "
                                  << int(pixel_mask_at(mask, x, y)) << ", want " << int(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(ConsoleCover, TheLoadedConsoleHidesTheViewUnderItsOpaquePixelsOnly) {
    expect_mask_is_picture_at(640, 0, "loaded at 640");
    // The screen's frame mask starts as the whole game-view mask, and the cursor asks the same answer.
    ASSERT_NE(frame_mask(), nullptr);
    EXPECT_EQ(pixel_mask_at(frame_mask(), 10, 470), 0);
    EXPECT_EQ(pixel_mask_at(frame_mask(), 10, 310), 1);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{10, 310}, {450, 310}, {10, 470}, {639, 299}}) {
        EXPECT_EQ(console_shape_at(x, y), pixel_mask_at(game_view_mask(), x, y) == 0) << x << ", " << y;
    }
}

TEST_F(ConsoleCover, TheShapeMovesWithTheClassicAreaAndComesBackAtTheClassicWidth) {
    const struct {
        int width;
        int shift;
    } cases[] = {{848, 104}, {1712, 536}, {656, 8}, {640, 0}};
    for (const auto& c : cases) {
        set_initial_view_width(c.width);
        expect_mask_is_picture_at(c.width, c.shift, "after a width change");
        EXPECT_EQ(mask_grid_blocks_across(), (c.width + 15) / 16) << c.width;
    }
}

TEST_F(ConsoleCover, AHiddenConsoleCoversNothingUntilItShowsAgain) {
    set_console_hidden(true, false);
    const PixelMask* mask = game_view_mask();
    ASSERT_NE(mask, nullptr) << "the shape stays; only its covering is passed over";
    const std::vector<uint8_t> all_open(static_cast<size_t>(mask->width) * mask->height, 1);
    EXPECT_EQ(std::vector<uint8_t>(mask->bytes, mask->bytes + all_open.size()), all_open);
    set_console_hidden(false, false);
    expect_mask_is_picture_at(640, 0, "shown again");
}

TEST_F(ConsoleCover, TheUnloadTakesTheShapeAwayAndTheNextLoadAddsItOnce) {
    console_unload();
    EXPECT_EQ(game_view_mask(), nullptr);
    EXPECT_EQ(frame_mask(), nullptr);
    // Another shape over the screen stays through the console's own coming and going.
    const std::vector<uint8_t> block(16 * 16, 5);
    const int                  other = add_cover_shape(block.data(), 16, 16, 0, 0);
    ASSERT_NE(other, 0);
    console_load();
    expect_mask_is_console_and_block();
    console_unload();
    ASSERT_NE(game_view_mask(), nullptr);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 5, 5), 0) << "the other shape";
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 10, 470), 1) << "the console's is gone";
    remove_cover_shape(other);
    EXPECT_EQ(game_view_mask(), nullptr);
    console_load();  // for the stage's own unload
    expect_mask_is_picture_at(640, 0, "loaded again");
}

TEST(CoverShapes, IdsNameOneShapeEachAndAStaleIdRemovesNothing) {
    const int saved_width = screen_bitmap.width;
    set_screen_size(640, 480);
    clear_cover_shapes();
    const std::vector<uint8_t> block(16 * 16, 5);
    EXPECT_EQ(add_cover_shape(nullptr, 16, 16, 0, 0), 0);
    EXPECT_EQ(add_cover_shape(block.data(), 0, 16, 0, 0), 0);
    EXPECT_EQ(game_view_mask(), nullptr) << "a refused shape makes no mask";
    const int left  = add_cover_shape(block.data(), 16, 16, 0, 0);
    const int right = add_cover_shape(block.data(), 16, 16, 100, 0);
    ASSERT_NE(left, 0);
    ASSERT_NE(right, 0);
    EXPECT_NE(left, right);
    remove_cover_shape(left);
    remove_cover_shape(left);  // already gone: the other shape stays
    ASSERT_NE(game_view_mask(), nullptr);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 5, 5), 1);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 105, 5), 0);
    shift_cover_shapes(-50);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 105, 5), 1);
    EXPECT_EQ(pixel_mask_at(game_view_mask(), 55, 5), 0);
    remove_cover_shape(right);
    EXPECT_EQ(game_view_mask(), nullptr);
    set_screen_size(saved_width, 480);
}

}  // namespace
