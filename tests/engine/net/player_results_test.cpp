// The players' results at the end of a network game, the game clock and the statistics text.
#include "engine/net/PlayerResults.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/game/game_setup.h"
#include "engine/game/victory.h"
#include "tests/engine/net/net_copy_fixture.h"

namespace {

using Results = std::array<uint32_t, 8>;

// Adds known game settings and empty outcomes to the network fixture. Results are indexed by
// player id and outcomes by slot. The codes are 1 for a win, 2 for a loss, 3 for a draw, 4 for a
// dropped player and 0 for no result.
class PlayerResults : public net_test::NetCopy {
protected:
    // The base fixture goes first. The settings are saved before they are zeroed, and melee() has
    // to follow the memset, which would wipe the template again.
    void SetUp() override {
        NetCopy::SetUp();
        clear_player_outcomes();
        saved_settings_ = game_settings;
        std::memset(&game_settings, 0, sizeof game_settings);
        melee();
        program_state = 3;
    }
    // Undoes the set-up in reverse, so the shared settings are back before the base fixture takes
    // its own part down.
    void TearDown() override {
        clear_player_outcomes();
        game_settings = saved_settings_;
        NetCopy::TearDown();
    }
    // A melee template: rules of its own, not the map's.
    static void melee() {
        // Clears the whole template first, so nothing stays from a test that changed it, such as
        // the type 20 set further down.
        std::memset(game_settings.game_template, 0, sizeof game_settings.game_template);
        game_settings.game_template[0] = 2;
        game_settings.game_template[8] = 1;
    }
    // The array starts at zero, so an id that is given no result compares as 0. That is also why
    // the expected lists can be shorter than eight entries.
    Results compute(uint32_t* local) {
        Results r{};
        compute_player_results(r.data(), local);
        return r;
    }
    GameSettings saved_settings_{};
};

// Two humans on slots 0 and 1 (ids 0 and 1, the local one is 0); ids 2..4 are cut down to what a case needs.
TEST_F(PlayerResults, CodesFollowTheOutcomesAndTheSurvivors) {
    // Both the result codes and the outcome bytes are compared, because judging the game can write
    // an outcome: a lone survivor without one is turned into a victor.
    struct Case {
        const char* name;
        uint8_t     mine, theirs;  // outcome bytes of slots 0 and 1
        bool        computer;      // slot 2 holds a computer
        bool        observer;      // id 2 watches from no seat of its own
        Results     expected;
        uint32_t    local;
        uint8_t     theirs_after;
    };
    const Case cases[] = {
        {"win", kOutcomeVictory, kOutcomeDefeat, false, false, {1, 2}, 1, kOutcomeDefeat},
        {"loss: the lone survivor wins",
         kOutcomeDefeat,
         kOutcomeNone,
         false,
         false,
         {2, 1},
         2,
         kOutcomeVictory},
        {"loss beside a computer: nobody is made winner",
         kOutcomeDefeat,
         kOutcomeNone,
         true,
         false,
         {2, 0},
         2,
         kOutcomeNone},
        {"draw", kOutcomeDraw, kOutcomeDraw, false, false, {3, 3}, 3, kOutcomeDraw},
        {"still playing counts as a defeat",
         kOutcomeNone,
         kOutcomeVictory,
         false,
         false,
         {2, 1},
         2,
         kOutcomeVictory},
        {"an observer gets no result and is not the survivor",
         kOutcomeVictory,
         kOutcomeDefeat,
         false,
         true,
         {1, 2, 0},
         1,
         kOutcomeDefeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case, because the one before may have had an outcome written by the
        // computation itself.
        clear_player_outcomes();
        for (int id = 2; id < kPlayers; ++id) {
            mark_net_player_left(id);
            // Slots run from 0 to 7, so 8 stands for no seat.
            net_acting_slot[id] = 8;
        }
        if (c.observer) {
            // Has to come after the loop above, which has just marked id 2 as gone. The id is
            // present again but without a seat, so it gets 0 and does not count among the
            // survivors.
            set_net_player(2, 0, 0, 5);
        }
        // Written in every case, since nothing else in the loop takes the computer out of the slot
        // again.
        player_slots[2].type     = c.computer ? 1 : 6;
        *player_outcome_entry(0) = c.mine;
        *player_outcome_entry(1) = c.theirs;
        // 99 is no result code, so a local result that was never written would show.
        uint32_t      local      = 99;
        const Results r          = compute(&local);
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(*player_outcome_entry(1), c.theirs_after);
    }
}

// Follows one game through three verdicts on the same outcomes: a plain drop, a tied drop vote and
// a lost one. Each part starts from the state the part before left behind.
TEST_F(PlayerResults, DropsAndTheDropVote) {
    program_state = 3;
    // id 1 dropped in the running game: its slot's outcome becomes "dropped", its code 4.
    for (int id = 3; id < kPlayers; ++id) {
        // Ids 0, 1 and 2 remain, which gives one winner, one player to drop and one loser.
        mark_net_player_left(id);
        net_acting_slot[id] = 8;
    }
    *player_outcome_entry(0) = kOutcomeVictory;
    *player_outcome_entry(2) = kOutcomeDefeat;
    handle_player_left(1, 0, kNetLeaveDropped);
    ASSERT_TRUE(player_was_dropped(1));
    EXPECT_EQ(*player_outcome_entry(1), kOutcomeLeft);
    uint32_t local = 0;
    EXPECT_EQ(compute(&local), (Results{1, 4, 2}));
    EXPECT_EQ(local, 1u);

    // A tie among the present: the dropped keep 4, the local player has no result.
    turn_flags[0] = 0x50000;
    // Id 2 is active but lacks the 0x40000 that id 0 has, so the next call counts it as out of
    // step.
    turn_flags[2] = 0x10000;
    drop_unsynced_players();
    ASSERT_EQ(drop_vote(), 1);
    // Only the local entry changes, from 1 to 0. Id 2 keeps the 2 that its recorded defeat gives,
    // and does so after the next vote too.
    EXPECT_EQ(compute(&local), (Results{0, 4, 2}));
    EXPECT_EQ(local, 0u);

    // Cut off on the smaller side: this copy is the one disconnected, the dropped have no result.
    reset_drop_vote();
    handle_player_left(1, 0, kNetLeaveDropped);
    set_net_player(3, 0, 0, 5);
    // One more silent player than before tips the vote from 1, a tie, to 2.
    turn_flags[3] = 0x10000;
    drop_unsynced_players();
    ASSERT_EQ(drop_vote(), 2);
    // The mirror image of the first verdict: the 4 moves from id 1 to the local player, and id 1
    // ends with 0.
    EXPECT_EQ(compute(&local), (Results{4, 0, 2}));
    EXPECT_EQ(local, 4u);
}

TEST_F(PlayerResults, GamesThatCannotBeJudgedAreDraws) {
    *player_outcome_entry(0) = kOutcomeVictory;
    *player_outcome_entry(1) = kOutcomeDefeat;
    uint32_t local           = 0;
    // Rules from the map: a template without victory condition, start units or lock.
    std::memset(game_settings.game_template, 0, sizeof game_settings.game_template);
    // The five ids of the game all get a draw, whatever their outcomes say. The entries behind
    // them stay 0.
    EXPECT_EQ(compute(&local), (Results{3, 3, 3, 3, 3}));
    EXPECT_EQ(local, 1u) << "the local result stays the outcome's";
    // With type 20 the outcomes count again. Ids 2 to 4 have none and so get 0.
    game_settings.game_template[0] = 20;
    EXPECT_EQ(compute(&local), (Results{1, 2})) << "types 17 to 22 are judged even with the map's rules";
    // Brings back a template with its own rules, so the draw below can come only from the number
    // of players.
    melee();
    // One counted player.
    for (int id = 1; id < kPlayers; ++id) {
        // Nobody is marked as gone here. Losing the seat is enough for an id not to be counted.
        net_acting_slot[id] = 8;
    }
    EXPECT_EQ(compute(&local), (Results{3}));
}

TEST_F(PlayerResults, ReportedOnceAGame) {
    // The mark is kept outside the fixture's own state, so it is cleared before the report is
    // tried.
    clear_results_reported();
    report_game_results();
    EXPECT_TRUE(results_were_reported());
    clear_results_reported();
    EXPECT_FALSE(results_were_reported());
}

// The clock takes a plain function as its source, which cannot carry state, so the time lives in a
// global that the test moves by hand. It counts milliseconds.
uint64_t fake_now = 0;
uint64_t fake_ticks() {
    return fake_now;
}

// Each step builds on the sum so far: seconds since the start, plus carried seconds, minus paused
// ones.
TEST(GameClock, RealSecondsWithStopsCarriesAndPauses) {
    set_game_clock_ticks(&fake_ticks);
    fake_now = 1'000'000;
    start_game_clock();
    EXPECT_TRUE(game_clock_running());
    fake_now += 61'999;
    // 61,999 ms are 61 whole seconds; the rest is cut off, not rounded up.
    EXPECT_EQ(get_game_elapsed_seconds(), 61u);
    EXPECT_FALSE(game_lasted_over_2_minutes());
    set_carried_seconds(100);
    EXPECT_EQ(get_game_elapsed_seconds(), 161u);
    // The carried seconds count towards the two minutes: 61 alone is below 120, 61 + 100 = 161 is
    // above.
    EXPECT_TRUE(game_lasted_over_2_minutes());
    subtract_paused_seconds(30);
    EXPECT_EQ(get_game_elapsed_seconds(), 131u) << "a pause that is not to count";
    stop_game_clock();
    fake_now += 50'000;
    EXPECT_EQ(get_game_elapsed_seconds(), 131u) << "a stopped clock stands";
    // 111 seconds since the start, plus 100 carried, minus 30 paused, make 181. The stopped clock
    // leaves out the last 50.
    EXPECT_EQ(elapsed_seconds_now(), 181u) << "what a saved game keeps ignores the stop";
    subtract_paused_seconds(30);
    EXPECT_EQ(get_game_elapsed_seconds(), 131u) << "a stopped clock takes no pause";
    // A second stop must not move the moment of the first, or the reading would jump to 181.
    stop_game_clock();
    EXPECT_EQ(get_game_elapsed_seconds(), 131u);
    // Takes the fake source out again, so later users of the clock do not read a time that stands
    // still.
    set_game_clock_ticks(nullptr);
}

// The record is bytes 28..108 of the game settings.
struct Stats {
    // Zeroed from the start, so fields a test leaves alone are equal in two records and whole
    // records can be compared by their bytes.
    GameSettings s{};
    // Worked out on each call, so it stays right when a Stats is returned or copied. The pointer
    // is good only as long as that object lives.
    uint8_t*     record() { return reinterpret_cast<uint8_t*>(&s) + 28; }
};

// Builds settings with the fields most tests need; the rest stays zero. The name lies 24 bytes
// into the record. The copies take at most 24 characters of the name and 31 of the title, the
// longest the parser accepts.
Stats game(int width, int height, int players, int most, int speed, const char* name, const char* title) {
    Stats g;
    g.s.map_width  = static_cast<uint16_t>(width);
    g.s.map_height = static_cast<uint16_t>(height);
    g.s.players    = static_cast<uint8_t>(players);
    g.s.places     = static_cast<uint8_t>(most);
    g.s.speed      = static_cast<uint8_t>(speed);
    std::strncpy(reinterpret_cast<char*>(g.record() + 24), name, 24);
    std::strncpy(g.s.map_title, title, 31);
    return g;
}

std::string format(Stats& g, size_t size = 128) {
    char text[128];
    // Filled with 'x' so that the expected end of the text has to come from a NUL the formatter
    // wrote, not from a buffer that was zero anyway.
    std::memset(text, 'x', sizeof text);
    format_game_statistics(g.record(), text, size);
    return text;
}

// Eleven fields in lower-case hex, each ended by a comma, then name and title, each ended by a CR.
// A field at its default is left empty.
TEST(StatisticsText, FormatsFieldsThenNameAndTitle) {
    Stats two = game(128, 96, 2, 8, 6, "Mirelle", "Ashfall Basin");
    // Map sides are given in units of 32, so 128 by 96 becomes "43". The next field joins 2
    // players and 8 places to "28", and 6 is the speed.
    EXPECT_EQ(format(two), ",43,28,6,,,,,,,,Mirelle\rAshfall Basin\r");
    Stats plain = game(256, 256, 1, 8, 4, "Tobin", "Grey\rShelf");
    EXPECT_EQ(format(plain), ",,,,,,,,,,,Tobin\rGrey\nShelf\r") << "a CR inside becomes a LF";
    Stats full              = game(32, 0, 3, 4, 0, "Oswin", "Cold Ford");
    full.s.save_request     = 0xBEEF01;
    full.s.service_category = 2;
    full.s.game_type        = 0x0F;
    full.s.sub_type         = 1;
    full.s.sub_value        = 0x102;
    full.s.unused_44[0]     = 7;
    full.s.tileset          = 5;
    full.s.unused_50        = 1;
    EXPECT_EQ(format(full), "beef01,10,34,0,2,f,1,102,7,5,1,Oswin\rCold Ford\r")
        << "a zero map size and speed differ from their defaults";
    // Room for 8 bytes means seven characters and the NUL. With room for 1, only the NUL is left.
    EXPECT_EQ(format(two, 8), ",43,28,") << "cut to the room and still ended";
    EXPECT_EQ(format(two, 1), "");
}

TEST(StatisticsText, RoundTripsAndRefusesDamagedTexts) {
    Stats full             = game(64, 192, 2, 6, 5, "Keld", "Varra's Gap");
    full.s.save_request    = 12345;
    full.s.tileset         = 7;
    full.s.game_type       = 3;
    full.s.unused_50       = 1;
    const std::string text = format(full);
    Stats             back;
    // Parses into a fresh, zeroed record, so a field that the text failed to carry would differ in
    // the comparison.
    ASSERT_EQ(parse_game_statistics(text.c_str(), back.record()), 1) << text;
    // Bytes 28 to 108, both included, are 81.
    EXPECT_EQ(std::memcmp(back.record(), full.record(), 81), 0);
    Stats upper;
    // 0x3039 is 12345. The first "26" is the map, 64 by 192 in units of 32, and the second is 2
    // players of 6 places.
    EXPECT_EQ(parse_game_statistics("3039,26,26,5,,3,,,,7,1,Keld\rVarra's Gap\r", upper.record()), 1)
        << "the same fields written by hand";
    EXPECT_EQ(std::memcmp(upper.record(), full.record(), 81), 0);
    EXPECT_EQ(parse_game_statistics("303A,,,,,,,,,,,Keld\rGap\r", upper.record()), 1);
    EXPECT_EQ(upper.s.save_request, 0x303Au) << "either case";

    // Nearly every text is the good one, eleven commas, "Keld" and "Gap", with a single thing
    // wrong, so a refusal points at one check. In the field "106" the low byte alone is 6, a valid
    // speed, so the width has to be checked before the value is narrowed. "98" means 9 * 32 = 288
    // tiles across.
    const struct {
        const char* why;
        std::string text;
    } bad[] = {
        {"a letter that is no digit", "Z,,,,,,,,,,,Keld\rGap\r"},
        {"something after the title", ",,,,,,,,,,,Keld\rGap\rx"},
        {"ten fields", ",,,,,,,,,,Keld\rGap\r"},
        {"no CR after the title", ",,,,,,,,,,,Keld\rGap"},
        {"an empty name", ",,,,,,,,,,,\rGap\r"},
        {"an empty title", ",,,,,,,,,,,Keld\r\r"},
        {"a name of 25 characters", ",,,,,,,,,,," + std::string(25, 'n') + "\rGap\r"},
        {"a title of 32 characters", ",,,,,,,,,,,Keld\r" + std::string(32, 't') + "\r"},
        {"a control character in the title", ",,,,,,,,,,,Keld\rG\tap\r"},
        {"more players than places", ",,81,,,,,,,,,Keld\rGap\r"},
        {"nine places", ",,19,,,,,,,,,Keld\rGap\r"},
        {"a map wider than 256", ",98,,,,,,,,,,Keld\rGap\r"},
        {"speed 7", ",,,7,,,,,,,,Keld\rGap\r"},
        {"category 7", ",,,,7,,,,,,,Keld\rGap\r"},
        {"tileset 8", ",,,,,,,,,8,,Keld\rGap\r"},
        {"a byte field wider than a byte", ",,,106,,,,,,,,Keld\rGap\r"},
        {"an identifier wider than 32 bits", "100000000,,,,,,,,,,,Keld\rGap\r"},
        {"no NUL within 128 bytes", ",,,,,,,,,,,Keld\r" + std::string(130, 't')},
    };
    for (const auto& b : bad) {
        Stats out;
        EXPECT_EQ(parse_game_statistics(b.text.c_str(), out.record()), 0) << b.why;
    }
    // The shortest text accepted, with one letter each for name and title. The empty fields must
    // come back as the defaults the formatter leaves out, not as the zeros the record started
    // with.
    Stats smallest;
    EXPECT_EQ(parse_game_statistics(",,,,,,,,,,,K\rG\r", smallest.record()), 1);
    EXPECT_EQ(smallest.s.map_width, 256);
    EXPECT_EQ(smallest.s.players, 1);
    EXPECT_EQ(smallest.s.places, 8);
    EXPECT_EQ(smallest.s.speed, 4);
}

}  // namespace
