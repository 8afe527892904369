// The team plan from its texts to the game's slots: the lists read into the set-up record, the planned
// starts the placement asks for, the forces written at the game start, the alliances and shared vision
// between team mates, and the sides the end of a game counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/team_plan.h"
#include "engine/game/teams_left.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "port/base/port_front_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_players.h"
#include "port/data/port_team_plan.h"
#include "port/game/port_vision.h"
#include "tests/support/data_folder.h"

namespace {

constexpr uint32_t kPlainFlags = kRulesAlwaysBit | kRulesNewMemBit;

std::vector<std::string> logged;

void keep_line(const char* line) {
    logged.emplace_back(line);
}

class TeamPlan : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        logged.clear();
        set_front_log_listener(keep_line);
    }
    void TearDown() override {
        set_front_log_listener(nullptr);
        clear();
        extended_players_enabled = false;
    }
    static void clear() {
        reset_game_setup_extras();
        clear_team_plan_flags();
        set_current_rules(false, 0, false);
        saved_game_restoring = false;
        for (int s = 0; s < (extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots); ++s) {
            if (PlayerSlot* slot = get_player_slot(player_slots, s)) {
                *slot = PlayerSlot{};
            }
        }
        std::memset(player_alliances, 0, sizeof player_alliances);
        reset_shared_vision();
    }
    // Slot types from slot 0 up; the alliances all 1 (allied without victory), as a map might leave them.
    static void seat(const std::vector<uint8_t>& types) {
        for (size_t s = 0; s < types.size(); ++s) {
            get_player_slot(player_slots, static_cast<int>(s))->type = types[s];
        }
        std::memset(player_alliances, 1, sizeof player_alliances);
    }
    test_support::TestDataFolder data_;  // the front log's lines go to this test's folder

    static std::vector<int> teams(int count) {
        std::vector<int> out;
        for (int e = 0; e < count; ++e) {
            out.push_back(game_setup_extras().entries[e].team);
        }
        return out;
    }
    static std::vector<int> starts(int count) {
        std::vector<int> out;
        for (int e = 0; e < count; ++e) {
            out.push_back(game_setup_extras().entries[e].start);
        }
        return out;
    }
};

TEST_F(TeamPlan, ListsReadIntoTheEntriesAndStopWhereNoNumberIs) {
    const struct Case {
        const char*      text;
        bool             start_list;
        int              read;
        std::vector<int> entries;  // entries 0 to size - 1 after reading
    } cases[] = {
        {"1,1,2,2", false, 4, {1, 1, 2, 2, 0}},
        {"1,x,2", false, 1, {1, 0, 0}},
        {"-3,70", false, 2, {0, 0}},
        {"65,66", false, 2, {65, 0}},
        {" 4, 5", false, 2, {4, 5}},
        {" 4 , 5", false, 1, {4, 0}},  // one comma right after a number is skipped, nothing else
        {"99999999999999999999,3", false, 2, {0, 3}},  // one number, out of range, never wrapped
        {"-99999999999999999999,3", false, 2, {0, 3}},
        {"+7", false, 1, {7}},
        {"", false, 0, {0}},
        {"0,1,2,3", true, 4, {0, 1, 2, 3, -1}},
        {"11,65,64,-1", true, 4, {-1, -1, 64, -1}},
        {"99999999999999999999", true, 1, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_game_setup_extras();
        const int read = c.start_list ? set_planned_starts(c.text) : set_planned_teams(c.text);
        EXPECT_EQ(read, c.read);
        const int n = static_cast<int>(c.entries.size());
        EXPECT_EQ(c.start_list ? starts(n) : teams(n), c.entries);
        // A list that read a number sets its flag, even when the number is out of range.
        EXPECT_EQ((c.start_list ? game_setup_extras().starts_given : game_setup_extras().teams_given) != 0,
                  c.read > 0);
        EXPECT_EQ((c.start_list ? game_setup_extras().teams_given : game_setup_extras().starts_given), 0);
    }
    // At most 66 numbers, and entries outside 0 to 65 are ignored.
    std::string long_list;
    for (int i = 0; i < 70; ++i) {
        long_list += "5,";
    }
    reset_game_setup_extras();
    EXPECT_EQ(set_planned_teams(long_list), kSetupEntries);
    set_planned_team(66, 9);
    set_planned_team(-1, 9);
    set_planned_start(66, 9);
    EXPECT_EQ(game_setup_extras().starts_given, 0);
    EXPECT_EQ(teams(kSetupEntries), std::vector<int>(kSetupEntries, 5));
}

TEST_F(TeamPlan, AWholeListReadsOrNamesWhereItStopsReading) {
    const struct Case {
        const char*      text;
        bool             whole;
        std::vector<int> values;
        const char*      bad;
    } cases[] = {
        {"1,1,2,2", true, {1, 1, 2, 2}, ""},
        {" 1 , 2 ", true, {1, 2}, ""},
        {"1,x,2", false, {1}, "x,2"},
        {"1,", false, {1}, ""},
        {"2v2", false, {2}, "v2"},
        {"", false, {}, ""},
        {"99999999999999999999", true, {2147483647}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> values;
        std::string      bad = "unset";
        EXPECT_EQ(read_plan_list(c.text, &values, &bad), c.whole);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(bad, c.bad);
    }
}

TEST_F(TeamPlan, PlannedStartsAnswerOnlyWhileThePlanIsTaken) {
    set_planned_starts("9,3");
    add_setup_row(5);  // row 0: slot 5, entry 1
    add_setup_row(2);  // row 1: slot 2, entry 2 (no start given)
    // Before the game start takes the plan, and after its alliances clear it, nothing is planned.
    EXPECT_EQ(planned_start_of(5, kSlotComputer), -1);
    EXPECT_FALSE(start_is_planned(3));
    take_team_plan_flags();
    const struct Case {
        int     slot;
        uint8_t type;
        int     start;
    } cases[] = {
        {0, kSlotHumanOccupied, -1},  // the person's start 9 is past the classic eight: drawn for
        {5, kSlotComputer, 3},
        {2, kSlotComputer, -1},
        {6, kSlotComputer, -1},  // a computer no row names
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planned_start_of(c.slot, c.type), c.start) << "slot " << c.slot;
    }
    // Start 9 stays taken for the others although the person draws.
    for (int start = 0; start < 12; ++start) {
        EXPECT_EQ(start_is_planned(start), start == 9 || start == 3) << start;
    }
    EXPECT_FALSE(team_plan_in_force()) << "starts alone are no plan of teams";
    apply_team_alliances();
    EXPECT_EQ(planned_start_of(5, kSlotComputer), -1);
    EXPECT_FALSE(start_is_planned(9));
}

TEST_F(TeamPlan, TeamMatesAreAlliesWithSharedVisionAndEveryoneElseAnEnemy) {
    seat({kSlotHumanOccupied, kSlotComputer, kSlotComputer, kSlotComputer, kSlotInactive, kSlotRescuable});
    // The person of no team, computers of slots 1 and 2 in team 1, slot 3 in team 2.
    set_planned_teams("0,1,1,2");
    add_setup_row(1);
    add_setup_row(2);
    add_setup_row(3);
    apply_team_setup();
    EXPECT_TRUE(team_plan_in_force());
    // Each slot that is not empty is logged with its team, the rescuable one too.
    EXPECT_EQ(logged,
              (std::vector<std::string>{"teams: slot 0, type 2, team 0", "teams: slot 1, type 5, team 1",
                                        "teams: slot 2, type 5, team 1", "teams: slot 3, type 5, team 2",
                                        "teams: slot 5, type 3, team 0"}));
    const uint8_t forces[6] = {0, 1, 1, 2, 0, 0};
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(player_slots[s].force, forces[s]) << "slot " << s;
    }
    // The placement makes the computers' slots computers of the game before the alliances.
    for (int s = 1; s <= 3; ++s) {
        player_slots[s].type = kSlotComputerGame;
    }
    set_current_rules(true, kPlainFlags | kRulesTeamPlanBit, false);
    apply_team_alliances();
    EXPECT_FALSE(team_plan_in_force());
    const struct Pair {
        int     a, b;
        uint8_t entry;
        bool    vision;
    } pairs[] = {
        {1, 2, 2, true},
        {2, 1, 2, true},
        {0, 1, 0, false},
        {1, 0, 0, false},
        {2, 3, 0, false},
        {3, 0, 0, false},
        {5, 0, 1, false},  // a rescuable slot takes no part: the map's
                           // alliance stays
        {0, 0, 1, false},  // a slot toward itself is not changed
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(*player_alliance_entry(p.a, p.b), p.entry) << p.a << " toward " << p.b;
        if (p.a != p.b) {
            EXPECT_EQ(get_shared_vision_mask(p.a).has(p.b), p.vision) << p.a << " shares with " << p.b;
        }
    }
}

TEST_F(TeamPlan, WithoutAPlanNoForceOrAllianceChanges) {
    seat({kSlotHumanOccupied, kSlotComputer, kSlotComputer});
    player_slots[1].force = 3;
    apply_team_setup();
    EXPECT_FALSE(team_plan_in_force());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(planned_start_of(1, kSlotComputer), -1);
    EXPECT_FALSE(start_is_planned(0));
    EXPECT_EQ(player_slots[1].force, 3);
    set_current_rules(false, kPlainFlags, false);
    apply_team_alliances();
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(*player_alliance_entry(a, b), 1) << a << " toward " << b;
        }
    }
    // A replay's recorded word with the team plan bit makes the recorded forces' alliances.
    player_slots[2].force = 3;
    set_current_rules(true, kPlainFlags | kRulesTeamPlanBit, false);
    apply_team_alliances();
    EXPECT_EQ(*player_alliance_entry(1, 2), 2);
    EXPECT_EQ(*player_alliance_entry(0, 1), 0);
    // A restored game keeps the alliances it saved.
    std::memset(player_alliances, 1, sizeof player_alliances);
    saved_game_restoring = true;
    apply_team_alliances();
    EXPECT_EQ(*player_alliance_entry(0, 1), 1);
}

TEST_F(TeamPlan, ExtendedSlotsTakeTheirTeamsAndShareVisionPastTheThirtySecondPlayer) {
    extended_players_enabled = true;
    for (int s = 0; s < kMaxPlayerSlots; ++s) {
        if (s != 11) {
            get_player_slot(player_slots, s)->type = s == 0 ? kSlotHumanOccupied : kSlotComputer;
        }
    }
    // Entry 0 the person, then one row per computer by slot: teams 1 for slots below 33, 2 above.
    std::string list = "1";
    for (int s = 1; s < kMaxPlayerSlots; ++s) {
        if (s != 11) {
            add_setup_row(s);
            list += s < 33 ? ",1" : ",2";
        }
    }
    set_planned_teams(list);
    apply_team_setup();
    EXPECT_EQ(logged.size(), 64u);
    EXPECT_EQ(get_player_slot(player_slots, 64)->force, 2);
    EXPECT_EQ(get_player_slot(player_slots, 32)->force, 1);
    EXPECT_EQ(get_player_slot(player_slots, 11)->force, 0) << "the neutral slot has no row";
    for (int s = 1; s < kMaxPlayerSlots; ++s) {
        if (s != 11) {
            get_player_slot(player_slots, s)->type = kSlotComputerGame;
        }
    }
    set_current_rules(true, kPlainFlags | kRulesTeamPlanBit, false);
    apply_team_alliances();
    const struct Pair {
        int     a, b;
        uint8_t entry;
    } pairs[] = {{40, 64, 2}, {64, 40, 2}, {0, 32, 2}, {5, 40, 0}, {40, 5, 0}, {33, 32, 0}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(*player_alliance_entry(p.a, p.b), p.entry) << p.a << " toward " << p.b;
        EXPECT_EQ(get_shared_vision_mask(p.a).has(p.b), p.entry == 2) << p.a << " shares with " << p.b;
    }
    // Two sides of 32 while all play; one once the second side's slots are taken out.
    EXPECT_EQ(count_sides_left(nullptr), 2);
    for (int s = 33; s < kMaxPlayerSlots; ++s) {
        get_player_slot(player_slots, s)->type = kSlotComputerOut;
    }
    int winner = -2;
    EXPECT_EQ(count_sides_left(&winner), 1);
    EXPECT_EQ(winner, 0);
}

TEST_F(TeamPlan, SidesLeftCountTeamMatesOnceAndTeamlessPlayersEach) {
    const struct Case {
        uint32_t flags;
        uint8_t  forces[3];  // slots 0, 1 and 2
        int      count;
        int      winner;
    } cases[] = {
        {kPlainFlags, {0, 0, 0}, 2, -1},  // slots 0 and 1 play; the neutral slot 11 is no side
        {kPlainFlags, {1, 1, 0}, 2, -1},  // forces count only under a plan of teams
        {kPlainFlags | kRulesTeamPlanBit, {1, 1, 0}, 1, 0},
        {kPlainFlags | kRulesTeamPlanBit, {0, 0, 0}, 2, -1},  // no team: each a side
        {kPlainFlags | kRulesTeamPlanBit, {2, 3, 0}, 2, -1},
    };
    for (const Case& c : cases) {
        seat({kSlotComputerGame, kSlotComputerGame, kSlotInactive});
        get_player_slot(player_slots, 11)->type = kSlotComputerGame;
        for (int s = 0; s < 3; ++s) {
            player_slots[s].force = c.forces[s];
        }
        set_current_rules(true, c.flags, false);
        int winner = -2;
        EXPECT_EQ(count_sides_left(&winner), c.count) << c.flags << " " << int(c.forces[0]);
        EXPECT_EQ(winner, c.winner);
    }
}

}  // namespace
