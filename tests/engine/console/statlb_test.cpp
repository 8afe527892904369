/*
 * Runs the status list's dialog procedure on a small hand-built box, without a loaded console.
 * Opening the box with status_list_proc performs the init, which assigns draw functions and starts
 * the refresh timer. Each test then stores the box in status_list_box itself, because
 * status_list_close works on that global. One test puts a second dialog, run by count_clicks,
 * beneath the box to see which input gets past it.
 */
#include <gtest/gtest.h>

#include "engine/console/StatLB.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_setup.h"
#include "engine/shell/wndproc.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

using StatusListBox = DialogStage;

constexpr uint16_t kLabel  = 9;
constexpr uint16_t kButton = 2;
constexpr uint16_t kImage  = 10;

int clicks_below = 0;
// Answers 1 for a left press or a key, so the event ends here and is counted once. Everything else
// goes to dialog_proc, which lets the dialog open and close as usual.
int count_clicks(DialogControl* d, DialogEvent* e) {
    if (e->type == kEventLeftDown || e->type == kEventKeyDown) {
        ++clicks_below;
        return 1;
    }
    return dialog_proc(d, e);
}

// A box with the ids the init treats and their neighbours, each of a type that shows that the id decides.
DialogControl* status_box() {
    // Ids -10 and -17 are the ends of the colour box range, -9 and -18 the labels just outside it.
    // The button type of -10 must not keep it from getting the colour box drawing.
    return load_row({root(100, 100, 200, 120), ctl(-10, kButton, 0, 0, 9, 9, 0x8),
                     ctl(-17, kLabel, 10, 0, 19, 9, 0x8), ctl(-9, kLabel, 20, 0, 29, 9, 0x8),
                     ctl(-18, kLabel, 30, 0, 39, 9, 0x8), ctl(-48, kLabel, 40, 0, 49, 9, 0x8),
                     ctl(-49, kImage, 50, 0, 59, 9, 0x8), ctl(5, kButton, 60, 0, 69, 9, 0x8),
                     ctl(6, kLabel, 70, 0, 79, 9, 0x8)});
}

TEST_F(StatusListBox, TheInitGivesDrawFunctionsByIdBeforeTypeAndStartsTheRefreshTimer) {
    local_race         = 1;  // a replay's race: the gas icon takes frame 2
    DialogControl* box = status_box();
    ASSERT_NE(box, nullptr);
    // Taken before the init, to show later that a plain button keeps the draw function it had.
    const ControlDraw button_draw        = dialog_find_control(box, 5)->draw;
    // A value other than 0, so that the 0 expected after the open proves that the init wrote it.
    dialog_find_control(box, -10)->value = 77;
    dialog_open(box, status_list_proc);
    status_list_box = box;
    local_race      = 2;  // read once, at the init

    struct Case {
        int         id;
        ControlDraw draw;
    };
    const Case cases[] = {
        {-10, draw_player_colour_box},
        {-17, draw_player_colour_box},
        {-9, draw_list_text},
        {-18, draw_list_text},
        {-48, draw_list_icon},
        {-49, draw_list_icon},
        {5, button_draw},
        {6, draw_list_text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialog_find_control(box, c.id)->draw, c.draw) << "control " << c.id;
    }
    EXPECT_EQ(dialog_find_control(box, -10)->value, 0u);
    EXPECT_EQ(dialog_find_control(box, -48)->value, 0u);
    // Race 1 gives 1 + 1 = 2. A race read again after the open would give 3.
    EXPECT_EQ(dialog_find_control(box, -49)->value, 2u);
    // Compared with the whole mask, so one missing flag fails the test.
    EXPECT_EQ(box->flags & kStatusListDialogFlags, kStatusListDialogFlags);
    EXPECT_TRUE(dialog_timer_exists(box, kStatusListTimer));

    status_list_close();
    EXPECT_EQ(status_list_box, nullptr);
    EXPECT_FALSE(dialog_is_open(box));
    status_list_close();  // nothing open: nothing happens
    EXPECT_EQ(status_list_box, nullptr);
    local_race = 0;
}

TEST_F(StatusListBox, KeysAndClicksPassThroughToTheDialogBeneath) {
    DialogControl* below = load_row({root(0, 0, 640, 480)});
    dialog_open(below, count_clicks);
    DialogControl* box = status_box();
    dialog_open(box, status_list_proc);
    status_list_box = box;

    // The point is (50, 5) inside the box, which lies on control -49, so an ordinary hit test
    // would find a control there.
    DialogEvent press = event(kEventLeftDown, 150, 105);
    EXPECT_EQ(dialog_control_at(box, &press), nullptr) << "never the control under the cursor";

    struct Case {
        uint16_t type;
        int      handled;
    };
    // Refused inputs answer 0 without the default handler; the others go to it.
    const Case cases[] = {{kEventKeyDown, 0},     {kEventKeyRepeat, 0},  {kEventMouseMove, 0},
                          {kEventLeftDown, 0},    {kEventLeftDouble, 0}, {kEventRightDown, 0},
                          {kEventRightDouble, 0}, {kEventChar, 0},       {kEventLeftUp, 0},
                          {kEventMiddleDown, 0}};
    for (const Case& c : cases) {
        DialogEvent e = event(c.type, 150, 105, 'A');
        // Called directly rather than dispatched, so the procedure's own answer is seen.
        EXPECT_EQ(status_list_proc(box, &e), c.handled) << "event type " << c.type;
    }
    DialogEvent query = event(kEventUser, 150, 105);
    query.user_code   = kUserQuery;
    EXPECT_EQ(status_list_proc(box, &query), 0);

    clicks_below = 0;
    // Sent through the open dialogs this time. The box lies on top, so a count of 2 means it let
    // both events go by.
    dispatch(kEventLeftDown, 150, 105);
    dispatch(kEventKeyDown, 150, 105, 'Q');
    EXPECT_EQ(clicks_below, 2) << "the press and the key reach the dialog beneath";
    status_list_close();
    dialog_close(below);
}

TEST_F(StatusListBox, NoRefreshRunsAfterTheClose) {
    DialogControl* box = status_box();
    dialog_open(box, status_list_proc);
    status_list_box = box;
    // Without this check, a timer that never started would also pass the test after the close.
    ASSERT_TRUE(dialog_timer_exists(box, kStatusListTimer));
    status_list_close();
    // The box is freed by its destroy; only its address is compared here.
    EXPECT_FALSE(dialog_timer_exists(box, kStatusListTimer));
    // Several refresh periods go by at once, so a timer left behind would be due in this poll and
    // run on the closed box.
    clock_now += 5000;
    dialog_poll_timers();
}

}  // namespace
