#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"
#include "port/window/port_present.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

using DialogDrawing = DialogStage;

std::vector<KovelRect> dirty_rects() {
    std::vector<KovelRect> rects(512);
    rects.resize(dialog_dirty_rects(rects.data(), 512));
    return rects;
}

TEST_F(DialogDrawing, DirtyRectanglesAlignToCellsAndAControlIsAddedOnce) {
    DialogControl* d = load_row({root(0, 0, 640, 480), ctl(1, 9, 5, 5, 20, 20, 0x8)});
    dialog_open(d, nullptr);
    refresh_screen();
    DialogControl* label = dialog_find_control(d, 1);
    control_invalidate(label);
    control_invalidate(label);
    const auto rects = dirty_rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[0].right, 32) << "pixels 5 to 20 cover the cells up to 31";
    EXPECT_EQ(rects[0].bottom, 32);

    DlgRect cells{600, 470, 700, 479};
    screen_rect_to_cells(&cells);
    EXPECT_EQ(cells.right, 39) << "the last column, not past the screen";
    EXPECT_EQ(cells.left, 37);
}

TEST_F(DialogDrawing, AFrameShowsTheFillTheSkinFramesAndOutlinesAndAQuietPassWritesNothing) {
    // A dialog at (100, 100) with a push button whose frames start at 40, and a default button.
    DialogControl* d =
        load_row({root(100, 100, 64, 48), ctl(1, 2, 8, 8, 31, 23, 0x8), ctl(2, 1, 40, 8, 55, 23, 0x8)});
    dialog_find_control(d, 1)->frame_base = 40;
    dialog_find_control(d, 2)->frame_base = 60;
    dialog_open(d, nullptr);
    refresh_screen();
    const struct {
        int     x, y;
        uint8_t colour;
    } expected[] = {
        {99, 99, 0},      // outside the dialog: untouched
        {100, 100, 212},  // the dialog's fill, interface colour 12
        {163, 147, 212},
        {164, 148, 0},
        {108, 108, 41},  // frame base + 1: the normal look
        {115, 115, 41},  // an 8 x 8 frame
        {116, 116, 212},
        {140, 108, 216},  // nothing has the focus: the default button's ring (16) over its
                          // outline
        {141, 109, 61},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(pixel(e.x, e.y), e.colour) << e.x << ", " << e.y;
    }

    std::fill(screen_.begin(), screen_.end(), uint8_t{77});
    refresh_screen();
    EXPECT_TRUE(std::all_of(screen_.begin(), screen_.end(), [](uint8_t p) { return p == 77; }))
        << "nothing dirty: no pixel written";

    DialogControl* button = dialog_find_control(d, 1);
    button->flags |= kCtrlPressed;
    control_invalidate(button);
    refresh_screen();
    EXPECT_EQ(pixel(108, 108), 42) << "frame base + 2 while pressed";
    EXPECT_EQ(pixel(100, 100), 212) << "the cell of the button is redrawn with the fill";
    EXPECT_EQ(pixel(163, 147), 77) << "cells away from the button stay as they were";
}

TEST_F(DialogDrawing, AControlInvalidatedWhileHiddenIsDrawnWhenItAppears) {
    // A push button whose 8 x 8 frames start at 40.
    DialogControl* d                      = load_row({root(0, 0, 64, 96), ctl(1, 2, 8, 40, 31, 71, 0x8)});
    dialog_find_control(d, 1)->frame_base = 40;
    dialog_open(d, nullptr);
    refresh_screen();
    DialogControl* button = dialog_find_control(d, 1);
    control_hide(button);
    refresh_screen();
    control_invalidate(button);  // a change while hidden: the redraw skips it
    refresh_screen();
    std::fill(screen_.begin(), screen_.end(), uint8_t{77});
    control_show(button);
    refresh_screen();
    EXPECT_EQ(pixel(8, 40), 41);
    EXPECT_EQ(pixel(15, 47), 41);
}

TEST_F(DialogDrawing, APopupComposedIntoTheMenuReachesTheScreenThroughTheMenusBuffer) {
    DialogControl* menu  = load_row({root(0, 0, 320, 240)});
    DialogControl* popup = load_row({root(32, 32, 64, 64, 0x8000008)});
    dialog_open(menu, nullptr);
    dialog_open(popup, nullptr);
    refresh_screen();
    EXPECT_EQ(pixel(40, 40), 212);
    EXPECT_EQ(menu->dialog.back.data[40 * 320 + 40], 212) << "the popup was drawn into the menu's buffer";
}

// A dialog copied onto the screen is part of the screen's scene: the recorder gets the copy as raw rows of
// the dialog's picture, and the screen takes the copy too, also while the GPU draws the scene (outside the
// game view the screen's own pixels are shown). A popup composed into another dialog's buffer is no draw
// onto the screen; it reaches the scene inside the menu's copy.
TEST_F(DialogDrawing, ADialogCopiedOntoTheScreenIsInTheScreensSceneAndOnTheScreen) {
    int kept_width = 0, kept_height = 0;
    frame_size(&kept_width, &kept_height);
    CBitmap* const kept_surface = current_surface;
    for (const bool gpu_drawing : {false, true}) {
        DialogControl* menu  = load_row({root(16, 8, 320, 240)});
        DialogControl* popup = load_row({root(48, 40, 64, 64, 0x8000008)});
        dialog_open(menu, nullptr);
        dialog_open(popup, nullptr);
        set_scene_mode(kSceneModeScreen, gpu_drawing);
        set_scene_presenter_active(true);
        reset_scene_tileset();
        set_frame_width(640);
        current_surface = &screen_bitmap;
        ASSERT_TRUE(begin_scene());
        std::fill(screen_.begin(), screen_.end(), uint8_t{77});
        dialogs_invalidate_all();
        dialog_layer_draw(nullptr, nullptr);
        std::vector<uint8_t> mask(static_cast<size_t>(640) * 480, 1);
        finish_scene_frame(mask.data(), 640, 480);
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(pixel(16, 8), 212) << "the screen has the menu's picture, GPU drawing " << gpu_drawing;
        EXPECT_EQ(pixel(50, 42), 212);
        EXPECT_EQ(pixel(15, 8), 77);
        std::vector<const PortScenePrim*> blits;
        for (uint32_t i = 0; i < list->primCount; ++i) {
            if ((list->prims[i].kind & 0xFF) == kScenePrimBlit) {
                blits.push_back(&list->prims[i]);
            }
        }
        // The menu's copy, in one or more bands of its rows (what an earlier test left on the screen's
        // layers can split the redrawn area), and no copy of the popup into the menu.
        std::sort(blits.begin(), blits.end(),
                  [](const PortScenePrim* a, const PortScenePrim* b) { return a->y < b->y; });
        ASSERT_FALSE(blits.empty());
        int next_row = 8;
        for (const PortScenePrim* blit : blits) {
            const int rows = static_cast<int>(blit->clip1 >> 16);
            EXPECT_EQ(blit->x, 16) << "the menu's copy, not the popup's into the menu";
            EXPECT_EQ(blit->y, next_row);
            EXPECT_EQ(blit->clip1 & 0xFFFF, 320u);
            EXPECT_EQ(blit->param, 0u) << "a plain copy";
            ASSERT_LE(static_cast<size_t>(blit->table) + 320 * rows, static_cast<size_t>(list->rawSize));
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < 320; ++x) {
                    ASSERT_EQ(list->raw[blit->table + y * 320 + x], pixel(16 + x, blit->y + y))
                        << x << ", " << y;
                }
            }
            next_row = blit->y + rows;
        }
        EXPECT_EQ(next_row, 8 + 240) << "the whole menu";
        set_scene_presenter_active(false);
        set_scene_mode(-1, false);
        clear_scene_images();
        clear_cover_mask();
        current_surface = kept_surface;
        dialogs_reset();
    }
    set_frame_width(kept_width);
}

// A dialog's own picture in one colour, so that the screen tells which dialog a pixel came from.
template <uint8_t Colour>
void fill_back(DialogControl* d, int, int, const DlgRect*) {
    std::fill(d->dialog.back.data, d->dialog.back.data + size_t{d->dialog.back.width} * d->dialog.back.height,
              Colour);
}

// Where two dialogs meet, the screen shows the one opened last, which takes the clicks there first: a menu
// opened in a game over the console's panels (background dialogs, blended onto the screen), a box over a
// menu. Beside the meeting each shows itself, and so it stays when the older one is drawn again alone.
TEST_F(DialogDrawing, TheDialogOpenedLastLiesOverTheOlderOnesWhereTheyMeet) {
    constexpr uint32_t kPlain = kCtrlVisible, kBackground = kCtrlVisible | kCtrlBackground;
    constexpr uint8_t  kOlder = 50, kNewer = 60;
    const struct {
        const char* what;
        uint32_t    older, newer;
    } cases[] = {
        {"a plain menu over a background panel", kBackground, kPlain},
        {"a background menu over a background panel", kBackground, kBackground},
        {"a plain box over a plain menu", kPlain, kPlain},
        {"a background box over a plain menu", kPlain, kBackground},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogControl* older = load_row({root(0, 200, 320, 280, c.older)});
        DialogControl* newer = load_row({root(160, 100, 256, 240, c.newer)});
        older->draw          = fill_back<kOlder>;
        newer->draw          = fill_back<kNewer>;
        dialog_open(older, nullptr);
        dialog_open(newer, nullptr);
        std::fill(screen_.begin(), screen_.end(), uint8_t{77});
        dialogs_invalidate_all();
        refresh_screen();
        EXPECT_EQ(pixel(200, 300), kNewer) << "where they meet";
        EXPECT_EQ(pixel(100, 300), kOlder) << "the older beside the newer";
        EXPECT_EQ(pixel(200, 150), kNewer) << "the newer above the older";
        EXPECT_EQ(pixel(100, 150), 77) << "outside both";
        control_invalidate(older);
        refresh_screen();
        EXPECT_EQ(pixel(200, 300), kNewer) << "the older drawn again";
        EXPECT_EQ(pixel(316, 476), kOlder);
        dialogs_reset();
    }
}

int  drawn = 0;
void count_draw(DialogControl*, int, int, const DlgRect*) {
    ++drawn;
}

TEST_F(DialogDrawing, PastTwoHundredFiftyFiveRectanglesTheRestIsDrawnAsOne) {
    std::vector<BuiltinControl> rows = {root(0, 0, 640, 480)};
    for (int i = 0; i < 300; ++i) {
        const int16_t x = static_cast<int16_t>((i % 20) * 32), y = static_cast<int16_t>((i / 20) * 32);
        rows.push_back(ctl(static_cast<int16_t>(i + 1), 9, x, y, static_cast<int16_t>(x + 3),
                           static_cast<int16_t>(y + 3), 0x8));
    }
    DialogControl* d = load_row(rows);
    dialog_open(d, nullptr);
    refresh_screen();
    for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
        c->draw = count_draw;
        control_invalidate(c);
    }
    ASSERT_GT(dirty_rects().size(), 255u);
    drawn = 0;
    refresh_screen();
    EXPECT_GE(drawn, 300);
    for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
        EXPECT_EQ(c->flags & kCtrlDirty, 0u) << c->id;
    }
}

}  // namespace
