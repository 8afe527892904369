/*
 * Tests the sliding of a dialog's controls and the popups that open over the menus. The slide
 * tests open a small dialog and call the tick function by hand, so each position can be checked
 * after a known number of ticks. The popup tests fill a script of steps first and then make the
 * popup call. That call returns only after the popup has closed, so whatever must be seen while it
 * is open is recorded by a step. A step returns true when it is done, and a test that runs several
 * scripts sets the script position back to zero before each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/screen.h"
#include "engine/menus/gluPopup.h"
#include "engine/menus/glue.h"
#include "engine/shell/init.h"
#include "engine/video/vidinimo.h"
#include "tests/engine/menus/glue_stage.h"

namespace {

using namespace glue_stage;
using namespace dialog_test;
using GluePopups = GlueStage;
// The slide state and the screen's fade are global, so both are put back here before the base
// class ends the stage. Otherwise one test's items or a dark screen would carry over into the next
// test.
class GlueSlides : public DialogStage {
protected:
    void TearDown() override {
        glue_screen_leave();  // the slide state, as a screen's end leaves it
        if (screen_faded_out()) {
            palette_fade_in(0);
        }
        DialogStage::TearDown();
    }
};

// Rectangles include their last column, so control 1, from 0 to 2, is 3 pixels wide and control 2,
// from 0 to 99, is 100. Direction 0 starts a control just outside the left edge, its right side at
// -1, which makes the way to go equal to the width.
TEST_F(GlueSlides, EachTickMovesAQuarterOfWhatIsLeftAndAtLeastFourPixels) {
    // Control 1 ends 3 pixels from the left edge, control 2 100 pixels; control 3 follows them and waits.
    DialogControl* d = load_row({root(0, 0, 640, 480), ctl(1, 9, 0, 10, 2, 20, 0x8),
                                 ctl(2, 9, 0, 30, 99, 40, 0x8), ctl(3, 9, 200, 10, 260, 20, 0x8)});
    dialog_open(d, nullptr);
    const GlueSlideItem items[2] = {{1, 0}, {2, 0}};
    ASSERT_TRUE(glue_slide_in_begin(d, items, 2, 0));
    DialogControl* one   = dialog_find_control(d, 1);
    DialogControl* two   = dialog_find_control(d, 2);
    DialogControl* three = dialog_find_control(d, 3);
    EXPECT_EQ(one->rect.right, -1);
    EXPECT_EQ(two->rect.right, -1);
    EXPECT_EQ(three->flags & kCtrlVisible, 0u) << "hidden until the slide-in ends";
    EXPECT_EQ(glue_slide_remaining(0), 3);
    EXPECT_EQ(glue_slide_remaining(1), 100);
    glue_slide_tick(d, 7);
    // A quarter of 3 is less than the four-pixel minimum, but the step is also cut to what is
    // left, so the control stops on its place and does not run past it.
    EXPECT_EQ(glue_slide_remaining(0), 0) << "3 left moves 3";
    EXPECT_EQ(one->rect.right, 2);
    EXPECT_EQ(glue_slide_remaining(1), 75) << "100 left moves 25";
    // The position follows from the start: -1 + 25 = 24.
    EXPECT_EQ(two->rect.right, 24);
    // At four pixels or more a tick, the 75 left need at most 19 ticks. The limit of 40 turns a
    // slide that never ends into a failed check instead of a hung test.
    for (int i = 0; i < 40 && glue_slide_remaining(1) > 0; ++i) {
        glue_slide_tick(d, 7);
    }
    EXPECT_EQ(two->rect.right, 99);
    EXPECT_NE(three->flags & kCtrlVisible, 0u) << "shown when the slide-in ended";
    // The slide-out leaves in the direction each came from, the step doubling, and closes the dialog.
    ASSERT_TRUE(glue_slide_out_begin(d));
    EXPECT_TRUE(glue_slide_closing());
    glue_slide_tick(d, 7);
    // The first tick moves 1 pixel and the second 2, so 99 becomes 98 and then 96. With the step
    // doubling, seven ticks add up to 127 pixels, more than the 100 to cover, so the limit of 20
    // further ticks is ample.
    EXPECT_EQ(two->rect.right, 98);
    glue_slide_tick(d, 7);
    EXPECT_EQ(two->rect.right, 96);
    for (int i = 0; i < 20 && dialog_is_open(d); ++i) {
        glue_slide_tick(d, 7);
    }
    EXPECT_FALSE(dialog_is_open(d));
}

TEST_F(GlueSlides, MoreThanTwentyItemsOrAMissingControlSlideNothing) {
    DialogControl* d = load_row({root(0, 0, 640, 480), ctl(1, 9, 100, 10, 120, 20, 0x8)});
    dialog_open(d, nullptr);
    // All 21 items name the same existing control, so only their number can be the reason for the
    // refusal. The same array with a count of 20 is accepted further down, which also shows that a
    // control may be named more than once.
    GlueSlideItem items[21];
    for (GlueSlideItem& i : items) {
        i = {1, 2};
    }
    EXPECT_FALSE(glue_slide_in_begin(d, items, 21, 0));
    // The first item is valid and the second names a control the dialog lacks. The whole list has
    // to be checked before anything moves, or control 1 would be left off its place.
    const GlueSlideItem missing[2] = {{1, 0}, {9, 1}};
    EXPECT_FALSE(glue_slide_in_begin(d, missing, 2, 0));
    EXPECT_EQ(glue_slide_count(), 0);
    EXPECT_EQ(dialog_find_control(d, 1)->rect.left, 100) << "nothing moved";
    EXPECT_TRUE(glue_slide_in_begin(d, items, 20, 40));
    glue_slide_tick(d, 7);
    // The way from the right side is 640 - 100 = 540. Two ticks use up the delay and the third
    // moves a quarter, 135, which leaves 405.
    EXPECT_EQ(glue_slide_remaining(0), 540) << "a delay of 40 ms waits two ticks";
    glue_slide_tick(d, 7);
    glue_slide_tick(d, 7);
    EXPECT_EQ(glue_slide_remaining(0), 405);
    dialog_close(d);
}

// A popup's place and its hit test: the middle of the 640 x 480 screen by its picture's size, and a
// rectangle that is that picture, so that a press on its last column or row reaches it and one a pixel past
// any edge passes it by.
void expect_centred_on_its_picture(DialogControl* popup) {
    // A failed ASSERT leaves only this helper, not the test that called it; here it keeps the
    // lines below from reading through a null popup.
    ASSERT_NE(popup, nullptr);
    const int w = popup->dialog.back.width, h = popup->dialog.back.height;
    const int left = popup->rect.left, top = popup->rect.top;
    EXPECT_EQ(left, (640 - w) / 2);
    EXPECT_EQ(top, (480 - h) / 2);
    // Right and bottom are the last column and row inside. A picture of 300 x 200 would give left
    // 170, top 140, right 469 and bottom 339.
    EXPECT_EQ(popup->rect.right, left + w - 1);
    EXPECT_EQ(popup->rect.bottom, top + h - 1);
    const struct {
        const char* where;
        int         x, y;
        bool        taken;
    } presses[] = {
        {"the first column and row", 0, 0, true},       {"the last column and row", w - 1, h - 1, true},
        {"right of the last column", w, h / 2, false},  {"below the last row", w / 2, h, false},
        {"left of the first column", -1, h / 2, false}, {"above the first row", w / 2, -1, false},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.where);
        // The table's places count from the popup's corner, while the event needs screen
        // coordinates.
        DialogEvent e = event(kEventLeftDown, left + p.x, top + p.y);
        EXPECT_EQ(dialog_control_at(popup, &e) != nullptr, p.taken);
    }
}

TEST_F(GluePopups, APopupStandsInTheMiddleOfTheScreenAndTakesPressesOnlyOnItsPicture) {
    dialog_idle_hook = &glue_idle_check_return;
    const struct {
        const char* what;
        int         button;
        void (*open)();
    } popups[] = {
        {"the message", kPopupOk, [] { glue_popup_ok("a message"); }},
        {"the question", kPopupOk, [] { glue_popup_ok_cancel("a question"); }},
        {"the game mode's choice", 6, [] { glue_popup_game_mode(); }},
    };
    for (const auto& p : popups) {
        SCOPED_TRACE(p.what);
        // Set by the script step, so that a popup which closed before the step ran cannot pass
        // unseen.
        bool checked = false;
        script       = {in_popup(p.button), check([&checked] {
                      checked = true;
                      expect_centred_on_its_picture(glue_current_popup());
                  }),
                        press(p.button)};
        script_at    = 0;
        p.open();
        EXPECT_TRUE(checked);
        EXPECT_EQ(glue_current_popup(), nullptr);
    }
}

// The second popup is opened from a step that runs inside the first one's call. The script's last
// two steps are then used up by the second popup while that step has not yet returned, so the
// inner call ends with OK before the outer one returns its Cancel.
TEST_F(GluePopups, OpeningAPopupClosesTheOpenOneWithCancel) {
    dialog_idle_hook = &glue_idle_check_return;
    int16_t inner    = 0;
    script           = {in_popup(kPopupCancel),
                        [&](DialogControl*) {
                  inner = static_cast<int16_t>(glue_popup_ok("second"));
                  return true;
              },
                        in_popup(kPopupOk), press(kPopupOk)};
    EXPECT_FALSE(glue_popup_ok_cancel("first"));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(glue_current_popup(), nullptr);
    EXPECT_EQ(open_dialog_count, 0);
}

TEST_F(GluePopups, TheTextEntryKeepsRoomForItsEndAndRefusesCharacters) {
    dialog_idle_hook = &glue_idle_check_return;
    // The size counts the terminating zero, so 25 keeps 24 characters. With no characters
    // disallowed by the caller, '*', '-', '?' and a leading space are still refused; the caller's
    // "e" comes on top of these.
    const struct {
        std::string typed;
        size_t      size;
        const char* disallowed;
        std::string kept;
    } cases[] = {
        {std::string(30, 'a'), 25, "", std::string(24, 'a')},
        {"a*b-c d?e", 25, "", "abc de"},
        {" lead", 25, "", "lead"},
        {"Kelm Fen", 25, "e", "Klm Fn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        char text[64] = "old";
        script        = {in_popup(4), type(c.typed), press(kPopupOk)};
        script_at     = 0;
        ASSERT_TRUE(glue_popup_edit("name?", text, c.size, c.disallowed));
        EXPECT_EQ(std::string(text), c.kept) << "the starting text is replaced by the first typed character";
    }
    // Cancel leaves the caller's text as it was.
    char text[25] = "kept";
    script        = {in_popup(kPopupCancel), type("xyz"), press(kPopupCancel)};
    script_at     = 0;
    EXPECT_FALSE(glue_popup_edit("name?", text, sizeof text, ""));
    EXPECT_STREQ(text, "kept");
}

TEST_F(GluePopups, TheHistoryListsReplayableMissions) {
    dialog_idle_hook              = &glue_idle_check_return;
    // An entry of zeros ends a list. For an empty list the answer is that end entry and not null,
    // which is kept for Cancel.
    const CampaignEntry none[]    = {{0, 0}};
    // With 2 as the furthest mission only the first entry counts: the second has no history text
    // and the third lies past the limit.
    const CampaignEntry one[]     = {{1, 5}, {2, 0}, {3, 7}, {0, 0}};
    const CampaignEntry several[] = {{1, 5}, {2, 6}, {3, 7}, {0, 0}};
    EXPECT_EQ(glue_popup_history(none, 9), &none[0]);
    // One mission reached with a history text: it is the answer and no popup opens.
    EXPECT_EQ(glue_popup_history(one, 2), &one[0]);
    EXPECT_EQ(passes, 0);
    script = {in_popup(6),
              [](DialogControl*) {
                  DialogControl* list = dialog_find_control(glue_current_popup(), 6);
                  EXPECT_EQ(list_box_get_count(list), 2) << "missions past the furthest are not listed";
                  EXPECT_STREQ(list_box_get_item_text(list, 1), "Mission 6");
                  list_box_select(list, 1);
                  return true;
              },
              press(kPopupOk)};
    // The answer points into the caller's own array, so that array has to outlive the use of it.
    EXPECT_EQ(glue_popup_history(several, 2), &several[1]);
    script    = {in_popup(6), press(kPopupCancel)};
    script_at = 0;
    EXPECT_EQ(glue_popup_history(several, 3), nullptr);
}

TEST_F(GluePopups, ATextTooLongForItsControlTakesSmallerFonts) {
    // A right side of -1 means a width of zero, and -20 a negative one. Neither can hold any text,
    // so the fitting has to end at the small font instead of searching on.
    const struct {
        int16_t     right;
        uint32_t    font;
        const char* text;
        uint32_t    fitted;
    } cases[] = {
        {300, kCtrlFontBold, "short", kCtrlFontBold},
        {40, kCtrlFontBold, "a text much too long for forty pixels in any font of these", kCtrlFontSmall},
        {-1, kCtrlFontLarge, "no width", kCtrlFontSmall},
        {-20, 0, "negative width", kCtrlFontSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialogControl* d     = load_row({root(0, 0, 400, 100), ctl(2, 9, 0, 0, c.right, 30, 0x8 | c.font)});
        DialogControl* label = dialog_find_control(d, 2);
        label->text          = const_cast<char*>(c.text);
        fit_text_font(label);
        EXPECT_EQ(label->flags & kCtrlFontFlags, c.fitted);
        // The text is a literal that the dialog does not own, so the pointer is taken out before
        // the dialog is freed.
        label->text = nullptr;
        kovel_free(d, "test", __LINE__, 0);
    }
}

}  // namespace
