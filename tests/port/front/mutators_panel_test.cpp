// The MUTATORS panel, its summary card and the option tabs, laid out in kit frames with fake input: clicks,
// hovers and the arrow keys change the set only through the choice model, read-only sets stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "port/data/port_modemap.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

// The click clock installed by SetUp reads this counter, so the time between two clicks depends on
// the frames a test draws and not on the machine's speed. Nothing resets it: it only grows, and
// tests run in one process carry it on.
uint64_t fake_ms = 1000;
uint64_t read_fake_ms() {
    return fake_ms;
}

// One screen holding the panel (or the card and the tabs) at a known place, fed the test's set.
class MutatorsPanel : public ::testing::Test, protected test_support::KitFrames {
protected:
    // The panel's selection, the open drop-down, the theme and the frame input live outside the
    // fixture, so they are put back by hand here. The set is reset before input_ is pointed at it,
    // and input_ = {} leaves may_change at its default, under which clicks and keys change the
    // set. A test that needs other input must set it after this runs.
    void SetUp() override {
        set_ui_click_clock(&read_fake_ms);
        ui_frame_input() = {};
        ui_layout_reset();
        font_load_all();
        ui_draw_begin(1920, 1080);
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        front_open_dropdown().clear();
        mutators_panel_select_row(0);
        set_            = PortMutators();
        input_          = {};
        input_.set      = &set_;
        root_direction_ = kUiTopToBottom;
    }
    // Undoes what would outlast the fixture. The kit holds a pointer to the fake clock until it is
    // given null, and a row or drop-down left selected would be found by the next test. It has to
    // bear being run twice in a row, as the first test calls it by hand before gtest does.
    void TearDown() override {
        front_open_dropdown().clear();
        mutators_panel_select_row(0);
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
    }
    // The panel answers two questions at once: whether the key was taken, and whether the set
    // changed because of it. They are kept apart because an arrow is taken even where nothing can
    // change. Both are overwritten at each call, unlike the sticky changed_.
    bool offer_keys() override {
        bool changed = false;
        keys_answer_ = mutators_panel_keys(input_, &changed);
        key_changed_ = changed;
        return keys_answer_;
    }
    // One fixture stands for two screens: with card_ set, the summary card in its column and the
    // tabs above it, otherwise the panel alone. A test picks the screen by card_ and must then
    // draw a frame before it looks for that screen's elements.
    void lay_out() override {
        front_layout_begin(nullptr);
        if (card_) {
            PortUiElement column;
            ui_place_box(column, "testcol", 100, 200, 438, 0);
            column.layout.direction = kUiTopToBottom;
            ui_open(column);
            // The call stands left of the || on purpose. The other way round, a card_clicked_
            // already true would skip the call, and the card would vanish from the frame.
            card_clicked_ = mutators_summary_card(input_) || card_clicked_;
            ui_close();
            const int32_t answer =
                options_tabs(100, 93, 873, tab_, set_, nullptr, nullptr, mode_title_, mode_tag_, 0);
            // The answer is below 0 on frames without a tab click, so only a real answer is
            // stored. The click's answer thus survives the frames that follow it, and a test has
            // to put -1 back before the next click.
            tab_answer_ = answer >= 0 ? answer : tab_answer_;
        } else {
            // As with the card, the panel is called first so that it is laid out on every frame,
            // even after changed_ has turned true. The flag then stays true until settle or the
            // test clears it.
            changed_ = mutators_panel(100, 100, 873, height_, input_) || changed_;
        }
    }
    // Each frame moves the clock on by 16 ms, about sixty frames a second: from 1000 the next
    // frame reads 1016.
    void frame_done() override { fake_ms += 16; }
    // The element's centre is worked out once, before either frame, so both use the same point
    // even if the first hovered frame moves something. The element must already be laid out, which
    // is why callers settle or draw first.
    void hover(const char* name, uint32_t index = 0) {
        const PortLayoutBox b = box(name, index);
        frame(b.x + b.w / 2, b.y + b.h / 2);
        frame(b.x + b.w / 2, b.y + b.h / 2);
    }
    // Settles two frames with the pointer at rest, the changed flag cleared.
    void settle() {
        frame();
        frame();
        // Cleared after the two frames, so that a change reported while settling is dropped too.
        // card_clicked_ and tab_answer_ are left alone here; tests that reuse them reset them on
        // their own.
        changed_ = false;
    }

    // input_.set points at this object. Tests therefore assign a whole new set into it between
    // steps and the panel goes on reading the same address.
    PortMutators           set_;
    PortMutatorsPanelInput input_;
    float                  height_       = 760;
    bool                   changed_      = false;
    // These two belong to the last key offer only, so they are read straight after key() and
    // before another frame is drawn.
    bool                   keys_answer_  = false;
    bool                   key_changed_  = false;
    bool                   card_         = false;
    bool                   card_clicked_ = false;
    int32_t                tab_          = kOptionsTabGame;
    // -1 stands for no tab answered since the test last reset it.
    int32_t                tab_answer_   = -1;
    // Null means that no mode is chosen, which leaves two tabs; a title brings in a third one
    // between them.
    const char*            mode_title_   = nullptr;
    const char*            mode_tag_     = nullptr;

private:
    // A member and not a step of SetUp: it is constructed before SetUp loads the fonts and is
    // destroyed only after TearDown has finished.
    test_support::TestDataFolder data_;
};

constexpr int32_t kUp = int32_t(plat::kKeyUp), kDown = int32_t(plat::kKeyDown);
constexpr int32_t kLeft = int32_t(plat::kKeyLeft), kRight = int32_t(plat::kKeyRight);

// A room guest's set is only looked at: every change is refused, while hovering and Up and Down still move
// what the brief shows.
TEST_F(MutatorsPanel, OnlyAChangeableSetChangesWhileHoverAndUpDownWorkEither) {
    // Both permissions run in one test, so the body calls SetUp and TearDown for each pass, inside
    // the pair that gtest itself calls. may_change is set after SetUp, which would otherwise wipe
    // it.
    for (const bool may_change : {true, false}) {
        SCOPED_TRACE(may_change ? "may change" : "read-only");
        SetUp();
        input_.may_change = may_change;
        settle();
        // a preset
        click("skpreset", 1);
        EXPECT_EQ(changed_, may_change);
        EXPECT_EQ(set_.minerals, may_change ? 200 : 100) << "Plenty";
        // Back to Classic before the next step, so that each check starts from minerals 100 and
        // not from what the last click left.
        set_ = PortMutators();
        settle();
        // the disabled preset says why
        hover("skpreset", may_change ? 5 : 1);
        // The hovered preset differs because a different one is disabled: Custom, number 5, when
        // the set may change, and any preset when it may not. Number 1 stands for the latter.
        EXPECT_EQ(front_tooltip_request().text,
                  may_change ? "Any other set of the mutators below." : "The host chooses the mutators.");
        // a chip: hovered it previews only when the set may change; clicked it changes only then
        hover("skmutchip", kRowMinerals * 16 + 4);
        // A chip's index is its row times 16 plus the choice's place, so one element name serves
        // every row without clashes. The mineral choices begin 50, 100, 150, 200, 300, which makes
        // place 4 the 300. The preview lives in shown_set, and set_ must not move until the click.
        EXPECT_EQ(mutators_panel_state().previewing_choice, may_change);
        EXPECT_EQ(mutators_panel_state().shown_set.minerals, may_change ? 300 : 100);
        EXPECT_EQ(set_.minerals, 100) << "a hover changes nothing";
        click("skmutchip", kRowMinerals * 16 + 4);
        EXPECT_EQ(set_.minerals, may_change ? 300 : 100);
        set_ = PortMutators();
        settle();
        // Left and Right: taken either way, applied only when the set may change
        key(kRight);
        // A read-only set still takes the key, so the arrow does not fall through to the screen
        // around the panel; only key_changed_ and the value tell the two passes apart.
        EXPECT_TRUE(keys_answer_);
        EXPECT_EQ(key_changed_, may_change);
        EXPECT_EQ(set_.minerals, may_change ? 150 : 100);
        set_ = PortMutators();
        settle();
        // hovering another row previews it in the brief, the selection stays
        hover("skmutrow", kRowSupply);
        // shown_row follows the pointer and selected_row does not. The difference between them is
        // what previewing_row reports.
        EXPECT_EQ(mutators_panel_state().shown_row, kRowSupply);
        EXPECT_TRUE(mutators_panel_state().previewing_row);
        EXPECT_EQ(mutators_panel_state().selected_row, kRowMinerals);
        // Up and Down move the selection either way
        key(kDown);
        EXPECT_EQ(mutators_panel_state().selected_row, kRowGas);
        key(kUp);
        EXPECT_EQ(mutators_panel_state().selected_row, kRowMinerals);
        // the announcement cannot be flipped from a read-only set (nor while rich is off)
        set_.rich = 4;
        // The argument is a place in the display order, not a row's id: place 2 is Rich resources,
        // whose brief holds the announcement's check box.
        mutators_panel_select_row(2);
        settle();
        click("skmutannounce");
        // The bit has the reverse sense of the box: set, it switches the announcement off. A new
        // set has it clear, so one accepted click sets it, and a refused click leaves it clear.
        EXPECT_EQ((set_.rich_rules & kRichAnnounceBit) != 0, may_change);
        TearDown();
    }
}

// The arrow keys step from the nearest choice: a value between steps (the command line's minerals 120)
// snaps one step past its nearest, an end stays where it is.
TEST_F(MutatorsPanel, ArrowKeysStepFromTheNearestChoice) {
    // after is the value expected once the key was pressed, and changed what the panel should
    // report. The second is needed because an arrow pressed at either end is taken but alters
    // nothing.
    struct Case {
        const char* what;
        int32_t     row;
        int32_t     value;
        int32_t     key;
        int32_t     after;
        bool        changed;
    };
    // The step is counted from the nearest choice, not to it: 120 is nearest 100, so Right lands
    // on 150 and Left on 50. 250 lies 50 from both 200 and 300; the first wins, and Right gives
    // 300. A value of 0 is Infinite for minerals, where it ends the list, and no cap for supply,
    // where Right gives 600.
    const Case cases[] = {
        {"120 is nearest 100: Right gives 150", kRowMinerals, 120, kRight, 150, true},
        {"120: Left gives 50", kRowMinerals, 120, kLeft, 50, true},
        {"Infinite is the last step", kRowMinerals, 0, kRight, 0, false},
        {"800: Right gives Infinite", kRowMinerals, 800, kRight, 0, true},
        {"50 is the first step", kRowMinerals, 50, kLeft, 50, false},
        {"250 is as near 200 as 300: the first, so Right gives 300", kRowMinerals, 250, kRight, 300, true},
        {"an unlimited supply snaps to 600", kRowSupply, 0, kRight, 600, true},
        {"supply 150: Left gives 100", kRowSupply, 150, kLeft, 100, true},
    };
    for (const Case& c : cases) {
        set_ = PortMutators();
        // The table knows two rows only. A case for a third would have its value written into
        // supply and checked there, so a new row needs a branch here, in the selection and in the
        // last check.
        if (c.row == kRowMinerals) {
            set_.minerals = c.value;
        } else {
            set_.supply = c.value;
        }
        // Places in the display order again: Mineral fields stand at 0 and Supply at 5.
        mutators_panel_select_row(c.row == kRowMinerals ? 0 : 5);
        settle();
        key(c.key);
        EXPECT_TRUE(keys_answer_) << c.what;
        EXPECT_EQ(key_changed_, c.changed) << c.what;
        EXPECT_EQ(c.row == kRowMinerals ? set_.minerals : set_.supply, c.after) << c.what;
    }
    // 120 shows its own word and, as no step, marks no chip; the panel row says it is changed
    set_          = PortMutators();
    set_.minerals = 120;
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // in one piece, the 1 of 1.2 would become part of the \x97.
    EXPECT_EQ(mutator_value_label(set_, kRowMinerals),
              "\xc3\x97"
              "1.2");
    // The label and the choice part ways here: a value off the steps still has a text, 120 / 100 =
    // 1.2, but no place among the chips, which is reported as -1.
    EXPECT_EQ(mutator_row_choice(set_, kRowMinerals), -1);
    // no other arrow: the keys are not taken
    key('Q');
    EXPECT_FALSE(keys_answer_);
}

TEST_F(MutatorsPanel, UpAndDownWalkTheDisplayOrderRoundTheEnds) {
    // The rows in display order, beginning after the one SetUp selects. Ten presses of Down go
    // once round, so the last entry checks the wrap from Tech and upgrades back to Mineral fields.
    const int32_t walk[] = {kRowGas,   kRowRich, kRowStart, kRowWorkers, kRowSupply,
                            kRowBoost, kRowFog,  kRowBuild, kRowTech,    kRowMinerals};
    settle();
    for (int32_t row : walk) {
        key(kDown);
        EXPECT_EQ(mutators_panel_state().selected_row, row);
    }
    key(kUp);
    EXPECT_EQ(mutators_panel_state().selected_row, kRowTech) << "Up on Mineral fields: Tech and upgrades";
    // the positions given from outside wrap both ways
    for (const auto& [position, row] : std::vector<std::pair<int32_t, int32_t>>{
             {2, kRowRich}, {12, kRowRich}, {-1, kRowTech}, {-10, kRowMinerals}, {35, kRowSupply}}) {
        // With ten rows, 12 becomes 2, 35 becomes 5, -1 becomes 9 and -10 becomes 0. The negative
        // ones matter because the % of C++ keeps the sign, -1 % 10 being -1. The state is read
        // without a frame between, so the selection has to take effect at once.
        mutators_panel_select_row(position);
        EXPECT_EQ(mutators_panel_state().selected_row, row) << position;
    }
}

TEST_F(MutatorsPanel, PresetsKeepTheUnitLimitAndGoldRushWithoutItsAnnouncementIsCustom) {
    // Set before any preset is clicked and far from the default, so that a preset which overwrote
    // the whole set would show.
    set_.units = 6800;
    settle();
    click("skpreset", 1);
    EXPECT_TRUE(changed_);
    EXPECT_EQ(set_.minerals, 200);
    EXPECT_EQ(set_.gas, 200);
    EXPECT_EQ(set_.units, 6800) << "Plenty keeps the unit limit";
    click("skpreset", 2);
    // The set is recognised as Gold Rush although its unit limit is 6800, so the comparison with
    // the presets leaves the limit out.
    EXPECT_EQ(mutator_preset_of(set_), 2) << "Gold Rush";
    EXPECT_EQ(set_.units, 6800);
    // the announcement off: the set is no preset any more
    mutators_panel_select_row(2);
    settle();
    click("skmutannounce");
    EXPECT_TRUE(changed_);
    EXPECT_NE(set_.rich_rules & kRichAnnounceBit, 0);
    EXPECT_EQ(mutator_preset_of(set_), -1);
    // "Custom" is never clicked
    changed_                 = false;
    // A copy of the whole set, compared field for field after the click: changed_ staying false
    // would not show a change that went unreported.
    const PortMutators shown = set_;
    click("skpreset", 5);
    EXPECT_FALSE(changed_);
    EXPECT_TRUE(mutators_equal(set_, shown));
}

// Rich resources: the drop-downs open only where the choice uses them; the check box stays usable while
// rich is on.
TEST_F(MutatorsPanel, TheRichChoicesOpenOnlyWhereTheyApply) {
    struct Case {
        int32_t rich;
        bool    distance;
        bool    chance;
    };
    // The distance has a meaning for choice 2 alone, which measures from the starts. The chance
    // applies to 1, 2 and 3; with 0 no base turns rich and with 4 every base does, so neither has
    // anything to draw lots for.
    const Case cases[] = {
        {0, false, false}, {1, false, true}, {2, true, true}, {3, false, true}, {4, false, false}};
    mutators_panel_select_row(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rich);
        set_      = PortMutators();
        set_.rich = c.rich;
        front_open_dropdown().clear();
        settle();
        click("skmutradius");
        EXPECT_EQ(front_open_dropdown() == dropdown_key("skmutradius", 0), c.distance);
        // The first list is closed before the second is tried, so that the next comparison tells
        // of the click on the chance alone.
        front_open_dropdown().clear();
        settle();
        click("skmutchance");
        EXPECT_EQ(front_open_dropdown() == dropdown_key("skmutchance", 0), c.chance);
        front_open_dropdown().clear();
        settle();
        click("skmutannounce");
        // Each case starts with the bit clear, so one click sets it wherever the box is usable.
        // With rich at 0 the click is ignored and the bit stays clear.
        EXPECT_EQ((set_.rich_rules & kRichAnnounceBit) != 0, c.rich != 0) << "the check box";
    }
    // Where: Every base chosen from the list
    set_ = PortMutators();
    settle();
    click("skmutwhere");
    // The list opened by the click has to be laid out before one of its items can be clicked. The
    // item's number is the value it stores: 4, every base.
    frame();
    click("skmutwhere_item", 4);
    EXPECT_EQ(set_.rich, 4);
    EXPECT_TRUE(changed_);
}

TEST_F(MutatorsPanel, RowsTakeTheirHeightFromThePanelWithinThirtyToFortyTwo) {
    struct Case {
        float height;
        float row;
    };
    // 400 and 0 are held at the lower bound and 800 and 2000 at the upper; 700 gives 39 and is the
    // one case that tests the calculation between them. A height of 0 must still give a usable
    // row.
    for (const Case& c : {Case{400, 30}, Case{800, 42}, Case{700, 39}, Case{2000, 42}, Case{0, 30}}) {
        EXPECT_EQ(mutators_panel_row_height(c.height), c.row) << c.height;
    }
    for (const Case& c : {Case{400, 30}, Case{800, 42}}) {
        height_ = c.height;
        settle();
        // mutators_panel_row_height answers in design units, and the laid-out box is scaled by
        // ui_font_size, so the expected value goes through the same scaling.
        EXPECT_FLOAT_EQ(box("skmutrow", kRowTech).h, ui_font_size(c.row)) << c.height;
    }
}

// A click on a row selects it; a change made in the brief selects the row it was made in.
TEST_F(MutatorsPanel, ARowClickSelectsItAndTheBriefShowsItsChoices) {
    settle();
    click("skmutrow", kRowWorkers);
    EXPECT_EQ(mutators_panel_state().selected_row, kRowWorkers);
    frame();
    EXPECT_TRUE(shown("skmutchip", kRowWorkers * 16 + 5)) << "the brief's chips are the row's";
    EXPECT_FALSE(shown("skmutchip", kRowMinerals * 16));
    // The first of the row's six choices is 2 workers. Classic's number is 4, so the row also
    // counts as below Classic.
    click("skmutchip", kRowWorkers * 16 + 0);
    EXPECT_EQ(set_.workers, 2);
    EXPECT_TRUE(mutator_row_is_below_classic(set_, kRowWorkers));
    // the brief keeps its height while the pointer walks over the chips
    float height = box("skmutbrief").h;
    for (int32_t i = 0; i < 6; ++i) {
        hover("skmutchip", uint32_t(kRowWorkers * 16 + i));
        EXPECT_FLOAT_EQ(box("skmutbrief").h, height) << i;
    }
}

// The screens that show the panel share its state: the benchmark screen's set (no mode, always changeable)
// finds the row the set-up left selected.
TEST_F(MutatorsPanel, TheStateIsSharedByEveryScreenThatShowsThePanel) {
    settle();
    click("skmutrow", kRowFog);
    PortMutators           bench;
    PortMutatorsPanelInput other;
    other.set        = &bench;
    other.may_change = true;
    // From here input_ points at bench, a local of this test. No frame may be drawn after the body
    // ends while it does; TearDown draws none.
    input_           = other;
    settle();
    EXPECT_EQ(mutators_panel_state().selected_row, kRowFog);
    key(kRight);
    EXPECT_EQ(bench.fog, 1) << "the second screen's set";
    EXPECT_EQ(set_.fog, 0) << "the first screen's untouched";
}

// The summary card and the tabs.
TEST_F(MutatorsPanel, TheCardAndTheTabsSayWhatIsOn) {
    struct Case {
        const char*  what;
        PortMutators set;
        bool         may_change;
        const char*  mode;
        std::string  status, button, summary;
    };
    // Gold Rush with its announcement switched off matches no preset any more, so the card falls
    // back to counting changed rows: minerals, gas, rich and start give 4 ON. The announcement
    // belongs to the rich row and adds no fifth.
    PortMutators gold_quiet = mutator_preset(2);
    gold_quiet.rich_rules |= kRichAnnounceBit;
    PortMutators harder = PortMutators();
    harder.workers      = 2;
    // The status is NONE ON, a preset's name or a count, and it does not look at the mode. The
    // button says Choose when nothing is on, Change when something is, and See when the set cannot
    // be changed. The summary joins mode and set; it says as Classic only when there is neither.
    const Case cases[]  = {
         {"Standard", mutator_preset(0), true, nullptr, "NONE ON", "Choose Mutators",
          "No mutators \xc2\xb7 as Classic"},
         {"Gold Rush", mutator_preset(2), true, nullptr, "GOLD RUSH", "Change Mutators",
          "Gold Rush \xc2\xb7 Vantrell rules"},
         {"Gold Rush, not announced", gold_quiet, true, nullptr, "4 ON", "Change Mutators",
          "Custom set \xc2\xb7 Vantrell rules"},
         {"a mode, no mutators", PortMutators(), true, "Hold the Line", "NONE ON", "Choose Mutators",
          "Hold the Line \xc2\xb7 Vantrell rules"},
         {"a mode and a preset", mutator_preset(1), true, "Hold the Line", "PLENTY", "Change Mutators",
          "Hold the Line \xc2\xb7 Plenty \xc2\xb7 Vantrell rules"},
         {"a mode and fewer workers", harder, true, "Hold the Line", "1 ON", "Change Mutators",
          "Hold the Line \xc2\xb7 Custom set \xc2\xb7 Vantrell rules"},
         {"read-only, nothing on", PortMutators(), false, nullptr, "NONE ON", "See Mutators",
          "No mutators \xc2\xb7 as Classic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mutators_summary_status(c.set), c.status) << c.what;
        EXPECT_EQ(mutators_summary_button(c.set, c.may_change), c.button) << c.what;
        EXPECT_EQ(options_tabs_summary(c.set, c.mode), c.summary) << c.what;
    }
    // Gold Rush's card holds a chip for each changed row
    card_ = true;
    set_  = mutator_preset(2);
    settle();
    // Gold Rush changes just these four rows, the same four that the count of the unannounced set
    // gives. Supply, which it leaves alone, must have no chip.
    for (int32_t row : {kRowMinerals, kRowGas, kRowRich, kRowStart}) {
        EXPECT_TRUE(shown("skmutsumchip", uint32_t(row))) << row;
    }
    EXPECT_FALSE(shown("skmutsumchip", uint32_t(kRowSupply)));
    // a read-only set with nothing on still opens the panel from the card
    set_              = PortMutators();
    input_.may_change = false;
    settle();
    click("skmutgo");
    EXPECT_TRUE(card_clicked_);
}

TEST_F(MutatorsPanel, TheTabsUnderlineTheirLettersAndAnswerTheTabClicked) {
    struct Case {
        const char* label;
        char        letter;
        int32_t     at;
    };
    // The place is counted in characters and not in bytes: in ÉTÉ OPEN the O is character 4,
    // though the two accented letters take two bytes each in UTF-8. The first match counts, the
    // letter's case does not (ROOM with o gives 1), and a label without the letter, or an empty
    // one, gives -1.
    const Case cases[] = {
        {"GAME OPTIONS", 'O', 5}, {"MUTATORS", 'U', 1}, {"BENCHMARK OPTIONS", 'O', 10},
        {"PLAY", 'O', -1},        {"ÉTÉ OPEN", 'O', 4}, {"ROOM", 'o', 1},
        {"DÉJÀ VU", 'U', 6},      {"", 'O', -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(options_tab_underline(c.label, c.letter), c.at) << c.label;
    }
    card_ = true;
    settle();
    EXPECT_FALSE(shown("skvtab", 2)) << "no mode: two tabs";
    tab_answer_ = -1;
    click("skvtab", 1);
    // The answer names the kind of tab, not its place: place 1 is Mutators without a mode and the
    // mode's own tab once there is one, as the clicks below show.
    EXPECT_EQ(tab_answer_, kOptionsTabMutators);
    tab_ = kOptionsTabMutators;
    settle();
    tab_answer_ = -1;
    click("skvtab", 1);
    // tab_answer_ was reset just before, so -1 here proves that the click on the open tab gave no
    // answer.
    EXPECT_EQ(tab_answer_, -1) << "the current tab answers nothing";
    mode_title_ = "Hold the Line";
    mode_tag_   = "Bastion";
    settle();
    tab_answer_ = -1;
    click("skvtab", 1);
    EXPECT_EQ(tab_answer_, kOptionsTabMode) << "the mode's tab sits between the two";
    hover("skvtab", 1);
    EXPECT_EQ(front_tooltip_request().title, "Hold the Line");
    EXPECT_NE(front_tooltip_request().text.find("from the Bastion mod"), std::string::npos);
}

}  // namespace
namespace {

// The rows are worked out to fill the panel: at the set-up's usual heights the list ends inside the box.
TEST_F(MutatorsPanel, TheListEndsInsideThePanel) {
    for (float height : {636.0f, 700.0f, 740.0f}) {
        height_ = height;
        settle();
        const PortLayoutBox panel = box("skmutbox"), list = box("skmutlist");
        // The list must leave at least two scaled units free above the box's lower edge, not
        // merely fit. Row heights are capped from below, so a change to the rows or to what stands
        // above them can break this at the smallest height first.
        EXPECT_LE(list.y + list.h, panel.y + panel.h - ui_font_size(2)) << height;
        EXPECT_GE(list.y, panel.y) << height;
    }
}

}  // namespace

namespace {

// The effect card says what the shown row's value does, its numbers worked out from the set, the speed, the
// map and the game type the screen hands the panel.
TEST_F(MutatorsPanel, TheEffectCardWorksTheShownRowsNumbersOut) {
    PortMapPreview wide;  // a map without starts: its rich texts cannot be read ahead
    wide.name   = "wide";
    wide.width  = 128;
    wide.height = 96;
    // Beside the set, the fields hold what the screen passes in. speed, title and preview may be
    // null, and the cases use that to check the wording the card falls back on.
    struct Case {
        const char*           what;
        int32_t               position;  // display position of the row
        PortMutators          set;
        const char*           speed;
        const char*           title;
        const PortMapPreview* preview;
        bool                  map_settings;
        std::string           text;
    };
    // Starts from a Classic set and applies one change, so that each case in the table names only
    // the fields that differ.
    auto with = [](auto change) {
        PortMutators set;
        change(set);
        return set;
    };
    // The numbers can be followed by hand. 800 % of 1,500 is 12,000. 10,000 minerals at 50 a
    // worker are 200 workers. A boost of 75 % makes 8 into 14, 10 into 17.5, shown as 17, and 9
    // into 15.75, shown as 15. A quarter of the build time at Normal is 75 frames of 67 ms, 5.0 s,
    // against 300 frames, 20.1 s.
    const Case cases[] = {
        {"minerals 100%", 0, PortMutators(), nullptr, nullptr, nullptr, false,
         "A field holds 1,500, the small ones 750: a base lasts as long as Classic."},
        {"minerals 800%", 0, with([](PortMutators& m) { m.minerals = 800; }), nullptr, nullptr, nullptr,
         false, "A field holds 12,000, the small ones 6,000: a base lasts eight times as long."},
        {"minerals 120%, between steps", 0, with([](PortMutators& m) { m.minerals = 120; }), nullptr, nullptr,
         nullptr, false,
         "A field holds 1,800, the small ones 900: a base lasts \xc3\x97"
         "1.2 as long."},
        {"endless geysers", 1, with([](PortMutators& m) { m.gas = 0; }), nullptr, nullptr, nullptr, false,
         "Geysers never run dry."},
        {"start 50 / 0: singular", 3, PortMutators(), nullptr, nullptr, nullptr, false,
         "Each player begins with 50 minerals and 0 gas: 1 worker\xe2\x80\x99s worth."},
        {"start 10,000 / 10,000: plural", 3,
         with([](PortMutators& m) { m.start_minerals = m.start_gas = 10000; }), nullptr, nullptr, nullptr,
         false, "Each player begins with 10,000 minerals and 10,000 gas: 200 workers\xe2\x80\x99 worth."},
        {"two workers on Use Map Settings", 4, with([](PortMutators& m) { m.workers = 2; }), nullptr, nullptr,
         nullptr, true,
         "Each player begins with 2 workers beside the town hall. Not on this game: Use Map Settings keeps "
         "the "
         "map\xe2\x80\x99s own start units."},
        {"four workers on Use Map Settings: nothing to say", 4, PortMutators(), nullptr, nullptr, nullptr,
         true, "Each player begins with 4 workers beside the town hall."},
        {"no supply cap", 5, with([](PortMutators& m) { m.supply = 0; }), nullptr, nullptr, nullptr, false,
         "No cap: an army is held back only by the supply built."},
        {"boost 75%: whole supply, rounded down", 6, with([](PortMutators& m) { m.boost = 75; }), nullptr,
         nullptr, nullptr, false,
         "A hollet, spirel or driftmaw gives 14, a keephall 17, a dorvane 15, a broodwell 1: whole supply, "
         "rounded down."},
        {"no boost", 6, PortMutators(), nullptr, nullptr, nullptr, false,
         "A hollet, spirel or driftmaw gives 8, a keephall 10, a dorvane 9, a broodwell 1, as Classic."},
        {"build x0.25 at Normal", 8, with([](PortMutators& m) { m.build = 25; }), "Normal", nullptr, nullptr,
         false, "Everything takes a quarter as long: an Obrel trains in 5.0 s at Normal, Classic 20.1 s."},
        {"build x0.5 at a speed of no name known: 42 ms", 8, with([](PortMutators& m) { m.build = 50; }),
         "Ludicrous", nullptr, nullptr, false,
         "Everything takes half as long: an Obrel trains in 6.3 s at Ludicrous, Classic 12.6 s."},
        {"Classic build, no speed: Fastest", 8, PortMutators(), nullptr, nullptr, nullptr, false,
         "As Classic: an Obrel trains in 12.6 s at Fastest."},
        {"no research", 9, with([](PortMutators& m) { m.tech = 3; }), nullptr, nullptr, nullptr, false,
         "Neither upgrades nor the abilities that need research."},
        {"rich off", 2, PortMutators(), nullptr, "Alder", nullptr, false, "Every base as the map made it."},
        {"every base rich, on the title", 2, with([](PortMutators& m) { m.rich = 4; }), nullptr, "Alder",
         nullptr, false,
         "Every mineral field and geyser on Alder is rich: a trip brings 11 minerals or 16 gas, Classic 8."},
        {"every base rich, no title", 2, with([](PortMutators& m) { m.rich = 4; }), nullptr, "", nullptr,
         false,
         "Every mineral field and geyser on this map is rich: a trip brings 11 minerals or 16 gas, Classic "
         "8."},
        {"a quarter of a 128 x 96 map", 2, with([](PortMutators& m) {
             m.rich        = 2;
             // A negative radius is a share of the map in percent, where a positive one is in
             // tiles. With the preview's 128 x 96 the card can add the distance, 28 tiles, which
             // lies between a quarter of either side, 24 and 32.
             m.rich_radius = -25;
         }),
         nullptr, "Wide", &wide, false,
         "Any base a quarter of the map (28 tiles) or more from every start may turn rich, at 50%. Read from "
         "the map as the game starts."},
        {"a quarter without a map: only the words", 2, with([](PortMutators& m) {
             m.rich        = 2;
             // The same share without a preview: there is no size to work from, so the text must
             // leave the tiles out and not print a 0.
             m.rich_radius = -25;
         }),
         nullptr, nullptr, nullptr, false,
         "Any base a quarter of the map or more from every start may turn rich, at 50%. Read from the map as "
         "the game starts."},
        {"past the naturals without a map", 2, with([](PortMutators& m) {
             m.rich        = 1;
             // A chance other than the default 50, so that the text is seen to take its percentage
             // from the set.
             m.rich_chance = 75;
         }),
         nullptr, nullptr, nullptr, false,
         "Any base that is no start\xe2\x80\x99s main or natural may turn rich, at 75%. Read from the map as "
         "the "
         "game starts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every input the card reads is written for each case, nulls included, so no title, speed
        // or preview carries over from the case before.
        set_                    = c.set;
        input_.speed_name       = c.speed;
        input_.map_title        = c.title;
        input_.map_preview      = c.preview;
        input_.use_map_settings = c.map_settings;
        mutators_panel_select_row(c.position);
        // effect_text is filled in while the panel is laid out. Without these frames it would
        // still hold the last case's text.
        settle();
        EXPECT_TRUE(shown("skmuteff"));
        EXPECT_EQ(mutators_panel_state().effect_text, c.text);
    }
    // a hovered chip's value is what the card reads
    set_       = PortMutators();
    // Clearing the input drops the last case's speed, title and preview, and its set pointer too,
    // which is why the pointer is given again at once.
    input_     = {};
    input_.set = &set_;
    mutators_panel_select_row(0);
    settle();
    hover("skmutchip", kRowMinerals * 16 + 7);
    EXPECT_EQ(mutators_panel_state().effect_text, "Fields never run dry: a base can be mined all game.");
    EXPECT_EQ(set_.minerals, 100);
}

TEST_F(MutatorsPanel, DurationsAndTrainingTimesAreWorded) {
    // Common multiples have words of their own; any other percentage is written as a factor, so
    // 120 gives 1.2 and 10 gives 0.1.
    const std::pair<int32_t, const char*> words[] = {{25, "a quarter as long"},
                                                     {50, "half as long"},
                                                     {75, "three quarters as long"},
                                                     {100, "as long as Classic"},
                                                     {150, "half again as long"},
                                                     {200, "twice as long"},
                                                     {300, "three times as long"},
                                                     {400, "four times as long"},
                                                     {800, "eight times as long"},
                                                     {120,
                                                      "\xc3\x97"
                                                      "1.2 as long"},
                                                     {10,
                                                      "\xc3\x97"
                                                      "0.1 as long"},
                                                     {250,
                                                      "\xc3\x97"
                                                      "2.5 as long"}};
    for (const auto& [percent, text] : words) {
        EXPECT_EQ(duration_words(percent), text) << percent;
    }
    // The names are matched with their capitals: normal in small letters is unknown and gets the
    // 42 ms of Fastest, as the empty name does, and null below.
    const std::pair<const char*, int32_t> speeds[] = {{"Slowest", 167}, {"Slower", 111}, {"Slow", 83},
                                                      {"Normal", 67},   {"Fast", 56},    {"Faster", 48},
                                                      {"Fastest", 42},  {"normal", 42},  {"", 42}};
    for (const auto& [name, millis] : speeds) {
        EXPECT_EQ(speed_frame_millis(name), millis) << name;
    }
    EXPECT_EQ(speed_frame_millis(nullptr), 42);
    // Frames times milliseconds, to one decimal: 300 x 167 = 50,100 ms is 50.1 s, and 75 x 67 =
    // 5,025 ms is 5.0 s.
    EXPECT_EQ(worker_train_seconds(300, "Slowest"), "50.1");
    EXPECT_EQ(worker_train_seconds(75, "Normal"), "5.0");
}

// The card is as tall as the longest text of the row's choices, so it keeps its height while the pointer
// walks over them, and it holds the height it reached until the row changes.
TEST_F(MutatorsPanel, TheEffectCardKeepsItsHeightOverTheRowsChoices) {
    for (const int32_t position : {0, 3, 8}) {
        SCOPED_TRACE(position);
        set_ = PortMutators();
        mutators_panel_select_row(position);
        settle();
        settle();
        // The chips are numbered by the row's id, which is not its place in the display order, so
        // the id is read back from the state.
        const int32_t row    = mutators_panel_state().selected_row;
        const float   height = box("skmuteff").h;
        EXPECT_GT(height, 0);
        for (int32_t i = 0; i < mutator_row_choice_count(row); ++i) {
            hover("skmutchip", uint32_t(row * 16 + i));
            EXPECT_FLOAT_EQ(box("skmuteff").h, height) << i;
        }
        // The card may be taller than its least height, since it keeps the greatest it has
        // reached, but never lower.
        EXPECT_GE(height, effect_card_min_height(mutators_panel_state().shown_set, row));
    }
    // the rich row measures its texts with the placeholder of 99 bases and starts no job for it
    PortMapPreview map;
    map.name           = "measured";
    map.width          = 64;
    map.height         = 64;
    map.starts         = {{0, 100, 100}, {1, 1900, 1900}};
    input_.map_preview = &map;
    set_.rich          = 2;
    mutators_panel_select_row(2);
    // Taken before the frames are drawn and compared afterwards, so jobs that earlier tests
    // started do not matter.
    const int32_t jobs = rich_preview_jobs_started();
    settle();
    settle();
    EXPECT_EQ(rich_preview_jobs_started(), jobs) << "a map whose ground does not read starts nothing";
    EXPECT_FALSE(mutators_panel_state().measuring);
    // Joined while map, a local that input_ points at, still exists.
    rich_preview_join();
}

TEST_F(MutatorsPanel, LinesAreCountedAsTheWordsWrap) {
    const float size = 20;
    // The widths come from the same measuring function and font as the count, so the cases hold
    // whatever the font's real sizes are.
    const float word = text_width(kFontText, size, 0, "aaaa", 4);
    const float both = text_width(kFontText, size, 0, "aaaa aaaa", 9);
    struct Case {
        const char* words;
        float       width;
        int32_t     lines;
    };
    // A text exactly as wide as the line still fits; one unit less and it wraps. An empty text has
    // no lines, a doubled space adds none, and a word wider than the line is not broken but gets a
    // line to itself, which makes three words three lines.
    const Case cases[] = {{"", 100, 0},
                          {"aaaa", word, 1},
                          {"aaaa aaaa", both, 1},
                          {"aaaa aaaa", both - 1, 2},
                          {"aaaa  aaaa aaaa", both, 2},
                          {"aaaa aaaa aaaa", word / 2, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(text_line_count(c.words, kFontText, size, c.width), c.lines)
            << c.words << " at " << c.width;
    }
}

}  // namespace
