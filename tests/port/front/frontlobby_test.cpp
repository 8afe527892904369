// The shared widgets of the set-up screens, run through the kit's frame with a fake input record: drop-downs
// (selection out of range, two of one name, the list's side, unavailable items, locked and attention kinds,
// Escape and outside clicks, 70 items), the segmented choice with every segment disabled, tooltips never in
// an element's first frame, team colours starting over, a chip's long name cut at the smallest size; and the
// painters' items against golden lists.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_input.h"

namespace {

// Stands at 0 for the whole run, since no test writes to it; any click timing read through this
// clock sees no time pass, and the machine's speed has no say.
uint64_t fake_ms = 0;
uint64_t read_fake_ms() {
    return fake_ms;
}

// The tolerance of 0.001 is finer than one 8-bit step (1/255, about 0.004), so two colours one
// step apart still count as different. Alpha is compared too, which lets a faded colour be told
// from its full one. The pointer must lead to four floats.
bool same_colour(const float* c, const PortColour& want) {
    return std::fabs(c[0] - want.r) < 1e-3f && std::fabs(c[1] - want.g) < 1e-3f &&
           std::fabs(c[2] - want.b) < 1e-3f && std::fabs(c[3] - want.a) < 1e-3f;
}

// Copies the current draw list, so the result stays readable after the next ui_draw_begin. A null
// list gives an empty vector without doing arithmetic on the null pointer.
std::vector<PortDrawItem> items_now() {
    int32_t             count = 0;
    const PortDrawItem* first = draw_items(&count);
    return first != nullptr ? std::vector<PortDrawItem>(first, first + count) : std::vector<PortDrawItem>{};
}

// The tests find a piece of text by its colour, as a draw item carries no string. A count
// therefore takes in all text of that colour on the screen, and a test has to choose a colour that
// nothing else there uses.
int32_t glyphs_of(const PortColour& colour) {
    int32_t n = 0;
    for (const PortDrawItem& item : items_now()) {
        n += item.shape[2] == kUiGlyph && same_colour(item.color, colour) ? 1 : 0;
    }
    return n;
}

// The kind is a float because it is compared directly with the item's shape[2] slot. The kinds are
// stored codes, so plain equality is right here, unlike for the colours.
int32_t shapes_of(const PortColour& colour, float kind) {
    int32_t n = 0;
    for (const PortDrawItem& item : items_now()) {
        n += item.shape[2] == kind && same_colour(item.color, colour) ? 1 : 0;
    }
    return n;
}

// A 1920 x 1080 drawing area (UI scale 1, so font-scaled v is 0.9 v), the designed palette, nothing open.
class FrontLobby : public ::testing::Test {
protected:
    // Several tests call this by hand at the top of each table case, to start the case with no
    // open drop-down, no pending tooltip and an empty last layout. It does not reset the drawing
    // area's size or the held button, so a case must leave those as it found them.
    void SetUp() override {
        set_ui_click_clock(&read_fake_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        ui_draw_begin(width_, height_);
        theme_apply(0, {});
        // Set after theme_apply, so the palette the tests compare with is the designed one
        // whatever theme_apply put there.
        theme_palette()         = theme_designed_palette();
        front_open_dropdown()   = {};
        front_tooltip_request() = {};
        // The layout answers "is the pointer over it" from the last frame laid out: an empty one, so no
        // element of an earlier test (or of this one, repeated) counts as laid out before.
        frame([] {}, -1, -1);
    }
    // Has to bear running twice in a row: the tests that loop over cases call it after the last
    // case, and the framework then calls it once more.
    void TearDown() override {
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        front_open_dropdown()   = {};
        front_tooltip_request() = {};
    }
    // One frame in the screens' order: the layout's start, the screen, then the tooltip and the outside
    // click's close.
    void frame(const std::function<void()>& build, float px, float py, bool pressed = false,
               bool released = false, std::vector<int32_t> keys = {}) {
        // The input record is filled before anything is declared, because the widgets read the
        // pointer, the button edges and the keys while the build runs.
        PortUiInput& in = test_support::set_frame_input(px, py, pressed, released, std::move(keys));
        ui_frame_stores_reset();
        ui_draw_begin(width_, height_);
        // The last argument says whether the button is down in this frame: pressed now, or held
        // from before and not released now. Over the three frames of a click it is false, true,
        // false, while held_ ends them as false, true, false.
        ui_begin_frame(px, py, pressed || (!released && held_));
        // The build has to run between the shared start and end. front_layout_end comes before
        // ui_end_layout because the tooltip it adds is itself part of the layout.
        front_layout_begin(nullptr);
        build();
        front_layout_end();
        ui_end_layout();
        held_ = pressed || (held_ && !released);
        // The record outlives this call, so the keys are dropped here and a key press counts for
        // one frame only.
        in.keys.clear();
    }
    // Hover, press, release at one place; the build runs every frame.
    void click(const std::function<void()>& build, float px, float py) {
        // The hovering frame is needed because hit tests use the boxes of the last frame laid out.
        // Without it, an element that has just appeared would have no box when the press arrives.
        // A value the build stores on each run ends up as the release frame's answer.
        frame(build, px, py);
        frame(build, px, py, true, false);
        frame(build, px, py, false, true);
    }
    // Takes effect at the next frame, which hands the size to ui_draw_begin.
    void set_area(int32_t w, int32_t h) {
        width_  = w;
        height_ = h;
    }

private:
    // Carries the button's state from one frame to the next, as a frame is told only about the
    // press and release edges.
    bool                         held_   = false;
    int32_t                      width_  = 1920;
    int32_t                      height_ = 1080;
    // A member and not a local of SetUp, so the folder exists before SetUp runs and lasts until
    // after TearDown.
    test_support::TestDataFolder data_;
};

// Places what `inside` declares at (x, y) of the drawing area.
void at(float x, float y, const std::function<void()>& inside) {
    // Packs the place into the id's index, so that two spots of one frame get different ids: (100,
    // 100) gives 409700 and (800, 100) gives 3276900. This holds while y stays below 4096; the
    // tallest area used here is 2600. The offsets are plain pixels, not font-scaled.
    PortUiElement spot     = ui_decl("spot", uint32_t(x) * 4096 + uint32_t(y));
    spot.floating.attachTo = kUiAttachRoot;
    spot.floating.offsetX  = x;
    spot.floating.offsetY  = y;
    spot.layout.direction  = kUiTopToBottom;
    spot.layout.childGap   = 0;
    ui_open(spot);
    inside();
    ui_close();
}

// Gives "Word 0" to "Word n-1", all different, and an empty list for 0.
std::vector<std::string> words(int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) {
        out.push_back("Word " + std::to_string(i));
    }
    return out;
}

// A drop-down of width 300 (270 pixels) at (100, 100): its button is 270 x 32.4.
constexpr float kButtonX = 110, kButtonY = 110;

// With three items the valid selections are 0 to 2, so -1 and 5 miss on either side. Neither may
// read outside the list, show text or light a row. A display text replaces the button's text even
// when the selection, here 9, names no item.
TEST_F(FrontLobby, SelectionOutOfRangeShowsNoTextAndHighlightsNoItem) {
    struct Case {
        const char* what;
        int32_t     selected;
        const char* display;
        int32_t     lit_rows;  // rows on the item hover colour with the pointer on the button
        bool        white_text;
    };
    const Case cases[] = {
        {"none chosen", -1, nullptr, 0, false},
        {"past the end", 5, nullptr, 0, false},
        {"one chosen", 1, nullptr, 1, true},
        {"past the end with a display text", 9, "Pick one", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::vector<std::string> list  = {"Ash", "Fen", "Weir"};
        // Captures by reference and runs once per frame, so the drop-down is declared anew with
        // the case's values each time.
        auto                           build = [&] {
            at(100, 100,
                                         [&] { ui_dropdown("map", 0, 300, list, c.selected, kDropdownNormal, nullptr, c.display, 0); });
        };
        click(build, kButtonX, kButtonY);
        // The open drop-down is known by one string: its name, a '#' and its index.
        ASSERT_EQ(front_open_dropdown(), "map#0");
        frame(build, kButtonX, kButtonY);
        // The pointer is on the button, so a lit row can only be the selected one: 1 for selection
        // 1, and 0 where the selection names no item.
        EXPECT_EQ(shapes_of(theme_palette().itemHover, kUiFilled), c.lit_rows);
        // The button's text is the only white text while the pointer rests on no item.
        EXPECT_EQ(glyphs_of(theme_palette().labelHovered) > 0, c.white_text);
        TearDown();
    }
}

// The name alone does not tell the two apart: the index is part of the open key and of the list's
// element id. As one string holds the open key, setting it for the second drop-down closes the
// first.
TEST_F(FrontLobby, TwoDropdownsOfOneNameOpenApart) {
    const std::vector<std::string> list  = {"Ash", "Fen"};
    // Starts at -2, a value the checks never expect, so the -1 tested at the end proves that the
    // calls ran and reported no choice.
    int32_t                        first = -2, second = -2;
    auto                           build = [&] {
        at(100, 100,
                                     [&] { first = ui_dropdown("team", 0, 300, list, 0, kDropdownNormal, nullptr, nullptr, 0); });
        at(800, 100,
                                     [&] { second = ui_dropdown("team", 1, 300, list, 0, kDropdownNormal, nullptr, nullptr, 0); });
    };
    click(build, kButtonX, kButtonY);
    EXPECT_EQ(front_open_dropdown(), "team#0");
    // A frame with the pointer away from both buttons, so that the list is laid out and its box
    // can be looked up.
    frame(build, 500, 500);
    EXPECT_TRUE(ui_element_box(ui_id("team_list", 0)).found);
    EXPECT_FALSE(ui_element_box(ui_id("team_list", 1)).found);
    click(build, 810, kButtonY);
    EXPECT_EQ(front_open_dropdown(), "team#1") << "opening one closes the other";
    frame(build, 500, 500);
    EXPECT_FALSE(ui_element_box(ui_id("team_list", 0)).found);
    EXPECT_TRUE(ui_element_box(ui_id("team_list", 1)).found);
    click(build, 810, kButtonY);
    EXPECT_EQ(front_open_dropdown(), "") << "a second click on the button closes it";
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    // The key is plain formatting: a negative index is written as it stands.
    EXPECT_EQ(dropdown_key("team", -3), "team#-3");
}

// A button at y 1000 ends at 1032.4, which leaves 47.6 pixels below and 1000 above: twenty items
// go up, one still fits below. At y 300 there are 747.6 below and 300 above, so forty items go
// down although they do not fit. In the first frame the button has no box to measure from, and the
// list goes down.
TEST_F(FrontLobby, ListOpensUpwardOnlyWithMoreRoomAbove) {
    struct Case {
        const char* what;
        float       y;
        int32_t     count;
        bool        first_frame;
        bool        upward;
    };
    const Case cases[] = {
        {"near the bottom, many items", 1000, 20, false, true},
        {"near the bottom, the first frame", 1000, 20, true, false},
        {"near the bottom, few enough to fit below", 1000, 1, false, false},
        {"high up, more than fits below but less room above", 300, 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // A name of its own per case: the last layout keeps the boxes of the case before.
        const std::string              name  = "deep" + std::to_string(&c - cases);
        const std::vector<std::string> list  = words(c.count);
        auto                           build = [&] {
            at(100, c.y,
                                         [&] { ui_dropdown(name.c_str(), 0, 300, list, 0, kDropdownNormal, nullptr, nullptr, 0); });
        };
        // Opened by setting the key instead of by a click, because a click takes three frames and
        // the first-frame case needs the list open in the very first one.
        front_open_dropdown() = name + "#0";
        // This extra frame gives the button a box from an earlier layout, on which the choice of
        // side rests. The first-frame case leaves it out on purpose.
        if (!c.first_frame) {
            frame(build, 0, 0);
        }
        frame(build, 0, 0);
        const PortLayoutElementData button = ui_element_box(ui_id(name.c_str(), 0));
        const PortLayoutElementData shown  = ui_element_box(ui_id((name + "_list").c_str(), 0));
        ASSERT_TRUE(button.found && shown.found);
        // Upward, the list's bottom edge meets the button's top; downward, its top meets the
        // button's bottom. Half a pixel of rounding is allowed.
        if (c.upward) {
            EXPECT_NEAR(shown.box.y + shown.box.h, button.box.y, 0.5f);
        } else {
            EXPECT_NEAR(shown.box.y, button.box.y + button.box.h, 0.5f);
        }
        TearDown();
    }
}

TEST_F(FrontLobby, UnavailableItemCannotBeChosenAndExplainsItself) {
    // The third field is the reason an item is unavailable, and an empty one leaves the item open
    // to choice. The fourth and fifth are the tooltip's text and title. The first item has none of
    // them, the second only a reason, the third only a tooltip.
    const std::vector<PortDropdownItem> list = {
        {"Open seat", "", "", "", ""},
        {"Closed seat", "", "Needs two players", "", ""},
        {"Computer", "easy", "", "Plays by itself", "Computer seat"},
    };
    int32_t chosen = -2;
    auto    build  = [&] {
        at(100, 100, [&] { chosen = ui_dropdown_rich("seat", 0, 300, list, 0, kDropdownNormal, 0); });
    };
    click(build, kButtonX, kButtonY);
    ASSERT_EQ(front_open_dropdown(), "seat#0");
    // The list opened in the click's release frame. This frame lays it out with the pointer
    // elsewhere, so that the items' boxes can be read.
    frame(build, 0, 0);
    const PortLayoutElementData closed = ui_element_box(ui_id("seat_item", 1));
    const PortLayoutElementData cpu    = ui_element_box(ui_id("seat_item", 2));
    ASSERT_TRUE(closed.found && cpu.found);
    EXPECT_GT(glyphs_of(theme_palette().statusWarning), 0) << "the reason shows in the warning colour";

    const float cx = closed.box.x + 20, cy = closed.box.y + closed.box.h / 2;
    click(build, cx, cy);
    // The build overwrites this value in every frame, and the release frame is the last of the
    // click, so -1 is the widget's answer to the click itself.
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(front_open_dropdown(), "seat#0") << "the list stays open";
    EXPECT_GT(glyphs_of(theme_palette().tooltipText), 0) << "the reason is the tooltip";
    // The closed seat gives no tooltip title in its fifth field, yet its tooltip still has title
    // text.
    EXPECT_GT(glyphs_of(theme_palette().tooltipTitle), 0);

    // One frame is enough here: the item was laid out in the frames before, so it is no longer in
    // its first frame.
    frame(build, cpu.box.x + 20, cpu.box.y + cpu.box.h / 2);
    EXPECT_GT(glyphs_of(theme_palette().tooltipText), 0) << "an available item's tooltip text";
    const PortLayoutElementData open = ui_element_box(ui_id("seat_item", 0));
    frame(build, open.box.x + 20, open.box.y + open.box.h / 2);
    EXPECT_EQ(glyphs_of(theme_palette().tooltipText), 0) << "no tooltip without a tooltip text";

    click(build, cpu.box.x + 20, cpu.box.y + cpu.box.h / 2);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(front_open_dropdown(), "");
}

// The table keeps two things apart that look alike. An attention drop-down shows its chevron as a
// normal one does, but a click on it opens nothing; a locked one shows no chevron at all.
TEST_F(FrontLobby, LockedAndAttentionKindsNeverOpen) {
    struct Case {
        const char* what;
        int32_t     kind;
        bool        chevron;
        bool        amber;
        PortColour  text;
    };
    // The cases copy their colours out of the palette before the loop. SetUp then writes the
    // palette again inside the loop, but with the same designed colours, so the copies still
    // match.
    const PortThemePalette& p       = theme_palette();
    const Case              cases[] = {
                     {"locked", kDropdownLocked, false, false, p.labelDisabled},
                     {"attention", kDropdownAttention, true, true, p.labelPrimary},
                     {"normal", kDropdownNormal, true, false, p.labelHovered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::vector<std::string> list  = {"Ash", "Fen"};
        auto                           build = [&] {
            at(100, 100, [&] { ui_dropdown("kind", 0, 300, list, 0, c.kind, nullptr, nullptr, 0); });
        };
        click(build, kButtonX, kButtonY);
        EXPECT_EQ(front_open_dropdown().empty(), c.kind != kDropdownNormal);
        // The click opened the normal kind only. Clearing the key lets all three kinds be drawn
        // shut, so that the counts below describe the button and not a list.
        front_open_dropdown().clear();
        frame(build, kButtonX, kButtonY);
        EXPECT_EQ(shapes_of(p.chevron, kUiFilled) > 0, c.chevron);
        EXPECT_EQ(shapes_of(p.highlight, kUiBorder) > 0, c.amber);
        EXPECT_EQ(shapes_of(p.dropdownHovered.border, kUiBorder) > 0, c.kind == kDropdownNormal)
            << "only a normal drop-down lights under the pointer";
        // The pointer rests on the button, so a normal drop-down shows its text in the hovered
        // colour, while the other two kinds keep their resting text colour.
        EXPECT_GT(glyphs_of(c.text), 0);
        TearDown();
    }
}

TEST_F(FrontLobby, LockedDropdownWithTooltipExplainsItselfUnlessAnotherIsOpen) {
    struct Case {
        const char* what;
        const char* open;
        bool        tooltip;
    };
    // The build declares no drop-down called "other": the open key alone is enough to hold the
    // tooltip back, so that it does not lie over an open list.
    const Case cases[] = {{"nothing open", "", true}, {"another drop-down open", "other#0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        front_open_dropdown() = c.open;
        auto build            = [&] {
            at(100, 100, [&] {
                ui_dropdown_with_tooltip("host", 2, 300, "Chosen by the host", "Host", "Only the host");
            });
        };
        // The first frame gives the element its box, the second may then show the tooltip.
        frame(build, kButtonX, kButtonY);
        frame(build, kButtonX, kButtonY);
        EXPECT_EQ(glyphs_of(theme_palette().tooltipText) > 0, c.tooltip);
        EXPECT_GT(glyphs_of(theme_palette().labelDisabled), 0) << "its text in the locked colour";
        // The check below needs a key that starts out empty, so the case with another drop-down
        // open is left out.
        if (c.open[0] == '\0') {
            click(build, kButtonX, kButtonY);
            EXPECT_EQ(front_open_dropdown(), "") << "a locked drop-down never opens";
        }
        TearDown();
    }
}

TEST_F(FrontLobby, SwatchesFollowTheSelection) {
    const std::vector<std::string> names   = {"Red", "Blue"};
    const std::vector<uint32_t>    colours = {0xF40404, 0x0C48CC};
    struct Case {
        int32_t selected;
        int32_t red, blue;  // swatches of each colour on the closed button
    };
    // These frames open nothing and keep the pointer at (0, 0), so the cases can follow one
    // another without a fresh SetUp. Selections -1 and 2 lie on either side of the two names and
    // must not reach into the colour list.
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{-1, 0, 0}, Case{2, 0, 0}}) {
        SCOPED_TRACE(c.selected);
        frame(
            [&] {
                at(100, 100, [&] { ui_dropdown("col", 0, 300, names, c.selected, 0, &colours, nullptr, 0); });
            },
            0, 0);
        EXPECT_EQ(shapes_of(rgb_colour(0xF40404, 1), kUiFilled), c.red);
        EXPECT_EQ(shapes_of(rgb_colour(0x0C48CC, 1), kUiFilled), c.blue);
    }
    // With the list open, the selected red is drawn twice, on the button and in its row; blue only
    // once, in its row.
    front_open_dropdown() = "col#0";
    frame([&] { at(100, 100, [&] { ui_dropdown("col", 0, 300, names, 0, 0, &colours, nullptr, 0); }); }, 0,
          0);
    EXPECT_EQ(shapes_of(rgb_colour(0xF40404, 1), kUiFilled), 2) << "the button's and the item's";
    EXPECT_EQ(shapes_of(rgb_colour(0x0C48CC, 1), kUiFilled), 1);
}

// While a drop-down is open it owns the keyboard: a key other than Escape is swallowed without
// closing it, and Escape is swallowed and closes it. With nothing open, Escape must be left to the
// screen, which may use it to go back.
TEST_F(FrontLobby, EscapeAndOutsideClicksClose) {
    const std::vector<std::string> list  = {"Ash", "Fen"};
    bool                           taken = false;
    auto                           build = [&] {
        at(100, 100, [&] { ui_dropdown("esc", 0, 300, list, 0, kDropdownNormal, nullptr, nullptr, 0); });
    };
    // The key is looked at before the drop-down is declared, so one closed by Escape is already
    // shut when this same frame is built.
    auto keyed = [&] {
        taken = ui_close_dropdown_on_escape();
        build();
    };
    frame(keyed, 0, 0, false, false, {kEscapeKey});
    EXPECT_FALSE(taken) << "nothing open: the screen gets the key";
    click(build, kButtonX, kButtonY);
    ASSERT_EQ(front_open_dropdown(), "esc#0");
    frame(keyed, 0, 0, false, false, {'A'});
    EXPECT_TRUE(taken) << "any key while one is open is taken";
    EXPECT_EQ(front_open_dropdown(), "esc#0");
    frame(keyed, 0, 0, false, false, {kEscapeKey});
    EXPECT_TRUE(taken);
    EXPECT_EQ(front_open_dropdown(), "");

    click(build, kButtonX, kButtonY);
    ASSERT_EQ(front_open_dropdown(), "esc#0");
    // No element is declared at (1500, 900), so nothing claims the click and the end of the layout
    // closes the drop-down.
    click(build, 1500, 900);
    EXPECT_EQ(front_open_dropdown(), "") << "a click no element took closes it";
}

TEST_F(FrontLobby, SeventyItemsKeepTheirOwnIds) {
    // The extra height gives the 70 rows room below the button, so that item 64 can be reached by
    // the pointer.
    set_area(1920, 2600);  // the scale stays 1: the width holds it
    const std::vector<std::string> list   = words(70);
    int32_t                        chosen = -2;
    auto                           build  = [&] {
        at(100, 100,
                                      [&] { chosen = ui_dropdown("many", 1, 300, list, -1, kDropdownNormal, nullptr, nullptr, 0); });
    };
    click(build, kButtonX, kButtonY);
    ASSERT_EQ(front_open_dropdown(), "many#1");
    frame(build, 0, 0);
    // An item's id index is its place in the list plus 4096 for each step of the drop-down's own
    // index: item 64 of drop-down 1 is 64 + 4096 = 4160. With a step of only 64, item 64 of
    // drop-down 0 would share its id with item 0 of drop-down 1.
    const PortLayoutElementData item = ui_element_box(ui_id("many_item", 64 + 4096));
    ASSERT_TRUE(item.found);
    // Index 128 is what a step of 64 would have given this item.
    EXPECT_FALSE(ui_element_box(ui_id("many_item", 64 + 64)).found);
    click(build, item.box.x + 20, item.box.y + item.box.h / 2);
    EXPECT_EQ(chosen, 64);
}

// Bit i of the mask disables segment i: 0x7 covers all three, 0x2 only the middle one. Bits past
// the last segment, as in 0xFFFFFFFF, must do no harm. A click on a disabled segment returns -1
// and shows the reason as a tooltip; an enabled one returns its index and shows none.
TEST_F(FrontLobby, SegmentedChoiceWithEverySegmentDisabled) {
    const char* const labels[] = {"Low", "Mid", "High"};
    struct Case {
        const char* what;
        uint32_t    mask;
        int32_t     segment;
        int32_t     result;
        bool        tooltip;
    };
    const Case cases[] = {
        {"all disabled, first", 0x7, 0, -1, true},
        {"all disabled, last", 0xFFFFFFFF, 2, -1, true},
        {"enabled", 0x2, 2, 2, false},
        {"one disabled", 0x2, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        int32_t result = -2;
        auto    build  = [&] {
            at(100, 100, [&] {
                result = ui_segmented_choice("speed", labels, 3, 0, c.mask, "Locked by the host", 36);
            });
        };
        // Lays the segments out once, so that the place to click comes from the real box and not
        // from assumed widths.
        frame(build, 0, 0);
        const PortLayoutElementData seg = ui_element_box(ui_id("speed", uint32_t(c.segment)));
        ASSERT_TRUE(seg.found);
        click(build, seg.box.x + seg.box.w / 2, seg.box.y + seg.box.h / 2);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(glyphs_of(theme_palette().tooltipText) > 0, c.tooltip);
        TearDown();
    }
}

// Index 99 of the name belongs to the container, so segments from 99 on take the next index up:
// segment 99 has id 100 and segment 119 has id 120. Without that step, segment 99 and the
// container would share one id.
TEST_F(FrontLobby, AHundredAndTwentySegmentsKeepTheirOwnIdsBesideTheContainers) {
    // The height of 1080 keeps the scale at 1 however wide the area is.
    set_area(19200, 1080);  // room for every segment in one row
    const std::vector<std::string> names = words(120);
    std::vector<const char*>       labels;
    for (const std::string& n : names) {
        // These pointers lead into the strings of names, which must neither change nor go away
        // while frames are still being built.
        labels.push_back(n.c_str());
    }
    int32_t result = -2;
    auto    build  = [&] {
        at(10, 100, [&] { result = ui_segmented_choice("wide", labels.data(), 120, 0, 0, "", 36); });
    };
    frame(build, 0, 0);
    const PortLayoutElementData box  = ui_element_box(ui_id("wide", 99));
    const PortLayoutElementData at99 = ui_element_box(ui_id("wide", 100));
    const PortLayoutElementData last = ui_element_box(ui_id("wide", 120));
    ASSERT_TRUE(box.found && at99.found && last.found);
    // The container spans 120 segments, so it must be wider than a hundred of them. If id 99 were
    // a segment, the two widths would be about the same.
    EXPECT_GT(box.box.w, at99.box.w * 100) << "99 is still the container's";
    // The disabled mask has 32 bits and so has none for segments 99 and 119. Both must still
    // answer a click with their own index, and not with their id, which is one higher.
    for (const auto& [element, segment] : {std::pair{at99, 99}, std::pair{last, 119}}) {
        click(build, element.box.x + element.box.w / 2, element.box.y + element.box.h / 2);
        EXPECT_EQ(result, segment);
    }
}

TEST_F(FrontLobby, NoTooltipInAnElementsFirstFrame) {
    const char* const labels[] = {"Low", "Mid"};
    auto              build    = [&] {
        at(100, 100, [&] { ui_segmented_choice("first", labels, 2, 0, 0x1, "Not yet", 36); });
    };
    // The pointer is over the disabled first segment from the start, so the only difference
    // between the two frames is whether the segment has been laid out before.
    frame(build, 115, 115);
    EXPECT_EQ(glyphs_of(theme_palette().tooltipText), 0);
    frame(build, 115, 115);
    EXPECT_GT(glyphs_of(theme_palette().tooltipText), 0);

    // The tooltip sits below an element high on the screen and keeps within its width limit.
    const PortLayoutElementData seg = ui_element_box(ui_id("first", 0));
    ASSERT_TRUE(seg.found);
    // An item's rect[1] is its top edge, so the whole text has to start below the segment.
    for (const PortDrawItem& item : items_now()) {
        if (item.shape[2] == kUiGlyph && same_colour(item.color, theme_palette().tooltipText)) {
            EXPECT_GT(item.rect[1], seg.box.y + seg.box.h);
        }
    }
}

// A screen that draws its own tooltips (the replays, the score and the LAN screens) takes no request
// another screen's pass asked for and left undrawn: the element is not in its pass, and the tip would float
// loose over it.
TEST_F(FrontLobby, ATooltipAskedInAnEarlierPassIsNotDrawnInTheNext) {
    const char* const labels[] = {"Low", "Mid"};
    auto              build    = [&] {
        at(100, 100, [&] { ui_segmented_choice("stale", labels, 2, 0, 0x1, "Not yet", 36); });
    };
    // Two frames again: the first lays the segment out, the second asks for the tip and draws it.
    frame(build, 115, 115);
    frame(build, 115, 115);
    ASSERT_GT(glyphs_of(theme_palette().tooltipText), 0) << "the tip is asked for and drawn";
    // The same screen's pass once more, ended without its tooltip step.
    ui_frame_stores_reset();
    ui_draw_begin(1920, 1080);
    ui_begin_frame(115, 115, false);
    // Built directly, without front_layout_begin and front_layout_end, so the request is made and
    // then left undrawn.
    build();
    ui_end_layout();
    // Proves that a request really is waiting. Without this check the test could pass because
    // there was nothing to drop.
    ASSERT_TRUE(front_tooltip_request().pending);
    // The next screen's pass draws its tooltips itself, without the shared layout start.
    ui_frame_stores_reset();
    ui_draw_begin(1920, 1080);
    // The pointer stays where it was, over the place the old segment held in the last layout,
    // which is the case in which a leftover tip would show.
    ui_begin_frame(115, 115, false);
    at(400, 400, [] {
        ui_text("another screen", kFontText, 16, 0, theme_palette().labelPrimary, -1, 0, kUiWrapNever);
    });
    // Takes the place of front_layout_end as this screen's tooltip step. This pass has asked for
    // nothing, so nothing may be drawn.
    ui_draw_tooltip();
    ui_end_layout();
    EXPECT_EQ(glyphs_of(theme_palette().tooltipText), 0);
    // The old request must be gone and not merely skipped, or a later pass would draw it.
    EXPECT_FALSE(front_tooltip_request().pending);
}

TEST_F(FrontLobby, TooltipNearTheRightEdgeStaysOnScreen) {
    const char* const labels[] = {"Low", "Mid"};
    auto              build    = [&] {
        // Both segments are disabled (0x3), so the right-hand one, nearest the edge, also has a
        // tip to show.
        at(1700, 1000,
                           [&] { ui_segmented_choice("edge", labels, 2, 0, 0x3, "A long explanation of the lock", 36); });
    };
    frame(build, 0, 0);
    const PortLayoutElementData seg = ui_element_box(ui_id("edge", 1));
    ASSERT_TRUE(seg.found);
    frame(build, seg.box.x + 5, seg.box.y + 5);
    frame(build, seg.box.x + 5, seg.box.y + 5);
    // Counts the glyphs looked at, as the checks in the loop would pass unnoticed if no tooltip
    // had been drawn.
    int32_t seen = 0;
    for (const PortDrawItem& item : items_now()) {
        if (item.shape[2] == kUiGlyph && same_colour(item.color, theme_palette().tooltipText)) {
            ++seen;
            // The area is 1920 wide; the extra 0.5 allows for rounding.
            EXPECT_LE(item.rect[0] + item.rect[2], 1920.5f) << "right half: it grows leftward";
            EXPECT_LT(item.rect[1], seg.box.y) << "low: it sits above";
        }
    }
    EXPECT_GT(seen, 0);
}

// The call returns one more entry than it is given, the last being "New team". The colours repeat
// after 16: with 16 teams there are 17 entries, and the new team takes colour 0 again. With 65
// teams, entry 65 goes back by way of 49, 33 and 17 to colour 1. No teams at all still gives one
// entry.
TEST_F(FrontLobby, TeamColoursStartOver) {
    struct Case {
        int32_t teams;
    };
    for (const Case c : {Case{0}, Case{3}, Case{16}, Case{17}, Case{65}}) {
        SCOPED_TRACE(c.teams);
        std::vector<std::string> names;
        for (int32_t i = 0; i < c.teams; ++i) {
            names.push_back("T" + std::to_string(i));
        }
        std::vector<std::string> out;
        std::vector<uint32_t>    colours;
        team_choices_with_new(names, &out, &colours);
        ASSERT_EQ(out.size(), size_t(c.teams) + 1);
        ASSERT_EQ(colours.size(), out.size());
        EXPECT_EQ(out.back(), "New team");
        EXPECT_EQ(colours[0], 0xF40404u);
        for (size_t i = 16; i < colours.size(); ++i) {
            EXPECT_EQ(colours[i], colours[i - 16]);
        }
        // Only the inputs of 16, 17 and 65 teams reach index 15; the shorter ones would read past
        // the end.
        if (colours.size() > 15) {
            EXPECT_EQ(colours[15], 0x9090B8u);
        }
    }
    const std::vector<std::string>& levels = ai_level_names_translated();
    ASSERT_EQ(levels.size(), 11u);
    EXPECT_EQ(levels.front(), "Classic AI");
    // Compares addresses, not contents: both calls must hand back the same vector.
    EXPECT_EQ(&levels, &ai_level_names_translated()) << "made once";
}

// Counts UTF-8 characters by skipping continuation bytes, those whose top two bits are 10. The
// ellipsis character, bytes E2 80 A6, thus counts once, which is what a glyph count has to be
// compared with.
int32_t code_points(const std::string& text) {
    int32_t n = 0;
    for (const char ch : text) {
        n += (static_cast<uint8_t>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

TEST_F(FrontLobby, ChipFitsItsNameOrCutsItAtTheSmallestSize) {
    struct Case {
        const char* name;
        bool        cut;
    };
    const Case cases[] = {
        {"Red", false},
        {"Marshfolk-of-the-Eastern-Fen-Crossing-Weir", true},
    };
    // The width left for the name in a chip of 140: three gaps of 8 and another 20 come off,
    // leaving 96, which font-scales to 86.4 pixels. It repeats the widget's own sum, so a change
    // to the chip's layout has to be made here as well.
    const float room = ui_font_size(140 - 3 * 8 - 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto build = [&] { at(100, 100, [&] { ui_colour_chip("chip", 0, 0xF40404, c.name, 140); }); };
        frame(build, 0, 0);
        const std::string at12   = ui_ellipsize(c.name, kFontText, ui_scale(12), room);
        // Size 14 font-scales to 12.6 and is rounded to 13 pixels before measuring. Size 12 above
        // goes through ui_scale instead and stays at 12 pixels.
        const bool        fits14 = text_width(kFontText, std::round(ui_font_size(14)), 0, c.name, -1) <= room;
        // Checks the table against the font in use: a name marked as cut must really be too wide
        // at size 14, or the case would test the wrong branch.
        EXPECT_EQ(!fits14, c.cut);
        const int32_t shown = glyphs_of(theme_palette().chipText);
        if (c.cut) {
            // The long name must be too wide even at size 12, otherwise it would shrink and not be
            // cut.
            EXPECT_NE(at12, c.name);
            EXPECT_EQ(shown, code_points(at12)) << "cut with an ellipsis at size 12";
        } else {
            EXPECT_EQ(shown, code_points(c.name));
        }
        // The chip's glyphs never pass its right edge.
        const PortLayoutElementData chip = ui_element_box(ui_id("chip", 0));
        ASSERT_TRUE(chip.found);
        for (const PortDrawItem& item : items_now()) {
            if (item.shape[2] == kUiGlyph && same_colour(item.color, theme_palette().chipText)) {
                EXPECT_LE(item.rect[0] + item.rect[2], chip.box.x + chip.box.w);
            }
        }
    }
}

TEST_F(FrontLobby, ModalBoxScrimAndDropdownOverIt) {
    bool       scrim_clicked = false;
    const auto list          = words(4);
    auto       build         = [&] {
        // The modal box is left open for its content: what is declared before the ui_close below
        // lands inside it, and that ui_close must run whether or not the scrim was clicked.
        scrim_clicked = ui_modal_box("dialog", 600, 400, 200, 50);
        ui_dropdown("inbox", 0, 300, list, 0, kDropdownNormal, nullptr, nullptr, 0);
        ui_close();
    };
    frame(build, 0, 0);
    const PortLayoutElementData box   = ui_element_box(ui_id("dialog", 0));
    const PortLayoutElementData scrim = ui_element_box(ui_id("dialog_scrim", 0));
    ASSERT_TRUE(box.found && scrim.found);
    // The width of 600 font-scales to 540, so centring puts the left edge at 690; the top offset
    // of 200 becomes 180.
    EXPECT_NEAR(box.box.x, (1920 - 540) / 2.0f, 0.5f);
    EXPECT_NEAR(box.box.y, 180, 0.5f);
    EXPECT_EQ(scrim.box.w, 1920);
    EXPECT_EQ(scrim.box.h, 1080);
    // This is the point (730, 220), which lies on the drop-down's button inside the box. The scrim
    // covers the whole area beneath, yet must not report this click.
    click(build, box.box.x + 40, box.box.y + 40);
    EXPECT_FALSE(scrim_clicked) << "the box takes the pointer over the scrim";
    EXPECT_EQ(front_open_dropdown(), "inbox#0");
    // Outside the box but on the scrim. Because the scrim takes the press, it does not count as an
    // outside click, and the drop-down stays open.
    click(build, 20, 20);
    EXPECT_TRUE(scrim_clicked);
    EXPECT_EQ(front_open_dropdown(), "inbox#0")
        << "the scrim took the press: the screen decides what it closes";
}

TEST_F(FrontLobby, SmallElementsTakeTheirSizesAndLooks) {
    struct Badge {
        int32_t n;
        bool    compact;
        int32_t digits;
        float   side;
    };
    // The badge shows n + 1: 0 gives "1", 9 gives "10", and INT32_MAX gives 2147483648, ten
    // digits, which a 32-bit sum could not hold. The sides are font-scaled, 30 to 27 and, for the
    // compact badge, 26 to 23.4.
    for (const Badge b :
         {Badge{0, false, 1, 27}, Badge{9, true, 2, 23.4f}, Badge{INT32_MAX, false, 10, 27}}) {
        SCOPED_TRACE(b.n);
        frame([&] { at(100, 100, [&] { ui_number_badge("badge", b.n, b.compact); }); }, 0, 0);
        const PortLayoutElementData box = ui_element_box(ui_id("badge", uint32_t(b.n)));
        ASSERT_TRUE(box.found);
        EXPECT_NEAR(box.box.w, b.side, 0.01f);
        EXPECT_NEAR(box.box.h, b.side, 0.01f);
        EXPECT_EQ(glyphs_of(theme_palette().badgeText), b.digits) << "n + 1, never overflowing";
    }

    // A swatch is opaque in the colour's low 24 bits.
    frame([&] { at(100, 100, [&] { ui_colour_swatch(0x7F2CB494, 20); }); }, 0, 0);
    EXPECT_EQ(shapes_of(rgb_colour(0x2CB494, 1), kUiFilled), 1);

    // A placed panel sits at its font-scaled offset in the panel look; no height fits the content.
    frame(
        [&] {
            PortUiElement panel;
            // Only fills in the declaration, so the panel still needs its own ui_open and
            // ui_close. The offsets 100 and 50 and the width 400 become 90, 45 and 360. The 0 is
            // the height, which makes the panel as tall as its content.
            ui_place_panel(panel, "panel", 100, 50, 400, 0, 10);
            ui_open(panel);
            ui_title_with_note("Seats", "Two of eight", 0);
            ui_close();
        },
        0, 0);
    const PortLayoutElementData panel = ui_element_box(ui_id("panel", 0));
    ASSERT_TRUE(panel.found);
    EXPECT_NEAR(panel.box.x, 90, 0.01f);
    EXPECT_NEAR(panel.box.y, 45, 0.01f);
    EXPECT_NEAR(panel.box.w, 360, 0.01f);
    EXPECT_GT(panel.box.h, 30.0f) << "padding and the two lines";
    EXPECT_EQ(shapes_of(theme_palette().panelFace, kUiFilled), 1);
    EXPECT_GT(glyphs_of(theme_palette().noteTitle), 0);
    EXPECT_GT(glyphs_of(theme_palette().noteText), 0);

    // A seat row lights under the pointer from its second frame; an empty one is outlined only.
    struct Seat {
        const char* what;
        bool        filled;
        bool        pointer_on;
        PortColour  look;
        float       kind;
    };
    const PortThemePalette& p       = theme_palette();
    const Seat              seats[] = {
                     {"filled, hovered", true, true, p.seatFillHovered, kUiFilled},
                     {"filled, resting", true, false, p.seatFill, kUiFilled},
                     {"empty", false, true, p.lineDim, kUiBorder},
    };
    for (const Seat& s : seats) {
        SCOPED_TRACE(s.what);
        auto build = [&] {
            at(100, 300, [&] {
                // The row is put in a holder of fixed width, so that it has a definite space to
                // lie in and x 200 falls on it.
                PortUiElement seat = ui_decl("holder", 0);
                seat.layout.width  = ui_fixed(600);
                ui_open(seat);
                PortUiElement row;
                ui_seat_row_decl(row, "seat", 3, false, s.filled);
                ui_open(row);
                ui_close();
                ui_close();
            });
        };
        // The row spans y 300 to 362.1, so 320 is on it and 900 well clear of it.
        const float py = s.pointer_on ? 320.0f : 900.0f;
        frame(build, 200, py);
        frame(build, 200, py);
        const PortLayoutElementData row = ui_element_box(ui_id("seat", 3));
        ASSERT_TRUE(row.found);
        // A height of 69, font-scaled.
        EXPECT_NEAR(row.box.h, 62.1f, 0.01f);
        // The empty row keeps its dim outline even with the pointer on it, as only a filled row
        // changes its look.
        EXPECT_EQ(shapes_of(s.look, s.kind), 1);
    }
}

// --- painters --------------------------------------------------------------------------------------------

struct Golden {
    // Mirrors a draw item with its slots given names: x to h are rect[0] to rect[3], radius is
    // shape[0], parameter shape[1], kind shape[2] and gradient shape[3].
    float      x, y, w, h;
    PortColour colour;
    float      kind;
    float      radius;
    float      parameter;  // a border's thickness
    float      gradient;
    // The gradient's second colour. It is compared only when there is a gradient, so the flat
    // items leave it empty.
    PortColour colour2;
};

TEST_F(FrontLobby, PaintersDrawTheirGoldenItems) {
    const PortThemePalette& p = theme_palette();
    // Takes the colour by value, so fading it leaves the palette as it was.
    auto                    a = [](PortColour c, float alpha) {
        c.a *= alpha;
        return c;
    };
    const PortColour black85 = rgb_colour(0, 0.85f), black60 = rgb_colour(0, 0.6f),
                     black90 = rgb_colour(0, 0.9f);
    struct Case {
        const char*         what;
        PortUiPainter       painter;
        float               x, y, w, h;
        uint32_t            flags;
        uint32_t            colour;
        std::vector<Golden> items;
    };
    // Insets and thicknesses are font-scaled, single-pixel lines are not. The selected segment's
    // bar is 2 x 0.9 = 1.8 high and so starts at 50 + 40 - 1.8 = 88.2. A normal seat row is inset
    // by 5 x 0.9 = 4.5 at top and bottom, giving y 54.5 and height 31; a compact one by 1.8. The
    // badge's outer ring goes 2.7 beyond its box: 97.3, with side 24 + 5.4 = 29.4.
    const Case cases[] = {
        {"a selected segment after the first: gradient, separator, frame and bar",
         &paint_segment,
         100,
         50,
         200,
         40,
         kSegmentSelected | kSegmentHovered,
         0,
         {{100, 50, 200, 40, p.segmentSelectedTop, kUiFilled, 0, 0, kUiVertical, p.segmentSelectedBottom},
          {100, 50, 1, 40, p.lineDim, kUiFilled, 0, 0, kUiNoGradient, {}},
          {100, 50, 200, 40, a(p.glow, 0.3f), kUiBorder, 0, 3.6f, kUiNoGradient, {}},
          {100, 88.2f, 200, 1.8f, p.segmentBar, kUiFilled, 0, 0, kUiNoGradient, {}}}},
        {"a first segment not selected: the gradient only",
         &paint_segment,
         100,
         50,
         200,
         40,
         kSegmentFirst | kSegmentHovered,
         0,
         {{100, 50, 200, 40, p.segmentTop, kUiFilled, 0, 0, kUiVertical, p.segmentBottom}}},
        {"a coloured marker's disc and rings",
         &paint_start_marker_coloured,
         100,
         50,
         24,
         24,
         0,
         0x2CB494,
         {{100, 50, 24, 24, rgb_colour(0x2CB494, 1), kUiFilled, 12, 0, kUiNoGradient, {}},
          {100, 50, 24, 24, black90, kUiBorder, 12, 2.7f, kUiNoGradient, {}},
          {100.9f, 50.9f, 22.2f, 22.2f, p.markerInner, kUiBorder, 11.1f, 1, kUiNoGradient, {}}}},
        {"a plain marker",
         &paint_start_marker,
         100,
         50,
         24,
         24,
         0,
         0,
         {{100, 50, 24, 24, black60, kUiFilled, 12, 0, kUiNoGradient, {}},
          {100, 50, 24, 24, p.markerRing, kUiBorder, 12, 1.8f, kUiNoGradient, {}}}},
        {"a hovered filled seat row",
         &paint_seat_row,
         100,
         50,
         200,
         40,
         kSeatHovered,
         0,
         {{100, 54.5f, 200, 31, p.seatFillHovered, kUiFilled, 2.7f, 0, kUiNoGradient, {}},
          {100, 54.5f, 200, 31, p.seatEdgeHovered, kUiBorder, 2.7f, 1, kUiNoGradient, {}}}},
        {"a resting filled seat row",
         &paint_seat_row,
         100,
         50,
         200,
         40,
         0,
         0,
         {{100, 54.5f, 200, 31, p.seatFill, kUiFilled, 2.7f, 0, kUiNoGradient, {}},
          {100, 54.5f, 200, 31, p.seatEdge, kUiBorder, 2.7f, 1, kUiNoGradient, {}}}},
        {"an empty compact seat row: the outline only",
         &paint_seat_row,
         100,
         50,
         200,
         40,
         kSeatEmpty | kSeatCompact | kSeatHovered,
         0,
         {{100, 51.8f, 200, 36.4f, p.lineDim, kUiBorder, 2.7f, 1, kUiNoGradient, {}}}},
        {"a number badge's two rings",
         &paint_number_badge,
         100,
         50,
         24,
         24,
         0,
         0,
         {{97.3f, 47.3f, 29.4f, 29.4f, p.lineDim, kUiBorder, 14.7f, 1, kUiNoGradient, {}},
          {98.2f, 48.2f, 27.6f, 27.6f, black85, kUiBorder, 13.8f, 1.8f, kUiNoGradient, {}}}},
        {"a dim choice card",
         &paint_choice_card,
         100,
         50,
         200,
         40,
         kPaintChoiceDim,
         0,
         {{100, 50, 200, 40, p.choiceTop, kUiFilled, 5.4f, 0, kUiVertical, p.choiceBottom},
          {100, 50, 200, 40, p.lineDim, kUiBorder, 5.4f, 1.8f, kUiNoGradient, {}}}},
        {"a bright choice card",
         &paint_choice_card,
         100,
         50,
         200,
         40,
         0,
         0,
         {{100, 50, 200, 40, p.choiceTop, kUiFilled, 5.4f, 0, kUiVertical, p.choiceBottom},
          {100, 50, 200, 40, p.choiceEdge, kUiBorder, 5.4f, 1.8f, kUiNoGradient, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts an empty draw list per case, so that it holds this painter's items alone.
        ui_draw_begin(1920, 1080);
        PortUiPaint paint;
        // Only the coloured marker case sets a colour; the painter takes it from the style's top
        // face colour.
        paint.style.faceTop = rgb_colour(c.colour, 1);
        paint.flags         = c.flags;
        // The painter is called directly, without a layout, so the box it gets is exactly the one
        // in the table.
        c.painter(c.x, c.y, c.w, c.h, paint);
        const std::vector<PortDrawItem> got = items_now();
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        // Items are compared in drawing order, so a painter that draws the right pieces in another
        // order fails as well.
        ASSERT_EQ(got.size(), c.items.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const Golden&       want = c.items[i];
            const PortDrawItem& item = got[i];
            EXPECT_NEAR(item.rect[0], want.x, 1e-3f);
            EXPECT_NEAR(item.rect[1], want.y, 1e-3f);
            EXPECT_NEAR(item.rect[2], want.w, 1e-3f);
            EXPECT_NEAR(item.rect[3], want.h, 1e-3f);
            EXPECT_TRUE(same_colour(item.color, want.colour));
            EXPECT_EQ(item.shape[2], want.kind);
            EXPECT_NEAR(item.shape[0], want.radius, 1e-3f);
            EXPECT_NEAR(item.shape[1], want.parameter, 1e-3f);
            EXPECT_EQ(item.shape[3], want.gradient);
            if (want.gradient != kUiNoGradient) {
                EXPECT_TRUE(same_colour(item.color2, want.colour2));
            }
        }
    }
}

}  // namespace
