/*
 * Checks when trigger conditions hold, by building one from plain values and asking holds() for a
 * given slot. The Counts fixture fills two slots with different units, resources, kills and
 * scores, so that one table of conditions can be asked for both and give different answers. Other
 * tests cover location exclusion bits, alliances, numbers outside the tables and the extended
 * player slots. Values that name nothing must count as 0 and not be used as an index. Counters are
 * mostly written directly into the player tables, so no fight has to be played first.
 */
#include <gtest/gtest.h>

#include "engine/game/trigcond.h"
#include "engine/game/victory.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/trigger_scene.h"

namespace {

using namespace trigger_scene;
using namespace unit_scene;

using TriggerConditions = TriggerScene;

// Two sets share one comparison byte: 0, 1 and 10 compare an amount, while 2 and 3 ask for the
// state of a switch. A switch asked with 0 does not hold, and neither does an amount asked with 5.
enum : uint8_t { kAtLeast = 0, kAtMost = 1, kExactly = 10, kSet = 2, kClear = 3 };

// Just the first value is written out, so the order of the list gives the numbers, from 1 up to 23
// for kNever. Inserting or moving a name shifts those after it onto other conditions.
enum : uint8_t {
    kCountdown = 1,
    kCommand,
    kBring,
    kAccumulate,
    kKill,
    kCommandTheMost,
    kCommandsTheMostAt,
    kMostKills,
    kHighestScore,
    kMostResources,
    kSwitch,
    kElapsed,
    kBriefing,
    kOpponents,
    kDeaths,
    kCommandTheLeast,
    kCommandTheLeastAt,
    kLeastKills,
    kLowestScore,
    kLeastResources,
    kScore,
    kAlways,
    kNever,
};

// Slot 0: two finished soldiers in location 1 and one soldier whose hall is still building elsewhere; slot
// 1: two finished soldiers outside location 1. Resources, kills, deaths and scores set by hand.
class Counts : public TriggerConditions {
protected:
    void SetUp() override {
        TriggerConditions::SetUp();
        set_location(1, 0, 0, 10 * 32, 10 * 32);
        set_location(2, 40 * 32, 40 * 32, 41 * 32, 41 * 32);
        ASSERT_NE(create_unit(kSoldier, 3 * 32, 3 * 32, 0), nullptr);
        ASSERT_NE(create_unit(kSoldier, 5 * 32, 5 * 32, 0), nullptr);
        ASSERT_NE(create_unit(kSoldier, 20 * 32, 20 * 32, 1), nullptr);
        ASSERT_NE(create_unit(kSoldier, 22 * 32, 20 * 32, 1), nullptr);
        // A hall under construction: counted among all units, not among the completed ones.
        CUnit* hall = create_unit(kHall, 30 * 32, 30 * 32, 0);
        ASSERT_NE(hall, nullptr);
        // The hall comes out finished, so it must both leave the completed tally and lose its
        // flag; with just one of the two done, the counters and the unit would disagree.
        remove_completed_unit(hall, true);
        hall->status &= ~kUnitCompleted;
        // Each slot leads somewhere: slot 0 in resources, 570 against 100, and in soldier kills, 4
        // against none; slot 1 in score, 900 against 300. The rows are independent, so the 4
        // soldiers killed need not equal the 6 units killed.
        player_minerals[0]                                                                   = 500;
        player_gas[0]                                                                        = 70;
        player_minerals[1]                                                                   = 100;
        *player_row_entry(player_unit_count_row(count_table_ref(kCountKilled), kSoldier), 0) = 4;
        *player_row_entry(player_unit_count_row(count_table_ref(kCountLost), kSoldier), 1)   = 4;
        *player_stat_entry(score_row_ref(kScoreUnitsKilled), 0)                              = 6;
        *player_stat_entry(score_row_ref(kScoreBuildingsRazed), 0)                           = 1;
        *player_stat_entry(score_row_ref(kScoreUnitsLost), 1)                                = 6;
        *player_stat_entry(score_row_ref(kScoreCustom), 1)                                   = 900;
        *player_stat_entry(score_row_ref(kScoreKillScore), 0)                                = 300;
        countdown_seconds                                                                    = 90;
        elapsed_game_seconds                                                                 = 600;
        trigger_switches[0] = 0x5;  // switches 0 and 2
    }
};

TEST_F(Counts, EachConditionOverATableOfCases) {
    // for_0 and for_1 are the answers when the condition is asked for slot 0 and for slot 1.
    // Player 13 means that current slot, so its answers may differ; a fixed player gives both the
    // same. The most and least conditions judge the current slot and pay no heed to the player
    // field, which is 0 in their cases.
    struct Case {
        const char*      what;
        TriggerCondition c;
        bool             for_0;
        bool             for_1;
    };
    // The hall being built shows that the comparison decides what is counted: at least takes
    // finished units, 0 here, and at most takes all, 1 here, so neither at least 1 nor at most 0
    // holds. Any unit adds 6 units killed and 1 building razed to make 7. The total score takes in
    // the custom row, so slot 1's 900 beats slot 0's 300. A tie satisfies both the most and the
    // least.
    const Case cases[] = {
        {"countdown exactly 90", condition(kCountdown, 0, 0, kExactly, 90), true, true},
        {"countdown at most 89", condition(kCountdown, 0, 0, kAtMost, 89), false, false},
        {"command 2 soldiers", condition(kCommand, 13, kSoldier, kExactly, 2), true, true},
        {"command men at least 2 (completed)", condition(kCommand, 13, kTriggerMen, kAtLeast, 2), true, true},
        {"command a hall still building, at least 1", condition(kCommand, 0, kHall, kAtLeast, 1), false,
         false},
        {"command a hall still building, at most 0", condition(kCommand, 0, kHall, kAtMost, 0), false, false},
        {"command all players' soldiers", condition(kCommand, kGroupAllPlayers, kSoldier, kExactly, 4), true,
         true},
        {"command foes' soldiers", condition(kCommand, kGroupFoes, kSoldier, kExactly, 2), true, true},
        {"command nobody (group 22)", condition(kCommand, 22, kSoldier, kExactly, 0), true, true},
        {"bring 2 into location 1", condition(kBring, 13, kSoldier, kExactly, 2, 1), true, false},
        {"bring with location 0", condition(kBring, 13, kSoldier, kAtMost, 100, 0), false, false},
        {"bring any unit to location 2", condition(kBring, 13, kTriggerAnyUnit, kExactly, 0, 2), true, true},
        {"accumulate 500 minerals", condition(kAccumulate, 0, 0, kAtLeast, 500, 0, 0), true, true},
        {"accumulate 570 of both", condition(kAccumulate, 0, 0, kExactly, 570, 0, 2), true, true},
        {"accumulate resource 3 reads 0", condition(kAccumulate, 0, 0, kAtMost, 0, 0, 3), true, true},
        {"kill 4 soldiers", condition(kKill, 13, kSoldier, kExactly, 4), true, false},
        {"kill any unit: men and buildings", condition(kKill, 0, kTriggerAnyUnit, kExactly, 7), true, true},
        {"command the most soldiers: a tie", condition(kCommandTheMost, 0, kSoldier), true, true},
        {"commands the most at location 1", condition(kCommandsTheMostAt, 0, kSoldier, 0, 0, 1), true, false},
        {"commands the most at location 0", condition(kCommandsTheMostAt, 0, kSoldier), false, false},
        {"most kills", condition(kMostKills, 0, kSoldier), true, false},
        {"highest total score", condition(kHighestScore, 0, 0, 0, 0, 0, 0), false, true},
        {"highest kill score", condition(kHighestScore, 0, 0, 0, 0, 0, 4), true, false},
        {"most minerals", condition(kMostResources, 0, 0, 0, 0, 0, 0), true, false},
        {"switch 2 set", condition(kSwitch, 0, 0, kSet, 0, 0, 2), true, true},
        {"switch 1 clear", condition(kSwitch, 0, 0, kClear, 0, 0, 1), true, true},
        {"switch with at_least", condition(kSwitch, 0, 0, kAtLeast, 0, 0, 2), false, false},
        {"elapsed at least 600", condition(kElapsed, 0, 0, kAtLeast, 600), true, true},
        {"mission briefing", condition(kBriefing), false, false},
        {"opponents of the current player", condition(kOpponents, 13, 0, kExactly, 1), true, true},
        {"deaths of soldiers", condition(kDeaths, 13, kSoldier, kExactly, 4), false, true},
        {"deaths of men", condition(kDeaths, 1, kTriggerMen, kExactly, 6), true, true},
        {"command the least soldiers: a tie", condition(kCommandTheLeast, 0, kSoldier), true, true},
        {"command the least at location 1", condition(kCommandTheLeastAt, 0, kSoldier, 0, 0, 1), false, true},
        {"least kills", condition(kLeastKills, 0, kSoldier), false, true},
        {"lowest total score", condition(kLowestScore, 0, 0, 0, 0, 0, 0), true, false},
        {"least resources", condition(kLeastResources, 0, 0, 0, 0, 0, 2), false, true},
        {"score: custom 900", condition(kScore, 1, 0, kExactly, 900, 0, 7), true, true},
        {"score: kinds past 7 read 0", condition(kScore, 1, 0, kExactly, 0, 0, 8), true, true},
        {"always", condition(kAlways), true, true},
        {"never", condition(kNever), false, false},
        {"an unknown comparison", condition(kCommand, 0, kSoldier, 5, 2), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holds(c.c, 0), c.for_0) << c.what << ", for slot 0";
        EXPECT_EQ(holds(c.c, 1), c.for_1) << c.what << ", for slot 1";
    }
}

TEST_F(Counts, LocationCountsSkipExcludedLevelsAndHallucinationsAndCountCompletedOnlyWhenFinished) {
    // With the flyer there are three units to count in location 1, two on the ground and one in
    // the air; the hallucination is a fourth that must be left out.
    create_unit(kFlyer, 4 * 32, 4 * 32, 0);
    CUnit* ghost = create_unit(kSoldier, 6 * 32, 6 * 32, 0);
    ghost->status |= kUnitHallucination;
    // Flag 0x1 drops both soldiers and leaves the flyer, 1; 0x8 drops the flyer and leaves 2. 0x36
    // sets bits 1, 2, 4 and 5 but not 0 and 3, so all 3 units at the low level still count.
    struct Case {
        const char* what;
        uint16_t    flags;
        uint16_t    unit;
        uint8_t     comparison;
        uint32_t    amount;
    };
    // Open ground is low ground: bit 0 excludes ground units there, bit 3 air units.
    const Case cases[] = {
        {"soldiers, the hallucination left out", 0, kSoldier, kExactly, 2},
        {"men: soldiers and the flyer", 0, kTriggerMen, kExactly, 3},
        {"low ground units excluded", 0x1, kTriggerMen, kExactly, 1},
        {"low air units excluded", 0x8, kTriggerMen, kExactly, 2},
        {"middle and high levels excluded", 0x36, kTriggerMen, kExactly, 3},
    };
    for (const Case& c : cases) {
        set_location(1, 0, 0, 10 * 32, 10 * 32, c.flags);
        EXPECT_TRUE(holds(condition(kBring, 0, c.unit, c.comparison, c.amount, 1))) << c.what;
    }
    set_location(3, 29 * 32, 29 * 32, 31 * 32, 31 * 32);
    EXPECT_TRUE(holds(condition(kBring, 0, kHall, kAtMost, 1, 3))) << "at most counts the hall being built";
    EXPECT_FALSE(holds(condition(kBring, 0, kHall, kAtLeast, 1, 3))) << "at least counts finished halls only";
    // At most 1 would hold for a count of 0 as well; that at most 0 fails is what proves the
    // unfinished hall was counted.
    EXPECT_FALSE(holds(condition(kBring, 0, kHall, kAtMost, 0, 3)));
}

TEST_F(TriggerConditions, OpponentsCountFoesOfThePlayerAndItsMutualAllies) {
    for (int s = 2; s < 5; ++s) {
        player_slots[s].type = kSlotHumanOccupied;
    }
    player_slots[4].type = kSlotRescuable;
    // 0 and 1 mutual allies with allied victory; 2 and 3 their foes; 4 rescuable (never counted).
    *player_alliance_entry(0, 1) = 2;
    *player_alliance_entry(1, 0) = 2;
    struct Case {
        int     slot;
        uint8_t opponents;
    };
    // Slots 0 and 1 both face 2 and 3, which makes 2; slot 2 faces 0, 1 and 3, which makes 3. The
    // rescuable slot 4, slot 11, and the numbers 40 and -1 all give 0.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 3}, {4, 0}, {11, 0}, {40, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(opponents_of_player(c.slot), c.opponents) << "slot " << c.slot;
    }
    *player_alliance_entry(1, 0) = 1;  // one direction only: no longer mutual
    // With the mutual tie broken, slot 1 joins 2 and 3 as a foe of slot 0.
    EXPECT_EQ(opponents_of_player(0), 3);
}

TEST_F(TriggerConditions, OutOfRangeValuesReadZeroAndIndexNothing) {
    create_unit(kSoldier, 3 * 32, 3 * 32, 0);
    set_location(255, 0, 0, 10 * 32, 10 * 32);
    struct Case {
        const char*      what;
        TriggerCondition c;
    };
    // Each would read past a counter row, a type table or the location table if taken as an index.
    const Case cases[] = {
        {"player 12", condition(kCommand, 12, kSoldier, kAtLeast, 1)},
        {"player 27", condition(kCommand, 27, kSoldier, kAtLeast, 1)},
        {"player 0xFFFFFFFF", condition(kDeaths, 0xFFFFFFFFu, kSoldier, kAtLeast, 1)},
        {"a concrete slot past 64", condition(kScore, 0x10000 | 70, 0, kAtLeast, 1)},
        {"unit 233", condition(kKill, 0, 233, kAtLeast, 1)},
        {"unit 0xFFFF", condition(kCommand, 0, 0xFFFF, kAtLeast, 1)},
        {"a mod type past the type count", condition(kDeaths, 0, 300, kAtLeast, 1)},
        {"location 256 (low byte 0)", condition(kBring, 0, kSoldier, kAtLeast, 1, 256)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(holds(c.c)) << c.what;
    }
    EXPECT_TRUE(holds(condition(kBring, 0, kSoldier, kAtLeast, 1, 0x1FF))) << "location 0x1FF is 255";
}

TEST_F(TriggerConditions, ExtendedPlayersSlotsFromTwelveUpAreConcreteSlotsOnlyWhileTheyAreOn) {
    struct Case {
        bool     extended;
        uint32_t player;
        bool     holds;
    };
    // 256 + 40 on the map becomes slot 40 with the concrete-slot bit; a plain 40 is a slot number too.
    const Case cases[] = {
        {true, 0x10000u | 40, true},   {true, 40, true},   {true, 0x10000u | 65, false},
        {false, 0x10000u | 40, false}, {false, 40, false},
    };
    for (const Case& c : cases) {
        extended_players_enabled = c.extended;
        // Slot 40 has counters of its own while extended players are on, so the write waits for
        // the switch. In the cases that must fail the score does not read as the 5 asked for.
        if (c.extended) {
            *player_stat_entry(score_row_ref(kScoreCustom), 40) = 5;
        }
        EXPECT_EQ(holds(condition(kScore, c.player, 0, kExactly, 5, 0, 7)), c.holds)
            << std::hex << c.player << (c.extended ? " with" : " without") << " extended players";
    }
    extended_players_enabled = true;
    // Action 27 with kind 7 and modifier 8 adds to the custom score. The 5 written in the loop is
    // still there although extended players were off in between, so 5 + 10 = 15.
    act({action(27, 0x10000u | 40, 7, 8, 10)});
    EXPECT_EQ(player_score(kScoreCustom, 40), 15u) << "a slot from 12 up has counters of its own to write";
    EXPECT_EQ(leaderboard_size(), 520u);
    // Turns the switch off again so that it is not left on when the test ends. EXPECT checks do
    // not stop a test, so a failure above does not skip this line.
    extended_players_enabled = false;
    EXPECT_EQ(leaderboard_size(), 64u);
}

}  // namespace
