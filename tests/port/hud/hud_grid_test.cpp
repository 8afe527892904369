/*
 * Checks the arithmetic that places the HUD's player rows and the selection grid inside a box,
 * with no game or console loaded. Each test parses a design's properties from JSON, passes them on
 * with a box size and the players or the unit count, and compares the numbers that come back.
 * Expected values are written out or rebuilt step by step from the box size. Several outputs
 * already hold old values when a call is made, so the results also show that those are replaced.
 */
#include "port/hud/port_hud_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes a whole JSON value, so a case can pass an array in place of an object. A parse failure is
// recorded without stopping the test.
PortJson parsed(const char* text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error;
    return value;
}

// Slot numbers equal the index in the list, so the player numbers in the expected columns can be
// read straight off the team lists.
std::vector<PortHudPlayerRow> players_of_teams(std::vector<int32_t> teams) {
    std::vector<PortHudPlayerRow> players(teams.size());
    for (size_t i = 0; i < teams.size(); ++i) {
        players[i].slot = static_cast<int32_t>(i);
        players[i].team = teams[i];
    }
    return players;
}

// Allows the few last-digit differences that EXPECT_DOUBLE_EQ accepts. An expected box of {} means
// all zeros.
void expect_box(const PortHudBox& got, PortHudBox want, const char* what) {
    EXPECT_DOUBLE_EQ(got.x, want.x) << what;
    EXPECT_DOUBLE_EQ(got.y, want.y) << what;
    EXPECT_DOUBLE_EQ(got.w, want.w) << what;
    EXPECT_DOUBLE_EQ(got.h, want.h) << what;
}

// With a split, several teams put the first player's team on the left and the others on the right,
// wherever they stand in the list. A single team is cut in half with the odd player on the left:
// seven players give 4 and 3. A "split" of 1 is not the boolean true and leaves one column.
TEST(HudPlayersRows, PlayersGoToTheirColumns) {
    struct Case {
        const char*          props;
        std::vector<int32_t> teams;
        std::vector<int32_t> left;   // players in the left column, in order
        std::vector<int32_t> right;  // and in the right one
    } const cases[] = {
        {R"({"split": true})", {1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3}, {4, 5, 6, 7}},
        {R"({"split": true})", {1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3}, {4, 5, 6}},
        {R"({"split": true})", {7, 4, 4, 4, 4, 4}, {0}, {1, 2, 3, 4, 5}},
        {R"({"split": true})", {4, 4, 4, 7, 4, 4}, {0, 1, 2, 4, 5}, {3}},
        {R"({"split": false})", {1, 2, 1, 2}, {0, 1, 2, 3}, {}},
        {R"({"split": 1})", {1, 2, 1, 2}, {0, 1, 2, 3}, {}},
        {R"({})", {3}, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        std::vector<PortHudPlayerRow>  players = players_of_teams(c.teams);
        std::vector<PortHudPlayersRow> rows;
        hud_players_rows(parsed(c.props), 400, 400, players, rows);
        std::vector<int32_t> left;
        std::vector<int32_t> right;
        for (const PortHudPlayersRow& row : rows) {
            // A player of -1 would mark an overflow row; the 400 high box must hold all the
            // players without one.
            ASSERT_GE(row.player, 0);
            (row.right ? right : left).push_back(row.player);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST(HudPlayersRows, ABoxTooShortShowsAnOverflowRow) {
    std::vector<PortHudPlayerRow>  players = players_of_teams({1, 1, 1, 1, 1, 1});
    std::vector<PortHudPlayersRow> rows;
    // fit = floor((66 + 3) / 23) = 3: two players and the row of the four others.
    hud_players_rows(parsed("{}"), 300, 66, players, rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, 0);
    EXPECT_EQ(rows[1].player, 1);
    const PortHudPlayersRow& overflow = rows[2];
    EXPECT_EQ(overflow.player, -1);
    // Six players less the two shown.
    EXPECT_EQ(overflow.hidden_count, 4);
    EXPECT_FALSE(overflow.big);
    EXPECT_DOUBLE_EQ(overflow.text_size, 0.46 * 20);
    // Rows are 20 high with a gap of 3, so the third starts at 2 * 23 = 46.
    expect_box(overflow.box, {0, 46, 300, 20}, "overflow box");
    // The overflow row has just its box and text size; its inner boxes stay zero.
    expect_box(overflow.square, {}, "overflow square");
    expect_box(overflow.first_text, {}, "overflow text");
    expect_box(rows[1].box, {0, 23, 300, 20}, "second row");
}

TEST(HudPlayersRows, TallRowsAreCappedAndTwoLined) {
    std::vector<PortHudPlayerRow>  players = players_of_teams({1, 2, 3, 4});
    std::vector<PortHudPlayersRow> rows;
    // (200 - 9) / 4 = 47.75, capped at the default largest height of 40.
    hud_players_rows(parsed("{}"), 300, 200, players, rows);
    ASSERT_EQ(rows.size(), 4u);
    const PortHudPlayersRow& row = rows[2];
    EXPECT_TRUE(row.big);
    EXPECT_DOUBLE_EQ(row.text_size, 13);
    // The third row starts after two rows of 40 and two gaps of 3: 2 * 43 = 86.
    expect_box(row.box, {0, 86, 300, 40}, "box");
    expect_box(row.bar, {0, 86, 4, 40}, "bar");
    expect_box(row.first_text, {12, 86, 254, 18}, "first text");
    // The second line is 18 high and starts 22 down, so it ends exactly at the bottom of the 40
    // high row.
    expect_box(row.second_text, {12, 86 + 22, 254, 18}, "second text");
    // The square of 27 is centred in the height, (40 - 27) / 2 = 6.5, and ends 2 short of the
    // right edge: 300 - 2 - 27 = 271.
    expect_box(row.square, {271, 86 + 6.5, 27, 27}, "square");

    // A custom "rowH" keeps the rows small; one of a single number takes both defaults.
    hud_players_rows(parsed(R"({"rowH": [10, 24]})"), 300, 200, players, rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[0].big);
    EXPECT_DOUBLE_EQ(rows[0].box.h, 24);
    EXPECT_DOUBLE_EQ(rows[0].text_size, 12);
    hud_players_rows(parsed(R"({"rowH": [10]})"), 300, 200, players, rows);
    EXPECT_DOUBLE_EQ(rows[0].box.h, 40);
    // Each of two entries is judged by itself: the text falls back to its default while the
    // largest height of 30 still applies.
    hud_players_rows(parsed(R"({"rowH": ["x", 30]})"), 300, 200, players, rows);
    EXPECT_DOUBLE_EQ(rows[0].box.h, 30);
}

TEST(HudPlayersRows, RightColumnRowsAreMirrored) {
    std::vector<PortHudPlayerRow>  players = players_of_teams({1, 1});
    std::vector<PortHudPlayersRow> rows;
    hud_players_rows(parsed(R"({"split": true})"), 200, 30, players, rows);
    ASSERT_EQ(rows.size(), 2u);
    // Each column takes 47% of the width and the gap 6%: 94 + 12 + 94 = 200, so the right column
    // starts at 106.
    const double             c     = 0.47 * 200;
    const double             x     = c + 0.06 * 200;
    // The room left for both texts, 94 - 6 - 27 - 24 = 37, is shared in the ratio 0.9 to 2.2,
    // about 10.7 and 26.3.
    const double             m     = c - 6 - 0.9 * 30 - 24;
    const double             i     = 0.9 * m / 3.1;
    const double             k     = 2.2 * m / 3.1;
    const PortHudPlayersRow& left  = rows[0];
    const PortHudPlayersRow& right = rows[1];
    EXPECT_TRUE(right.right);
    expect_box(left.bar, {0, 0, 4, 30}, "left bar");
    expect_box(right.box, {x, 0, c, 30}, "right box");
    // Mirroring turns an offset from the left edge into the same offset from the right one: a bar
    // at 0 of width 4 lands at 106 + 94 - 4 = 196.
    expect_box(right.bar, {x + c - 4, 0, 4, 30}, "right bar");
    expect_box(left.first_text, {12, 0, i, 30}, "left first text");
    expect_box(right.first_text, {x + c - 12 - i, 0, i, 30}, "right first text");
    expect_box(left.second_text, {i + 20, 0, k, 30}, "left second text");
    expect_box(right.second_text, {x + c - (i + 20) - k, 0, k, 30}, "right second text");
    expect_box(left.square, {c - 2 - 27, 1.5, 27, 27}, "left square");
    expect_box(right.square, {x + 2, 1.5, 27, 27}, "right square");
}

TEST(HudPlayersRows, NoPlayersOrDegenerateHeightsGiveSaneRows) {
    // Starts with three old rows, so an empty result shows that the call clears the list.
    std::vector<PortHudPlayersRow> rows(3);
    hud_players_rows(parsed("{}"), 300, 200, {}, rows);
    EXPECT_TRUE(rows.empty());
    std::vector<PortHudPlayerRow> players = players_of_teams({1, 1, 1});
    // A smallest height of -3 divides by zero in the fit: every player still gets a row.
    hud_players_rows(parsed(R"({"rowH": [-3, 40]})"), 300, 200, players, rows);
    EXPECT_EQ(rows.size(), 3u);
    // Extreme limits in a box of no height: the row count is left open, but the list must not be
    // empty.
    hud_players_rows(parsed(R"({"rowH": [-1e300, 1e300]})"), 300, 0, players, rows);
    EXPECT_FALSE(rows.empty());
}

// Covers layouts that fit, limits that are capped, and properties or boxes that give no grid. In a
// 400 by 140 box the rows share 140 - 8 = 132, so three cells of 40 fit and the 12 left over are
// halved: y = 4 + 6 = 10. With 256 rows the cells shrink to 132 / 10240 * 40 instead.
TEST(HudSelectionGrid, GridsLayOutOrFail) {
    struct Case {
        const char* props;
        double      width, height;
        int         count;
        bool        ok;
        // Pages round up and are at least 1: 30 units at 8 by 3 need 2, while 24 or none need 1. A
        // single page hides the tabs, yet x stays at 34, so their room is still kept.
        int         columns, rows, pages;
        bool        tabs_shown;
        // One number serves for cell width and height, as the cells in these cases are square. A
        // tab_height of 0 means the height is not compared.
        double      x, y, cell, tab_x, tab_height;
    } const cases[] = {
        {R"({"cell": [40, 40]})", 400, 140, 30, true, 8, 3, 2, true, 34, 10, 40, 6, 40},
        {R"({"cell": [40, 40], "cols": [8, 1e300]})", 400, 140, 30, true, 9, 3, 2, true, 34, 10, 40, 6, 40},
        {R"({"cell": [40, 40], "cols": [8, 1e300]})", 100000, 140, 30, true, 256, 3, 1, false, 34, 10, 40, 6,
         40},
        {R"({"cell": [40, 40], "cols": [-5, 2]})", 400, 140, 7, true, 2, 3, 2, true, 34, 10, 40, 6, 40},
        {R"({"cell": [40, 40], "rows": 1e300})", 400, 140, 30, true, 8, 256, 1, false, 34, 4 + 0.0,
         132.0 / 10240 * 40, 6, 40},
        {R"({"cell": [40, 40], "rows": 0})", 400, 140, 9, true, 8, 1, 2, true, 34, 50, 40, 6, 40},
        {R"({"cell": [40, 40], "tabs": "right"})", 400, 140, 30, true, 8, 3, 2, true, 46, 10, 40, 370, 40},
        {R"({"cell": [40, 40], "tabs": "none", "tabW": 50})", 400, 140, 30, true, 8, 3, 2, false, 6, 10, 40,
         6, 40},
        {R"({"cell": [40, 40]})", 400, 140, 24, true, 8, 3, 1, false, 34, 10, 40, 6, 40},
        {R"({"cell": [40, 40]})", 400, 140, 0, true, 8, 3, 1, false, 34, 10, 40, 6, 40},
        {R"({"cell": [40, 40]})", 400, 140, 2147483647, true, 8, 3, 89478486, true, 34, 10, 40, 6, 0},
        {R"({"cell": [0, 40]})", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({"cell": [40, -1]})", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({"cell": [40]})", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({"cell": {"a": 1, "b": 2}})", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({})", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"([40, 40])", 400, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({"cell": [40, 40]})", 0, 140, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {R"({"cell": [40, 40]})", 400, 8, 30, false, 0, 0, 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.props) + " in " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        PortHudSelectionGrid grid;
        // Old values go in first, so a failing call must be seen to reset the grid and not just
        // return false.
        grid.columns = 99;
        grid.x       = 5;
        bool ok      = hud_selection_grid(parsed(c.props), c.width, c.height, c.count, grid);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(grid.columns, 0);
            EXPECT_EQ(grid.per_page, 0);
            // A failed layout still reports one page; the 0 in the failing cases is not read.
            EXPECT_EQ(grid.pages, 1);
            EXPECT_EQ(grid.x, 0);
            continue;
        }
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.per_page, c.columns * c.rows);
        EXPECT_EQ(grid.pages, c.pages);
        EXPECT_EQ(grid.tabs_shown, c.tabs_shown);
        EXPECT_DOUBLE_EQ(grid.x, c.x);
        EXPECT_DOUBLE_EQ(grid.cell_width, c.cell);
        EXPECT_DOUBLE_EQ(grid.cell_height, c.cell);
        EXPECT_DOUBLE_EQ(grid.y, c.y);
        EXPECT_DOUBLE_EQ(grid.tab_x, c.tab_x);
        EXPECT_DOUBLE_EQ(grid.tab_y, 4);
        if (c.tab_height > 0) {
            EXPECT_DOUBLE_EQ(grid.tab_height, c.tab_height);
        }
    }
}

}  // namespace
