// The score screen's table in the program's process, frame by frame, on records made by hand: the order of
// players and teams, the three lists and the density in force, the split into two columns, scrolling, the
// sortable header, and what each row shows (rank, badge, name, status line, figures and bars).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/shell/port_front_score.h"
#include "port/shell/port_front_shell.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

class ScoreFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override { return score_keys(); }
    void lay_out() override { score_layout(); }
};

// One player as a case writes it: its result, its total score, its team (-1 none) and when it went out.
struct Who {
    int32_t     result = kRecordPlaying;
    uint32_t    score  = 0;
    int32_t     force  = -1;
    int32_t     out_at = -1;
    int32_t     slot   = -1;  // -1: the player's index
    std::string name   = "P";
};

PortGameRecord record_of(const std::vector<Who>& who, int32_t teams = 0) {
    PortGameRecord r;
    r.filled = 1;
    for (size_t i = 0; i < who.size(); ++i) {
        PortRecordPlayer p;
        p.slot   = who[i].slot >= 0 ? who[i].slot : static_cast<int32_t>(i);
        p.name   = who[i].name + std::to_string(i);
        p.result = who[i].result;
        p.force  = who[i].force;
        p.out_at = who[i].out_at;
        p.colour = 0x3080F0;
        for (int32_t tab = 0; tab < 4; ++tab) {
            p.figures[tab * 4 + 3] = who[i].score;
        }
        p.figures[kFigureOverviewUnits] = 10 + static_cast<uint32_t>(i);
        r.players.push_back(p);
    }
    for (int32_t t = 0; t < teams; ++t) {
        r.forces.push_back({"Team " + std::string(1, static_cast<char>('A' + t)), t + 1});
    }
    r.players[0].local = 1;
    return r;
}
// n players still playing, each of a score below the one before, in `teams` teams by turns (0: none).
PortGameRecord many(int32_t n, int32_t teams = 0) {
    std::vector<Who> who;
    for (int32_t i = 0; i < n; ++i) {
        who.push_back({kRecordPlaying, static_cast<uint32_t>(1000 - i), teams > 0 ? i % teams : -1});
    }
    return record_of(who, teams);
}

using Rows = std::vector<ScoreRowEntry>;
Rows players_rows(std::initializer_list<int32_t> players, int32_t kind = 0) {
    Rows rows;
    for (int32_t p : players) {
        rows.push_back({kind, p});
    }
    return rows;
}

class ScoreTable : public ::testing::Test {
protected:
    void SetUp() override {
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
        theme_palette() = theme_designed_palette();
        score_reset();
    }
    void TearDown() override {
        score_close();
        score_reset();
        front_shell_reset();
        ui_frame_input() = {};
        ui_layout_reset();
    }
    // The screen opened on the record, every figure shown at once.
    void open(const PortGameRecord& r) {
        score_open(r, false);
        frames.frame();
        frames.key(' ');
    }
    const ScoreRowShown* shown(int32_t kind, int32_t index) {
        for (const ScoreRowShown& row : score_rows_shown()) {
            if (row.entry.kind == kind && row.entry.index == index) {
                return &row;
            }
        }
        ADD_FAILURE() << "no row " << kind << " " << index;
        return nullptr;
    }
    void wheel(const char* list, uint32_t index, int32_t notches) {
        const PortLayoutBox b  = frames.box(list, index);
        ui_frame_input().wheel = 120 * notches;  // down the list, as the kit's other lists take it
        frames.frame(b.x + b.w / 2, b.y + b.h / 2);
        ui_frame_input().wheel = 0;
    }

    test_support::TestDataFolder data;
    ScoreFrames                  frames;
};

TEST_F(ScoreTable, OrdersListsAndDensities) {
    const struct {
        const char*    what;
        PortGameRecord record;
        int32_t        list;     // -1: none chosen (G pressed this many times otherwise)
        int32_t        density;  // the density in force
        int32_t        mode;     // the list in force
        Rows           rows;     // empty: not checked
    } cases[] = {
        {"8 players in Auto: Rows", many(8), -1, 1, 0, {}},
        {"9 players in Auto: Compact", many(9), -1, 2, 0, {}},
        {"25 players in Auto: Columns", many(25), -1, 3, 0, {}},
        {"25 players in the Teams list: Rows", many(25, 2), 1, 1, 2, {}},
        {"teams and 8 players: Players", many(8, 2), -1, 1, 0, {}},
        {"teams and 9 players: By Team", many(9, 3), -1, 2, 1, {}},
        {"equal scores by slot", record_of({{0, 5, -1, -1, 7}, {0, 5, -1, -1, 2}, {0, 5, -1, -1, 4}}), -1, 1,
         0, players_rows({1, 2, 0})},
        {"a dropped player above any defeated one, whatever the scores",
         record_of(
             {{kRecordDefeat, 900}, {kRecordDisconnected, 1}, {kRecordVictory, 0}, {kRecordPlaying, 5}}),
         -1, 1, 0, players_rows({2, 3, 1, 0})},
        {"a team with one winner, then a team still playing with more, then an all-defeated team",
         record_of({{kRecordDefeat, 900, 2},
                    {kRecordPlaying, 800, 1},
                    {kRecordVictory, 1, 0},
                    {kRecordDefeat, 2, 0},
                    {kRecordDefeat, 700, 2}},
                   3),
         1, 1, 1, Rows{{1, 0}, {0, 2}, {0, 3}, {1, 1}, {0, 1}, {1, 2}, {0, 0}, {0, 4}}},
        {"players without a team after the teams in By Team",
         record_of({{0, 50, -1}, {0, 10, 0}, {0, 20, 1}, {0, 60, -1}}, 2), 1, 1, 1,
         Rows{{1, 1}, {0, 2}, {1, 0}, {0, 1}, {0, 3}, {0, 0}}},
        {"players without a team as sub-rows at the end of the Teams list, no team open",
         record_of({{0, 50, -1}, {0, 10, 0}, {0, 20, 1}, {0, 60, -1}}, 2), 2, 1, 2,
         Rows{{2, 1}, {2, 0}, {3, 3}, {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.record);
        for (int32_t g = 0; g < c.list; ++g) {
            frames.key('G');
        }
        EXPECT_EQ(score_list_mode(), c.mode);
        EXPECT_EQ(score_table_density(), c.density);
        EXPECT_EQ(frames.shown("sclistby"), !c.record.forces.empty());
        if (!c.rows.empty()) {
            EXPECT_EQ(score_build_rows(), c.rows);
        }
        frames.frame();
        // Every row laid out is a row of the list, in its order.
        const Rows built = score_build_rows();
        ASSERT_EQ(score_rows_shown().size(), built.size());
        for (size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(score_rows_shown()[i].entry, built[i]) << i;
        }
        score_close();
    }
}

TEST_F(ScoreTable, TeamsSumTheirPlayersFiguresOrShareTheFirstOnes) {
    PortGameRecord r = record_of({{0, 100, 0}, {0, 200, 0}, {0, 300, 0}, {0, 50, 1}}, 2);
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        r.shared_team_figures = shared ? 1 : 0;
        open(r);
        frames.key('G');
        frames.key('G');
        ASSERT_EQ(score_list_mode(), 2);
        frames.frame();
        const ScoreRowShown* team = shown(2, 0);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(team->score, shared ? "100" : "600");
        EXPECT_EQ(team->badge, "3");
        score_close();
    }
}

TEST_F(ScoreTable, AClickedHeadSortsFlipsAndGoesBackAndTiesGoBySlot) {
    // Overview units 10 + index: player 2 the most; players 0 and 1 tie on a figure of their own.
    PortGameRecord r = record_of({{0, 9, -1, -1, 3}, {0, 8, -1, -1, 1}, {0, 1}, {0, 5}});
    r.players[0].figures[kFigureOverviewUnits] = 20;
    r.players[1].figures[kFigureOverviewUnits] = 20;
    open(r);
    frames.frame();
    ASSERT_EQ(score_build_rows(), players_rows({0, 1, 3, 2}));
    // The "Total" head of the first list column: column 3, index 0 * 8 + 3 + 1.
    frames.click("sctitle", 4);
    EXPECT_EQ(score_sort_column(), 3);
    EXPECT_EQ(score_sort_direction(), 1);
    frames.click("sctitle", 4);
    EXPECT_EQ(score_sort_direction(), -1);
    EXPECT_EQ(score_build_rows(), players_rows({2, 3, 1, 0}));
    // Column 0: the tie of players 0 and 1 goes to the lower slot, in either direction.
    frames.click("sctitle", 1);
    EXPECT_EQ(score_sort_column(), 0);
    EXPECT_EQ(score_build_rows(), players_rows({1, 0, 3, 2}));
    frames.click("sctitle", 1);
    EXPECT_EQ(score_build_rows(), players_rows({2, 3, 1, 0}));
    // The name head goes back to the default order.
    frames.click("sctitle", 0);
    EXPECT_EQ(score_sort_column(), -1);
    EXPECT_EQ(score_build_rows(), players_rows({0, 1, 3, 2}));
}

TEST_F(ScoreTable, ColumnsSplitThePlayersInHalvesAndTheTeamsByGroups) {
    open(many(25));
    frames.frame();
    ASSERT_EQ(score_table_density(), 3);
    int32_t left = 0;
    for (const ScoreRowShown& row : score_rows_shown()) {
        left += row.list_column == 0 ? 1 : 0;
        // The right column numbers on from the left one: 14 to 25.
        if (row.list_column == 1) {
            EXPECT_GE(std::stoi(row.rank), 14);
        }
    }
    EXPECT_EQ(left, 13);
    EXPECT_EQ(score_rows_shown().back().rank, "25");
    EXPECT_TRUE(frames.shown("sclist", 1));
    score_close();

    // By Team, 3 teams of 9, 9 and 8 and two players without a team: 31 rows in groups of 10, 10 and 11.
    // The second group's middle (10 + 5) is at the half (31 / 2) and goes left; the third's is past it.
    PortGameRecord r = many(26, 3);
    r.players.push_back(r.players[0]);
    r.players.back().force = -1;
    r.players.back().local = 0;
    r.players.back().slot  = 26;
    r.players.push_back(r.players.back());
    r.players.back().slot = 27;
    open(r);
    frames.key('D');
    frames.key('D');
    frames.key('D');
    ASSERT_EQ(score_table_density(), 3);
    ASSERT_EQ(score_list_mode(), 1);
    const Rows rows = score_build_rows();
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(score_left_rows(rows), 20);
    // The players without a team end the last group, in the right column.
    frames.frame();
    const ScoreRowShown* alone = shown(0, 27);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->list_column, 1);
}

TEST_F(ScoreTable, RowsThatFitNeverScrollAndALongListScrollsWithinItsOverflow) {
    open(many(8));
    frames.frame();
    wheel("sclist", 0, 3);
    EXPECT_EQ(score_scroll(0), 0);
    score_close();

    // The Teams list with every team open overflows: 4 rows of 64 and 32 sub-rows of 38.
    PortGameRecord r    = many(32, 4);
    r.players[0].local  = 0;
    r.players[29].local = 1;
    open(r);
    frames.key('G');  // By Team first with 32 players, then Teams
    ASSERT_EQ(score_list_mode(), 2);
    // The teams below the local one's (team 1, opened by itself) first, while their rows are in sight.
    for (uint32_t t : {3u, 2u, 0u}) {
        frames.click("scfold", t);
    }
    ASSERT_EQ(score_build_rows().size(), 36u);
    const float before = score_scroll(0);
    wheel("sclist", 0, 2);
    EXPECT_GT(score_scroll(0), before);
    wheel("sclist", 0, 100);
    const float most = score_scroll(0);
    EXPECT_GT(most, 0);
    wheel("sclist", 0, 5);
    EXPECT_EQ(score_scroll(0), most);  // clamped at the overflow
    wheel("sclist", 0, -100);
    EXPECT_EQ(score_scroll(0), 0);
}

TEST_F(ScoreTable, TheFirstFrameCentresTheLocalPlayersRowWhenTheListOverflows) {
    // 60 players in Compact (chosen on a screen before: the density outlives it), 24 units a row at least.
    PortGameRecord r    = many(60);
    r.players[0].local  = 0;
    r.players[30].local = 1;
    open(r);
    frames.key('D');
    frames.key('D');
    ASSERT_EQ(score_density(), 2);
    score_close();
    score_open(r, false);
    frames.frame();
    frames.frame();
    EXPECT_GT(score_scroll(0), 0);
    const PortLayoutBox list = frames.box("sclist", 0);
    const PortLayoutBox row  = frames.box("scrow", 30);
    EXPECT_NEAR(row.y + row.h / 2, list.y + list.h / 2, 2);
}

TEST_F(ScoreTable, WhatARowShows) {
    // Team A: one winner and one defeated; team B: all defeated, the last out at 2:05; player 4 alone, a
    // computer of level 3; player 5 a computer of level 0 with no name.
    PortGameRecord r      = record_of({{kRecordVictory, 500, 0},
                                       {kRecordDefeat, 100, 0, 40},
                                       {kRecordDefeat, 50, 1, 75},
                                       {kRecordDefeat, 60, 1, 125},
                                       {kRecordPlaying, 10},
                                       {kRecordPlaying, 5}},
                                      2);
    r.players[0].local    = 0;
    r.players[1].local    = 1;  // the local player's defeat shows no time
    r.players[4].computer = 1;
    r.players[4].ai_level = 3;
    r.players[5].computer = 1;
    r.players[5].name.clear();
    r.players[0].race = 1;
    r.players[2].race = 2;
    for (PortRecordPlayer& p : r.players) {
        p.figures[kFigureOverviewStructures] = 0;  // a column of zeros
    }
    const std::string level3 = ai_level_names_translated()[3];

    // The Players list in Rows (cards, no rank).
    open(r);
    frames.frame();
    ASSERT_EQ(score_table_density(), 1);
    struct Expect {
        int32_t     player;
        std::string name, status, badge;
    };
    const Expect players[] = {
        {0, "P0", "Team A · Victory", "V"},
        {1, "P1", "Team A · Defeat", "S"},
        {2, "P2", "Team B · Out at 01:15", "A"},
        {4, "P4", "Computer, " + level3 + " · Still playing", "S"},
        {5, "Computer", "Computer · Still playing", "S"},
    };
    for (const Expect& e : players) {
        const ScoreRowShown* row = shown(0, e.player);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, e.name);
        EXPECT_EQ(row->status, e.status);
        EXPECT_EQ(row->badge, e.badge);
        EXPECT_TRUE(row->card);
        EXPECT_EQ(row->rank, "");
        EXPECT_EQ(row->bars[1], 0);
        EXPECT_EQ(row->figures[1], "0");
    }
    EXPECT_EQ(shown(0, 0)->score_colour, 0xFFE490u);
    EXPECT_EQ(shown(0, 0)->status_colour, 0x7BD88Fu);
    EXPECT_EQ(shown(0, 1)->score_colour, 0xFFFFFFu);
    EXPECT_GT(shown(0, 5)->bars[0], 0);
    EXPECT_LT(shown(0, 0)->bars[0], shown(0, 5)->bars[0]);
    EXPECT_FLOAT_EQ(shown(0, 5)->bars[0], 1);

    // Compact shows the rank; Columns the rank too, and no computer's level nor team.
    frames.key('D');
    frames.key('D');
    ASSERT_EQ(score_table_density(), 2);
    frames.frame();
    EXPECT_EQ(shown(0, 0)->rank, "1");
    EXPECT_FALSE(shown(0, 0)->card);
    frames.key('D');
    ASSERT_EQ(score_table_density(), 3);
    frames.frame();
    EXPECT_EQ(shown(0, 4)->status, "Still playing");
    EXPECT_EQ(shown(0, 2)->status, "Out at 01:15");
    EXPECT_FALSE(shown(0, 0)->rank.empty());

    // The Teams list: the mixed team wins (gold score, green line), the other fell at its last out-time.
    frames.key('G');
    frames.key('G');
    ASSERT_EQ(score_list_mode(), 2);
    frames.frame();
    const ScoreRowShown* a = shown(2, 0);
    const ScoreRowShown* b = shown(2, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name, "TEAM A");
    EXPECT_EQ(a->status, "Victory");
    EXPECT_EQ(a->score_colour, 0xFFE490u);
    EXPECT_EQ(a->status_colour, 0x7BD88Fu);
    EXPECT_EQ(b->status, "Fell at 02:05");
    EXPECT_EQ(b->score_colour, 0xFFFFFFu);
    EXPECT_EQ(a->badge, "2");
    // The local player's team opened by itself; a click folds it and marks nothing.
    EXPECT_NE(shown(3, 1), nullptr);
    frames.click("scfold", 0);
    frames.frame();
    for (const ScoreRowShown& row : score_rows_shown()) {
        EXPECT_FALSE(row.entry.kind == 3 && (row.entry.index == 0 || row.entry.index == 1));
    }
}

TEST_F(ScoreTable, AClickMarksAPlayerAndOpensATeamButABandDoesNothing) {
    open(many(9, 3));
    ASSERT_EQ(score_list_mode(), 1);
    frames.frame();
    frames.click("scrow", 4);
    EXPECT_TRUE(shown(0, 4)->marked);
    EXPECT_FALSE(shown(0, 0)->marked);
    frames.click("scband", 1);
    for (const ScoreRowShown& row : score_rows_shown()) {
        EXPECT_EQ(row.marked, row.entry.kind == 0 && row.entry.index == 4) << row.entry.index;
    }
    EXPECT_EQ(score_build_rows().size(), 12u);
    frames.click("scrow", 4);
    EXPECT_FALSE(shown(0, 4)->marked);
    // In the Teams list a team opens and closes; its players' sub-rows mark as the rows do.
    frames.key('G');
    ASSERT_EQ(score_list_mode(), 2);
    frames.frame();
    frames.click("scfold", 2);
    frames.frame();
    EXPECT_EQ(score_build_rows().size(), 3u + 3u + 3u);  // the local player's team and team 2 open
    frames.click("scsub", 5);
    EXPECT_TRUE(shown(3, 5)->marked);
    frames.click("scfold", 2);
    EXPECT_EQ(score_build_rows().size(), 3u + 3u);
}

}  // namespace
