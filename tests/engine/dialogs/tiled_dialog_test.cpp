// The tiled look of the in-game boxes: the picture built from nine pieces at whole tiles, a tile picture
// that cannot tile, the button styles and the centring over the menus; and the pixel reader of .grp
// frames that the look takes its blend colour with.
#include "engine/dialogs/tiled_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/dialogs/modeless.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/grp.h"
#include "tests/support/menu_stage.h"
#include "tools/fixture/fixture_grp.h"

namespace {

using menu_stage::MenuStage;

class TiledDialog : public MenuStage {
protected:
    // A picture is an allocation of its own, reached through its dialog, so it is freed first. It
    // is null where no tiling succeeded.
    void TearDown() override {
        for (DialogControl* d : made_) {
            if (d->picture.data != nullptr) {
                kovel_free(d->picture.data, "test", __LINE__, 0);
            }
            kovel_free(d, "test", __LINE__, 0);
        }
        MenuStage::TearDown();
    }
    DialogControl* dialog(int16_t width, int16_t height) {
        DialogControl* d = dialog_test::load_row({dialog_test::root(10, 10, width, height),
                                                  dialog_test::ctl(kIdDefault, 1, 2, 2, 20, 12, 0x18),
                                                  dialog_test::ctl(kIdCancel, 2, 22, 2, 40, 12, 0x18)});
        made_.push_back(d);
        return d;
    }
    // One byte a pixel, row after row. The step between rows is the picture's width, not the
    // dialog's: a dialog 100 wide can have a picture 128 wide. Nothing checks the range, so x and
    // y must lie inside the picture.
    static uint8_t at(const DialogControl* d, int x, int y) {
        return d->picture.data[y * d->picture.width + x];
    }

    std::vector<DialogControl*> made_;
};

TEST_F(TiledDialog, TheDialogIsTiledAtWholePiecesFirstMiddleAndLastRows) {
    // The sizes come out as whole tiles of 32: 100 by 50 rounds up to 4 by 2 tiles, or 128 by 64.
    // Pieces 0 to 2 make the first row, 3 to 5 the middle rows and 6 to 8 the last, and inner
    // columns repeat the middle piece. So (100, 0) falls in the fourth and last column, piece 2,
    // and (0, 40) in the second and last row, piece 6.
    const struct {
        int16_t                          width, height;
        uint16_t                         picture_width, picture_height;
        std::vector<std::pair<int, int>> points;  // (x, y) → the piece expected there, in order
        std::vector<int>                 pieces;
    } cases[] = {
        {100,
         50,
         128,
         64,
         {{0, 0}, {40, 0}, {70, 0}, {100, 0}, {0, 40}, {40, 40}, {127, 63}},
         {0, 1, 1, 2, 6, 7, 8}},
        {100, 100, 128, 128, {{5, 5}, {5, 40}, {50, 70}, {120, 100}}, {0, 3, 4, 8}},
        // One tile each way: the right piece and the last row land outside the picture and are clipped away.
        {30, 20, 32, 32, {{0, 0}, {31, 31}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        DialogControl* d = dialog(c.width, c.height);
        ASSERT_TRUE(dialog_draw_tiled_background(d, "dlgs\\big.grp"));
        EXPECT_EQ(d->picture.width, c.picture_width);
        EXPECT_EQ(d->picture.height, c.picture_height);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(at(d, c.points[i].first, c.points[i].second), fixture::tile_piece_colour(c.pieces[i]))
                << c.points[i].first << "," << c.points[i].second;
        }
    }
}

TEST_F(TiledDialog, PiecesOfZeroSizeDrawNothingAndEndTheFill) {
    DialogControl* d = dialog(100, 50);
    EXPECT_FALSE(dialog_draw_tiled_background(d, "dlgs\\flat.grp"));
    EXPECT_EQ(d->picture.data, nullptr) << "the dialog keeps the picture it had";
    // The default tiles are taken again by name after another file.
    ASSERT_TRUE(dialog_draw_tiled_background(d, nullptr));
    // These tiles are smaller than those of big.grp: a width of 100 rounds up to 104 here, not to
    // 128.
    EXPECT_EQ(d->picture.width, 104);
    EXPECT_EQ(tile_blend_colour(), fixture::tile_piece_colour(4));
    dialog_use_tiled_background(d);
    // Comparing with the whole mask needs both bits set; a check for nonzero would pass with one.
    EXPECT_EQ(d->flags & 0x10040000u, 0x10040000u);
}

TEST_F(TiledDialog, ButtonStylesAndTheCentringOverTheMenus) {
    DialogControl* d = dialog(100, 50);
    EXPECT_EQ(set_ok_button_style(d, 3, kCtrlWideLook), dialog_find_control(d, kIdDefault));
    EXPECT_EQ(dialog_find_control(d, kIdDefault)->frame_base, 103);
    EXPECT_NE(dialog_find_control(d, kIdDefault)->flags & kCtrlWideLook, 0u);
    set_cancel_button_style(d, 5, 0);
    EXPECT_EQ(dialog_find_control(d, kIdCancel)->frame_base, 121);
    // With only a root there is no button to style, and the call gives null instead of the button.
    DialogControl* bare = dialog_test::load_row({dialog_test::root(0, 0, 50, 50)});
    made_.push_back(bare);
    EXPECT_EQ(set_ok_button_style(bare, 3, 0), nullptr);

    const int16_t saved = program_state;
    program_state       = 3;
    center_dialog_in_menus(d);
    EXPECT_EQ(d->rect.left, 10) << "a game's dialog stays where its file put it";
    program_state = 4;
    center_dialog_in_menus(d);
    // rect.right and rect.bottom act as width and height here, not as edges: with right at 100,
    // left becomes 270.
    EXPECT_EQ(d->rect.left, (640 - d->rect.right) / 2);
    EXPECT_EQ(d->rect.top, (480 - d->rect.bottom) / 2);
    program_state = saved;
}

TEST(GrpPixel, ReadsTheFramesRowsOnly) {
    std::vector<fixture::GrpFrameImage> frames(2);
    frames[0].width                 = 4;
    frames[0].height                = 2;
    // Rows of four pixels follow one another, and -1 is a pixel with no colour, which reads back
    // as 0. Thus (3, 1) is entry 1 * 4 + 3 = 7, the 6.
    frames[0].pixels                = {-1, 9, 9, 9, 3, -1, 5, 6};
    frames[1].width                 = 1;
    frames[1].height                = 1;
    frames[1].pixels                = {77};
    const std::vector<uint8_t> file = fixture::write_grp(4, 2, frames);
    auto*                      grp  = static_cast<GrpHeader*>(widen_grp_bytes(file.data(), file.size()));
    ASSERT_NE(grp, nullptr);
    // Outside a frame the answer is 0, the same as for an empty pixel; that covers negative
    // coordinates and frame numbers -1 and 2. The limit is the frame's own size, so (1, 0) in the
    // one-pixel frame gives 0 though the file is 4 wide.
    const struct {
        int     frame, x, y;
        uint8_t colour;
    } cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 9},  {0, 3, 0, 9},  {0, 0, 1, 3},  {0, 1, 1, 0}, {0, 3, 1, 6}, {0, 4, 0, 0},
        {0, 0, 2, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {1, 0, 0, 77}, {1, 0, 1, 0}, {2, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grp_pixel(grp, c.frame, c.x, c.y), c.colour) << c.frame << " " << c.x << "," << c.y;
    }
    EXPECT_EQ(grp_pixel(nullptr, 0, 0, 0), 0);
    kovel_free(grp, "test", __LINE__, 0);
}

}  // namespace
