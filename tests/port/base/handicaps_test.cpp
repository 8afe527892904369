// Handicaps as numbers: the steps, the command-line list, the two scales, the table a game start fills, the
// rescale of a unit that changes owner, and the record that replays and saved games carry.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_rules.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"

namespace {

// Builds a full table in which a slot that is not listed stands at 100, meaning no handicap. The
// slot number indexes the array unchecked, so it must lie in 0 to 64.
std::array<uint8_t, kHandicapSlots> table_with(std::initializer_list<std::pair<int, uint8_t>> slots) {
    std::array<uint8_t, kHandicapSlots> t;
    t.fill(100);
    for (const auto& [slot, h] : slots) {
        t[static_cast<size_t>(slot)] = h;
    }
    return t;
}

// The set-up record, the game's table, the room lists and the recorded table are all state outside
// the fixture, so they are cleared before and after each test. The data folder is a member and so
// exists before SetUp and until after TearDown.
class Handicaps : public ::testing::Test {
protected:
    void        SetUp() override { clean(); }
    void        TearDown() override { clean(); }
    static void clean() {
        reset_setup_record();
        reset_game_handicaps();
        clear_room_handicaps();
        // A null record clears what an earlier test read, leaving the recorded table at 100 and
        // marked as not read.
        read_handicap_record(nullptr, 0);
    }

    test_support::TestDataFolder data_;  // where the handicap channel's lines go
};

//======================================================================================================
// steps and the chooser
//======================================================================================================
TEST_F(Handicaps, EveryValueSnapsToAStepOfTenFromFiftyToAHundred) {
    // Halves go up, so 55 gives 60 and 54 gives 50, and the result is held within 50 to 100. The
    // two extreme ints catch a rounding step done before the limits are applied: INT_MAX + 5 would
    // overflow.
    const struct {
        int     in;
        uint8_t out;
    } cases[] = {
        {55, 60}, {54, 50}, {95, 100}, {99, 100}, {0, 50},  {-5, 50},      {1000, 100},    {100, 100},
        {50, 50}, {51, 50}, {65, 70},  {64, 60},  {80, 80}, {INT_MIN, 50}, {INT_MAX, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snap_handicap(c.in), c.out) << c.in;
    }
}

// Choice i stands for 100 - 10 * i, from 100 at 0 down to 50 at 5. An index on either side of that
// range gives 100, which is no handicap.
TEST_F(Handicaps, TheChooserOffersSixStepsAndAHundredOutsideThem) {
    ASSERT_EQ(handicap_choice_count(), 6);
    const int expected[] = {100, 90, 80, 70, 60, 50};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(handicap_choice_value(i), expected[i]) << i;
    }
    EXPECT_EQ(handicap_choice_value(-1), 100);
    EXPECT_EQ(handicap_choice_value(6), 100);
}

//======================================================================================================
// the command-line list
//======================================================================================================
TEST_F(Handicaps, TheListFillsTheEntriesInOrderAndSaysWhereItStopped) {
    // The read count is the number of characters consumed, including blanks and commas: "80 abc"
    // stops at 3 because the blank after 80 is taken, and "100,80%,70" is whole at 10. An empty
    // place between commas makes no entry and is no error. A sign without digits is not consumed
    // at all, so "-" gives 0.
    const struct {
        const char*      text;
        std::vector<int> entries;  // entries 0.. as read
        bool             whole;
        size_t           read;
    } cases[] = {
        {"100,80%,70", {100, 80, 70}, true, 10},
        {" 90 , 60% ,", {90, 60}, true, 11},
        {"80 abc", {80}, false, 3},
        {"55,54,-5,0", {60, 50, 50, 50}, true, 10},
        {"+70", {70}, true, 3},
        {"99999999999999999999", {100}, true, 20},  // saturated before it snaps
        {"-99999999999999999999", {50}, true, 21},
        {"", {}, true, 0},
        {",,", {}, true, 2},
        {"x", {}, false, 0},
        {"70%%", {70}, false, 3},  // one "%" belongs to the number, the second is not read
        {"60;70", {60}, false, 2},
        {"-", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh set-up record for each case, so that the entry checked just past the list cannot
        // hold a value from the case before.
        reset_setup_record();
        const HandicapsTextResult r = parse_handicaps_text(c.text);
        EXPECT_EQ(r.entries, static_cast<int>(c.entries.size()));
        EXPECT_EQ(r.whole, c.whole);
        EXPECT_EQ(r.read, c.read);
        const GameSetupExtras& setup = game_setup_extras();
        // The set flag depends on whether a number was read, not on its value: a list of nothing
        // but 100 sets it too.
        EXPECT_EQ(setup.handicaps_set != 0, !c.entries.empty());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(setup.entries[i].handicap, c.entries[i]) << "entry " << i;
        }
        EXPECT_EQ(setup.entries[c.entries.size()].handicap, 100) << "the entry after the list";
    }
}

// One number more than the record holds. The last one that fits is 60 among 90s, so a list shifted
// by one entry would show in the final check.
TEST_F(Handicaps, TheListStopsAfterTheLastEntry) {
    std::string text;
    for (int i = 0; i < kSetupEntries + 1; ++i) {
        text += i == kSetupEntries - 1 ? "60," : "90,";
    }
    const HandicapsTextResult r = parse_handicaps_text(text);
    EXPECT_EQ(r.entries, kSetupEntries);
    EXPECT_FALSE(r.whole) << "a 67th number is left unread";
    EXPECT_EQ(game_setup_extras().entries[kSetupEntries - 1].handicap, 60);
}

//======================================================================================================
// the scales
//======================================================================================================
TEST_F(Handicaps, TheScalesGiveTheHandicappedMaximaAndLeaveOthersAlone) {
    // Hit points are rounded to whole ones, that is to multiples of 256: 768 at 50 is 384, or 1.5
    // points, and goes up to 512. A value of at least one point does not fall below 256, while
    // 100, less than one point, comes back unchanged instead of being raised. Shields round the
    // same way in whole units, so 3 at 50 gives 2. The rows with INT32_MAX need a product wider
    // than 32 bits.
    set_game_handicaps(table_with({{1, 50}, {2, 90}, {3, 60}, {11, 50}, {64, 70}}));
    ASSERT_TRUE(handicaps_active());
    const struct {
        const char* what;
        bool        fixed;  // hit points in 1/256 units, else whole shields
        int32_t     value;
        int         slot;
        int32_t     out;
    } cases[] = {
        {"40 hit points at 50", true, 10240, 1, 5120},
        {"1 hit point at 50", true, 256, 1, 256},
        {"1 hit point at 60", true, 256, 3, 256},
        {"a part of a hit point", true, 100, 1, 100},
        {"1.5 hit points at 50 round to 1", true, 384, 1, 256},
        {"3 hit points at 50 round halves up to 2", true, 768, 1, 512},
        {"the field's largest value at 90, exact", true, INT32_MAX, 2, 1932735232},
        {"the field's largest value at 50", true, INT32_MAX, 1, 1073741824},
        {"slot 0 has none", true, 10240, 0, 10240},
        {"slot 11 scales what the table gives it (the start never does)", true, 10240, 11, 5120},
        {"slot 64 at 70", true, 10240, 64, 7168},
        {"slot 65 is no slot", true, 10240, 65, 10240},
        {"a negative slot", true, 10240, -1, 10240},
        {"shields 1 stay 1", false, 1, 1, 1},
        {"shields 3 at 50", false, 3, 1, 2},
        {"shields 60 at 60", false, 60, 3, 36},
        {"shields 0", false, 0, 1, 0},
        {"shields at the field's limit, at 90", false, INT32_MAX, 2, 1932735282},
        {"shields of slot 65", false, 3, 65, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fixed ? handicap_scale_fixed(c.value, c.slot) : handicap_scale(c.value, c.slot), c.out)
            << c.what;
    }
}

TEST_F(Handicaps, ATableOfHundredsOrZerosScalesNothing) {
    // Inactive is judged by the values, not by whether a table was set: both tables here are set,
    // and neither changes a value.
    set_game_handicaps(table_with({}));
    EXPECT_FALSE(handicaps_active());
    std::array<uint8_t, kHandicapSlots> zeros{};
    set_game_handicaps(zeros);
    EXPECT_FALSE(handicaps_active()) << "a 0 counts as none";
    EXPECT_EQ(handicap_scale_fixed(10240, 1), 10240);
    EXPECT_EQ(handicap_scale(3, 1), 3);
}

//======================================================================================================
// a unit's new owner
//======================================================================================================
TEST_F(Handicaps, AUnitGivenToAnotherHandicapKeepsItsShareOfLifeAndShields) {
    // Life and shields are carried over as a share of the owner's maximum. From 50 to 80, 20 of 20
    // hit points become 32 of 32, and 10 of 10 shields become 16 of 16. The last row would halve
    // 1/256 of a point to nothing, so life is held at 1, while shields of 0 stay 0.
    set_game_handicaps(table_with({{1, 50}, {2, 50}, {3, 80}}));
    const struct {
        const char* what;
        int         from;
        int         to;
        int32_t     hp_in, sh_in;
        int32_t     hp_out, sh_out;
    } cases[] = {
        // 40 hit points and 20 shields of the type; at 50 the maxima are 20 and 10.
        {"half life at 50 to a player at 100", 1, 0, 10 * 256, 5 * 256, 20 * 256, 10 * 256},
        {"full life at 100 to 50", 0, 1, 40 * 256, 20 * 256, 20 * 256, 10 * 256},
        {"equal handicaps change nothing", 1, 2, 7 * 256, 3 * 256, 7 * 256, 3 * 256},
        {"a slot above 64 counts as 100", 70, 0, 33 * 256, 11 * 256, 33 * 256, 11 * 256},
        {"50 to 80", 1, 3, 20 * 256, 10 * 256, 32 * 256, 16 * 256},
        {"the least life stays at least 1", 0, 1, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t hp = c.hp_in;
        int32_t sh = c.sh_in;
        // The units differ: the type's hit points are passed in 1/256 units and its shields as a
        // whole number, but both current values are in 1/256 units.
        rescale_for_new_owner(40 * 256, 20, c.from, c.to, &hp, &sh);
        EXPECT_EQ(hp, c.hp_out) << c.what;
        EXPECT_EQ(sh, c.sh_out) << c.what;
    }
    // Slot 1 had 50 until this reset. With the table still in place, the same call would double
    // both values, as in the first case.
    reset_game_handicaps();
    int32_t hp = 10 * 256;
    int32_t sh = 5 * 256;
    rescale_for_new_owner(40 * 256, 20, 1, 0, &hp, &sh);
    EXPECT_EQ(hp, 10 * 256) << "no handicaps in the game: nothing changes";
    EXPECT_EQ(sh, 5 * 256);
}

//======================================================================================================
// the game's table
//======================================================================================================
// A game of the local person in slot 0, computers in slots 1 to 3 (colours 5, 2 and 9), a rescuable slot 4
// and the neutral slot 11.
HandicapGameView three_computers(uint32_t flags, bool playing_back = false) {
    HandicapGameView v;
    v.playing_back = playing_back;
    v.rules_flags  = flags;
    v.local_slot   = 0;
    // Each slot gives its kind, name, colour and set-up row. A row of -1 means the slot has none,
    // which leaves a computer to be placed by its colour.
    v.slots[0]     = {2, "Local", 0, -1};
    v.slots[1]     = {1, "First", 5, -1};
    v.slots[2]     = {1, "Second", 2, -1};
    v.slots[3]     = {1, "Third", 9, -1};
    v.slots[4]     = {3, "Rescuable", 1, -1};
    v.slots[11]    = {7, "Neutral", 0, -1};
    return v;
}

TEST_F(Handicaps, TheComputersRankByTheirColours) {
    // The rank counts the computers with a lower colour number: colours 5, 2 and 9 put slot 2
    // first, slot 1 second and slot 3 third. The rescuable slot has colour 1, lower than all
    // three, and must not shift them. A slot that is no computer, or lies outside the table, has
    // rank -1.
    const HandicapGameView v = three_computers(kRulesHandicapsBit);
    EXPECT_EQ(computer_rank_by_colour(v, 0), -1) << "a person";
    EXPECT_EQ(computer_rank_by_colour(v, 1), 1);
    EXPECT_EQ(computer_rank_by_colour(v, 2), 0);
    EXPECT_EQ(computer_rank_by_colour(v, 3), 2);
    EXPECT_EQ(computer_rank_by_colour(v, 11), -1);
    EXPECT_EQ(computer_rank_by_colour(v, 4), -1);
    EXPECT_EQ(computer_rank_by_colour(v, 65), -1);
}

TEST_F(Handicaps, TheGameStartFillsTheTableFromWhatWasChosen) {
    // A record shorter than the slots: the slots past it play at 100.
    const uint8_t recorded[5] = {70, 80, 0, 90, 60};
    struct Case {
        const char*                      what;
        const char*                      list;  // --handicaps, or null
        std::vector<std::pair<int, int>> rows;  // slot, set-up row
        HandicapGameView                 view;
        bool                             record;  // a replay's record read before
        bool                             multiplayer_room;
        std::array<uint8_t, 65>          table;
        bool                             active;
    };
    // Entry 0 belongs to the local player, and a computer takes the entry one past its row or
    // rank. With "90,60,80,50" the colours give slot 2 the 60, slot 1 the 80 and slot 3 the 50; in
    // the next case the rows give slot 1 the 60 and slot 2 the 70 instead. The recorded 0 for slot
    // 2 snaps to 50. In the room case 74 snaps to 70 and 85 to 90, and the third computer has no
    // entry left, so it plays at 100.
    const Case cases[] = {
        {"bit 7 clear: 100 everywhere",
         "60,60,60,60",
         {},
         three_computers(0),
         false,
         false,
         table_with({}),
         false},
        {"the local player first, then the computers by colour",
         "90,60,80,50",
         {},
         three_computers(kRulesHandicapsBit),
         false,
         false,
         table_with({{0, 90}, {2, 60}, {1, 80}, {3, 50}}),
         true},
        {"set-up rows stand before the colours",
         "100,60,70,50",
         {{1, 0}, {2, 1}},
         three_computers(kRulesHandicapsBit),
         false,
         false,
         table_with({{1, 60}, {2, 70}, {3, 50}}),
         true},
        {"a played-back game takes the record",
         "50,50,50,50",
         {},
         three_computers(kRulesHandicapsBit, true),
         true,
         false,
         table_with({{0, 70}, {1, 80}, {2, 50}, {3, 90}, {4, 60}}),
         true},
        {"a played-back game without a record: 100",
         "50,50",
         {},
         three_computers(kRulesHandicapsBit, true),
         false,
         false,
         table_with({}),
         false},
        {"the room's seats by name and computers by colour",
         "50,50,50,50",
         {},
         three_computers(kRulesHandicapsBit),
         false,
         true,
         table_with({{0, 70}, {2, 90}, {1, 60}}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list, the record and the room lists outlive a case, so each case has to start from
        // none of them before its own are put in.
        clean();
        if (c.list != nullptr) {
            parse_handicaps_text(c.list);
        }
        HandicapGameView v = c.view;
        for (const auto& [slot, row] : c.rows) {
            v.slots[slot].row = row;
        }
        if (c.record) {
            read_handicap_record(recorded, sizeof recorded);
        }
        if (c.multiplayer_room) {
            v.multiplayer   = true;
            v.slots[0].name = "A seat name longer than twenty-four";  // the slot keeps its first 24
            v.slots[0].name.resize(24);
            // The seat is given under its full name while the slot holds 24 characters of it, so
            // the match must allow for the shortened form. The seat of someone else comes first,
            // which shows that seats are found by name and not by position.
            set_room_handicaps({{"Someone else", 50}, {"A seat name longer than twenty-four", 74}}, {85, 60});
            EXPECT_TRUE(handicaps_chosen(true));
        }
        compute_handicaps(v);
        EXPECT_EQ(game_handicaps(), c.table);
        EXPECT_EQ(handicaps_active(), c.active);
        if (c.multiplayer_room) {
            // The first start used up the room lists, so the same view now falls back to the list
            // "50,50,50,50" and slot 0 goes from 70 to 50.
            compute_handicaps(v);
            EXPECT_EQ(game_handicaps()[0], 50)
                << "the room lists serve one game: the next takes the set-up's";
        }
    }
}

// A list having been given and a handicap having been chosen are separate questions: three entries
// of 100 set the flag, yet the answer is no until some entry is below 100.
TEST_F(Handicaps, EveryEntryAtAHundredIsNoHandicapChosen) {
    parse_handicaps_text("100,100,100");
    EXPECT_EQ(game_setup_extras().handicaps_set, 1);
    EXPECT_FALSE(handicaps_chosen(false));
    parse_handicaps_text("100,90");
    EXPECT_TRUE(handicaps_chosen(false));
    EXPECT_TRUE(handicaps_chosen(true)) << "a multiplayer game without room lists asks the set-up";
    // From here the two kinds of game differ: the room lists hold just 100s, while the set-up
    // still has the 90 that answers for a game outside a room.
    set_room_handicaps({{"Seat", 100}}, {100, 100});
    EXPECT_FALSE(handicaps_chosen(true)) << "the room's lists answer for a room's game";
    EXPECT_TRUE(handicaps_chosen(false));
}

TEST_F(Handicaps, TheStartLogsEachHandicappedSlotAndTheKindOfGame) {
    test_support::TestDataFolder data;
    test_support::run_in_child([&] {
        // Entry 1 goes to the computer with the lowest colour, so the 60 is logged for slot 2,
        // under its name Second.
        parse_handicaps_text("100,60");
        compute_handicaps(three_computers(kRulesHandicapsBit));
        reset_setup_record();
        parse_handicaps_text("100");
        compute_handicaps(three_computers(kRulesHandicapsBit));
        // This start and the one before it both end with every slot at 100, yet the expected log
        // has a single line for the two.
        compute_handicaps(three_computers(0));
        // A record of one byte covers slot 0 and leaves the others at 100, so the played-back game
        // logs a single slot.
        read_handicap_record(std::vector<uint8_t>{50}.data(), 1);
        compute_handicaps(three_computers(kRulesHandicapsBit, true));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(data / "vantrell_handicap.log", bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  "slot 2 (Second): 60%\n"
                  "a game new, with handicaps\n"
                  "a game new, every slot at 100%\n"
                  "slot 0 (Local): 50%\n"
                  "a game played back or loaded, with handicaps\n");
    });
}

//======================================================================================================
// the record
//======================================================================================================
TEST_F(Handicaps, TheRecordCarriesEachSlotAndReadsBackSnapped) {
    set_game_handicaps(table_with({{0, 50}, {7, 80}, {64, 60}}));
    uint8_t written[kHandicapRecordSize];
    write_handicap_record(written);
    for (size_t s = 0; s < kHandicapRecordSize; ++s) {
        EXPECT_EQ(written[s], s == 0 ? 50 : s == 7 ? 80 : s == 64 ? 60 : 100) << s;
    }
    // Writing must turn 0 into 100, because reading snaps a 0 to 50: a zero stored as it stands
    // would come back as the strongest handicap instead of none.
    std::array<uint8_t, kHandicapSlots> zeros{};
    set_game_handicaps(zeros);
    write_handicap_record(written);
    EXPECT_EQ(written[3], 100) << "a writer never writes 0";

    // A record may be shorter than the table. Its bytes fill the slots from 0 upwards, each one
    // snapped, and the slots past its end get 100, so {0, 57, 200} reads as 50, 60, 100 and then
    // 100s.
    const struct {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 given;
    } cases[] = {
        {"65 bytes", std::vector<uint8_t>(65, 70), true},
        {"64 bytes: slot 64 at 100", std::vector<uint8_t>(64, 60), true},
        {"a 0 snaps to 50, a 57 to 60, 200 to 100", {0, 57, 200}, true},
        {"no data: cleared", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each read must replace the whole table: the three-byte record follows one of 64 bytes,
        // and none of the earlier 60s may remain. The null read last also has to clear the read
        // mark.
        read_handicap_record(c.given ? c.bytes.data() : nullptr, c.bytes.size());
        const RecordedHandicaps& r = recorded_handicaps();
        EXPECT_EQ(r.read, c.given);
        for (size_t s = 0; s < 65; ++s) {
            uint8_t want = 100;
            if (s < c.bytes.size()) {
                want = snap_handicap(c.bytes[s]);
            }
            EXPECT_EQ(r.table[s], want) << s;
        }
    }
    // The vector is gone when this statement ends, so the values checked next must have been taken
    // over during the call.
    read_handicap_record(std::vector<uint8_t>(64, 60).data(), 64);
    EXPECT_EQ(recorded_handicaps().table[63], 60);
    EXPECT_EQ(recorded_handicaps().table[64], 100);
}

}  // namespace
