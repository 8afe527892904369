// The record's small functions: the counting animation's scale and step, the order of the score rows, the
// preview records of each shape, and the text of a classic name field.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "port/replay/port_game_record.h"

namespace {

TEST(GameRecordFunctions, CountUpScaleAndStep) {
    // The rows sit at the edges of the ranges: 1 to 28 gives 16, 29 to 128 gives 8, and larger
    // values, zero and a negative one give 1. The last value does not fit an int32_t, so the
    // parameter has to be wider.
    const struct {
        int64_t value;
        int32_t scale;
    } scales[] = {{1, 16},  {28, 16}, {29, 8}, {128, 8},         {129, 1},
                  {300, 1}, {0, 1},   {-5, 1}, {4294967295ll, 1}};
    for (const auto& c : scales) {
        EXPECT_EQ(count_up_scale(c.value), c.scale) << c.value;
    }
    // The expected steps are an eighth of the way left, rounded down, but at least 4 and never
    // past the target. From 0 to 100 that is 12; from 98 the least step would reach 102, so the
    // result is held at 100. In the last row 80 are left and the step is 10.
    const struct {
        int64_t current, target, next;
    } steps[] = {
        {0, 100, 12},
        {98, 100, 100},
        {0, 3, 3},                                 // the least step of 4 never passes the target
        {100, 100, 100},                           // a figure at its target stays
        {0, 4294967295ll * 16, 4294967295ll * 2},  // a figure near 2^32 in units of 16 keeps its sign
        {4294967290ll * 16, 4294967295ll * 16, 4294967290ll * 16 + 10},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(count_up_step(c.current, c.target), c.next) << c.current << " toward " << c.target;
    }
}

// A later key counts only when the ones before it tie: rank of the result, higher figure, lower
// slot. In the third row a draw and a disconnected player rank alike and both figures are 10, so
// slot 5 does not go before slot 1. Equal rows must give false, as std::sort asks of a comparator.
TEST(GameRecordFunctions, ScoreRowsPutVictorsFirstThenFiguresThenSlots) {
    const struct {
        int32_t result_a;
        int64_t figure_a;
        int32_t slot_a;
        int32_t result_b;
        int64_t figure_b;
        int32_t slot_b;
        bool    before;
    } rows[] = {
        {kRecordVictory, 0, 5, kRecordPlaying, 900, 0, true},     // a victory outranks any figure
        {kRecordPlaying, 0, 5, kRecordDefeat, 900, 0, true},      // a defeat goes last
        {kRecordDraw, 10, 5, kRecordDisconnected, 10, 1, false},  // draw, playing, disconnected rank alike
        {kRecordDefeat, 500, 3, kRecordDefeat, 400, 1, true},     // then the higher figure
        {kRecordDefeat, 4294967295ll, 3, kRecordDefeat, 1, 1, true},  // compared as 64-bit, never wrapped
        {kRecordVictory, 7, 2, kRecordVictory, 7, 9, true},           // then the lower slot
        {kRecordVictory, 7, 9, kRecordVictory, 7, 2, false},
        {kRecordVictory, 7, 2, kRecordVictory, 7, 2, false},  // a row never goes before itself
    };
    for (const auto& r : rows) {
        EXPECT_EQ(score_row_before(r.result_a, r.figure_a, r.slot_a, r.result_b, r.figure_b, r.slot_b),
                  r.before)
            << r.result_a << "/" << r.figure_a << "/" << r.slot_a << " vs " << r.result_b << "/" << r.figure_b
            << "/" << r.slot_b;
    }
}

TEST(GameRecordFunctions, PreviewShapesAreFixedAndLeaveTheGamesGeneratorAlone) {
    // The last two rows must come out like "ffa8": a shape such as "5v5" or an empty one falls
    // back to eight players without teams.
    const struct {
        const char* shape;
        size_t      players;
        size_t      teams;
    } shapes[] = {{"1v1", 2, 0},  {"ffa8", 8, 0},   {"4v4", 8, 2}, {"ffa16", 16, 0},
                  {"4x8", 32, 4}, {"ffa32", 32, 0}, {"5v5", 8, 0}, {"", 8, 0}};
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.shape);
        // Copied before the call, since building a preview may not draw from the game's shared
        // generator: a single draw would shift the numbers a running game takes next.
        const GameRandomState random_before = game_random_state;
        PortGameRecord        r;
        make_preview_record(r, c.shape);
        EXPECT_EQ(game_random_state.state, random_before.state);
        EXPECT_EQ(game_random_state.draw_count, random_before.draw_count);
        // Fatal checks, because the loop below indexes forces by c.teams and a short vector would
        // be read past its end.
        ASSERT_EQ(r.players.size(), c.players);
        ASSERT_EQ(r.forces.size(), c.teams);
        EXPECT_EQ(r.filled, 1);
        EXPECT_EQ(r.map_name, "Stand-in");
        EXPECT_EQ(r.game_type, c.teams > 0 ? 11u : 3u);
        EXPECT_EQ(r.own_rules, c.players > 8 ? 1 : 0);
        EXPECT_EQ(r.length_seconds, 1462);
        EXPECT_EQ(r.left_at, -1);
        for (size_t t = 0; t < c.teams; ++t) {
            EXPECT_EQ(r.forces[t].name, "Team " + std::to_string(t + 1));
            EXPECT_EQ(r.forces[t].number, static_cast<int32_t>(t));
        }
        std::set<std::string> names;
        size_t                winners = 0;
        for (size_t i = 0; i < r.players.size(); ++i) {
            const PortRecordPlayer& p = r.players[i];
            SCOPED_TRACE("player " + std::to_string(i));
            names.insert(p.name);
            EXPECT_EQ(p.slot, static_cast<int32_t>(i));
            EXPECT_EQ(p.local, i == 0 ? 1 : 0);
            EXPECT_EQ(p.computer, i == 0 ? 0 : 1);
            // Players are dealt to the teams in turn: in "4x8" player 9 gets 9 % 4 = 1. Without
            // teams the force is -1.
            EXPECT_EQ(p.force, c.teams > 0 ? static_cast<int32_t>(i % c.teams) : -1);
            EXPECT_GE(p.race, 0);
            EXPECT_LE(p.race, 2);
            EXPECT_EQ(p.ai_level == 0, i == 0);
            EXPECT_LE(p.ai_level, 7);
            // Force 0 wins as a whole, or player 0 alone when there are no teams. In "4v4" the
            // victors are players 0, 2, 4 and 6, which agrees with 8 / 2 = 4 winners below.
            const bool won = c.teams > 0 ? p.force == 0 : i == 0;
            winners += won ? 1 : 0;
            EXPECT_EQ(p.result, won ? kRecordVictory : kRecordDefeat);
            if (won) {
                EXPECT_EQ(p.out_at, -1);
            } else {
                EXPECT_GE(p.out_at, 300);
                EXPECT_LE(p.out_at, 1399);
            }
            EXPECT_EQ(p.figures[kFigureTotalScore], p.figures[kFigureUnitsScore] +
                                                        p.figures[kFigureStructuresScore] +
                                                        p.figures[kFigureResourcesScore]);
            EXPECT_EQ(p.figures[kFigureOverviewUnits], p.figures[kFigureUnitsScore]);
        }
        EXPECT_EQ(names.size(), c.players) << "every player has a name of its own";
        EXPECT_EQ(winners, c.teams > 0 ? c.players / c.teams : 1);
        // The same shape again is the same record to the byte.
        PortGameRecord again;
        make_preview_record(again, c.shape);
        ASSERT_EQ(again.players.size(), r.players.size());
        for (size_t i = 0; i < r.players.size(); ++i) {
            EXPECT_EQ(again.players[i].name, r.players[i].name);
            EXPECT_EQ(again.players[i].race, r.players[i].race);
            EXPECT_EQ(again.players[i].ai_level, r.players[i].ai_level);
            EXPECT_EQ(again.players[i].out_at, r.players[i].out_at);
            EXPECT_EQ(again.players[i].colour, r.players[i].colour);
            for (int f = 0; f < kRecordFigures; ++f) {
                EXPECT_EQ(again.players[i].figures[f], r.players[i].figures[f]);
            }
        }
    }
    PortGameRecord four;
    make_preview_record(four, "4x8");
    // Player 12 takes player 0's name with a number added; without the number the two would be one
    // entry in the set of names above, and the count of distinct names would fall short.
    EXPECT_EQ(four.players[12].name, four.players[0].name + " 2");
    EXPECT_EQ(four.players[9].colour, 0x0C48CCu);
}

TEST(GameRecordFunctions, ClassicTextIsCutAtItsBoundAndItsNulAndNeverHalfACharacter) {
    // The first case passes its length of 10 so that std::string keeps the NUL inside; from the
    // bare literal it would end at "Ashka". The empty case has a bound of 25 but just a NUL to
    // read, so the function must stop there and not run on to the bound.
    const struct {
        std::string bytes;
        size_t      bound;
        const char* text;
    } cases[] = {
        {std::string("Ashka\0Tail", 10), 10, "Ashka"},
        {"Marrowin", 4, "Marr"},
        {"Abc\xE3\x81\x82", 6, "Abc\xE3\x81\x82"},  // a whole UTF-8 character that fills the bound
        {"Abc\xE3\x81\x82", 5, "Abc"},              // the bound cuts it: the half goes
        {"\xB0\xA1", 2, "\xEA\xB0\x80"},            // a Hangul pair of the Korean code page
        {"Caf\xE9", 4, "Caf\xC3\xA9"},              // a lone last byte is a Western letter of its own
        {"", 25, ""},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so text appended instead of replaced is noticed, even in the empty
        // case.
        std::string out = "left over";
        classic_text_to_utf8(out, c.bytes.data(), c.bound);
        EXPECT_EQ(out, c.text) << c.bytes << " in " << c.bound;
    }
}

}  // namespace

TEST(GameRecordFunctions, ASkirmishsNamesTakeTheMapTheModeAndTheForcesItsTeamsNumber) {
    PortGameRecord record;
    record.map_name  = "Fen Crossing";
    record.mode_name = "";
    record.forces    = {{"Force 0", 0}, {"Force 1", 1}, {"Force 2", 2}, {"Force 3", 3}};
    // The list is matched to force numbers counted from 1: its first entry names the force
    // numbered 1. Two names thus reach forces 1 and 2 and leave 0 and 3 as they were.
    apply_skirmish_names(record, {"", "Team Match", {"Herons", "Otters"}});
    EXPECT_EQ(record.map_name, "Fen Crossing") << "an empty title keeps the map's own name";
    EXPECT_EQ(record.mode_name, "Team Match");
    ASSERT_EQ(record.forces.size(), 4u);
    EXPECT_EQ(record.forces[0].name, "Force 0") << "no team is numbered 0";
    EXPECT_EQ(record.forces[1].name, "Herons");
    EXPECT_EQ(record.forces[2].name, "Otters");
    EXPECT_EQ(record.forces[3].name, "Force 3") << "past the list";

    apply_skirmish_names(record, {"The Fen at Dusk", "Free For All", {}});
    EXPECT_EQ(record.map_name, "The Fen at Dusk");
    EXPECT_EQ(record.mode_name, "Free For All");
    EXPECT_EQ(record.forces[1].name, "Herons") << "no team names change no force";

    set_skirmish_names({"A", "B", {"C"}});
    EXPECT_EQ(skirmish_names().map_title, "A");
    EXPECT_EQ(skirmish_names().team_names, std::vector<std::string>{"C"});
    // The names set above outlast this test, so they are emptied again for others in the same
    // process.
    set_skirmish_names({});
}
