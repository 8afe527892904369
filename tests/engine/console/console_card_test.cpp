// The console on a fixture game: the console loads its parts from the fixture's files, a selection shows
// its card, the slots draw their icons in the colour row of their state, and the card follows the
// interaction state.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_setup.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/console_stage.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using namespace unit_scene;

// Test routines of a card of the test's own (set 100, which no built-in type uses): each condition answers
// its fixed value and counts its calls; the action records its value.
int              condition_calls = 0;
std::vector<int> actions_run;
// An answer of 1 makes the button usable: it takes a slot, its click and hotkey run the action,
// and its icon is drawn in colour row 0, or in row 2 when it is the highlighted icon.
int              answer_enabled(uint16_t, uint8_t, CUnit*) {
                 ++condition_calls;
                 return 1;
}
// An answer of -1 still puts the button in a slot, but in colour row 1, with its disabled text as
// tooltip and no action on a click or key.
int answer_refused(uint16_t, uint8_t, CUnit*) {
    ++condition_calls;
    return -1;
}
// The error has to be set inside the condition itself: SetUp clears it before the card is built,
// and the card reads it as the reason for this very refusal.
int answer_refused_21(uint16_t, uint8_t, CUnit*) {
    ++condition_calls;
    set_requirement_error(21);
    return -1;
}
// An answer of 0 leaves the button out altogether, so the position it asked for stays free for a
// later button.
int answer_hidden(uint16_t, uint8_t, CUnit*) {
    ++condition_calls;
    return 0;
}
void record_action(uint16_t value, uint8_t shift) {
    // Both arguments go into one number, with the shift flag in the lowest bit: value 5 without
    // shift is recorded as 10, with shift 1 it would be 11.
    actions_run.push_back(value * 2 + shift);
}

constexpr uint16_t kTestSet = 100;

struct TestButton {
    uint16_t        position;
    uint16_t        icon;
    ButtonCondition condition;
    uint16_t        action_value;
    uint16_t        enabled_text;
    uint16_t        disabled_text;
};

// Records and routines are two parallel arrays: entry i of one belongs to entry i of the other, so
// both must be filled in the same pass and in the same order. The order also matters to the card,
// since buttons that share a position are placed in turn.
void install_test_set(const std::vector<TestButton>& buttons) {
    std::vector<ClassicButtonRecord>    records;
    std::vector<ResolvedButtonRoutines> routines;
    for (const TestButton& b : buttons) {
        // The empty braces zero the record, so a field that TestButton doesn't carry is 0 and not
        // a leftover of the stack.
        ClassicButtonRecord r{};
        r.position      = b.position;
        r.icon          = b.icon;
        r.action_value  = b.action_value;
        r.enabled_text  = b.enabled_text;
        r.disabled_text = b.disabled_text;
        records.push_back(r);
        routines.push_back({b.condition, record_action});
    }
    set_button_set(kTestSet, records.data(), static_cast<int>(records.size()), routines.data());
}

class ConsoleCard : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        // The turn buffer is emptied before and after each test, so that nothing one test's clicks
        // put there is met by the next.
        empty_turn_buffer();
        actions_run.clear();
        condition_calls = 0;
        set_requirement_error(0);  // a refusal of an earlier test must not reach this card's texts
    }
    void TearDown() override {
        empty_turn_buffer();
        free_button_sets();
        ConsoleStage::TearDown();
    }

    // The vector is taken by value because select_units wants a pointer to non-const entries. An
    // empty list passes a count of 0 and clears the selection. The update at the end is part of
    // the helper: the tests read the card straight after it.
    static void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update();
    }

    // The pixel at the middle of a slot's icon on the screen.
    uint8_t icon_pixel(int slot) {
        // The redraw comes first, otherwise the pixel read below could belong to the card as it
        // was before the last change.
        refresh_screen();
        DialogControl* card = command_card_dialog();
        DialogControl* c    = dialog_find_control(card, slot);
        // A control's rectangle is relative to its dialog, so the card's own corner is added. With
        // a card at left 500 and a control from 10 to 40, the column is 500 + 25 = 525.
        const int      x    = card->rect.left + (c->rect.left + c->rect.right) / 2;
        const int      y    = card->rect.top + (c->rect.top + c->rect.bottom) / 2;
        return pixel(x, y);
    }
};

// A unit of the test's card, selected alone.
CUnit* unit_with_test_card(int owner = 0) {
    // A failed placement is handed back as null for the caller to check. The set is written before
    // any selection, because the card is built from the unit's button_set when the console
    // updates.
    CUnit* u = seen_unit(kSoldier, 600, 600, owner);
    if (u != nullptr) {
        u->button_set = kTestSet;
    }
    return u;
}

TEST_F(ConsoleCard, ASelectionShowsItsCardAndEachSlotDrawsItsIconInTheRowOfItsState) {
    install_test_set({{1, 17, answer_enabled, 5, 664, 0},
                      {2, 18, answer_refused, 6, 665, 0},
                      {3, 19, answer_enabled, 7, 666, 0}});
    CUnit* u = unit_with_test_card();
    ASSERT_NE(u, nullptr);
    // This must stand before the selection, which builds the card. Button 3 answers 1 just like
    // button 1, so only this entry moves it from row 0 to row 2.
    orders_dat.highlight[u->order_id] = 19;  // the unit's current order is the third button's
    select({u});
    EXPECT_EQ(console_shown_unit(), u);
    EXPECT_EQ(command_card_current_set(), kTestSet);
    struct Case {
        int slot;
        int icon;
        int row;
    };
    const Case cases[] = {{1, 17, 0}, {2, 18, 1}, {3, 19, 2}};
    for (const Case& c : cases) {
        ASSERT_NE(command_card_slot_button(c.slot), nullptr) << c.slot;
        EXPECT_EQ(command_card_slot_button(c.slot)->icon, c.icon);
        EXPECT_EQ(command_card_slot_colour_row(c.slot), c.row) << c.slot;
        // The colour row above is what the card believes; this compares what really reached the
        // screen.
        EXPECT_EQ(icon_pixel(c.slot), fixture::command_icon_colour(c.icon, c.row)) << "slot " << c.slot;
    }
    EXPECT_EQ(command_card_highlighted_icon(), 19);
    for (int slot = 4; slot <= 9; ++slot) {
        EXPECT_EQ(command_card_slot_button(slot), nullptr) << slot;
    }
    // The orders table is global, so the entry is put back to no highlight for the tests that
    // follow.
    orders_dat.highlight[u->order_id] = 0xFFFF;
}

// A button takes the slot of its position, or the next one when that is taken: the second button
// of position 1 lands in slot 2. Hidden buttons take no slot, yet position 5 is not pulled forward
// to slot 1. Past slot 9 there is nowhere to go, so icon 22 appears nowhere once 21 has answered.
TEST_F(ConsoleCard, TheFillRuleSharesPositionsAndLeavesEarlierSlotsEmpty) {
    struct Case {
        const char*             name;
        std::vector<TestButton> buttons;
        std::vector<int>        icons;  // slot 1..9: the icon shown, -1 none
    };
    const Case cases[] = {
        {"two buttons of position 1 fill slots 1 and 2",
         {{1, 10, answer_enabled, 0, 664, 0}, {1, 11, answer_enabled, 0, 665, 0}},
         {10, 11, -1, -1, -1, -1, -1, -1, -1}},
        {"a position-5 button after hidden ones stands in slot 5",
         {{1, 10, answer_hidden, 0, 664, 0},
          {2, 11, answer_hidden, 0, 665, 0},
          {5, 12, answer_enabled, 0, 666, 0}},
         {-1, -1, -1, -1, 12, -1, -1, -1, -1}},
        {"the first answering cancel button takes slot 9",
         {{9, 20, answer_hidden, 0, 688, 0},
          {9, 21, answer_enabled, 0, 689, 0},
          {9, 22, answer_enabled, 0, 693, 0}},
         {-1, -1, -1, -1, -1, -1, -1, -1, 21}},
    };
    CUnit* u = unit_with_test_card();
    for (const Case& c : cases) {
        install_test_set(c.buttons);
        select({u});
        // The same unit is selected in every round, so the change lies in the set alone; the mark
        // asks for a rebuild from the newly installed buttons.
        console_mark_dirty();
        console_update();
        for (int slot = 1; slot <= 9; ++slot) {
            const CommandButton* b = command_card_slot_button(slot);
            EXPECT_EQ(b != nullptr ? b->icon : -1, c.icons[static_cast<size_t>(slot - 1)])
                << c.name << ", slot " << slot;
        }
    }
}

TEST_F(ConsoleCard, AnotherPlayersUnitOrNoUnitShowsAnEmptyCardAndAsksNoCondition) {
    install_test_set({{1, 10, answer_enabled, 0, 664, 0}});
    CUnit* theirs = unit_with_test_card(1);
    select({theirs});
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(command_card_slot_button(slot), nullptr);
    }
    select({});
    // The count starts again here, so that only the rebuild forced by the next line is measured.
    // That rebuild has no unit to hand to a condition.
    condition_calls = 0;
    switch_button_set(kTestSet);
    EXPECT_EQ(condition_calls, 0) << "a rebuild without a shown unit must not ask about one";
    EXPECT_EQ(command_card_slot_button(1), nullptr);
}

TEST_F(ConsoleCard, ARefusalWithError21KeepsText762) {
    install_test_set({{1, 10, answer_refused_21, 0, 664, 0}});
    select({unit_with_test_card()});
    const CommandButton* b = command_card_slot_button(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(command_card_slot_colour_row(1), 1);
    // The button was installed with disabled text 0, so the 762 read back can only come from the
    // refusal's error.
    EXPECT_EQ(b->disabled_text, 762);
}

TEST_F(ConsoleCard, ClicksAndHotkeysRunTheActionOfAnEnabledSlotOnly) {
    install_test_set({{1, 10, answer_enabled, 5, 664, 0}, {2, 11, answer_refused, 6, 665, 0}});
    select({unit_with_test_card()});
    DialogControl* card = command_card_dialog();
    ASSERT_EQ(dialog_click_by_id(card, 1), 1);
    // A click is taken when its delay has passed, at the next input.
    dialog_test::clock_now += 1000;
    dialog_test::dispatch(kEventMouseMove, 0, 0);
    // One entry of 10 is action value 5 times 2 with no shift, so the click ran the first button's
    // action once.
    EXPECT_EQ(actions_run, std::vector<int>({10}));
    DialogEvent key = dialog_test::event(kEventChar, 0, 0, 'M');  // text 664 is "Move": hotkey m
    EXPECT_EQ(command_card_key(&key), 1);
    // The hotkey's action waits for the same delay as a click, so the clock is moved on and an
    // input sent before the list is read.
    dialog_test::clock_now += 1000;
    dialog_test::dispatch(kEventMouseMove, 0, 0);
    DialogEvent refused = dialog_test::event(kEventChar, 0, 0, 's');  // text 665, a refused slot
    EXPECT_EQ(command_card_key(&refused), 0);
    DialogEvent repeated = dialog_test::event(kEventChar, 0, 0, 'm', kKeyFlagRepeat);
    EXPECT_EQ(command_card_key(&repeated), 0);
    // The second 10 is the hotkey's. Neither the refused slot nor the repeated key has added an
    // entry.
    EXPECT_EQ(actions_run, std::vector<int>({10, 10}));
}

TEST_F(ConsoleCard, TheCardFollowsForcedSetsAndTheBackButton) {
    CUnit* worker = seen_unit(kWorker, 600, 600, 0);
    select({worker});
    EXPECT_EQ(command_card_current_set(), 7);
    switch_button_set(239);  // the worker's basic build menu
    EXPECT_EQ(command_card_forced_set(), 239);
    EXPECT_EQ(command_card_current_set(), 239);
    const CommandButton* back = command_card_slot_button(9);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->action, switch_button_set);
    // The button's own routine is called with its own value, which must lift the forced set; the
    // unit's set 7 then shows again by itself.
    back->action(back->action_value, 0);
    EXPECT_EQ(command_card_forced_set(), kSetNone);
    EXPECT_EQ(command_card_current_set(), 7);
    // A mixed group of sets that are not connected shows the group card.
    CUnit* hall = seen_unit(kHall, 700, 600, 0);
    select({worker, hall});
    EXPECT_EQ(command_card_group_set(), kSetGroupMixed);
}

TEST_F(ConsoleCard, TooltipsShowTheirTextAndCostsAndAShortTextWhole) {
    install_test_set({{1, 10, answer_enabled, kWorker, 592, 0},  // "w\x01Train Worker": a unit's costs
                      {2, 11, answer_enabled, 0, 1002, 0},       // "?": too short for a cost kind
                      {3, 12, answer_refused, 0, 664, 874}});
    select({unit_with_test_card()});
    // The button's action value names the unit type whose costs are shown, so the costs are
    // written to that type's entries.
    units_dat.minerals[kWorker]        = 50;
    units_dat.supply_required[kWorker] = 2;
    units_dat.group_flags[kWorker] |= 0x2;
    show_button_tooltip(dialog_find_control(command_card_dialog(), 1));
    // The stored text begins with a hotkey byte and a cost-kind byte; both are cut from what is
    // shown.
    EXPECT_STREQ(command_card_tooltip_text(), "Train Worker");
    EXPECT_EQ(command_card_tooltip_costs().minerals, 50);
    EXPECT_EQ(command_card_tooltip_costs().supply[1], 1) << "race 1's supply, halved";
    show_button_tooltip(dialog_find_control(command_card_dialog(), 2));
    EXPECT_STREQ(command_card_tooltip_text(), "?") << "a text shorter than two bytes is shown whole";
    // The tooltip before this one cost 50, so 0 also proves that old costs don't linger.
    EXPECT_EQ(command_card_tooltip_costs().minerals, 0);
    show_button_tooltip(dialog_find_control(command_card_dialog(), 3));
    EXPECT_STREQ(command_card_tooltip_text(), "Not enough life") << "a refused slot shows its disabled text";
}

TEST_F(ConsoleCard, AnUpgradesCostsAreThoseOfItsNextLevelWithItsLevelLine) {
    constexpr int kUpgrade = 3;
    install_test_set({{1, 10, answer_enabled, kUpgrade, 1003, 0}});
    select({unit_with_test_card()});
    upgrades_dat.mineral_base[kUpgrade]   = 100;
    upgrades_dat.mineral_factor[kUpgrade] = 50;
    upgrades_dat.gas_base[kUpgrade]       = 20;
    upgrades_dat.gas_factor[kUpgrade]     = 10;
    upgrades_dat.max_level[kUpgrade]      = 3;
    // At level 2 the next level is 3, still within the maximum of 3. Its price is the base plus
    // the factor for each level held: 100 + 2 * 50 = 200 minerals and 20 + 2 * 10 = 40 gas.
    set_upgrade_level(0, kUpgrade, 2);
    show_button_tooltip(dialog_find_control(command_card_dialog(), 1));
    EXPECT_EQ(command_card_tooltip_costs().minerals, 200);
    EXPECT_EQ(command_card_tooltip_costs().gas, 40);
    EXPECT_EQ(command_card_tooltip_costs().level_line, 3);
    EXPECT_STREQ(command_card_tooltip_text(), "Armour Plating\nLevel 3");
    // Levels are kept per player outside the fixture, so the level goes back to 0.
    set_upgrade_level(0, kUpgrade, 0);
}

TEST_F(ConsoleCard, ALoneUnitSitsInSlotZeroAndTheLeaderRuleChoosesTheShownUnit) {
    CUnit* a = seen_unit(kSoldier, 600, 600, 0);
    CUnit* b = seen_unit(kSoldier, 640, 600, 0);
    select({a, b});
    EXPECT_EQ(console_shown_unit(), a) << "equal priorities keep the earlier slot";
    select({a, b});
    deselect_unit(a);
    console_update();
    // The remaining unit moves up to slot 0 and leaves no gap where the first one was.
    EXPECT_EQ(console_selection()[0], b);
    EXPECT_EQ(console_selection()[1], nullptr);
    EXPECT_EQ(console_shown_unit(), b);
}

TEST_F(ConsoleCard, ManyMarksInOneFrameGiveOneRebuildAndNoMarkNone) {
    install_test_set({{1, 10, answer_enabled, 0, 664, 0}});
    select({unit_with_test_card()});
    // The selection has already built the card once, so its calls are dropped. With a single
    // button, one call equals one rebuild.
    condition_calls = 0;
    for (int i = 0; i < 20; ++i) {
        console_mark_dirty();
    }
    console_update();
    EXPECT_EQ(condition_calls, 1);
    console_update();
    EXPECT_EQ(condition_calls, 1) << "a pass without a mark asks no condition";
}

TEST_F(ConsoleCard, ADisabledUnitIsShownOnlyWhenEverySelectedUnitIsDisabled) {
    CUnit* off      = seen_unit(kSoldier, 600, 600, 0);
    CUnit* on       = seen_unit(kSoldier, 640, 600, 0);
    CUnit* also_off = seen_unit(kSoldier, 680, 600, 0);
    off->status |= 0x400;
    also_off->status |= 0x400;
    // The disabled unit stands in the earlier slot, so slot order alone would choose it; its 0x400
    // bit makes the console pass it over.
    select({off, on});
    EXPECT_EQ(console_shown_unit(), on);
    select({off, also_off});
    EXPECT_EQ(console_shown_unit(), off);
    off->status &= ~0x400u;
    also_off->status &= ~0x400u;
}

TEST_F(ConsoleCard, TheConsoleReloadsAndUnloadsWhole) {
    EXPECT_TRUE(console_loaded());
    EXPECT_NE(stat_txt_string(664), nullptr);
    // The text proper starts at the third byte, after the hotkey and the cost kind.
    EXPECT_STREQ(stat_txt_string(664) + 2, "Move");
    EXPECT_EQ(stat_txt_string(0), nullptr);
    int count = 0;
    EXPECT_NE(console_health_bar_colours(&count), nullptr);
    EXPECT_EQ(count, 19);
    // Decoration dialogs stand at their rectangles of race 1's list.
    const ConsoleDecorationRect* rects = console_decoration_rects(1);
    ASSERT_NE(rects[0].dialog, nullptr);
    EXPECT_EQ(rects[0].dialog->rect.left, 0);
    // Edges are inclusive: 22 rows from row 293 end at row 314.
    EXPECT_EQ(rects[0].dialog->rect.bottom, 293 + 22 - 1);
    console_unload();
    EXPECT_FALSE(console_loaded());
    EXPECT_EQ(command_card_dialog(), nullptr);
    // The list obtained before the unload is still read here; its entry must no longer point at
    // the dialog that is gone.
    EXPECT_EQ(rects[0].dialog, nullptr);
    console_load();
    // The texts are loaded by a call of their own, after the console, to leave the stage as SetUp
    // made it.
    load_stat_txt();
    EXPECT_TRUE(console_loaded());
}

}  // namespace
