/*
 * Runs leaderboard trigger actions and checks the eight-row table built from them. The actions
 * choose what is ranked by filling the shared leaderboard record; update_leaderboard() then
 * computes the rows from the global player slots, resources and scores, so tests set those first
 * and call it before reading the table. Goal kinds rank what a player still lacks, smallest first,
 * and the other kinds rank the value, largest first. A row with player -1 is empty and sorts after
 * the filled ones.
 */
#include <gtest/gtest.h>

#include "engine/game/leaderboard.h"
#include "engine/game/victory_state.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/trigger_scene.h"

namespace {

using namespace trigger_scene;

using Leaderboards = TriggerScene;

// These are trigger action numbers, and the chosen one is also kept as leaderboard.kind. Each goal
// kind lies 16 above its plain kind, as with kPoints 21 and kGoalPoints 37.
enum : uint8_t {
    kControl       = 17,
    kControlAt     = 18,
    kResources     = 19,
    kKills         = 20,
    kPoints        = 21,
    kComputers     = 32,
    kGoalControl   = 33,
    kGoalControlAt = 34,
    kGoalResources = 35,
    kGoalKills     = 36,
    kGoalPoints    = 37,
    kGreed         = 40,
};

void set_score(int slot, int row, uint32_t value) {
    *player_stat_entry(score_row_ref(row), slot) = value;
}

// All eight rows are copied in table order, empty ones included, so one comparison checks the
// order, the values and the number of players ranked.
std::vector<std::pair<int, uint32_t>> ranking() {
    std::vector<std::pair<int, uint32_t>> rows;
    for (int i = 0; i < 8; ++i) {
        rows.emplace_back(leaderboard_table()[i].player, leaderboard_table()[i].value);
    }
    return rows;
}

TEST_F(Leaderboards, GoalKindsRankTheRemaindersAndTheOthersTheValues) {
    for (int s = 2; s < 4; ++s) {
        player_slots[s].type = kSlotHumanOccupied;
    }
    player_minerals[0] = 600;
    player_gas[0]      = 1200;
    player_minerals[1] = 1000;
    player_minerals[2] = 0;
    player_gas[2]      = 999;
    player_minerals[3] = 600;
    player_gas[3]      = 1200;
    set_score(1, kScoreCustom, 30);
    set_score(1, kScoreBuildingScore, 50);
    set_score(1, kScoreKillScore, 200);

    struct Case {
        const char*                           what;
        TriggerAction                         choose;
        std::vector<std::pair<int, uint32_t>> rows;
    };
    using R        = std::vector<std::pair<int, uint32_t>>;
    const R empty4 = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    auto    with   = [&](R head) {
        head.insert(head.end(), empty4.begin(), empty4.end());
        return head;
    };
    // A surplus never makes up for a lack elsewhere. Slot 0 has 200 gas too much in the greed case
    // but is still 400 short, and slot 1 with 200 kills for a goal of 100 counts 0 short there
    // plus 100 for razings, so 100.
    const Case cases[] = {
        // 1,000 minerals and gas each: 400 + 0 short for slots 0 and 3 (a tie keeps slot order), slot 1 lacks
        // the gas, slot 2 a mineral and a thousand minerals.
        {"greed 1,000", action(kGreed, 0, 0, 0, 1000), with({{0, 400}, {3, 400}, {1, 1000}, {2, 1001}})},
        {"goal resources 2 is greed", action(kGoalResources, 0, 2, 0, 1000),
         with({{0, 400}, {3, 400}, {1, 1000}, {2, 1001}})},
        {"minerals, largest first", action(kResources, 0, 0), with({{1, 1000}, {0, 600}, {3, 600}, {2, 0}})},
        // Kind 0 of 100: 70 custom + 100 units + 50 buildings + 0 kills + 100 razings short = 320.
        {"goal points, total", action(kGoalPoints, 0, 0, 0, 100),
         with({{1, 320}, {0, 500}, {2, 500}, {3, 500}})},
        {"goal points, kills and razings", action(kGoalPoints, 0, 6, 0, 100),
         with({{1, 100}, {0, 200}, {2, 200}, {3, 200}})},
        {"points, custom", action(kPoints, 0, 7), with({{1, 30}, {0, 0}, {2, 0}, {3, 0}})},
    };
    for (const Case& c : cases) {
        act({c.choose});
        update_leaderboard();
        EXPECT_EQ(ranking(), c.rows) << c.what;
    }
    // Eight rows of eight bytes.
    EXPECT_EQ(leaderboard_size(), 64u);
}

TEST_F(Leaderboards, HiddenComputersLeaveTheirEntriesEmptyAndLast) {
    player_slots[1].type = kSlotComputerGame;
    // The computer has the larger amount, so it would come first if it were shown; its place in
    // the table therefore tells whether it is hidden.
    player_minerals[0]   = 10;
    player_minerals[1]   = 900;
    act({action(kResources, 0, 0), action(kComputers, 0, 0, 5)});
    EXPECT_EQ(leaderboard.show_computers, 0);
    update_leaderboard();
    EXPECT_EQ(leaderboard_table()[0].player, 0);
    EXPECT_EQ(leaderboard_table()[1].player, -1) << "the computer's entry is empty and sorts last";
    // Value 5 hid the computers and 6 shows them again. The resources action is not repeated,
    // because the ranking chosen earlier stays in force.
    act({action(kComputers, 0, 0, 6)});
    update_leaderboard();
    EXPECT_EQ(leaderboard_table()[0].player, 1);
    EXPECT_EQ(leaderboard_table()[1].player, 0);
}

TEST_F(Leaderboards, EveryActionRequestsARecomputationAndLocationZeroChangesNothingElse) {
    act({action(kKills, 0, 5, 0, 77)});
    EXPECT_EQ(leaderboard.kind, kKills);
    EXPECT_EQ(leaderboard.goal, 77u);
    victory_state.leaderboard_countdown = 15;
    act({action(kControlAt, 0, 5, 0, 9, 0)});
    EXPECT_EQ(leaderboard.kind, kKills) << "kind 18 at location 0 chooses nothing";
    EXPECT_LE(victory_state.leaderboard_countdown, 1) << "but asks for the recomputation";
    // Actions number locations from 1 and the record from 0, so location 4 is stored as 3 below; 0
    // in an action means no location.
    set_location(4, 0, 0, 64, 64);
    act({action(kGoalControlAt, 0, 5, 0, 9, 4)});
    EXPECT_EQ(leaderboard.kind, kGoalControlAt);
    EXPECT_EQ(leaderboard.location, 3);
    // Greed stores 2 as its unit whatever the action carries, here 7, which is why it ranks like
    // goal resources 2.
    act({action(kGreed, 0, 7, 0, 50)});
    EXPECT_EQ(leaderboard.kind, kGreed);
    EXPECT_EQ(leaderboard.unit, 2);
    EXPECT_EQ(leaderboard.goal, 50u);

    leaderboard.kind = 0;
    update_leaderboard();
    EXPECT_EQ(leaderboard_table()[0].player, -1) << "no kind: the table stays cleared";
    // Empty rows left by an update hold value 0, so the 0xFFFFFFFF below can only come from the
    // reset.
    reset_leaderboard(false);
    EXPECT_EQ(leaderboard_table()[0].player, -1);
    EXPECT_EQ(leaderboard_table()[0].value, 0xFFFFFFFFu) << "a new game's table is all bytes 0xFF";
}

}  // namespace
