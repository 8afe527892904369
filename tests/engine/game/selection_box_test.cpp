// The drag box of selecting on the game view, in a game whose local player 0 sees every sprite: the box
// holds the mouse while it runs, draws its outline and ends in the units' selection rules.
#include "engine/game/selection_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/game/game_events.h"
#include "engine/map/view_services.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/tech/DatTables.h"
#include "engine/video/vidblit.h"
#include "tests/support/event_watch.h"
#include "tests/support/plain_view.h"
#include "tests/support/selection_stage.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// The selections' commands stay in the turn buffer, emptied after each test: these tests look at what the
// local selection becomes.
class SelectionBox : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        selection_stage::start_selections();
    }
    void TearDown() override {
        empty_turn_buffer();
        selection_stage::end_selections();
    }
    CUnit* make(int type, int x, int y, int player = 0) {
        return selection_stage::seen_unit(type, x, y, player);
    }
    Scene scene_;
};

// The view is scrolled 100 pixels right and 50 down, 640 x 400 pixels, showing map pixels 100..739 x
// 50..449.
void show_shifted_view() {
    plain_view::show(100, 50, 400);
}

TEST_F(SelectionBox, DraggingABoxSelectsOnReleaseAndASmallBoxClicks) {
    show_shifted_view();
    CUnit* a = make(kSoldier, 200, 200);
    CUnit* b = make(kSoldier, 240, 200);
    on_selection_drag_start(50, 100, false);
    EXPECT_FALSE(selection_box_dragging());
    update_selection_box(200, 200);
    EXPECT_TRUE(selection_box_dragging()) << "the message pump leaves the mouse to the drag";
    on_selection_drag_end(200, 200);
    EXPECT_FALSE(selection_box_dragging());
    EXPECT_EQ(local_selection_count(), 2);

    on_selection_drag_start(140, 150, false);
    on_selection_drag_end(142, 152);
    EXPECT_EQ(local_selection_count(), 1) << "a box of 4 pixels or less is a click";
    EXPECT_EQ(local_selection_unit(0), b);
    (void)a;
    plain_view::hide();
}

int  game_moves = 0;
void game_mouse_move(DialogEvent*) {
    ++game_moves;
}

// While a drag runs it holds the mouse: its handlers replace the game's, the cursor stays in the game view,
// and the release or a tear-down gives everything back. The second press of a double click picks the type.
TEST_F(SelectionBox, ADragHoldsTheMouseDrawsItsBoxAndGivesItBack) {
    show_shifted_view();
    CUnit* a     = make(kSoldier, 200, 200);
    CUnit* b     = make(kSoldier, 240, 200);
    CUnit* other = make(kWorker, 280, 200);
    set_input_handler(kEventMouseMove, &game_mouse_move);
    set_input_handler(kEventLeftUp, nullptr);

    DialogEvent press{};
    press.type = kEventLeftDown;
    press.x    = 50;
    press.y    = 100;
    on_selection_drag_start(&press);
    KovelRect clip{};
    ASSERT_TRUE(clipped_cursor_rect(&clip));
    EXPECT_EQ(clip.right, 640);
    EXPECT_EQ(clip.bottom, 400);
    ASSERT_NE(input_handler(kEventMouseMove), nullptr);
    EXPECT_NE(input_handler(kEventMouseMove), &game_mouse_move);

    DialogEvent move = press;
    move.type        = kEventMouseMove;
    move.x           = 200;
    move.y           = 160;
    input_handler(kEventMouseMove)(&move);
    EXPECT_EQ(game_moves, 0) << "the drag has the mouse";
    EXPECT_TRUE(selection_box_dragging());

    // Drawn as an outline of the box's corners, inclusive, in the selection colour.
    std::vector<uint8_t> pixels(640 * 480, 0);
    CBitmap              screen{640, 480, pixels.data()};
    current_surface = &screen;
    {
        // The screen draws the outline as it hears the box drawn, once, at the box's corners.
        test_support::EventWatch<DragBoxDrawn, DragBoxDrawnPlace> drawn(drag_box_drawn);
        EXPECT_TRUE(drawn.filled(DragBoxDrawnPlace::screen));
        draw_selection_box();
        EXPECT_EQ(drawn.heard.size(), 1u);
        if (!drawn.heard.empty()) {
            EXPECT_EQ(drawn.heard[0].event.x, 50);
            EXPECT_EQ(drawn.heard[0].event.y, 100);
            EXPECT_EQ(drawn.heard[0].event.width, 151);
            EXPECT_EQ(drawn.heard[0].event.height, 61);
        }
    }
    current_surface    = nullptr;
    const uint8_t line = pixels[100 * 640 + 50];
    EXPECT_NE(line, 0);
    EXPECT_EQ(pixels[160 * 640 + 200], line);
    EXPECT_EQ(pixels[130 * 640 + 200], line);
    EXPECT_EQ(pixels[130 * 640 + 100], 0) << "the inside is left alone";
    EXPECT_EQ(pixels[161 * 640 + 201], 0);

    DialogEvent release = move;
    release.type        = kEventLeftUp;
    input_handler(kEventLeftUp)(&release);
    EXPECT_FALSE(selection_box_dragging());
    EXPECT_EQ(local_selection_count(), 3);
    EXPECT_EQ(input_handler(kEventMouseMove), &game_mouse_move) << "the game's handlers are back";
    EXPECT_EQ(input_handler(kEventLeftUp), nullptr);
    EXPECT_FALSE(clipped_cursor_rect(&clip));

    // A press and release on a soldier picks it; a double click on it then picks every soldier in view.
    for (uint16_t kind : {kEventLeftDown, kEventLeftDouble}) {
        DialogEvent click{};
        click.type = kind;
        click.x    = 100;
        click.y    = 150;
        on_selection_drag_start(&click);
        click.type = kEventLeftUp;
        input_handler(kEventLeftUp)(&click);
    }
    EXPECT_EQ(local_selection_count(), 2);
    EXPECT_TRUE(unit_locally_selected(a));
    EXPECT_TRUE(unit_locally_selected(b));
    EXPECT_FALSE(unit_locally_selected(other));

    // Torn down before the release, the drag's cancel handler takes the box away.
    on_selection_drag_start(&press);
    input_handler(kEventMouseMove)(&move);
    reset_input_handlers();
    EXPECT_FALSE(selection_box_dragging());
    draw_selection_box();  // outside a drawing pass: an erase, harmless on no box
    plain_view::hide();
}

}  // namespace
