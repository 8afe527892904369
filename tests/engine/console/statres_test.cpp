// The resource line on a loaded console: minerals and gas roll toward their values every 20 ms, supply
// shows per race with capacity, a replay follows the selected owner, the map timer's countdown shows and
// hides, and the labels draw their icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/statres.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/console_stage.h"

namespace {

using ResourceLine = console_stage::ConsoleStage;

DialogControl* label(int id) {
    return dialog_find_control(resources_dialog(), id);
}

// A missing label or a null text reads as the empty string, so a failed lookup shows up as a wrong
// text in the comparison and not as a crash.
std::string text_of(int id) {
    const DialogControl* c = label(id);
    return c != nullptr && c->text != nullptr ? c->text : "";
}

// There is no null check here, unlike in text_of, so the id has to belong to a control that the
// resource dialog holds.
bool shown(int id) {
    return (label(id)->flags & kCtrlVisible) != 0;
}

// Supply rows of the score table: provided, used and maximum per race (doubled counts).
void set_supply(int race, int player, uint32_t provided, uint32_t used, uint32_t maximum) {
    // Three rows in succession belong to each race and the column is the player: race 2 writes the
    // rows 6, 7 and 8 past kScoreSupplyProvided.
    player_score_rows[kScoreSupplyProvided + 3 * race][player]     = provided;
    player_score_rows[kScoreSupplyProvided + 3 * race + 1][player] = used;
    player_score_rows[kScoreSupplyProvided + 3 * race + 2][player] = maximum;
}

// The step is a sixteenth of the difference, cut toward zero, plus one in the direction of travel.
// From 0 toward 1000 that is 62 + 1, so 63 shows first; the remaining 937 gives 58 + 1, so 122
// follows. The extra one closes the last gap, where a difference below 16 divides to 0.
TEST_F(ResourceLine, NumbersRollBySixteenthsOfTheDifferencePlusOneEvery20Ms) {
    ASSERT_NE(resources_dialog(), nullptr);
    player_minerals[0] = 1000;
    player_gas[0]      = 0;
    std::vector<int32_t> shown_values;
    // The limit of 100 ticks ends the loop when the number stalls short of 1000; the checks on the
    // last value and the count then fail.
    for (int tick = 0; tick < 100 && resources_shown_minerals() != 1000; ++tick) {
        run_timers(21, 21);
        shown_values.push_back(resources_shown_minerals());
        ASSERT_LE(resources_shown_minerals(), 1000) << "never past the value";
    }
    // This has to stop the test on failure, because the next lines index the vector and read its
    // last element.
    ASSERT_GE(shown_values.size(), 3u);
    EXPECT_EQ(shown_values[0], 63);
    EXPECT_EQ(shown_values[1], 122);
    EXPECT_EQ(shown_values.back(), 1000) << "reached exactly";
    EXPECT_LT(shown_values.size(), 80u) << "within a few dozen ticks";
    // No supply: the first label is gas, the second minerals, the rest hidden.
    EXPECT_EQ(text_of(2), "1000");
    EXPECT_EQ(label(2)->frame_base, kResourceIconMinerals);
    EXPECT_EQ(text_of(1), "0");
    EXPECT_EQ(label(1)->frame_base, kResourceIconGas + 1) << "gas of the local race";
    EXPECT_FALSE(shown(3));
    EXPECT_FALSE(shown(5));

    // Until the 20 ms have passed nothing moves; downward the step takes one more.
    player_minerals[0] = 0;
    // After 20 ms the number still stands, and the single millisecond that follows moves it. This
    // is why the other runs advance by 21.
    run_timers(20, 10);
    EXPECT_EQ(resources_shown_minerals(), 1000);
    run_timers(1, 1);
    // Downward, -1000 / 16 is cut to -62 and one more is taken off: 1000 - 63 = 937.
    EXPECT_EQ(resources_shown_minerals(), 937);
    EXPECT_EQ(text_of(2), "937");

    struct Step {
        int32_t shown, value, next;
    };
    // Equal values stay put, and a difference of one moves by exactly one either way. A difference
    // of 16 gives 1 + 1 = 2, -32 gives -2 - 1 = -3, and 100 toward 84 moves by -1 - 1 to 98.
    const Step steps[] = {{0, 0, 0}, {5, 6, 6}, {6, 5, 5}, {0, 16, 2}, {0, -32, -3}, {100, 84, 98}};
    for (const Step& s : steps) {
        EXPECT_EQ(resource_roll_step(s.shown, s.value), s.next) << s.shown << " toward " << s.value;
    }
}

TEST_F(ResourceLine, SupplyShowsForEachRaceWithCapacityBeforeGasAndMinerals) {
    // The counts are doubled, so the used 9 rounds up to 5 while the provided 8 halves to 4.
    set_supply(0, 0, 8, 9, 400);    // used past available: 5/4 in colour 6
    set_supply(1, 0, 0, 4, 400);    // no capacity: no label
    set_supply(2, 0, 20, 10, 400);  // 10 of 20 (doubled 9 and 10 both show 5)
    player_minerals[0] = 50;
    run_timers(21, 21);
    // The colour byte stands in a literal of its own because a hex escape takes in every hex digit
    // after it: written together, the 5 would become part of the escape.
    EXPECT_EQ(text_of(1),
              "\x06"
              "5/4");
    EXPECT_EQ(label(1)->frame_base, kResourceIconSupply + 0);
    EXPECT_EQ(text_of(2),
              "\x07"
              "5/10");
    // The icon follows the race and not the label's position: race 1 was skipped, so label 2
    // carries the icon of race 2.
    EXPECT_EQ(label(2)->frame_base, kResourceIconSupply + 2);
    EXPECT_EQ(label(3)->frame_base, kResourceIconGas + 1);
    EXPECT_EQ(label(4)->frame_base, kResourceIconMinerals);
    EXPECT_EQ(text_of(4), "4") << "rolling from 0";
    EXPECT_TRUE(shown(4));
    EXPECT_FALSE(shown(5));

    // A race that loses its capacity gives its label to the next.
    set_supply(0, 0, 0, 9, 400);
    run_timers(21, 21);
    EXPECT_EQ(text_of(1),
              "\x07"
              "5/10");
    EXPECT_EQ(label(2)->frame_base, kResourceIconGas + 1);
    EXPECT_EQ(label(3)->frame_base, kResourceIconMinerals);
    EXPECT_FALSE(shown(4));

    // The maximum bounds the available supply.
    set_supply(2, 0, 20, 10, 12);
    run_timers(21, 21);
    EXPECT_EQ(text_of(1),
              "\x07"
              "5/6");
}

// The two players hold different amounts, so the number shown tells whose minerals are being read.
TEST_F(ResourceLine, AReplayFollowsTheSelectedOwnerAndJumpsToItsNumbers) {
    replay_playing     = true;
    player_minerals[0] = 100;
    player_minerals[3] = 500;
    CUnit* theirs      = unit_scene::seen_unit(unit_scene::kSoldier, 600, 600, 3);
    ASSERT_NE(theirs, nullptr);

    run_timers(21, 21);
    EXPECT_FALSE(shown(1)) << "nothing selected";

    set_console_shown_unit(theirs);
    run_timers(21, 21);
    EXPECT_EQ(resources_watched_player(), 3);
    // A roll starting at 0 would have reached just 32 here (31 + 1).
    EXPECT_EQ(resources_shown_minerals(), 500) << "a new watched player jumps";
    EXPECT_EQ(local_player_slot, 0) << "the local player stays who it is";
    player_minerals[3] = 600;
    run_timers(21, 21);
    // The watched player is unchanged, so the difference of 100 adds 6 + 1.
    EXPECT_EQ(resources_shown_minerals(), 507) << "the same player rolls";

    // The shown unit stays the same and its owner alone changes, so the line has to read the owner
    // afresh on a later tick.
    theirs->owner = 11;
    run_timers(21, 21);
    EXPECT_FALSE(shown(1)) << "a neutral owner hides the line";
    theirs->owner = 3;
    set_console_shown_unit(nullptr);
}

TEST_F(ResourceLine, TheCountdownShowsItsTextAndHides) {
    DialogControl* countdown = label(kResourceCountdown);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->flags & kCtrlVisible, 0u);
    // Setting the text also makes the hidden label visible; no separate call shows it.
    resources_set_countdown_text("1:02:05");
    EXPECT_NE(countdown->flags & kCtrlVisible, 0u);
    EXPECT_STREQ(countdown->text, "1:02:05");
    const std::string long_text(60, '9');
    resources_set_countdown_text(long_text.c_str());
    EXPECT_EQ(std::string(countdown->text), std::string(31, '9')) << "at most 31 bytes kept";
    resources_hide_countdown();
    EXPECT_EQ(countdown->flags & kCtrlVisible, 0u);
}

TEST_F(ResourceLine, LabelsDrawTheirIconAtTheLeftAndTakeNoInput) {
    player_minerals[0] = 7;
    // Below a difference of 16 the number moves by one a tick, so 7 takes seven ticks; the run
    // leaves room for ten.
    run_timers(210, 21);
    refresh_screen();
    const DialogControl* d = resources_dialog();
    // No supply is set in this test, so gas and minerals take labels 1 and 2.
    for (int id : {1, 2}) {
        const DialogControl* c = label(id);
        // A control's rectangle is relative to its dialog, so the dialog's corner is added to get
        // screen coordinates. The sample lies 5 pixels in from the label's left edge, at half its
        // height.
        const int            x = d->rect.left + c->rect.left + 5;
        const int            y = d->rect.top + (c->rect.top + c->rect.bottom) / 2;
        EXPECT_EQ(pixel(x, y), fixture::resource_icon_colour(c->frame_base)) << "label " << id;
    }
    DialogEvent press = dialog_test::event(kEventLeftDown, d->rect.left + 5, d->rect.top + 5);
    // A result of 0 means the dialog did not consume the press, although it fell inside its
    // rectangle.
    EXPECT_EQ(resources_proc(resources_dialog(), &press), 0) << "clicks go through to the game view";
    DialogEvent query = dialog_test::event(kEventUser);
    query.user_code   = kUserQuery;
    EXPECT_EQ(resources_proc(resources_dialog(), &query), 0);
}

}  // namespace
