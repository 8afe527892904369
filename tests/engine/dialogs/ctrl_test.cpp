/*
 * Drives buttons, edit boxes, lists, scroll bars and combo boxes by synthetic input and checks
 * their fields, the mouse capture and the pixels drawn. The tests load a dialog from a row of
 * control records, open it and find its controls by id. They then either call a control's
 * functions directly or send events through dispatch, which picks the receiver by position,
 * capture or focus. Nothing moves by itself: pixels are read after refresh_screen, and timers run
 * when clock_now has been advanced and dialog_poll_timers is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

using DialogControls = DialogStage;

TEST_F(DialogControls, OptionButtonsClearTheirGroupOnlyAndCheckBoxesHoldOneOrZero) {
    DialogControl* d =
        load_row({root(0, 0, 200, 100), ctl(10, 3, 0, 0, 40, 9, 0x18), ctl(11, 3, 0, 10, 40, 19, 0x18),
                  ctl(12, 3, 0, 20, 40, 29, 0x18), ctl(13, 4, 0, 30, 40, 39, 0x18)});
    dialog_open(d, nullptr);
    DialogControl* check = dialog_find_control(d, 13);
    control_set_value(check, 5);
    EXPECT_EQ(check->value, 1u) << "a set value of 5 holds 1";
    // Writing the fields directly sets two buttons of the group at once, so choosing the one
    // between them has to clear a neighbour on either side.
    dialog_find_control(d, 10)->value = 1;
    dialog_find_control(d, 12)->value = 1;
    control_set_value(dialog_find_control(d, 11), 1);
    EXPECT_EQ(dialog_find_control(d, 10)->value, 0u);
    EXPECT_EQ(dialog_find_control(d, 11)->value, 1u);
    EXPECT_EQ(dialog_find_control(d, 12)->value, 0u);
    EXPECT_EQ(check->value, 1u) << "the check box after the group is left alone";
    control_send_user_event(check, kUserActivate, 0);
    EXPECT_EQ(check->value, 0u) << "activation toggles";
}

// Global because a control's handler is a plain function with no room for a test's own data; each
// case sets it back to 0.
int activations = 0;
int count_activate(DialogControl* c, DialogEvent* e) {
    if (e->type == kEventUser && e->user_code == kUserActivate) {
        ++activations;
    }
    // The event still goes to the button's own procedure, so pressing, capture and release work as
    // without the counter.
    return button_proc(c, e);
}

TEST_F(DialogControls, AButtonActivatesOnlyWhenReleasedOverIt) {
    // The button spans x 10 to 49: 20 is on it, 150 is off it. In the third case the pointer
    // leaves the button while it is held and comes back before the release, which still activates
    // it.
    const struct {
        int  release_x;
        bool back_on_first;
        int  activations;
    } cases[] = {{20, false, 1}, {150, false, 0}, {20, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release_x);
        DialogControl* d = load_row({root(0, 0, 200, 100), ctl(1, 2, 10, 10, 49, 29, 0x18)});
        dialog_open(d, nullptr);
        // Replaced only after dialog_open, so the events of opening went to the handler the dialog
        // gave the button.
        dialog_find_control(d, 1)->handler = count_activate;
        activations                        = 0;
        dispatch(kEventLeftDown, 20, 20);
        EXPECT_NE(dialog_find_control(d, 1)->flags & kCtrlPressed, 0u);
        if (c.back_on_first) {
            dispatch(kEventMouseMove, 150, 20);
            EXPECT_EQ(dialog_find_control(d, 1)->flags & kCtrlPressed, 0u) << "off the button: not pressed";
        }
        dispatch(kEventMouseMove, c.release_x, 20);
        dispatch(kEventLeftUp, c.release_x, 20);
        EXPECT_EQ(activations, c.activations);
        // Holds for the release at 150 too: the button must give up the mouse even when it does
        // not activate, or it would keep taking later releases.
        EXPECT_EQ(captured_control(kEventLeftUp), nullptr);
        dialog_close(d);
    }
}

TEST_F(DialogControls, ADisabledButtonIsNeverPressed) {
    DialogControl* d = load_row({root(0, 0, 200, 100), ctl(1, 2, 10, 10, 49, 29, 0x18)});
    dialog_open(d, nullptr);
    control_disable(dialog_find_control(d, 1));
    dispatch(kEventLeftDown, 20, 20);
    EXPECT_EQ(dialog_find_control(d, 1)->flags & kCtrlPressed, 0u);
}

TEST_F(DialogControls, AnimatedButtonTextGoesFromTheFirstColourTableToTheSecondWithTheHoverLevel) {
    const std::string text = "Skor";
    BuiltinControl    anim = ctl(1, 14, 20, 20, 99, 39, 0x18, &text);
    anim.more[2]           = 79;  // the text rectangle, relative to the control
    anim.more[3]           = 19;
    DialogControl* d       = load_row({root(0, 0, 200, 100), anim});
    dialog_open(d, nullptr);
    DialogControl* button = dialog_find_control(d, 1);
    // Glyph pixels are entry 1 of the colour table: 100 + 8 x table + 1 in this stage.
    const struct {
        int16_t level;
        // Level 0 draws with table 1, 100 + 8 x 1 + 1 = 109, and level 100 with table 2, 100 + 8 x
        // 2 + 1 = 117.
        uint8_t colour;
    } cases[] = {{0, 109}, {100, 117}};
    for (const auto& c : cases) {
        button->anim.hover_level = c.level;
        // Writing hover_level directly marks nothing for redrawing, so the button is invalidated
        // by hand before the refresh.
        control_invalidate(button);
        refresh_screen();
        EXPECT_EQ(pixel(20, 20), c.colour) << c.level;
    }
    // Slot 9 is entry 1 of table 1 (8 x 1 + 1). The last draw put colour 117 on the screen, so
    // this shows that the change of colours does not outlast the drawing.
    EXPECT_EQ(font_colour_tables[9], 109) << "the first table gets its own colours back";
}

class EditBoxes : public DialogStage {
protected:
    DialogControl* open_box() {
        d_ = load_row({root(0, 0, 300, 100), ctl(1, 8, 10, 10, 289, 29, 0x18)});
        dialog_open(d_, nullptr);
        return dialog_find_control(d_, 1);
    }
    // Sends one character event for each byte, so a UTF-8 character would arrive as several
    // events. The cast keeps bytes above 127 from turning negative where char is signed.
    static void type(const char* text) {
        for (const char* p = text; *p != 0; ++p) {
            dispatch(kEventChar, 0, 0, static_cast<uint8_t>(*p));
        }
    }
    DialogControl* d_ = nullptr;
};

TEST_F(EditBoxes, InsertAndOverwriteModesAndTheirColours) {
    DialogControl* box = open_box();
    // The upper four bits of state hold the colour: 1 while inserting, 0 while overwriting.
    EXPECT_EQ(box->edit.state >> 4, 1) << "opened in insert mode, colour 1";
    type("abc");
    dispatch(kEventKeyDown, 0, 0, 36);  // Home
    type("x");
    EXPECT_STREQ(box->text, "xabc");

    edit_box_set_text(box, "abc");
    dispatch(kEventKeyDown, 0, 0, 45);  // Insert: overwrite
    EXPECT_EQ(box->edit.state >> 4, 0);
    // Setting the text leaves the caret at its end, so Home is needed again; without it there
    // would be no letter under the caret for x to replace.
    dispatch(kEventKeyDown, 0, 0, 36);
    type("x");
    EXPECT_STREQ(box->text, "xbc");
    EXPECT_EQ(dispatch(kEventChar, 0, 0, fixture::kTestFontMissing), 0)
        << "a letter the font lacks is refused";
    EXPECT_STREQ(box->text, "xbc");
}

TEST_F(EditBoxes, EditingNeverSplitsAUtf8Character) {
    DialogControl* box = open_box();
    // Four bytes for three characters: a at 0, the accented letter at 1 and 2, z at 3. Right moves
    // the caret to 1, and Delete has to take bytes 1 and 2 together.
    edit_box_set_text(box, "a\xC3\xA9z");  // a, e-acute, z
    dispatch(kEventKeyDown, 0, 0, 36);
    dispatch(kEventKeyDown, 0, 0, 39);  // Right: after a
    dispatch(kEventKeyDown, 0, 0, 46);  // Delete removes both bytes
    EXPECT_STREQ(box->text, "az");
    edit_box_set_text(box, "a\xC3\xA9");
    type("\b");
    EXPECT_STREQ(box->text, "a") << "Backspace takes the whole character";
    dispatch(kEventKeyDown, 0, 0, 35);
    // The caret counts bytes from the start of the text, so End after one letter gives 1.
    EXPECT_EQ(box->edit.caret, 1);

    // 254 + 2 + 44 = 300 bytes for a box that holds 255. The accented letter would take the 255th
    // and 256th, so the cut falls before it, and one byte stays free for the first k typed below.
    std::string long_text(254, 'k');
    long_text += "\xC3\xA9";  // a two-byte character across byte 255
    long_text += std::string(44, 'k');
    edit_box_set_text(box, long_text.c_str());
    EXPECT_EQ(std::strlen(box->text), 254u) << "cut before the character that byte 255 would split";
    EXPECT_EQ(box->edit.caret, 254);
    type("k");
    EXPECT_EQ(std::strlen(box->text), 255u);
    type("k");
    EXPECT_EQ(std::strlen(box->text), 255u) << "a full box ignores typing";
}

TEST_F(EditBoxes, TheCaretBlinksAndTheViewKeepsItInSight) {
    DialogControl* box = open_box();
    dialog_set_focus(box);
    // An edit box uses kCtrlPressed for the caret's visible phase, not for a mouse press.
    EXPECT_NE(box->flags & kCtrlPressed, 0u) << "the caret shows on focus";
    // The clock steps just past each phase: the shown caret has gone after 501, and the hidden one
    // is back after another 251.
    clock_now += 501;
    dialog_poll_timers();
    EXPECT_EQ(box->flags & kCtrlPressed, 0u);
    clock_now += 251;
    dialog_poll_timers();
    EXPECT_NE(box->flags & kCtrlPressed, 0u);
    // The box is 280 pixels wide, so 120 letters overflow it as soon as each takes 3 pixels or
    // more.
    type(std::string(120, 'w').c_str());
    refresh_screen();
    EXPECT_GT(box->edit.view_start, 0) << "the menus' fonts scroll the view to the caret";
}

class Lists : public DialogStage {
protected:
    DialogControl* open_list(int16_t height, uint16_t type = 12) {
        // Edges are inclusive, hence the - 1: a height of 100 gives rows 10 to 109.
        d_ = load_row(
            {root(0, 0, 300, 400), ctl(1, type, 10, 10, 149, static_cast<int16_t>(10 + height - 1), 0x18)});
        dialog_open(d_, nullptr);
        return dialog_find_control(d_, 1);
    }
    DialogControl* d_ = nullptr;
};

TEST_F(Lists, LinesFitTheHeightAndAScrollBarAppearsWhenItemsOverflow) {
    DialogControl* list = open_list(100);
    EXPECT_EQ(list->list.line_height, fixture::kTestFontHeight);
    // Integer division: a line that would fit only in part is not counted.
    EXPECT_EQ(list->list.visible_lines, 100 / fixture::kTestFontHeight);
    // The bar exists from the start and is merely hidden; adding and clearing items only switches
    // its visible flag.
    ASSERT_NE(list->list.scroll_bar, nullptr);
    EXPECT_EQ(list->list.scroll_bar->flags & kCtrlVisible, 0u);
    const int16_t right = list->rect.right;
    for (int i = 0; i < 20; ++i) {
        list_box_add_item(list, "Skor", 0);
    }
    EXPECT_NE(list->list.scroll_bar->flags & kCtrlVisible, 0u);
    // The list gives up the bar's width and a gap of 3 pixels on its right, and takes them back
    // once the bar hides.
    EXPECT_EQ(list->rect.right, right - (rect_width(list->list.scroll_bar->rect) + 3));
    list_box_clear(list);
    EXPECT_EQ(list->list.scroll_bar->flags & kCtrlVisible, 0u);
    EXPECT_EQ(list->rect.right, right) << "widened back";
}

TEST_F(Lists, FullListsRemovalsAndPrefixes) {
    DialogControl* list = open_list(100);
    for (int i = 0; i < kListCapacity; ++i) {
        // Adding returns the new item's index. ASSERT ends the test at the first mismatch instead
        // of reporting it for each later item.
        ASSERT_EQ(list_box_add_item(list, "Velkar", 0), i);
    }
    EXPECT_EQ(list_box_add_item(list, "one too many", 0), kNoItem);
    EXPECT_EQ(list_box_get_count(list), kListCapacity);
    list_box_clear(list);

    list_box_add_item(list, "Velkar", kItemOwnsText);
    list_box_add_item(list, "", 0);
    list_box_add_item(list, "Abyss gate", 0);
    list_box_add_item(list, "Aurelic", 0);
    // The search ignores case and passes over the empty item at 1. It also moves the selection: to
    // the match, or to kNoItem when nothing matches.
    EXPECT_EQ(list_box_find_prefix(list, "ab"), 2);
    EXPECT_EQ(list_box_get_selection(list), 2);
    EXPECT_EQ(list_box_find_prefix(list, "zz"), kNoItem);
    EXPECT_EQ(list_box_get_selection(list), kNoItem);

    list_box_select(list, 3);
    list_box_remove_selected(list);
    EXPECT_EQ(list_box_get_selection(list), 2) << "the new last item";
    // Removing an item above the selection moves the selection up with its item: "Abyss gate" goes
    // from 2 to 1, which the last check relies on.
    EXPECT_EQ(list_box_remove_item(list, 0), nullptr) << "an owned text is freed, not returned";
    EXPECT_EQ(list_box_remove_item(list, kNoItem), nullptr);
    list_box_select(list, 200);
    EXPECT_EQ(list_box_get_selection(list), 1) << "an index past the count does nothing";
}

TEST_F(Lists, KeysMoveTheSelection) {
    DialogControl* list = open_list(40);
    for (int i = 0; i < 10; ++i) {
        list_box_add_item(list, "Aurelic", 0);
    }
    list_box_select(list, 0);
    dialog_set_focus(list);
    const struct {
        uint16_t key;
        // Each step starts from the selection the one before left. Down at 9 and Up at 0 stay
        // where they are, without wrapping round, and Page Down from 0 goes to 4.
        int      selection;
    } steps[] = {{40, 1}, {35, 9}, {40, 9}, {36, 0}, {38, 0}, {34, 4}};
    for (const auto& s : steps) {
        dispatch(kEventKeyDown, 0, 0, s.key);
        EXPECT_EQ(list_box_get_selection(list), s.selection) << s.key;
    }
}

int  last_position = -1;
void note_position(DialogControl*, int position, int, int) {
    last_position = position;
}

TEST_F(Lists, ScrollBarsClampAndReportTheirPosition) {
    DialogControl* d = load_row({root(0, 0, 300, 300)});
    dialog_open(d, nullptr);
    DialogControl* bar = scroll_bar_create(d, note_position, kCtrlVScrollBar, 200);
    ASSERT_NE(bar, nullptr);
    bar->rect.right = 15;
    scroll_bar_set_range(bar, 0, 100, 0);
    scroll_bar_set_steps(bar, 10, 1);
    scroll_bar_set_pos(bar, 95);
    // 95 plus the page step of 10 would be 105, so the position stops at the range's end; the
    // callback hears the clamped 100, not 105.
    DialogEvent page_down = event(kEventKeyDown, 0, 0, 34);
    EXPECT_EQ(scroll_bar_proc(bar, &page_down), 1);
    EXPECT_EQ(scroll_bar_get_pos(bar), 100);
    EXPECT_EQ(last_position, 100);
    scroll_bar_set_pos(bar, -40);
    EXPECT_EQ(scroll_bar_get_pos(bar), 0);
    EXPECT_EQ(scroll_bar_thumb_offset(bar), 0);
    scroll_bar_set_pos(bar, 100);
    // The offset runs from 0 at the range's start to the whole track length at its end.
    EXPECT_EQ(scroll_bar_thumb_offset(bar), scroll_bar_track_length(bar));
    // The test frees the bar it created itself.
    kovel_free(bar, "test", __LINE__, 0);
}

TEST_F(Lists, AComboNearTheBottomOpensUpward) {
    d_ =
        load_row({root(0, 0, 300, 100), ctl(1, 13, 10, 80, 149, 89, 0x18), ctl(2, 13, 10, 5, 149, 14, 0x18)});
    dialog_open(d_, nullptr);
    DialogControl* low  = dialog_find_control(d_, 1);
    DialogControl* high = dialog_find_control(d_, 2);
    for (DialogControl* c : {low, high}) {
        list_box_add_item(c, "Velkar", 0);
        list_box_add_item(c, "Skor", 0);
    }
    // Bit 0 of drop_flags means that the list opens upward. The dialog is 100 high: the box at 80
    // to 89 has too little room below for its two rows, the one at 5 to 14 has enough.
    EXPECT_EQ(low->list.drop_flags & 1, 1);
    EXPECT_EQ(high->list.drop_flags & 1, 0);
    dispatch(kEventLeftDown, 20, 82);
    EXPECT_NE(low->flags & kCtrlComboOpen, 0u);
    // An open combo box enlarges its own rectangle to take in the list, so here its top rises;
    // closing must bring it back to 80.
    EXPECT_LT(low->rect.top, 80) << "it grew upward";
    refresh_screen();
    dispatch(kEventLeftUp, 20, 82);
    EXPECT_NE(low->flags & kCtrlComboOpen, 0u) << "a click on the box leaves the list open to pick from";
    EXPECT_LT(low->rect.top, 80);
    // 82 still hits the closed box's row, which now lies at the bottom of the enlarged rectangle.
    dispatch(kEventLeftDown, 20, 82);
    dispatch(kEventLeftUp, 20, 82);
    EXPECT_EQ(low->flags & kCtrlComboOpen, 0u) << "a second click on the box closes it";
    EXPECT_EQ(low->rect.top, 80);
}

// A combo box above a button that has the focus, its four races shown downward, the last one chosen.
class ComboPicks : public Lists {
protected:
    DialogControl* open_combo() {
        d_ = load_row(
            {root(0, 0, 300, 200), ctl(1, 2, 200, 100, 259, 119, 0x18), ctl(2, 13, 10, 5, 149, 14, 0x18)});
        dialog_open(d_, nullptr);
        DialogControl* c = dialog_find_control(d_, 2);
        for (const char* race : {"Velkar", "Skor", "Aurelic", "Random"}) {
            list_box_add_item(c, race, 0);
        }
        // Item 3 is the starting choice, so a case that picks nothing must end at 3, while the
        // cases that pick use rows 0 to 2.
        list_box_select(c, 3);
        // With the focus on the button, a press on the combo box also has to move the focus, as it
        // would in a dialog in use.
        dialog_set_focus(dialog_find_control(d_, 1));
        refresh_screen();
        return c;
    }
    // The middle of item i's row and of the closed box, in the screen's pixels.
    static int row_y(const DialogControl* c, int i) {
        // Measured from closed_top, since rect.top can move while the list is open. The + 1 skips
        // the closed box: with lines of 10, item 2 has its middle at 3 x 10 + 5 = 35 below
        // closed_top.
        return c->list.closed_top + (i + 1) * c->list.line_height + c->list.line_height / 2;
    }
    static int box_y(const DialogControl* c) { return c->list.closed_top + c->list.line_height / 2; }
};

TEST_F(ComboPicks, AnItemIsPickedByPressDragReleaseAndByClickClick) {
    constexpr int kBox = -1, kOutside = -2;  // where a step's event is, when not on a row
    struct Step {
        uint16_t type;
        int      at;
    };
    const struct {
        const char*       name;
        std::vector<Step> steps;
        int               selection;
    } cases[] = {
        {"press, drag and release in one pass of the pump", {{kEventLeftDown, kBox}, {kEventLeftUp, 2}}, 2},
        {"press, moves over the rows, release",
         {{kEventLeftDown, kBox}, {kEventMouseMove, 0}, {kEventMouseMove, 2}, {kEventLeftUp, 2}},
         2},
        {"press, drag off the list, release", {{kEventLeftDown, kBox}, {kEventLeftUp, kOutside}}, 3},
        {"click on the box, click on an item",
         {{kEventLeftDown, kBox}, {kEventLeftUp, kBox}, {kEventLeftDown, 1}, {kEventLeftUp, 1}},
         1},
        {"click on the box, hover, double click on an item",
         {{kEventLeftDown, kBox},
          {kEventLeftUp, kBox},
          {kEventMouseMove, 2},
          {kEventLeftDouble, 0},
          {kEventLeftUp, 0}},
         0},
        {"click on the box, click beside the list",
         {{kEventLeftDown, kBox}, {kEventLeftUp, kBox}, {kEventLeftDown, kOutside}, {kEventLeftUp, kOutside}},
         3},
        {"click on the box, click on the box again",
         {{kEventLeftDown, kBox}, {kEventLeftUp, kBox}, {kEventLeftDown, kBox}, {kEventLeftUp, kBox}},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogControl* combo = open_combo();
        for (const Step& s : c.steps) {
            // The point outside is (100, 150): within the combo box's columns but below its rows,
            // and left of the button, so it hits neither.
            const int y = s.at == kBox ? box_y(combo) : s.at == kOutside ? 150 : row_y(combo, s.at);
            dispatch(s.type, s.at == kOutside ? 100 : 40, y);
        }
        EXPECT_EQ(list_box_get_selection(combo), c.selection);
        EXPECT_EQ(combo->flags & kCtrlComboOpen, 0u) << "the list closed";
        // open_combo_box is shared by all dialogs, and each case loads a new one; a pointer left
        // here would refer to a control of the dialog closed below.
        EXPECT_EQ(open_combo_box, nullptr);
        EXPECT_EQ(captured_control(kEventLeftDown), nullptr) << "no press is held back for the list";
        EXPECT_EQ(captured_control(kEventLeftUp), nullptr);
        dialog_close(d_);
    }
}

TEST_F(ComboPicks, TheOpenListIsDrawnWholeWhenThePressMovesTheFocusToIt) {
    DialogControl* combo = open_combo();
    // This press opens the list and moves the focus from the button in one go, and both ask for
    // drawing; the refresh must still show all four rows.
    dispatch(kEventLeftDown, 40, box_y(combo));
    refresh_screen();
    // The skin's frames are blocks of their own number's colour: each row's bar starts with the drop-down's
    // middle row frame, the last with its end frame.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixel(combo->rect.left + 1, row_y(combo, i)), i == 3 ? 65 : 62) << "row " << i;
    }
    dispatch(kEventLeftUp, 40, row_y(combo, 1));
    refresh_screen();
    EXPECT_EQ(list_box_get_selection(combo), 1);
    // Row 1 showed 62 while the list was open, so another colour there means that the area under
    // the list was drawn again.
    EXPECT_NE(pixel(combo->rect.left + 1, row_y(combo, 1)), 62) << "the closed list leaves its rows";
}

}  // namespace
