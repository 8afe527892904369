/*
 * Checks which rules a game plays by, and the setup record that feeds this decision. The record is
 * shared by the whole process: the setters write it, the "chosen" queries read it, and
 * decide_rules combines its rules field with the questions it is given and the path budget from
 * the environment. The outcome is kept as three answers, which are whether the program's own rules
 * apply, a word of flags, and whether mod content applies. A replay takes all three from its
 * recorded rules instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "port/base/port_rules.h"
#include "port/data/port_players.h"
#include "tests/support/settings_store.h"

namespace {

// Each case starts from a fresh record and no recorded rules, and leaves the same behind.
class Rules : public ::testing::Test {
protected:
    // The environment variable is taken out of the way first, since decide_rules reads it. Then
    // the three pieces of shared state are cleared: the setup record, the recorded rules and the
    // current decision.
    void SetUp() override {
        const char* budget = std::getenv("VANTRELL_PATH_BUDGET");
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not stay valid after that. A null pointer must not reach the string.
        if (budget != nullptr) {
            budget_ = budget;
        }
        unsetenv("VANTRELL_PATH_BUDGET");
        reset_game_setup_extras();
        clear_recorded_rules();
        set_current_rules(false, 0, false);
    }
    // Puts the variable back as it was found, which includes removing it when there was none, so
    // that later tests in this process see the same environment.
    void TearDown() override {
        if (budget_) {
            setenv("VANTRELL_PATH_BUDGET", budget_->c_str(), 1);
        } else {
            unsetenv("VANTRELL_PATH_BUDGET");
        }
        reset_game_setup_extras();
        clear_recorded_rules();
        set_current_rules(false, 0, false);
    }

    // Empty means the variable was not set, which is not the same as being set to an empty text.
    std::optional<std::string> budget_;
};

// The bits expected in a word when no feature adds its own. They are there under classic rules as
// well as under the program's own.
constexpr uint32_t kBase = kRulesAlwaysBit | kRulesNewMemBit;

TEST_F(Rules, TheDecisionTakesTheChoiceTheRunAndTheFeaturesInUse) {
    struct Case {
        const char*        what;
        RulesQuestions     q;
        int                choice;       // the record's rules field
        // The value is the number of the entry, not a percentage. A 3 gives entry 3 the handicap
        // of 90, and an empty one leaves the handicaps alone.
        std::optional<int> handicap_90;  // an entry given a 90 % handicap
        const char*        budget;       // VANTRELL_PATH_BUDGET, null unset
        bool               own;
        uint32_t           flags;
        bool               mod;
    };
    // Starts from default questions and applies one change, so a row names only the fields in
    // which it differs.
    auto q_with = [](auto change) {
        RulesQuestions q;
        change(q);
        return q;
    };
    // The record's choice counts first: 1 is the program's rules and 0 is classic. At -1,
    // multiplayer plays classic and single player goes by the text. A feature in use then turns
    // the program's rules on even where classic was asked for, because classic rules have no place
    // for it.
    const Case cases[] = {
        {"no option or setting, single player: the program's own rules",
         {},
         -1,
         {},
         nullptr,
         true,
         kBase,
         false},
        {"any other text, single player",
         q_with([](RulesQuestions& q) { q.rules_text = "own"; }),
         -1,
         {},
         nullptr,
         true,
         kBase,
         false},
        {"multiplayer, the lobby did not choose",
         q_with([](RulesQuestions& q) { q.multiplayer = true; }),
         -1,
         {},
         nullptr,
         false,
         kBase,
         false},
        {"multiplayer, the lobby chose the program's rules",
         q_with([](RulesQuestions& q) { q.multiplayer = true; }),
         1,
         {},
         nullptr,
         true,
         kBase,
         false},
        {"multiplayer ignores the rules text",
         q_with([](RulesQuestions& q) {
             // Single player with the same text would play the program's rules. Here the text is
             // not looked at, and the lobby's missing choice means classic.
             q.multiplayer = true;
             q.rules_text  = "own";
         }),
         -1,
         {},
         nullptr,
         false,
         kBase,
         false},
        {"\"CLASSIC\"",
         q_with([](RulesQuestions& q) { q.rules_text = "CLASSIC"; }),
         -1,
         {},
         nullptr,
         false,
         kBase,
         false},
        {"\"1.17\"",
         q_with([](RulesQuestions& q) { q.rules_text = "1.17"; }),
         -1,
         {},
         nullptr,
         false,
         kBase,
         false},
        {"\"1.170\" is no classic name",
         q_with([](RulesQuestions& q) { q.rules_text = "1.170"; }),
         -1,
         {},
         nullptr,
         true,
         kBase,
         false},
        {"the record's choice goes before the text",
         q_with([](RulesQuestions& q) { q.rules_text = "classic"; }),
         1,
         {},
         nullptr,
         true,
         kBase,
         false},
        {"the record chose classic", {}, 0, {}, nullptr, false, kBase, false},
        {"classic with one handicap of 90", q_with([](RulesQuestions& q) { q.rules_text = "classic"; }), -1,
         3, nullptr, true, 0xE0, false},
        {"classic with computer levels chosen",
         q_with([](RulesQuestions& q) {
             // Classic is asked for, but the chosen levels need the program's rules, so own is
             // true and the levels bit joins the base bits.
             q.rules_text    = "classic";
             q.levels_chosen = true;
         }),
         -1,
         {},
         nullptr,
         true,
         kBase | kRulesLevelsBit,
         false},
        {"classic with a team plan, a benchmark's units, mutators and a mode",
         q_with([](RulesQuestions& q) {
             // Four features at once show that their bits add up and do not replace each other.
             // Mod content applies here although no mod is loaded.
             q.rules_text         = "classic";
             q.team_plan          = true;
             q.bench_unit_options = true;
             q.mutators           = true;
             q.mode               = true;
         }),
         -1,
         {},
         nullptr,
         true,
         kBase | kRulesTeamPlanBit | kRulesBenchUnitsBit | kRulesMutatorsBit | kRulesModeBit,
         true},
        {"classic with a mod loaded",
         q_with([](RulesQuestions& q) {
             // A loaded mod turns the program's rules on but adds no bit of its own. It shows only
             // in the third answer.
             q.rules_text = "classic";
             q.mod_loaded = true;
         }),
         -1,
         {},
         nullptr,
         true,
         kBase,
         true},
        {"a campaign mission with a mod loaded has no mod content",
         q_with([](RulesQuestions& q) {
             // A mission number other than 0 sets the loaded mod aside. Nothing else asks for the
             // program's rules, so classic stands.
             q.rules_text       = "classic";
             q.mod_loaded       = true;
             q.campaign_mission = 3;
         }),
         -1,
         {},
         nullptr,
         false,
         kBase,
         false},
        {"the budget \"117\"", {}, -1, {}, "117", true, kBase | kRulesPathBudgetBit, false},
        {"the budget \"117 \" with a blank", {}, -1, {}, "117 ", true, kBase, false},
        {"the budget \"0117\"", {}, -1, {}, "0117", true, kBase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before anything else in the row, since a handicap or rules choice from the row
        // before would otherwise still count.
        reset_game_setup_extras();
        set_setup_rules(c.choice);
        RulesQuestions q = c.q;
        if (c.handicap_90) {
            set_setup_handicap(*c.handicap_90, 90);
            // decide_rules does not look for handicaps itself: the caller asks the record and
            // passes the answer in. The row therefore goes through the setter and the query, as a
            // real start has to.
            q.handicaps = setup_handicaps_chosen();
        }
        if (c.budget != nullptr) {
            setenv("VANTRELL_PATH_BUDGET", c.budget, 1);
        } else {
            // Needed although many rows have no budget, because a value set by an earlier row
            // stays in the environment.
            unsetenv("VANTRELL_PATH_BUDGET");
        }
        // The budget is read during this call, so the variable has to be settled by now. Only the
        // exact text "117" sets its bit: "0117" and "117 " do not.
        decide_rules(q);
        EXPECT_EQ(program_rules_apply(), c.own);
        EXPECT_EQ(rules_flags(), c.flags);
        EXPECT_EQ(mod_content_applies(), c.mod);
    }
}

// The word is decided once: the environment changed during the game, or before its replay is played, does
// not change the rules it plays by.
TEST_F(Rules, TheWordIsDecidedAtTheStartAndPlaybackTakesTheRecordedRules) {
    setenv("VANTRELL_PATH_BUDGET", "117", 1);
    decide_rules({});
    const uint32_t word = rules_flags();
    // Makes sure the budget's bit is really in the word. Without it, the checks after the variable
    // is removed would prove nothing.
    EXPECT_EQ(word & kRulesPathBudgetBit, kRulesPathBudgetBit);
    unsetenv("VANTRELL_PATH_BUDGET");
    EXPECT_EQ(rules_flags(), word) << "the running game keeps its word";

    // The record carries the same three answers a decision gives: own rules, the word and mod
    // content.
    set_recorded_rules(true, word, true);
    RulesQuestions playback;
    // The other two fields are set against the record: multiplayer without a lobby choice would
    // give classic rules. Getting the recorded answers shows that playback ignores them.
    playback.playing_back = true;
    playback.rules_text   = "classic";
    playback.multiplayer  = true;
    decide_rules(playback);
    EXPECT_TRUE(program_rules_apply());
    EXPECT_EQ(rules_flags(), word);
    EXPECT_TRUE(mod_content_applies());

    // A replay without a rules record plays under the classic rules with a word of 0.
    clear_recorded_rules();
    // The same questions as before, so only the missing record can account for the different
    // answers.
    decide_rules(playback);
    EXPECT_FALSE(program_rules_apply());
    EXPECT_EQ(rules_flags(), 0u);
    EXPECT_FALSE(mod_content_applies());

    decide_rules({});
    // Changes the word already decided: the classic memory bit takes the place of the new one, and
    // the other bit stays. It has to follow decide_rules, which would write the word anew.
    mark_classic_memory_map();
    EXPECT_EQ(rules_flags(), kRulesAlwaysBit | kRulesClassicMemBit);
}

TEST_F(Rules, TheRulesTextComesFromTheOptionElseTheSettingOf32Bytes) {
    test_support::TestSettingsStore settings;
    EXPECT_EQ(rules_text_of(""), "") << "neither: empty, the program's own rules";
    settings_set_text("vantrell", "rules", "Classic");
    EXPECT_EQ(rules_text_of(""), "Classic");
    EXPECT_TRUE(rules_text_is_classic(rules_text_of("")));
    EXPECT_EQ(rules_text_of("own"), "own") << "the option goes before the setting";
    EXPECT_FALSE(rules_text_is_classic(rules_text_of("own")));
    // Longer than the buffer of 32 bytes, which holds 31 characters and the terminator. The rest
    // is dropped without an error.
    const std::string long_text(40, 'x');
    settings_set_text("vantrell", "rules", long_text);
    EXPECT_EQ(rules_text_of(""), std::string(31, 'x')) << "the setting is read into 32 bytes";
    settings_set_number("vantrell", "rules", 1);
    EXPECT_FALSE(rules_text_is_classic(rules_text_of(""))) << "a setting that is no text names no rules";

    const struct {
        const char* text;
        bool        classic;
    } names[] = {{"classic", true}, {"CLASSIC", true},   {"cLaSsIc", true},
                 {"1.17", true},    {"1.170", false},    {"1.1", false},
                 {"", false},       {"classic ", false}, {"vantrell", false}};
    // Capitals do not matter, but the whole text must match. "classic " with its blank and "1.170"
    // are therefore no classic names, and neither is an empty text.
    for (const auto& n : names) {
        EXPECT_EQ(rules_text_is_classic(n.text), n.classic) << '"' << n.text << '"';
    }
}

TEST_F(Rules, TheRecordHoldsItsDefaultsAfterAReset) {
    // A reference to the live record, not a copy, so the checks after the reset see the reset
    // values.
    GameSetupExtras& r = game_setup_extras();
    // From here to the reset, values other than the defaults are written all over the record. A
    // field that the reset forgot would keep such a value and fail below.
    set_setup_colour(4, 7);
    set_setup_handicap(2, 60);
    set_setup_rules(0);
    set_setup_extended_players(3, 2);
    set_setup_slot_race(9, 1);
    set_setup_level(1, 8);
    ASSERT_TRUE(set_setup_mode("duel", "a=1", 77));
    r.mutators_set        = 1;
    r.mutators.minerals   = 300;
    r.entries[5].team     = 2;
    r.entries[5].start    = 4;
    r.entries[5].mod_race = 1;
    reset_game_setup_extras();

    // The flags are 0 or 1, so a sum of 0 shows that none of the five is left set.
    EXPECT_EQ(r.teams_given + r.starts_given + r.levels_set + r.colours_set + r.handicaps_set, 0);
    for (int e = 0; e < kSetupEntries; ++e) {
        SCOPED_TRACE(e);
        // Team 0 and level 0 mean none, but start and colour use -1, because 0 is a real colour
        // number. An entry without a handicap stands at 100.
        const SetupEntry& x = r.entries[e];
        EXPECT_EQ(x.team, 0);
        EXPECT_EQ(x.start, -1);
        EXPECT_EQ(x.computer_level, 0);
        EXPECT_EQ(x.level_extra, 0);
        EXPECT_EQ(x.colour, -1);
        EXPECT_EQ(x.custom_colour, 0);
        EXPECT_EQ(x.mod_race, 0);
        EXPECT_EQ(x.handicap, 100);
    }
    EXPECT_EQ(r.extended_players, -1);
    EXPECT_EQ(r.default_race, 0);
    for (int s = 0; s < kSetupSlots; ++s) {
        EXPECT_EQ(r.slot_races[s], kNoSlotRace) << "slot " << s;
    }
    EXPECT_EQ(r.rules, -1);
    EXPECT_EQ(r.mutators_set, 0);
    const SetupMutators& m        = r.mutators;
    // The two lists are matched by position, so a new field has to go into the same place in both.
    // The failure text gives that position: "mutator 4" is supply, with its default of 200.
    const int32_t        values[] = {
               m.minerals, m.gas,  m.start_minerals, m.start_gas,   m.supply,      m.workers,    m.boost, m.fog,
               m.build,    m.tech, m.rich,           m.rich_chance, m.rich_radius, m.rich_rules, m.units};
    const int32_t defaults[] = {100, 100, 50, 0, 200, 4, 0, 0, 100, 0, 0, 50, 48, 3, 0};
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(values[i], defaults[i]) << "mutator " << i;
    }
    EXPECT_STREQ(r.mode_name, "");
    EXPECT_STREQ(r.mode_settings, "");
    EXPECT_EQ(r.mode_seed, 0);
    EXPECT_FALSE(setup_handicaps_chosen());
    EXPECT_FALSE(setup_mutators_chosen());
    EXPECT_FALSE(setup_mode_chosen());
}

// Of the values tried, only 5 means that another game follows directly and keeps the record. After
// 4, 0 and 1 the record is back at its defaults.
TEST_F(Rules, AGameThatFollowsDirectlyKeepsTheRecord) {
    for (int next : {5, 4, 0, 1}) {
        SCOPED_TRACE(next);
        // The round with 5 leaves its record in place, so each round has to start from a clean
        // one.
        reset_game_setup_extras();
        set_setup_rules(1);
        set_setup_colour(0, 3);
        reset_setup_after_game(next);
        EXPECT_EQ(game_setup_extras().rules, next == 5 ? 1 : -1);
        EXPECT_EQ(game_setup_extras().entries[0].colour, next == 5 ? 3 : -1);
        EXPECT_EQ(game_setup_extras().colours_set, next == 5 ? 1 : 0);
    }
}

TEST_F(Rules, SettersIgnoreEntriesAndSlotsOutsideTheRecord) {
    // A copy this time, since the live record is what the refused calls must leave unchanged.
    const GameSetupExtras before = game_setup_extras();
    // Entries run from 0 to 65 and slots from 0 to 64, so the calls below are one step outside at
    // either end.
    set_setup_colour(66, 3);
    set_setup_colour(-1, 3);
    set_slot_colour_rgb(66, 1, 2, 3);
    set_setup_handicap(66, 60);
    set_setup_level(66, 4);
    set_setup_slot_race(65, 1);
    set_setup_slot_race(-1, 1);
    const GameSetupExtras& after = game_setup_extras();
    EXPECT_EQ(after.colours_set, before.colours_set) << "no flag set by a refused entry";
    EXPECT_EQ(after.handicaps_set, before.handicaps_set);
    EXPECT_EQ(after.levels_set, before.levels_set);
    // Compares the whole array, so a write to a neighbouring slot would show too.
    EXPECT_EQ(std::memcmp(after.slot_races, before.slot_races, sizeof after.slot_races), 0);

    // The last entry and slot are in the record.
    set_setup_colour(65, 64);
    // Slot 64 is the last one, and the call above it writes the last entry, 65. Together with the
    // refused numbers they fix both upper ends exactly.
    set_setup_slot_race(64, 2);
    EXPECT_EQ(after.entries[65].colour, 64);
    EXPECT_EQ(after.slot_races[64], 2);
}

TEST_F(Rules, TheSettersWriteTheirFieldsAsTheyAreMeant) {
    GameSetupExtras& r = game_setup_extras();
    set_slot_colour_rgb(2, 10, 20, 30);
    EXPECT_EQ(r.colours_set, 1);
    // A custom colour keeps its own mark and its three parts, and the colour number stays at none.
    // Readers have to look at both fields.
    EXPECT_EQ(r.entries[2].colour, -1);
    EXPECT_EQ(r.entries[2].custom_colour, 1);
    EXPECT_EQ(r.entries[2].red, 10);
    EXPECT_EQ(r.entries[2].green, 20);
    EXPECT_EQ(r.entries[2].blue, 30);
    // The highest colour number is 64, so 65 is stored as none. The custom colour is still
    // cleared, which leaves the entry with no colour at all.
    set_setup_colour(2, 65);
    EXPECT_EQ(r.entries[2].colour, -1) << "no colour 65";
    EXPECT_EQ(r.entries[2].custom_colour, 0) << "a colour number takes the place of the custom colour";
    set_setup_colour(2, 12);
    EXPECT_EQ(r.entries[2].colour, 12);

    // Set before the extended players on purpose: that call resets the slot races, so races for
    // single slots must be given after it.
    set_setup_slot_race(20, 1);
    set_setup_extended_players(5, 2);
    EXPECT_EQ(r.extended_players, 5);
    EXPECT_EQ(r.default_race, 2);
    EXPECT_EQ(r.slot_races[20], kNoSlotRace) << "new extended players take no earlier slot's race";

    // Only -1, 0 and 1 are kept, and both 2 and -5 become -1. A bad choice thus reads as no choice
    // and is not pulled to the nearest valid one.
    for (int choice : {-1, 0, 1, 2, -5}) {
        set_setup_rules(choice);
        EXPECT_EQ(r.rules, choice >= -1 && choice <= 1 ? choice : -1) << choice;
    }

    // A level out of range becomes 0, yet the flag that levels were set still goes up. Only an
    // entry outside the record leaves the flag alone.
    set_setup_level(3, 11);
    EXPECT_EQ(r.levels_set, 1);
    EXPECT_EQ(r.entries[3].computer_level, 0) << "above 10 reads 0";
    set_setup_level(3, 10);
    EXPECT_EQ(r.entries[3].computer_level, 10);

    // Names and settings are refused when too long, not cut. With the terminator the name has 64
    // bytes and the settings 512, so 63 and 511 characters are the longest that fit.
    EXPECT_FALSE(set_setup_mode(std::string(64, 'm'), "", 1)) << "a name ends at byte 63";
    EXPECT_FALSE(set_setup_mode("m", std::string(512, 's'), 1)) << "the settings end at byte 511";
    EXPECT_FALSE(setup_mode_chosen()) << "a refused mode leaves none";
    EXPECT_TRUE(set_setup_mode(std::string(63, 'm'), std::string(511, 's'), 9));
    EXPECT_EQ(std::string(r.mode_name), std::string(63, 'm'));
    EXPECT_EQ(std::string(r.mode_settings), std::string(511, 's'));
    EXPECT_TRUE(setup_mode_chosen());

    // A mutator counts as chosen when the flag is set and some value differs from its default. A
    // gas of 150 without the flag is not enough, and neither is the flag with gas back at 100.
    r.mutators.gas = 150;
    EXPECT_FALSE(setup_mutators_chosen()) << "values without the mutators-set flag are not chosen";
    r.mutators_set = 1;
    EXPECT_TRUE(setup_mutators_chosen());
    r.mutators.gas = 100;
    EXPECT_FALSE(setup_mutators_chosen()) << "the defaults chosen are no mutators in use";
}

TEST_F(Rules, HandicapsSnapToTensBetween50And100) {
    // A value goes to the nearest ten, with fives going up, and then stays between 50 and 100: 85
    // gives 90, 84 gives 80, 54 gives 50 and -3 gives 50.
    const struct {
        int     given;
        uint8_t snapped;
    } cases[] = {{100, 100}, {150, 100}, {99, 100}, {95, 100}, {94, 90}, {85, 90},
                 {84, 80},   {55, 60},   {54, 50},  {50, 50},  {10, 50}, {-3, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(snap_handicap(c.given), c.snapped) << c.given;
        reset_game_setup_extras();
        // The setter must snap in the same way as the function itself, so the record holds only
        // the snapped number.
        set_setup_handicap(7, c.given);
        EXPECT_EQ(game_setup_extras().entries[7].handicap, c.snapped) << c.given;
        // The query looks at the snapped value. A given 95 is stored as 100 and counts as no
        // handicap, while 94 becomes 90 and does count.
        EXPECT_EQ(setup_handicaps_chosen(), c.snapped < 100) << c.given;
    }
}

}  // namespace
