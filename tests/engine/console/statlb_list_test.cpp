// The status list box on a loaded console: the score and greed lists from a fixture leaderboard, the
// expanded flag, the title, the one-second refresh and the games the box does not belong to.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/StatLB.h"
#include "engine/game/gametype.h"
#include "tests/support/console_stage.h"

namespace {

using StatusList = console_stage::ConsoleStage;

// Looks the control up in the current status_list_box on each call, so it follows the box through
// a close and a reopen. The box must be open and hold the id: shown and text_of use the result
// without a null check.
DialogControl* control(int id) {
    return dialog_find_control(status_list_box, id);
}

bool shown(int id) {
    return (control(id)->flags & kCtrlVisible) != 0;
}

// A control with no text and one with empty text both give "", so a cleared row compares equal
// either way.
std::string text_of(int id) {
    const DialogControl* c = control(id);
    return c->text != nullptr ? c->text : "";
}

// Writes only the leaderboard data; the box shows it at its next refresh. The caller passes at
// most kStatusListRows entries, since the copy has no bound of its own.
void set_entries(uint32_t kind, std::initializer_list<LeaderboardEntry> entries) {
    leaderboard.kind        = kind;
    leaderboard.text        = 0;
    LeaderboardEntry* table = leaderboard_table();
    // Player -1 marks a row as empty. Without this pass a shorter list would keep rows of the one
    // before: three entries followed by one would leave rows 1 and 2 filled.
    for (int i = 0; i < kStatusListRows; ++i) {
        table[i] = {-1, 0};
    }
    int i = 0;
    for (const LeaderboardEntry& e : entries) {
        table[i++] = e;
    }
}

TEST_F(StatusList, AScoreListShowsARowPerEntryUnderItsTitle) {
    ASSERT_NE(status_list_box, nullptr);
    EXPECT_EQ(status_list_state(), kStatusListHidden);
    set_entries(17, {{3, 40}, {1, 25}, {5, 7}});
    status_list_refresh(false);
    EXPECT_EQ(status_list_state(), kStatusListScore);
    struct Row {
        int         box;
        int         value;
        bool        visible;
        int         player;
        const char* text;
    };
    // Row i pairs the colour box -10 - i with the value -20 - i. Three entries fill -10 to -12;
    // -13 is the first empty row and -17 the last one.
    const Row rows[] = {{-10, -20, true, 3, "40"},
                        {-11, -21, true, 1, "25"},
                        {-12, -22, true, 5, "7"},
                        {-13, -23, false, 0, ""},
                        {-17, -27, false, 0, ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(shown(r.box), r.visible) << "box " << r.box;
        EXPECT_EQ(shown(r.value), r.visible) << "value " << r.value;
        // Checked for hidden rows too: their text must be empty as well as out of sight.
        EXPECT_EQ(text_of(r.value), r.text);
        // The box carries the entry's player number, which its drawing uses to pick a colour. In a
        // hidden row that number means nothing, so it is not compared.
        if (r.visible) {
            EXPECT_EQ(control(r.box)->value, static_cast<uint32_t>(r.player));
        }
    }
    EXPECT_TRUE(shown(kStatusListTitle));
    // EXPECT_STREQ takes two null pointers as equal, so a missing string must stop the test before
    // the comparison.
    ASSERT_NE(stat_txt_string(833), nullptr);
    EXPECT_STREQ(control(kStatusListTitle)->text, stat_txt_string(833)) << "kind 17 without a label";
    EXPECT_FALSE(shown(kStatusListMineralsValue));
    EXPECT_FALSE(shown(kStatusListMineralsIcon));
    // The title sits 4 pixels right of the first value's text, never past the value control.
    const DialogControl* first = control(kStatusListScoreValue);
    EXPECT_GT(control(kStatusListTitle)->rect.left, first->rect.left + 4);
    EXPECT_LE(control(kStatusListTitle)->rect.left, first->rect.right + 4);

    // Only the first entry names a real player slot; 300 and -7 lie on either side of the range.
    // The title string is now number 805 + 35 = 840.
    set_entries(35, {{2, 9}, {300, 4}, {-7, 1}});
    status_list_refresh(false);
    EXPECT_STREQ(control(kStatusListTitle)->text, stat_txt_string(805 + 35));
    EXPECT_FALSE(shown(-11)) << "a player past the slots shows no row";
    EXPECT_FALSE(shown(-12));

    // With an empty first row the title goes right of the value control and hides.
    set_entries(17, {});
    status_list_refresh(false);
    EXPECT_FALSE(shown(kStatusListTitle));
    EXPECT_EQ(control(kStatusListTitle)->rect.left, first->rect.right + 4);
    EXPECT_FALSE(shown(-10));
}

TEST_F(StatusList, TheExpandedFlagShowsAllRowsOrOnlyTheLeadingOne) {
    set_entries(19, {{0, 300}, {4, 200}, {6, 100}});
    status_list_refresh(false);
    // The box starts expanded, so all three entries have a row before the first toggle.
    EXPECT_TRUE(status_list_expanded());
    EXPECT_TRUE(shown(-22));
    // The toggle redraws the rows itself, with no refresh call here. Of the rows 300, 200 and 100
    // only the first stays, and the text of the second is cleared along with its visibility.
    status_list_toggle_size();
    EXPECT_FALSE(status_list_expanded());
    EXPECT_TRUE(shown(-10));
    EXPECT_TRUE(shown(-20));
    EXPECT_FALSE(shown(-11));
    EXPECT_FALSE(shown(-21));
    EXPECT_EQ(text_of(-21), "");
    status_list_toggle_size();
    EXPECT_TRUE(shown(-22));
    // The text was refilled from the leaderboard, which the toggles leave as it was.
    EXPECT_EQ(text_of(-22), "100");
}

TEST_F(StatusList, TheGreedListShowsEachPlayersMineralsAndGas) {
    player_minerals[2] = 1500;
    player_gas[2]      = 250;
    player_minerals[7] = 40;
    player_gas[7]      = 0;
    // A score list is shown first, so that the change to the greed list has a title and value
    // controls to hide.
    set_entries(17, {{1, 1}});
    status_list_refresh(false);
    ASSERT_TRUE(shown(kStatusListTitle));
    // The entries' own values are 0, so the numbers expected below can only come from
    // player_minerals and player_gas. Row i shows minerals in -30 - i and gas in -40 - i.
    set_entries(40, {{2, 0}, {7, 0}});
    status_list_refresh(false);
    EXPECT_EQ(status_list_state(), kStatusListGreed);
    EXPECT_FALSE(shown(kStatusListTitle)) << "the score list's controls go";
    EXPECT_FALSE(shown(kStatusListScoreValue));
    EXPECT_TRUE(shown(kStatusListMineralsIcon));
    EXPECT_TRUE(shown(kStatusListGasIcon));
    EXPECT_EQ(control(kStatusListGasIcon)->frame_base, 1 + local_race);
    EXPECT_EQ(text_of(-30), "1500");
    EXPECT_EQ(text_of(-40), "250");
    EXPECT_EQ(text_of(-31), "40");
    // A player with no gas still gets a shown "0"; only a row without a player is hidden.
    EXPECT_EQ(text_of(-41), "0");
    EXPECT_FALSE(shown(-32));
    EXPECT_FALSE(shown(-42));
    EXPECT_EQ(control(-11)->value, 7u);

    // Kind 0 hides everything; the clear flag does the same for a shown list.
    set_entries(0, {});
    status_list_refresh(false);
    EXPECT_EQ(status_list_state(), kStatusListHidden);
    for (int id : {-10, -30, -40, static_cast<int>(kStatusListMineralsIcon)}) {
        EXPECT_FALSE(shown(id)) << id;
    }
    set_entries(40, {{2, 0}});
    status_list_refresh(false);
    // The leaderboard still holds kind 40 with an entry, so it is the flag alone that hides the
    // list.
    status_list_refresh(true);
    EXPECT_EQ(status_list_state(), kStatusListHidden);
    EXPECT_FALSE(shown(-30));
}

TEST_F(StatusList, TheTimerRefreshesEverySecondAndTheBoxesDrawTheirPlayersColour) {
    set_entries(18, {{3, 12}});
    // The refresh needs more than 1000 ms to pass: it has not run at 1000 and runs in the next 10
    // ms step.
    run_timers(1000, 10);
    EXPECT_EQ(status_list_state(), kStatusListHidden) << "not before the second has passed";
    run_timers(10, 10);
    EXPECT_EQ(status_list_state(), kStatusListScore);
    EXPECT_EQ(text_of(-20), "12");
    // Only the data changes here. The row keeps "12" until the timer runs again, counted from the
    // last refresh.
    leaderboard_table()[0].value = 13;
    run_timers(1000, 10);
    EXPECT_EQ(text_of(-20), "12") << "a second after the last refresh";
    run_timers(10, 10);
    EXPECT_EQ(text_of(-20), "13");

    // Set after the row was filled: the box holds player 3, and the colour is looked up when it
    // draws. Control rectangles are relative to the dialog, so both corners are added to reach a
    // point 3 pixels inside the box.
    player_minimap_colors[3] = 77;
    refresh_screen();
    const DialogControl* box = control(-10);
    EXPECT_EQ(
        pixel(status_list_box->rect.left + box->rect.left + 3, status_list_box->rect.top + box->rect.top + 3),
        77);
}

TEST_F(StatusList, TheBoxBelongsOnlyToGamesThatMayShowIt) {
    // These settings are shared by the whole test program, so they are put back at the end.
    const GameSettings saved = game_settings;
    struct Case {
        bool        multiplayer;
        uint8_t     type;
        bool        map_settings;
        bool        replay;
        bool        opens;
        const char* what;
    };
    const Case cases[] = {
        {false, 2, false, false, true, "single player"},
        {true, 3, false, false, true, "type 3"},
        {true, 6, false, false, true, "type 6"},
        {true, 2, false, true, true, "a replay"},
        {true, 2, true, false, true, "a game with the map's settings"},
        {true, 2, false, false, false, "a melee game without the map's settings"},
    };
    for (const Case& c : cases) {
        // Each case starts with no box, so a box found after the open was made by this case.
        status_list_close();
        multiplayer_game                           = c.multiplayer;
        game_settings.game_type                    = c.type;
        // Victory condition 0 together with starting units 0 makes a game use the map's settings;
        // a 1 here is enough to end that. The assert below confirms it before the box is judged.
        current_game_template()->victory_condition = c.map_settings ? 0 : 1;
        current_game_template()->starting_units    = 0;
        current_game_template()->locked            = 0;
        replay_playing                             = c.replay;
        ASSERT_EQ(uses_map_settings(), c.map_settings) << c.what;
        status_list_open();
        EXPECT_EQ(status_list_box != nullptr, c.opens) << c.what;
    }
    game_settings.game_type = 2;
    // A box open in such a game closes itself at its refresh.
    multiplayer_game = false;
    // The last case left a melee game without map settings and no replay. Single player lets the
    // box open, and turning multiplayer on afterwards makes the same game one that may not show
    // it.
    status_list_open();
    ASSERT_NE(status_list_box, nullptr);
    multiplayer_game = true;
    set_entries(17, {{0, 1}});
    status_list_refresh(false);
    EXPECT_EQ(status_list_box, nullptr);
    multiplayer_game = false;
    replay_playing   = false;
    game_settings    = saved;
}

}  // namespace
