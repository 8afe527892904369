/*
 * Checks how a game gets its mutator set and what the hooks then answer. A set can come from the
 * set-up, a replay's record or a room; log_game_mutators settles which one the game plays and by
 * which revision, and the hooks and game_mutators answer from that. The order is therefore fixed:
 * provide the sources, call log_game_mutators, then ask. This state lives outside the test
 * objects, so MutatorGame clears it around each test. Other cases cover the scaling of times, the
 * layout of the record and the text of the log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_mutator_game.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"

namespace {

using Change = std::function<void(PortMutators&)>;

// A default set is the classic one, so a case names only the fields it wants different.
PortMutators changed(const Change& change) {
    PortMutators s;
    change(s);
    return s;
}

// A new game of the set, chosen in the set-up, with the mutators bit set.
void start_new_game(const PortMutators& set) {
    reset_setup_record();
    set_setup_mutators(set);
    // Beyond logging, this call decides which set the game plays. The first flag marks a game
    // played back or loaded, the second a multiplayer game, and the bit says that the game's rules
    // include mutators.
    log_game_mutators(false, false, kRulesMutatorsBit);
}

// A replay of the set recorded under the revision, as its 64-byte record brings it.
void start_played_back(const PortMutators& set, int32_t revision) {
    uint8_t record[kMutatorRecordBytes];
    write_mutators_record(record, set, revision);
    // A failed ASSERT leaves only this helper, not the test that called it, and the game's set
    // then stays as it was.
    ASSERT_TRUE(read_mutators_record(record, sizeof record));
    // With the first flag set, the set and revision come from the record just read and not from
    // the set-up.
    log_game_mutators(true, false, kRulesMutatorsBit);
}

class MutatorGame : public ::testing::Test {
protected:
    // Clearing on both sides protects these tests from state left by others in the same process,
    // and the others from theirs.
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }

    // The next test starts as a fresh run would: no set chosen, recorded or left by a room.
    static void forget() {
        reset_setup_record();
        read_mutators_record(nullptr, 0);
        clear_room_mutators();
        // Comes last, because it settles the game's set from the sources cleared above. With the
        // bit clear, the game in force becomes a classic one.
        log_game_mutators(false, false, 0);
    }

    test_support::TestDataFolder data_;  // where the log lines go
};

//======================================================================================================
// the hooks
//======================================================================================================
TEST_F(MutatorGame, TheHooksAnswerForTheGamesSet) {
    struct Case {
        const char*           name;
        Change                set;
        // A replay must keep to the arithmetic it was recorded with, so the same set can give
        // different answers under different revisions.
        int32_t               revision;  // -1: a new game
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the classic start is no start of the mutators'", [](PortMutators& s) { s.workers = 6; }, -1,
         [] {
             // The -1 shows that a classic start leaves the output alone. The workers are a
             // separate question and answer 6 even so.
             int32_t minerals = -1, gas = -1;
             EXPECT_FALSE(mutator_start_resources(&minerals, &gas));
             EXPECT_EQ(minerals, -1);
             EXPECT_EQ(mutator_start_workers(), 6);
         }},
        {"a start of 500 and 200",
         [](PortMutators& s) {
             s.start_minerals = 500;
             s.start_gas      = 200;
         },
         -1,
         [] {
             int32_t minerals = 0, gas = 0;
             EXPECT_TRUE(mutator_start_resources(&minerals, &gas));
             EXPECT_EQ(minerals, 500);
             EXPECT_EQ(gas, 200);
         }},
        {"gas alone differs", [](PortMutators& s) { s.start_gas = 1; }, -1,
         [] {
             // One differing value is enough for the mutators to give the whole start, so the
             // minerals come back as the classic 50 and not as the 0 set here.
             int32_t minerals = 0, gas = 0;
             EXPECT_TRUE(mutator_start_resources(&minerals, &gas));
             EXPECT_EQ(minerals, 50);
             EXPECT_EQ(gas, 1);
         }},
        {"no cap", [](PortMutators& s) { s.supply = 0; }, -1,
         [] { EXPECT_EQ(mutator_supply_cap(), 16777216); }},
        {"a cap of 300", [](PortMutators& s) { s.supply = 300; }, -1,
         [] { EXPECT_EQ(mutator_supply_cap(), 600); }},
        {"boost 25 by revision 2", [](PortMutators& s) { s.boost = 25; }, 2,
         [] {
             // Revision 2 takes the percentage and then goes down to an even number: 20 gives 25
             // and then 24, and 17 gives 21 and then 20. For 1 that would end at 0, so the
             // unboosted value holds.
             EXPECT_EQ(boosted_supply(16), 20);
             EXPECT_EQ(boosted_supply(20), 24);
             EXPECT_EQ(boosted_supply(17), 20);
             EXPECT_EQ(boosted_supply(0), 0);
             EXPECT_EQ(boosted_supply(1), 1) << "never less than unboosted";
         }},
        {"boost 25 by revision 0", [](PortMutators& s) { s.boost = 25; }, 0,
         [] {
             // Revision 0 keeps odd results: 20 gives 25, and 17 gives 21.25, cut to 21.
             EXPECT_EQ(boosted_supply(16), 20);
             EXPECT_EQ(boosted_supply(20), 25);
             EXPECT_EQ(boosted_supply(17), 21);
         }},
        {"a new game applies revision 2", [](PortMutators& s) { s.boost = 25; }, -1,
         [] {
             // A new game has no recorded revision to follow; 24 instead of 25 shows that the even
             // rounding is in use.
             EXPECT_EQ(mutators_revision(), 2);
             EXPECT_EQ(boosted_supply(20), 24);
         }},
        {"boost 100 doubles", [](PortMutators& s) { s.boost = 100; }, -1,
         [] { EXPECT_EQ(boosted_supply(16), 32); }},
        {"minerals at 50", [](PortMutators& s) { s.minerals = 50; }, -1,
         [] {
             // The percentage is rounded to the nearest whole, and an amount of 0 stays 0 instead
             // of being raised to 1.
             EXPECT_EQ(mutator_resource_amount(1500, false), 750);
             EXPECT_EQ(mutator_resource_amount(5000, true), 5000) << "gas keeps its own percentage";
             EXPECT_EQ(mutator_resource_amount(1, false), 1) << "(1 x 50 + 50) / 100";
             EXPECT_EQ(mutator_resource_amount(0, false), 0);
             EXPECT_FALSE(resource_is_endless(false));
         }},
        {"minerals at 10, gas at 800",
         [](PortMutators& s) {
             s.minerals = 10;
             s.gas      = 800;
         },
         -1,
         [] {
             // (4 x 10 + 50) / 100 is 0, which is raised to 1. At the other end, 60000 x 8 =
             // 480000 is cut to the largest 16-bit value.
             EXPECT_EQ(mutator_resource_amount(4, false), 1) << "held at least 1";
             EXPECT_EQ(mutator_resource_amount(5000, true), 40000);
             EXPECT_EQ(mutator_resource_amount(60000, true), 65535) << "held at most 65,535";
         }},
        {"endless minerals", [](PortMutators& s) { s.minerals = 0; }, -1,
         [] {
             // A percentage of 0 means endless, not empty: the amount stays as the map gives it,
             // and only the asked-for resource is endless.
             EXPECT_EQ(mutator_resource_amount(1500, false), 1500);
             EXPECT_TRUE(resource_is_endless(false));
             EXPECT_FALSE(resource_is_endless(true));
         }},
        {"gas at 100 with minerals changed", [](PortMutators& s) { s.minerals = 200; }, -1,
         [] {
             EXPECT_EQ(mutator_resource_amount(5000, true), 5000);
             EXPECT_EQ(mutator_resource_amount(1500, false), 3000);
         }},
        {"no research", [](PortMutators& s) { s.tech = 3; }, -1, [] { EXPECT_EQ(mutator_tech(), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PortMutators set = changed(c.set);
        if (c.revision < 0) {
            start_new_game(set);
        } else {
            start_played_back(set, c.revision);
        }
        // Without a set in force, the checks would be asking about a classic game. Each set above
        // differs from the classic one, so it must be on.
        ASSERT_TRUE(game_mutators_on());
        c.check();
    }
}

TEST_F(MutatorGame, TimesScaleByTheBuildPercentageWithinTheirRange) {
    struct Case {
        uint16_t time;
        int32_t  build;
        uint16_t scaled;
    };
    // Times round to the nearest whole, so 3 at 50 is (150 + 50) / 100 = 2 and 999 at 10 is 10040
    // / 100 = 100. A time above 0 never drops below 1, as with 1 at 10, while 0 stays 0; 20000 at
    // 400 would be 80000 and stops at 65535.
    const Case cases[] = {
        {1, 50, 1},          {0, 50, 0},          {0, 400, 0}, {1500, 50, 750}, {3, 50, 2},
        {65535, 400, 65535}, {20000, 400, 65535}, {1, 10, 1},  {999, 10, 100},  {1200, 100, 1200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale_mutator_time(c.time, c.build), c.scaled) << c.time << " at " << c.build;
    }
}

//======================================================================================================
// fixing the game's set
//======================================================================================================
TEST_F(MutatorGame, TheGamesSetComesOnlyFromTheStartsRule) {
    // The two presets have to differ from each other and from the classic set, or a case could not
    // tell which source the game's set came from.
    const PortMutators plenty = mutator_preset(1);
    const PortMutators quick  = mutator_preset(4);
    struct Case {
        const char*           name;
        std::function<void()> start;
        bool                  on;
        PortMutators          set;
        int32_t               revision;
    };
    const Case cases[] = {
        {"a classic set chosen is no set in force",
         [] {
             // The bit is set, yet a set equal to the classic one does not count as mutators in
             // force.
             set_setup_mutators(PortMutators());
             log_game_mutators(false, false, kRulesMutatorsBit);
         },
         false, PortMutators(), 2},
        {"the bit clear ignores the set-up's set",
         [&] {
             set_setup_mutators(plenty);
             log_game_mutators(false, false, 0);
         },
         false, PortMutators(), 2},
        {"a new game takes the set-up's set",
         [&] {
             set_setup_mutators(plenty);
             log_game_mutators(false, false, kRulesMutatorsBit);
         },
         true, plenty, 2},
        {"a replay without a record plays classic by revision 0",
         [&] {
             set_setup_mutators(plenty);
             // Drops any record, so the replay has nothing to go by. It must not fall back on the
             // set-up's choice, and it gets revision 0, not the 2 of a new game.
             read_mutators_record(nullptr, 0);
             log_game_mutators(true, false, kRulesMutatorsBit);
         },
         false, PortMutators(), 0},
        {"a record of 40 bytes has revision 0",
         [&] {
             uint8_t record[kMutatorRecordBytes];
             write_mutators_record(record, quick, 2);
             // The revision sits in bytes 40 to 43. Offering only the first 40 bytes hides the 2
             // written there, and the revision reads as 0 while the set is still complete.
             ASSERT_TRUE(read_mutators_record(record, 40));
             log_game_mutators(true, false, kRulesMutatorsBit);
         },
         true, quick, 0},
        {"a record of 44 bytes has the recorded revision",
         [&] {
             uint8_t record[kMutatorRecordBytes];
             write_mutators_record(record, quick, 1);
             // The shortest length that still takes in the revision. The 1 differs from both the 0
             // of a missing revision and the 2 of a new game.
             ASSERT_TRUE(read_mutators_record(record, 44));
             log_game_mutators(true, false, kRulesMutatorsBit);
         },
         true, quick, 1},
        {"a record under a cleared bit gives its revision, not its set",
         [&] {
             uint8_t record[kMutatorRecordBytes];
             write_mutators_record(record, quick, 1);
             ASSERT_TRUE(read_mutators_record(record, sizeof record));
             // With the bit clear the game is classic, but the revision still comes from the
             // record.
             log_game_mutators(true, false, 0);
         },
         false, PortMutators(), 1},
        {"a recorded set wins over the set-up's",
         [&] {
             set_setup_mutators(plenty);
             uint8_t record[kMutatorRecordBytes];
             write_mutators_record(record, quick, 2);
             ASSERT_TRUE(read_mutators_record(record, sizeof record));
             log_game_mutators(true, false, kRulesMutatorsBit);
         },
         true, quick, 2},
        {"a room match's set serves one multiplayer game",
         [&] {
             set_setup_mutators(plenty);
             set_room_mutators(quick);
             // The argument asks about a multiplayer game. The question is put before the start,
             // while the room's set is still waiting.
             EXPECT_TRUE(coming_game_has_mutators(true));
             log_game_mutators(false, true, kRulesMutatorsBit);
             EXPECT_TRUE(mutators_equal(game_mutators(), quick));
             // The first start uses up the room's set, so the second one falls back on the
             // set-up's, which is the result expected below.
             EXPECT_EQ(room_mutators(), nullptr);
             log_game_mutators(false, true, kRulesMutatorsBit);
         },
         true, plenty, 2},
        {"a room's classic set gives a multiplayer game none",
         [&] {
             set_setup_mutators(plenty);
             set_room_mutators(PortMutators());
             // A room's classic set counts as a choice and hides the set-up's set from a
             // multiplayer game; a single-player game still sees the latter.
             EXPECT_FALSE(coming_game_has_mutators(true));
             EXPECT_TRUE(coming_game_has_mutators(false));
             log_game_mutators(false, true, 0);
         },
         false, PortMutators(), 2},
        {"a single-player game takes no room's set",
         [&] {
             set_room_mutators(quick);
             // The start throws the room's set away without playing it. Nothing was chosen in the
             // set-up, so the game is classic although the bit is set.
             log_game_mutators(false, false, kRulesMutatorsBit);
             EXPECT_EQ(room_mutators(), nullptr);
         },
         false, PortMutators(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources outlast a case: the set chosen in the set-up by one case would otherwise be
        // played by the last one, which expects a classic game.
        forget();
        c.start();
        EXPECT_EQ(game_mutators_on(), c.on);
        EXPECT_TRUE(mutators_equal(game_mutators(), c.set)) << mutators_to_text(game_mutators());
        EXPECT_EQ(mutators_revision(), c.revision);
    }
}

TEST_F(MutatorGame, TheRecordCarriesTheGamesSetAndRevision) {
    const PortMutators set = changed([](PortMutators& s) {
        s.minerals = 200;
        s.build    = 50;
        s.units    = 5000;
    });
    // Revision 1 is not what a new game uses, so a record written with the current revision
    // instead of the game's own would show.
    start_played_back(set, 1);
    uint8_t record[kMutatorRecordBytes];
    write_game_mutators_record(record);
    ASSERT_TRUE(read_mutators_record(record, sizeof record));
    EXPECT_TRUE(mutators_equal(recorded_mutators().set, set));
    EXPECT_EQ(recorded_mutators().revision, 1);
    int32_t revision = 0;
    // Reads the bytes directly to pin the revision's place at offset 40, which the shortened
    // records of 40 and 44 bytes depend on.
    std::memcpy(&revision, record + 40, 4);
    EXPECT_EQ(revision, 1);
}

TEST_F(MutatorGame, TheLogSaysWhichSetEachGamePlays) {
    test_support::TestDataFolder data;
    // The games are started in a child process, apart from the state and log of this one. The
    // whole file is compared, so an extra line would fail the test too.
    test_support::run_in_child([&] {
        set_setup_mutators(changed([](PortMutators& s) {
            s.minerals = 200;
            s.workers  = 6;
        }));
        log_game_mutators(false, false, kRulesMutatorsBit);
        log_game_mutators(false, false, 0);  // a classic-rules game: no line
        // Without a record the replay plays classic even though the set-up still holds the set
        // chosen above, and unlike a game with the bit clear it does get a line.
        read_mutators_record(nullptr, 0);
        log_game_mutators(true, false, kRulesMutatorsBit);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(data / "vantrell_mutators.log", bytes));
        // Three games give two lines. Minerals at 200 percent are written as a factor of 2, and
        // fields left at their classic values are not mentioned.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  "a game new: mineral fields \u00d72, 6 start workers\n"
                  "a game played back or loaded: none other than classic\n");
    });
}

}  // namespace
