// The score screen in the program's process, frame by frame as the front end's loop runs it, on preview
// records of every shape and on records made by hand: its elements, the head's lines, the keys, the
// count-up on a clock of the test's own, and the preview's way in and out through the navigation.
#include "port/shell/port_front_score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

// Drives the score screen without a window: a test opens a record, runs frames through the
// harness, and reads back shown elements, boxes, figures and results. Time comes from a clock that
// moves only when a test moves it, so figures caught halfway through their count-up are
// repeatable. The front log is gathered into a string, which shows whether a screen was opened and
// with what. Screen, navigation, clock and log listener are state of the whole process, so the
// fixture sets them before a test and puts them back after it. The last tests leave the table
// alone and check where "menu", "exit" and OK lead.
constexpr int32_t kEnter  = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kSpace  = 32;
constexpr int32_t kLeft   = 37;
constexpr int32_t kRight  = 39;

// Stands still unless a test adds to it: frames run without moving it see no time pass, which is
// why figures can be expected to be exactly 0 right after a tab change.
uint64_t clock_ms = 0;
uint64_t fake_clock() {
    return clock_ms;
}

// Lines are appended with nothing between them, so comparing the whole string with one line also
// proves that nothing else was logged since the last clear.
std::string front_lines;
void        note_front_line(const char* line) {
           front_lines += line;
}

// Ties the screen to the harness: its two hooks hand keys and layout to the score screen's free
// functions, so the tests press keys and click elements by name without a window.
class ScoreFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return score_keys(); }
    void lay_out() override { score_layout(); }
};

class ScoreScreen : public ::testing::Test {
protected:
    // Every test starts from the same clock value, the designed palette and an empty log. The log
    // is emptied before the listener is set, after the resets, so what they may log is not
    // counted.
    void SetUp() override {
        front_shell_reset();
        front_nav_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        clock_ms        = 100000;
        set_ui_click_clock(&fake_clock);
        front_lines.clear();
        set_front_log_listener(&note_front_line);
    }
    // Closes the score first, since several tests end with the screen still open. The clock and
    // the listener are plain function pointers into this file and are taken out so that no later
    // test calls them.
    void TearDown() override {
        score_close();
        front_nav_reset();
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        set_ui_click_clock(nullptr);
        set_front_log_listener(nullptr);
    }
    // Frames at a rate until the clock has moved by the milliseconds.
    void run_for(int32_t ms, double fps) {
        // Each time is worked out from the start instead of added up, so cut-off fractions don't
        // gather, and the last step is capped to land exactly on the end. For 200 ms, 30 fps gives
        // 6 frames (33, 66, 100, 133, 166, 200) and 144 fps gives 29, the last cut from 201 to
        // 200.
        const uint64_t start = clock_ms;
        for (int32_t k = 1; clock_ms < start + static_cast<uint64_t>(ms); ++k) {
            clock_ms = start + std::min<uint64_t>(static_cast<uint64_t>(k * 1000.0 / fps), ms);
            frames.frame();
        }
    }
    // Declared before the frames, so it is made before them and destroyed after them.
    test_support::TestDataFolder data;  // the front log's lines land here
    ScoreFrames                  frames;
};

// A record of two players made by hand, the first the local one.
PortGameRecord two_players() {
    // The numbers are chosen to be told apart in the expectations: 754 seconds reads 12:34, the
    // loser's 75 reads 01:15, and figures of 1000 against 5 fix the places by score. An out_at of
    // -1 marks a player who was never out.
    PortGameRecord r;
    r.filled = 1;
    for (int32_t i = 0; i < 2; ++i) {
        PortRecordPlayer p;
        p.slot   = i;
        p.name   = i == 0 ? "Orla" : "Brann";
        p.local  = i == 0 ? 1 : 0;
        p.result = i == 0 ? kRecordVictory : kRecordDefeat;
        p.out_at = i == 0 ? -1 : 75;
        for (uint32_t& f : p.figures) {
            f = i == 0 ? 1000 : 5;
        }
        r.players.push_back(p);
    }
    r.map_name       = "Ridge";
    r.mode_name      = "Melee";
    r.local_result   = kRecordVictory;
    r.length_seconds = 754;
    return r;
}

TEST(ScoreFormatTime, MinutesBelowAnHourHoursFromIt) {
    const struct {
        int32_t     seconds;
        // The cases sit on both sides of the hour, where the form changes: 3599 is still 59:59 and
        // 3600 becomes 1:00:00. Negative seconds read as zero, and 36061 = 10 x 3600 + 60 + 1
        // shows that hours may take two digits while the rest stay padded.
        const char* text;
    } cases[] = {{3600, "1:00:00"}, {59, "00:59"},  {-5, "00:00"},      {0, "00:00"},
                 {3599, "59:59"},   {754, "12:34"}, {36061, "10:01:01"}};
    for (const auto& c : cases) {
        EXPECT_EQ(score_format_time(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(ScoreScreen, EveryShapeShowsItsPanelTabsRowsAndFoot) {
    const struct {
        const char* shape;
        int32_t     players;
        int32_t     teams;
    } cases[] = {{"1v1", 2, 0},  {"ffa8", 8, 0},   {"4v4", 8, 2},          {"ffa16", 16, 0},
                 {"4x8", 32, 4}, {"ffa32", 32, 0}, {"no such shape", 8, 0}};
    // A shape name that isn't known is expected to give eight players without teams, the same
    // counts as ffa8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        PortGameRecord record;
        make_preview_record(record, c.shape);
        front_lines.clear();
        score_open(record, true);
        EXPECT_EQ(front_lines, "score: " + std::to_string(c.players) + " players, " +
                                   std::to_string(c.teams) + " teams, Stand-in, the local player's result 1");
        frames.frame();
        for (const char* name :
             {"scpanel", "schead", "sctabs", "scbox", "scfoot", "scdens", "scsave", "scok"}) {
            EXPECT_TRUE(frames.shown(name)) << name;
        }
        for (uint32_t t = 0; t < 4; ++t) {
            EXPECT_TRUE(frames.shown("sctab", t));
        }
        EXPECT_EQ(frames.shown("sclistby"), c.teams > 0);
        // Rows are numbered by player from 0, so with 8 players row 7 must be there and row 8 must
        // not.
        EXPECT_TRUE(frames.shown("scrow", static_cast<uint32_t>(c.players - 1)));
        EXPECT_FALSE(frames.shown("scrow", static_cast<uint32_t>(c.players)));
        // The panel stands inside the 1920 x 1080 area, its rows inside the table's box.
        const PortLayoutBox panel = frames.box("scpanel");
        const PortLayoutBox box   = frames.box("scbox");
        const PortLayoutBox last  = frames.box("scrow", static_cast<uint32_t>(c.players - 1));
        EXPECT_GT(panel.x, 0);
        EXPECT_LE(panel.x + panel.w, 1920);
        EXPECT_LE(panel.y + panel.h, 1080);
        // Boxes are in fractions of a pixel; the half pixel lets rounding pass but not a row that
        // runs out of the table.
        EXPECT_LE(last.y + last.h, box.y + box.h + 0.5f);
        EXPECT_EQ(score_result(), 0);
        score_close();
    }
}

TEST_F(ScoreScreen, TheTableListsPlayersInTheDefaultOrder) {
    PortGameRecord record;
    make_preview_record(record, "ffa8");
    score_open(record, true);
    std::vector<int32_t> order(8);
    score_default_order(0, order.data(), 8);
    // The victor first; then the defeated by their total score, highest first.
    EXPECT_EQ(record.players[static_cast<size_t>(order[0])].result, kRecordVictory);
    // Starts at 2 because the pair compared is i - 1 and i: the victor at 0 is left out, as the
    // order puts the victory before the score.
    for (size_t i = 2; i < order.size(); ++i) {
        EXPECT_GE(record.players[static_cast<size_t>(order[i - 1])].figures[kFigureTotalScore],
                  record.players[static_cast<size_t>(order[i])].figures[kFigureTotalScore]);
    }
    frames.frame();
    // Each row (named by its player) stands below the row of the player before it.
    for (size_t n = 1; n < 8; ++n) {
        EXPECT_GT(frames.box("scrow", static_cast<uint32_t>(order[n])).y,
                  frames.box("scrow", static_cast<uint32_t>(order[n - 1])).y);
    }
}

TEST_F(ScoreScreen, TheHeadSaysTheOutcomeTheGameAndTheLocalPlayersPlace) {
    // Builds a case from a fresh copy of the two-player record, so a change made for one case
    // doesn't reach the next.
    const auto hand = [](auto change) {
        PortGameRecord r = two_players();
        change(r);
        return r;
    };
    // An empty line or note means not checked, like colour 0, so a case states just what its
    // change affects.
    const struct {
        const char*    what;
        PortGameRecord record;
        const char*    title;
        uint32_t       colour;  // 0: not checked
        std::string    line;
        std::string    note;
    } cases[] = {
        {"a victory", two_players(), "Victory", 0xFFE490,
         "Ridge · Melee · 2 players · Dunmarrow, Classic rules", " · 1 of 2"},
        {"a draw", hand([](PortGameRecord& r) { r.local_result = kRecordDraw; }), "Draw", 0xFF8A65, "", ""},
        {"a drop", hand([](PortGameRecord& r) { r.local_result = kRecordDisconnected; }), "Disconnected",
         0xFF8A65, "", ""},
        {"code 0", hand([](PortGameRecord& r) { r.local_result = 0; }), "Defeat", 0xFF8A65, "", ""},
        {"a replay", hand([](PortGameRecord& r) { r.was_replay = 1, r.local_result = kRecordDraw; }),
         "Replay", 0, "", ""},
        {"no names", hand([](PortGameRecord& r) {
             // With both names empty, the line falls back to "A game" for the map and to the game
             // type's name for the mode.
             r.map_name.clear();
             r.mode_name.clear();
             r.game_type = 3;
         }),
         "Victory", 0,
         std::string("A game · ") + game_type_name(3) + " · 2 players · Dunmarrow, Classic rules", ""},
        {"one player, the program's rules with Ashen Rim", hand([](PortGameRecord& r) {
             // Taking away the second player leaves the local one, which also tests the singular
             // "1 player" and the place "1 of 1".
             r.players.pop_back();
             r.expansion = 1;
             r.own_rules = 1;
         }),
         "Victory", 0, "Ridge · Melee · 1 player · Ashen Rim, Vantrell rules", " · 1 of 1"},
        {"out", hand([](PortGameRecord& r) { std::swap(r.players[0].local, r.players[1].local); }), "Victory",
         0, "", " · 2 of 2, out at 01:15"},
        {"left, whatever the team did", hand([](PortGameRecord& r) {
             // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The title stays Victory because
             // it follows local_result, while the note tells of the leaving in place of the team
             // and the score.
             r.forces           = {{"Ember", 1}};
             r.players[0].force = 0;
             r.local_left       = 1;
             r.left_at          = 3725;
         }),
         "Victory", 0, "", " · left at 1:02:05, which counts as a loss"},
        {"the winning team", hand([](PortGameRecord& r) {
             // A player's force is an index into forces: 0 is Ember, here the victor's team.
             r.forces           = {{"Ember", 1}, {"Frost", 2}};
             r.players[0].force = 0;
             r.players[1].force = 1;
         }),
         "Victory", 0, "", " · Ember, the winning team · 1 of 2 by score"},
        {"a losing team", hand([](PortGameRecord& r) {
             // Forces and local flags are both swapped, so the local player is now the defeated
             // one, in Ember at index 0, while the victor stands in Frost. The title still says
             // Victory, since local_result is untouched.
             r.forces           = {{"Ember", 1}, {"Frost", 2}};
             r.players[0].force = 1;
             r.players[1].force = 0;
             std::swap(r.players[0].local, r.players[1].local);
         }),
         "Victory", 0, "", " · Ember · 2 of 2 teams · 2 of 2 by score"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        score_open(c.record, false);
        frames.frame();
        const ScoreHead& head = score_head();
        EXPECT_EQ(head.title, c.title);
        if (c.colour != 0) {
            EXPECT_EQ(head.title_colour, c.colour);
        }
        // A replay's title must have neither the victory's colour nor the other outcomes' colour,
        // even though this record holds a draw.
        if (c.record.was_replay != 0) {
            EXPECT_NE(head.title_colour, 0xFF8A65u);
            EXPECT_NE(head.title_colour, 0xFFE490u);
        }
        if (!c.line.empty()) {
            EXPECT_EQ(head.game_line, c.line);
        }
        if (!c.note.empty()) {
            EXPECT_EQ(head.local_note, c.note);
        }
        score_close();
    }
    // Without a local player there is no local line.
    PortGameRecord nobody   = two_players();
    // No frame is run here, so the head has to be ready as soon as the record is opened.
    nobody.players[0].local = 0;
    score_open(nobody, false);
    EXPECT_TRUE(score_head().local_name.empty());
    EXPECT_TRUE(score_head().local_note.empty());
}

TEST_F(ScoreScreen, KeysChangeTabsDensityAndListAndConfirm) {
    PortGameRecord record;
    make_preview_record(record, "4x8");
    score_open(record, true);
    frames.frame();
    const struct {
        int32_t key;
        int32_t tab;
    } tabs[] = {{'U', 1}, {'T', 2}, {'R', 3}, {'V', 0}, {kLeft, 3}, {kRight, 0}, {kRight, 1}};
    // V, U, T and R pick tabs 0 to 3 directly, and the arrows wrap round: Left from 0 gives 3,
    // Right from 3 gives 0.
    for (const auto& c : tabs) {
        // Space ends the running count first; otherwise the counting seen after the key could be
        // left over from the tab before.
        frames.key(kSpace);
        EXPECT_FALSE(score_counting());
        frames.key(c.key);
        EXPECT_EQ(score_tab(), c.tab) << c.key;
        // A new tab counts its figures up from zero again.
        EXPECT_TRUE(score_counting()) << c.key;
        EXPECT_EQ(score_shown_figure(0, 3), 0) << c.key;
    }
    EXPECT_TRUE(frames.keys_taken_);
    // D runs through the four densities; G through the three lists (By Team first with 32 players).
    const int32_t density = score_density();
    // The start is read instead of assumed, since the density is kept between screens. Four
    // presses bring it back to where it was.
    for (int32_t i = 1; i <= 4; ++i) {
        frames.key('D');
        EXPECT_EQ(score_density(), (density + i) % 4);
    }
    // The modes go round 1, 2, 0. A record without teams stays at 0.
    EXPECT_EQ(score_list_mode(), 1);
    frames.key('G');
    EXPECT_EQ(score_list_mode(), 2);
    frames.key('G');
    EXPECT_EQ(score_list_mode(), 0);
    EXPECT_EQ(score_result(), 0);

    // The cast gives the list one element type, as 'O' is a char and the others are int32_t. Each
    // key gets a newly opened screen because the key before it has already confirmed the last one.
    for (int32_t key : {static_cast<int32_t>('O'), kEnter, kEscape}) {
        score_open(record, true);
        frames.frame();
        frames.key(key);
        EXPECT_EQ(score_result(), kScoreDone) << key;
    }
    // OK clicked confirms too.
    score_open(record, true);
    frames.frame();
    frames.click("scok");
    EXPECT_EQ(score_result(), kScoreDone);
}

TEST_F(ScoreScreen, WithoutTeamsGChangesNothingAndTheDensityOutlivesTheScreen) {
    PortGameRecord record;
    make_preview_record(record, "ffa16");
    score_open(record, true);
    frames.frame();
    frames.key('G');
    EXPECT_EQ(score_list_mode(), 0);
    EXPECT_FALSE(frames.shown("sclistby"));
    // Two presses reach 2 only from a density of 0. The click at the end of the test sets 0 again.
    frames.key('D');
    frames.key('D');
    score_close();
    score_open(record, true);
    EXPECT_EQ(score_density(), 2);
    // A click on a segment of the density choice sets it.
    frames.frame();
    frames.click("scdens", 0);
    EXPECT_EQ(score_density(), 0);
}

TEST_F(ScoreScreen, TheCountUpReachesTheFiguresAtTheSamePaceAtAnyFrameRate) {
    const PortGameRecord record = two_players();
    // Holds the readings taken 200 ms into the count, for each rate: two players' first figure and
    // the first player's fourth.
    std::vector<int64_t> at_second[2];
    const double         rates[] = {30, 144};
    for (int32_t r = 0; r < 2; ++r) {
        score_open(record, false);
        frames.frame();
        EXPECT_TRUE(score_counting());
        run_for(200, rates[r]);
        at_second[r] = {score_shown_figure(0, 0), score_shown_figure(1, 0), score_shown_figure(0, 3)};
        score_close();
    }
    EXPECT_EQ(at_second[0], at_second[1]);
    // Being strictly between 0 and 1000 proves the readings were taken mid-count; otherwise two
    // equal sets could both be untouched or both finished.
    EXPECT_GT(at_second[0][0], 0);
    EXPECT_LT(at_second[0][0], 1000);

    // Left to run, every figure reaches its own and the count-up ends; a stall counts as 200 ms only.
    score_open(record, false);
    frames.frame();
    // The clock jumps by 100 seconds within one frame. Were the whole gap counted, this frame
    // would finish the count and the next two checks would fail.
    clock_ms += 100000;
    frames.frame();
    EXPECT_TRUE(score_counting());
    EXPECT_LT(score_shown_figure(0, 0), 1000);
    run_for(3000, 60);
    EXPECT_FALSE(score_counting());
    EXPECT_EQ(score_shown_figure(0, 0), 1000);
    EXPECT_EQ(score_shown_figure(1, 0), 5);
    EXPECT_EQ(score_shown_figure(0, 3), 1000);
}

TEST_F(ScoreScreen, SpaceAndTheCloseShowEveryFigureAtOnce) {
    PortGameRecord record;
    make_preview_record(record, "4v4");
    score_open(record, true);
    frames.frame();
    frames.key(kSpace);
    EXPECT_FALSE(score_counting());
    for (int32_t i = 0; i < 8; ++i) {
        // Players are asked for by their index in the record, not by their row in the sorted
        // table. Column 3 of the first tab is the total score.
        EXPECT_EQ(score_shown_figure(i, 3),
                  record.players[static_cast<size_t>(i)].figures[kFigureTotalScore]);
    }
    // Starts a new count on tab 1 so that the close has something to finish. The figures can still
    // be read after closing, and column 0 is then that tab's units produced.
    frames.key('U');
    EXPECT_TRUE(score_counting());
    score_close();
    EXPECT_FALSE(score_counting());
    EXPECT_EQ(score_shown_figure(3, 0), record.players[3].figures[kFigureUnitsProduced]);
}

TEST_F(ScoreScreen, WithoutTheFrontEndShownTheClassicScreenRuns) {
    GameEndInfo end;
    end.result         = kRecordVictory;
    end.length_seconds = 30;
    // The reset in SetUp leaves no front end shown, so the call answers -1 and the screen stays at
    // home. Opening a record logs a "score: " line, so its absence shows that none was opened.
    EXPECT_EQ(front_show_score(end), -1);
    EXPECT_EQ(front_current_screen(), kFrontHome);
    EXPECT_EQ(front_lines.find("score: "), std::string::npos);
}

TEST_F(ScoreScreen, AfterAGameMenuAndExitEndTheScreenAsOkDoesExitAlsoQuitting) {
    for (const char* name : {"menu", "exit"}) {
        SCOPED_TRACE(name);
        // Both names are expected to give the same exit code, so the one left by the first has to
        // be wiped before the second is tried.
        front_shell_reset();
        front_nav_reset();
        // Setting the screen directly and opening the record as not a preview stands for a game's
        // end, where leaving ends the loop with kScoreDone instead of going home.
        front_set_screen(kFrontScore);
        score_open(two_players(), false);
        front_navigate(name);
        EXPECT_EQ(front_exit_code(), kScoreDone);
        // Makes a string to compare the text, not the pointers. Both ways out end the screen, but
        // only "exit" also asks to quit.
        EXPECT_EQ(front_quit_requested(), std::string(name) == "exit");
        // OK's answer ends the loop the same way.
        front_shell_reset();
        front_set_screen(kFrontScore);
        front_apply_result(kScoreDone);
        EXPECT_EQ(front_exit_code(), kScoreDone);
    }
}

TEST_F(ScoreScreen, APreviewEndsOnHomeAndItsExitQuits) {
    front_open_score_preview("1v1");
    EXPECT_EQ(front_current_screen(), kFrontScore);
    EXPECT_EQ(score_record().players.size(), 2u);
    // Only "menu" and "exit" act on the score screen.
    EXPECT_FALSE(front_is_navigable("skirmish"));
    // A refused name must leave the screen as it is, even when it is navigated to directly without
    // asking first.
    front_navigate("skirmish");
    EXPECT_EQ(front_current_screen(), kFrontScore);
    front_navigate("menu");
    EXPECT_EQ(front_current_screen(), kFrontHome);

    front_open_score_preview("ffa8");
    front_apply_result(kScoreDone);
    EXPECT_EQ(front_current_screen(), kFrontHome);

    // The preview is opened again because OK has just led home. Its exit gives the quit code
    // itself, unlike after a game, where the code is kScoreDone and the wish to quit is kept
    // apart.
    front_open_score_preview("ffa8");
    front_navigate("exit");
    EXPECT_EQ(front_exit_code(), kFrontExitQuit);
}

}  // namespace
