/*
 * Checks the settings struct PortMutators through the forms it takes: clamped set, command text,
 * JSON, byte record, description line and panel rows. Test tables hold small functions that edit a
 * default set, called classic, so each case states just the fields expected to differ from it.
 * Parsing and the set-up calls write to a shared set-up record, which the fixture resets around
 * each test. Tests that depend on a log file or on environment variables do that work through
 * run_in_child, apart from the state the other tests use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_translation.h"
#include "port/data/port_mutators.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"

namespace {

using Change = std::function<void(PortMutators&)>;

// The change starts from a default-constructed set and the result is not normalised. Tests whose
// expected values lie outside the allowed ranges must call normalise_mutators themselves.
PortMutators changed(const Change& change) {
    PortMutators s;
    change(s);
    return s;
}

// Failure messages use the JSON form because it writes the fields that the text form leaves out. A
// classic set has an empty text form, which would say nothing in a message.
std::string text_of(const PortMutators& s) {
    return mutators_to_json(s);
}

// The fifteen fields, so that a sweep can reach each one.
int32_t PortMutators::*const kFields[] = {
    &PortMutators::minerals,    &PortMutators::gas,        &PortMutators::start_minerals,
    &PortMutators::start_gas,   &PortMutators::supply,     &PortMutators::workers,
    &PortMutators::boost,       &PortMutators::fog,        &PortMutators::build,
    &PortMutators::tech,        &PortMutators::rich,       &PortMutators::rich_chance,
    &PortMutators::rich_radius, &PortMutators::rich_rules, &PortMutators::units,
};

// The record is reset both before and after each test, so a set chosen in one test is neither seen
// by the next nor left behind for other fixtures in the same process.
class Mutators : public ::testing::Test {
protected:
    void SetUp() override { reset_setup_record(); }
    void TearDown() override { reset_setup_record(); }

    test_support::TestDataFolder data_;  // where the unknown keys' log lines go
};

//======================================================================================================
// round trips
//======================================================================================================
TEST_F(Mutators, EveryWrittenTextAndJsonReadsBackToTheNormalisedSet) {
    // All the sets to be checked are gathered first, then put through one loop, so presets, edge
    // values and random sets meet the same expectations.
    std::vector<PortMutators> sweep;
    for (int i = 0; i < kMutatorPresetCount; ++i) {
        sweep.push_back(mutator_preset(i));
    }
    // Each field at its bounds, one past each, 0 and the ends of its type; with rich 2 so that the rich
    // fields are written too.
    const int32_t edges[] = {0,
                             1,
                             9,
                             10,
                             11,
                             12,
                             13,
                             15,
                             16,
                             24,
                             25,
                             37,
                             38,
                             48,
                             75,
                             76,
                             99,
                             100,
                             101,
                             199,
                             256,
                             257,
                             400,
                             401,
                             800,
                             801,
                             1699,
                             1700,
                             100000,
                             100001,
                             262144,
                             262145,
                             1000000,
                             1000001,
                             -1,
                             -9,
                             -10,
                             -11,
                             -75,
                             -76,
                             std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max()};
    for (int32_t PortMutators::*field : kFields) {
        for (const int32_t edge : edges) {
            for (const int32_t rich : {0, 2}) {
                // The order of the next two assignments matters. When the swept field is rich
                // itself, the edge value must replace the 0 or 2 given first; the other way round,
                // rich would never be tested at its edges.
                PortMutators s;
                s.rich   = rich;
                s.*field = edge;
                sweep.push_back(s);
            }
        }
    }
    // The fixed seed makes the generator repeat its sequence on each run, so a failing random set
    // can be met again.
    std::mt19937                           random(149);
    std::uniform_int_distribution<int32_t> wide(-2000, 300000);
    std::uniform_int_distribution<int32_t> narrow(-3, 20);
    for (int n = 0; n < 4000; ++n) {
        PortMutators s;
        for (int32_t PortMutators::*field : kFields) {
            // Each field draws its own range. The narrow one keeps landing on small values, such
            // as the modes of rich, fog and tech, while the wide one mostly overshoots them and
            // tests the clamps on both sides.
            s.*field = (random() % 2) != 0 ? wide(random) : narrow(random);
        }
        sweep.push_back(s);
    }
    for (const PortMutators& s : sweep) {
        // The writers are given the raw set, not this clamped one, so the comparison also shows
        // that values out of range are clamped somewhere on the way out and back.
        const PortMutators expected = normalise_mutators(s);
        const std::string  text     = mutators_to_text(s);
        PortMutators       read;
        // The set being read into starts as classic. When the text is empty, nothing is recognised
        // and it stays classic, which is then the right answer, since an empty text stands for a
        // classic set.
        const bool         recognised = read_mutators_text(text, &read);
        EXPECT_EQ(recognised, !text.empty()) << text;
        // The comparison is mutators_equal and not the operator, because the text leaves out rich
        // fields that the chosen rich value does not use. With rich 0, for example, a changed
        // rich_chance is lost in the text and must not count as a difference.
        EXPECT_TRUE(mutators_equal(read, expected))
            << text << " from " << text_of(s) << " read " << text_of(read);
        PortJson          json;
        const std::string written = mutators_to_json(s);
        // A fatal check, since the comparison below would have no parsed value to work on if the
        // written JSON did not parse.
        ASSERT_TRUE(json_parse(written, json)) << written;
        EXPECT_TRUE(mutators_equal(mutators_from_json(json), expected)) << written;
        // Clamping twice must give the same set as clamping once. Other tests rely on this when
        // they compare a stored set with its own normalised form.
        EXPECT_EQ(normalise_mutators(expected), expected) << "the clamps move a clamped set: " << text_of(s);
    }
}

//======================================================================================================
// the text form
//======================================================================================================
TEST_F(Mutators, TheTextFormReadsPresetsItemsAndWordsWithTheClamps) {
    // A recognised text builds its set from classic, not from the set chosen before. In the
    // multiplier cases a bare small number is a factor and a larger one a percentage: 1.5 gives
    // 150, 20 gives 2000 and clamps to 800, but 25 stays 25. Later items override earlier ones.
    struct Case {
        const char* text;
        bool        recognised;
        Change      change;  // from classic; unused when nothing is recognised
    };
    // Used where the text is accepted yet the set ends up classic, as with minerals=abc: the key
    // is known, so the text counts as recognised, but the value changes nothing.
    const Change none    = [](PortMutators&) {};
    const Case   cases[] = {
          {"Gold-Rush", true, [](PortMutators& s) { s = mutator_preset(2); }},
          {"  gold RUSH!", true, [](PortMutators& s) { s = mutator_preset(2); }},
          {"rich", true, [](PortMutators& s) { s = mutator_preset(1); }},
          {"Quick_Start", true, [](PortMutators& s) { s = mutator_preset(4); }},
          {"standard", true, none},
          {"classic", false, none},
          {"", false, none},
          {"minerals", false, none},
          {"minerals=0", true, [](PortMutators& s) { s.minerals = 0; }},
          {"minerals=abc", true, none},
          {"minerals=x1.5", true, [](PortMutators& s) { s.minerals = 150; }},
          {"minerals=1.5", true, [](PortMutators& s) { s.minerals = 150; }},
          {"minerals=150%", true, [](PortMutators& s) { s.minerals = 150; }},
          {"minerals=25", true, [](PortMutators& s) { s.minerals = 25; }},
          {"minerals=20", true, [](PortMutators& s) { s.minerals = 800; }},
          {"minerals=x1e300", true, [](PortMutators& s) { s.minerals = 800; }},
          {"minerals=1e400", true, [](PortMutators& s) { s.minerals = 800; }},
          {"minerals=2e-400", true, [](PortMutators& s) { s.minerals = 0; }},
          {"minerals=xnan", true, none},
          {"minerals=Endless,gas=INF", true, [](PortMutators& s) { s.minerals = s.gas = 0; }},
          {"gas=x0.05", true, [](PortMutators& s) { s.gas = 10; }},
          {"build=5", true, [](PortMutators& s) { s.build = 400; }},
          {"time=x0.5", true, [](PortMutators& s) { s.build = 50; }},
          {"start=200/300,start=1000", true, [](PortMutators& s) { s.start_minerals = 1000; }},
          {"start= -5/ 2000000", true,
           [](PortMutators& s) {
             // Blanks after the equals sign and after the slash are accepted here. The two amounts
             // clamp separately: -5 rises to 0 and 2000000 falls to 1000000.
             s.start_gas      = 1000000;
             s.start_minerals = 0;
         }},
          {"workers=0", true, [](PortMutators& s) { s.workers = 1; }},
          {"workers=99999999999999999999", true, [](PortMutators& s) { s.workers = 12; }},
          {"boost=10", true, none},
          {"boost=13", true, [](PortMutators& s) { s.boost = 25; }},
          {"rich=nat,chance=37", true,
           [](PortMutators& s) {
             // The chance moves to the nearest step of 25. 37 is closer to 25 than to 50, while 38
             // in the next case goes to 50, the default, and so leaves no change to state.
             s.rich        = 1;
             s.rich_chance = 25;
         }},
          {"rich=past,chance=38", true, [](PortMutators& s) { s.rich = 1; }},
          {"rich=radius,radius=10%", true,
           [](PortMutators& s) {
             // One field holds two units: positive values are tiles and negative ones a percentage
             // of the map. So 10% is stored as -10.
             s.rich        = 2;
             s.rich_radius = -10;
         }},
          {"rich=out,radius=0", true, [](PortMutators& s) { s.rich = 2; }},
          {"rich=mid,radius=-90", true,
           [](PortMutators& s) {
             // A share of the map stops at 75 percent, so -90 becomes -75.
             s.rich        = 2;
             s.rich_radius = -75;
         }},
          {"rich=rad,distance=8", true,
           [](PortMutators& s) {
             // The key distance sets the same field as radius. Tiles have a lower bound of 16,
             // which lifts the 8.
             s.rich        = 2;
             s.rich_radius = 16;
         }},
          {"rich=radius,radius=third", true,
           [](PortMutators& s) {
             // The words third, half and quarter are stored as the whole percentages -33, -50 and
             // -25.
             s.rich        = 2;
             s.rich_radius = -33;
         }},
          {"rich=radius,distance=Half", true,
           [](PortMutators& s) {
             s.rich        = 2;
             s.rich_radius = -50;
         }},
          {"rich=radius,radius=quarter", true,
           [](PortMutators& s) {
             s.rich        = 2;
             s.rich_radius = -25;
         }},
          {"rich=far", true, [](PortMutators& s) { s.rich = 3; }},
          {"rich=All", true, [](PortMutators& s) { s.rich = 4; }},
          {"rich=9", true, [](PortMutators& s) { s.rich = 4; }},
          {"supply=unlimited", true, [](PortMutators& s) { s.supply = 0; }},
          {"cap=none", true, [](PortMutators& s) { s.supply = 0; }},
          {"supply=-5", true, [](PortMutators& s) { s.supply = 1; }},
          {"units=100", true, [](PortMutators& s) { s.units = 1700; }},
          {"units=5000,unitlimit=auto", true, none},
          {"rich=far,fair=0", true,
           [](PortMutators& s) {
             // The rules are bits, and the default 3 has fair (1) and atleast (2) set. Turning
             // fair off leaves 2. In the next case the later fair=00 sets the bit again, so 00 is
             // not read as off.
             s.rich       = 3;
             s.rich_rules = 2;
         }},
          {"rich=far,fair=off,fair=00", true, [](PortMutators& s) { s.rich = 3; }},
          {"rich=far,atleast=no", true,
           [](PortMutators& s) {
             // Clearing the atleast bit, 2, from the default 3 leaves 1.
             s.rich       = 3;
             s.rich_rules = 1;
         }},
          {"rich=far,announce=off", true,
           [](PortMutators& s) {
             // The announce bit works the other way round from fair and atleast: it is set to
             // silence the announcement, so off adds 8 to the default 3 and gives 11.
             s.rich       = 3;
             s.rich_rules = 11;
         }},
          {"rich=far,announce=off,announce=yes", true, [](PortMutators& s) { s.rich = 3; }},
          {"rich=far,richseed=map", true,
           [](PortMutators& s) {
             // A seed taken from the map adds bit 4 to the default 3, which gives 7.
             s.rich       = 3;
             s.rich_rules = 7;
         }},
          {"fog=explored", true, [](PortMutators& s) { s.fog = 1; }},
          {"fog=off", true, [](PortMutators& s) { s.fog = 2; }},
          {"tech=max", true, [](PortMutators& s) { s.tech = 1; }},
          {"tech=noupgrades", true, [](PortMutators& s) { s.tech = 2; }},
          {"tech=none", true, [](PortMutators& s) { s.tech = 3; }},
          {"MINERALS:150%", true, [](PortMutators& s) { s.minerals = 150; }},
          // Items are not trimmed: a blank before a key makes it another key, which is skipped.
          {"gas=x2, build=50%", true, [](PortMutators& s) { s.gas = 200; }},
          {"size=3,,boost", false, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The record is first filled with a set that is not classic. A refused text must leave it
        // as it was, and a recognised one must replace it whole; starting from classic, neither
        // mistake would show.
        const PortMutators before = mutator_preset(3);
        set_setup_mutators(before);
        EXPECT_EQ(parse_mutators_text(c.text), c.recognised);
        const GameSetupExtras& record = game_setup_extras();
        // The flag was already 1 from set_setup_mutators, so this shows that a refused text does
        // not clear the earlier choice.
        EXPECT_EQ(record.mutators_set, 1);
        const PortMutators expected = c.recognised ? changed(c.change) : before;
        EXPECT_EQ(record.mutators, normalise_mutators(expected))
            << text_of(record.mutators) << " against " << text_of(expected);
    }
}

// Two questions are kept apart: mutators_set says that a set was given, while
// setup_mutators_chosen also needs that set to differ from classic. Giving minerals=100% answers
// yes to the first and no to the second.
TEST_F(Mutators, AClassicTextStillMarksTheSetChosenAndWritesNothing) {
    EXPECT_TRUE(parse_mutators_text("minerals=100%"));
    EXPECT_EQ(game_setup_extras().mutators_set, 1);
    EXPECT_TRUE(mutators_are_classic(game_setup_extras().mutators));
    EXPECT_FALSE(setup_mutators_chosen()) << "a classic set asks nothing of the game";
    EXPECT_EQ(mutators_to_text(PortMutators()), "");
    EXPECT_EQ(mutators_to_text(mutator_preset(2)), "minerals=400%,gas=400%,start=1000/500,rich=every");
    PortMutators s;
    s.rich        = 2;
    s.rich_radius = -33;
    // 12 is 8 plus 4: the bits for fair and atleast are clear, so both are written as off, and the
    // other two give richseed=map and announce=off. The chance is still at its default of 50, so
    // the expected text does not mention it.
    s.rich_rules  = 12;
    s.minerals    = 0;
    s.supply      = 0;
    s.fog         = 2;
    s.tech        = 3;
    EXPECT_EQ(mutators_to_text(s),
              "minerals=endless,supply=unlimited,fog=none,tech=noresearch,rich=radius,"
              "radius=33%,fair=off,atleast=off,richseed=map,announce=off");
    // The text just written must be accepted by the parser as well, so a written set can be handed
    // on as an argument.
    ASSERT_TRUE(parse_mutators_text(mutators_to_text(s)));
    EXPECT_TRUE(setup_mutators_chosen());
}

TEST_F(Mutators, TheLogSaysWhatTheTextGaveAndNamesUnknownKeys) {
    // The channel's file is emptied by the run's first line: a fresh copy of the program writes it.
    test_support::TestDataFolder data;
    // The child logs into its own folder, so the whole file can be compared and not just searched
    // for a line.
    test_support::run_in_child([&] {
        ASSERT_TRUE(parse_mutators_text("Gold-Rush"));
        ASSERT_TRUE(parse_mutators_text("workers=4"));
        ASSERT_TRUE(parse_mutators_text("gas=x2, build=50%"));
        // A refused text writes no line, which is why the expected log ends with the line for the
        // text before it.
        ASSERT_FALSE(parse_mutators_text("classic"));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(data / "vantrell_mutators.log", bytes));
        const std::string log(bytes.begin(), bytes.end());
        // The order is part of the check: the complaint about an unknown key comes before the
        // summary of the text that held it. The two blanks before build are the separator and the
        // blank that belongs to the key, since items are not trimmed.
        EXPECT_EQ(
            log,
            "--mutators Gold-Rush: mineral fields \u00d74, geysers \u00d74, start resources 1,000 / 500, "
            "every base rich\n"
            "--mutators workers=4: classic\n"
            "--mutators:  build is none of minerals, gas, start, supply, workers, boost, fog, build, tech, "
            "rich, radius, chance, fair, atleast, announce, richseed and units\n"
            "--mutators gas=x2, build=50%: geysers \u00d72\n");
    });
}

//======================================================================================================
// JSON
//======================================================================================================
TEST_F(Mutators, TheJsonFormKeepsItsOrderAndReadsOnlyNumbers) {
    // These are the values of a classic set, the starting point of each case table here. The
    // comparison is on the exact string, so a change of key order or of a default fails it.
    EXPECT_EQ(
        mutators_to_json(PortMutators()),
        "{\"minerals\":100,\"gas\":100,\"startMinerals\":50,\"startGas\":0,\"supply\":200,\"workers\":4,"
        "\"boost\":0,\"fog\":0,\"build\":100,\"tech\":0,\"rich\":0,\"richChance\":50,\"richRules\":3,"
        "\"richRadius\":48,\"units\":0}");
    // Values that are not numbers, such as strings, null, true or objects, leave their field at
    // the default, and so does a document that is not an object. The change lists just what should
    // differ from classic.
    struct Case {
        const char* json;
        Change      change;
    };
    const Case cases[] = {
        {"{\"minerals\":\"150\"}", [](PortMutators&) {}},
        {"{\"minerals\":150.9,\"gas\":-0.5}",
         [](PortMutators& s) {
             // Numbers lose their fraction: 150.9 becomes 150 and -0.5 ends at 0, which for gas
             // means endless.
             s.minerals = 150;
             s.gas      = 0;
         }},
        {"{\"minerals\":1e400,\"startGas\":-1e400}", [](PortMutators& s) { s.minerals = 800; }},
        {"{\"units\":1e12,\"workers\":null}", [](PortMutators& s) { s.units = 262144; }},
        {"{\"richRadius\":-5,\"richRules\":255,\"boost\":60}",
         [](PortMutators& s) {
             // A negative radius stays a share of the map and moves to the smallest one, -10,
             // instead of turning into tiles. 255 ends at 15, all four rule bits set, and a boost
             // of 60 moves to the nearest step of 25, which is 50.
             s.rich_radius = -10;
             s.rich_rules  = 15;
             s.boost       = 50;
         }},
        {"[100,200]", [](PortMutators&) {}},
        {"7", [](PortMutators&) {}},
        {"{\"supply\":{\"a\":1},\"fog\":true}", [](PortMutators&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        PortJson json;
        ASSERT_TRUE(json_parse(c.json, json));
        EXPECT_EQ(mutators_from_json(json), changed(c.change)) << text_of(mutators_from_json(json));
    }
    // An absent value gives the classic set, so a caller can pass a missing member without testing
    // for it first.
    EXPECT_EQ(mutators_from_json(json_absent()), PortMutators());
}

//======================================================================================================
// presets and equality
//======================================================================================================
TEST_F(Mutators, PresetsAreFoundAgainByTheFieldsTheyChange) {
    const char* const names[] = {"Standard", "Plenty", "Gold Rush", "Infinite", "Quick Start"};
    for (int i = 0; i < kMutatorPresetCount; ++i) {
        // Finding each preset again by its index also proves that no two presets compare as equal.
        EXPECT_EQ(mutator_preset_of(mutator_preset(i)), i);
        EXPECT_EQ(mutator_preset_name(i), names[i]);
    }
    // Indexes outside the table are allowed. The name is then Custom and the set is classic; -1,
    // which mutator_preset_of returns for no match, therefore has a name too.
    EXPECT_EQ(mutator_preset_name(5), "Custom");
    EXPECT_EQ(mutator_preset_name(-1), "Custom");
    EXPECT_EQ(mutator_preset(7), PortMutators());
    PortMutators gold = mutator_preset(2);
    gold.rich_chance  = 25;
    gold.units        = 5000;
    EXPECT_EQ(mutator_preset_of(gold), 2) << "the chance and the unit table are not compared";
    // Preset 2 has every base rich. The announcement still matters there, so setting this bit is
    // enough to match no preset.
    gold.rich_rules |= kRichAnnounceBit;
    EXPECT_EQ(mutator_preset_of(gold), -1);
    PortMutators quiet = PortMutators();
    quiet.rich_rules |= kRichAnnounceBit;
    EXPECT_EQ(mutator_preset_of(quiet), 0) << "with rich 0 the announce bit says nothing";
    PortMutators busy = mutator_preset(1);
    busy.workers      = 5;
    EXPECT_EQ(mutator_preset_of(busy), -1);
}

// Each rich value reads its own part of the rich fields. With 0 none count, with 1 the chance
// counts but not the radius, with 2 the radius counts, and with 4 just the announce bit does.
// Units and workers count whatever rich is.
TEST_F(Mutators, EqualityComparesTheRichFieldsOnlyWhereTheRichValueUsesThem) {
    struct Case {
        int32_t rich;
        Change  other;
        bool    equal;
    };
    const Case cases[] = {
        {0, [](PortMutators& s) { s.rich_chance = 75; }, true},
        {1, [](PortMutators& s) { s.rich_chance = 75; }, false},
        {3, [](PortMutators& s) { s.rich_rules = 1; }, false},
        {4,
         [](PortMutators& s) {
             // With every base rich there is nothing to roll and no distance to keep, so three
             // changed fields still compare as equal. Rules 0 and the default 3 agree on the
             // announce bit, the one that counts here.
             s.rich_chance = 75;
             s.rich_rules  = 0;
             s.rich_radius = 16;
         },
         true},
        {4, [](PortMutators& s) { s.rich_rules |= kRichAnnounceBit; }, false},
        {0, [](PortMutators& s) { s.rich_rules |= kRichAnnounceBit; }, true},
        {1, [](PortMutators& s) { s.rich_radius = 16; }, true},
        {2, [](PortMutators& s) { s.rich_radius = 16; }, false},
        {0, [](PortMutators& s) { s.units = 1700; }, false},
        {0, [](PortMutators& s) { s.workers = 5; }, false},
    };
    for (const Case& c : cases) {
        PortMutators a;
        a.rich         = c.rich;
        PortMutators b = a;
        c.other(b);
        EXPECT_EQ(mutators_equal(a, b), c.equal) << text_of(b);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(mutators_equal(b, a), c.equal) << text_of(b);
    }
}

//======================================================================================================
// the record
//======================================================================================================
TEST_F(Mutators, RecordsOfEveryVersionReadWithDefaultsAndOtherSizesAreRefused) {
    // A known set, hand-written: richRules before richRadius, the revision at word 10.
    PortMutators s;
    s.minerals       = 200;
    s.gas            = 0;
    s.start_minerals = 1000;
    s.start_gas      = 500;
    s.supply         = 300;
    s.workers        = 6;
    s.boost          = 25;
    s.fog            = 1;
    s.build          = 50;
    s.tech           = 2;
    s.rich           = 2;
    s.rich_chance    = 75;
    s.rich_rules     = 9;
    s.rich_radius    = -33;
    s.units          = 3400;
    // clang-format off
    const uint8_t expected[kMutatorRecordBytes] = {
        0xC8, 0, 0, 0,   0, 0, 0, 0,      0xE8, 0x03, 0, 0,  0xF4, 0x01, 0, 0,
        0x2C, 0x01, 0, 0, 6, 0, 0, 0,     25, 0, 0, 0,       1, 0, 0, 0,
        50, 0, 0, 0,     2, 0, 0, 0,      2, 0, 0, 0,        2, 0, 0, 0,
        75, 0, 0, 0,     9, 0, 0, 0,      0xDF, 0xFF, 0xFF, 0xFF, 0x48, 0x0D, 0, 0,
    };
    // clang-format on
    uint8_t bytes[kMutatorRecordBytes];
    // The buffer is filled with a pattern first, so a byte that the writer skips shows up in the
    // comparison instead of passing as zero by luck.
    std::memset(bytes, 0xAA, sizeof bytes);
    // The record is sixteen 32-bit words, lowest byte first. The start minerals of 1000 are 0x03E8
    // and so appear as E8 03 00 00, and the radius of -33 appears as DF FF FF FF in two's
    // complement.
    write_mutators_record(bytes, s, 2);
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    struct Case {
        size_t  size;
        bool    read;
        Change  change;
        int32_t revision;
    };
    // Each accepted size ends after a known word: 28 bytes are seven words up to boost, 40 reach
    // tech, 44 add the revision, 56 reach the rules, 60 the radius and 64 the units. Fields beyond
    // the end keep their defaults. 48 would give rich without its chance and rules, and is
    // refused.
    const Case cases[] = {
        {28, true,
         [](PortMutators& m) {
             m.minerals = 200, m.gas = 0, m.start_minerals = 1000, m.start_gas = 500, m.supply = 300,
             m.workers = 6;
             m.boost   = 25;
         },
         0},
        {40, true,
         [](PortMutators& m) {
             m.minerals = 200, m.gas = 0, m.start_minerals = 1000, m.start_gas = 500, m.supply = 300,
             m.workers = 6;
             m.boost = 25, m.fog = 1, m.build = 50, m.tech = 2;
         },
         0},
        {44, true,
         [](PortMutators& m) {
             m.minerals = 200, m.gas = 0, m.start_minerals = 1000, m.start_gas = 500, m.supply = 300,
             m.workers = 6;
             m.boost = 25, m.fog = 1, m.build = 50, m.tech = 2;
         },
         2},
        {56, true,
         [](PortMutators& m) {
             m.minerals = 200, m.gas = 0, m.start_minerals = 1000, m.start_gas = 500, m.supply = 300,
             m.workers = 6;
             m.boost = 25, m.fog = 1, m.build = 50, m.tech = 2, m.rich = 2, m.rich_chance = 75,
             m.rich_rules = 9;
         },
         2},
        {60, true,
         [](PortMutators& m) {
             m.minerals = 200, m.gas = 0, m.start_minerals = 1000, m.start_gas = 500, m.supply = 300,
             m.workers = 6;
             m.boost = 25, m.fog = 1, m.build = 50, m.tech = 2, m.rich = 2, m.rich_chance = 75,
             m.rich_rules  = 9;
             m.rich_radius = -33;
         },
         2},
        {64, true, [&](PortMutators& m) { m = s; }, 2},
        {48, false, [](PortMutators&) {}, 0},
        {0, false, [](PortMutators&) {}, 0},
        {65, false, [](PortMutators&) {}, 0},
        {32, false, [](PortMutators&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(read_mutators_record(bytes, 64));  // an earlier record, which every read forgets
        // The size test and the reader must agree, so a caller can ask about a size before it has
        // the bytes.
        EXPECT_EQ(mutator_record_size_ok(c.size), c.read);
        EXPECT_EQ(read_mutators_record(bytes, c.size), c.read);
        const RecordedMutators& r = recorded_mutators();
        EXPECT_EQ(r.read, c.read);
        // After a refused size the recorded set is classic and the revision 0, although a full
        // record was read just before. Nothing of the earlier record may remain.
        EXPECT_EQ(r.set, changed(c.change)) << text_of(r.set);
        EXPECT_EQ(r.revision, c.revision);
    }
    // The return value speaks for the size alone: a null pointer with a good size returns true,
    // while the record itself is marked as not read. Callers must check the read flag before they
    // use the set.
    EXPECT_TRUE(read_mutators_record(nullptr, 64));
    EXPECT_FALSE(recorded_mutators().read);

    // A record's words past their ranges read clamped.
    uint8_t wild[kMutatorRecordBytes];
    // Each word becomes 0x7F7F7F7F, a large positive number above the range of the fields.
    std::memset(wild, 0x7F, sizeof wild);
    ASSERT_TRUE(read_mutators_record(wild, sizeof wild));
    EXPECT_EQ(recorded_mutators().set, normalise_mutators(recorded_mutators().set));
    EXPECT_EQ(recorded_mutators().set.units, 262144);
    // The revision is kept exactly as stored; the clamps apply to the fields of the set and not to
    // it.
    EXPECT_EQ(recorded_mutators().revision, 0x7F7F7F7F);
}

// Both setters normalise on entry, so readers of the record and of the room's set need no clamps
// of their own. Workers stop at 12, and a boost of 90 moves to 100, the nearest step of 25.
TEST_F(Mutators, TheSetUpAndRoomSetsTakeNormalisedSets) {
    PortMutators wild;
    wild.workers = 40;
    wild.boost   = 90;
    set_setup_mutators(wild);
    EXPECT_EQ(game_setup_extras().mutators_set, 1);
    EXPECT_EQ(game_setup_extras().mutators.workers, 12);
    EXPECT_EQ(game_setup_extras().mutators.boost, 100);
    EXPECT_TRUE(setup_mutators_chosen());
    reset_setup_record();
    EXPECT_EQ(game_setup_extras().mutators_set, 0);
    EXPECT_EQ(game_setup_extras().mutators, PortMutators());
    set_room_mutators(wild);
    // A fatal check, because room_mutators returns a pointer and the next line reads through it.
    ASSERT_NE(room_mutators(), nullptr);
    EXPECT_EQ(*room_mutators(), normalise_mutators(wild));
}

//======================================================================================================
// descriptions
//======================================================================================================
TEST_F(Mutators, DescriptionsNameEachFieldThatDiffers) {
    // The line names just what differs from classic, in a fixed order joined by commas, and is
    // empty when nothing does. The false passed below asks for the plain English texts.
    struct Case {
        Change      change;
        const char* line;
    };
    const Case cases[] = {
        {[](PortMutators&) {}, ""},
        {[](PortMutators& s) {
             // With rich 0 the chance and the rules have no effect, so changing them must add
             // nothing to the line.
             s.rich_chance = 25;
             s.rich_rules  = 0;
         },
         ""},
        {[](PortMutators& s) { s.minerals = 150; }, "mineral fields \u00d71.5"},
        {[](PortMutators& s) {
             // A stored 0 means endless, so it is worded as infinite and not as a multiplier of 0.
             s.minerals = 0;
             s.gas      = 25;
         },
         "infinite mineral fields, geysers \u00d70.25"},
        {[](PortMutators& s) {
             s.gas   = 0;
             s.build = 25;
         },
         "infinite geysers, build time \u00d70.25"},
        {[](PortMutators& s) {
             s.start_minerals = 10000;
             s.start_gas      = 500;
         },
         "start resources 10,000 / 500"},
        {[](PortMutators& s) {
             s.supply  = 0;
             s.workers = 1;
         },
         "no supply cap, 1 start worker"},
        {[](PortMutators& s) {
             s.supply  = 100000;
             s.workers = 2;
         },
         "supply cap 100,000, 2 start workers"},
        {[](PortMutators& s) {
             s.boost = 75;
             s.fog   = 1;
             s.tech  = 1;
         },
         "supply +75%, the map explored, all researched"},
        {[](PortMutators& s) {
             s.fog  = 2;
             s.tech = 2;
         },
         "no fog of war, no upgrades"},
        {[](PortMutators& s) {
             s.tech  = 3;
             s.units = 262144;
         },
         "no research, unit limit 262,144"},
        {[](PortMutators& s) {
             // The radius of -33 is worded as a third, not as 33%. Rules 2 lack the fair bit,
             // which adds that each is rolled alone.
             s.rich        = 2;
             s.rich_radius = -33;
             s.rich_chance = 75;
             s.rich_rules  = 2;
         },
         "rich resources a third of the map or more from every start at 75%, each rolled alone"},
        {[](PortMutators& s) {
             s.rich        = 2;
             s.rich_radius = 64;
         },
         "rich resources 64 tiles or more from every start at 50%"},
        {[](PortMutators& s) {
             // A share without a word of its own is given as a percentage. Rules 12 bring out all
             // four remarks at once: fair and atleast are clear, and the seed and announce bits
             // are set.
             s.rich        = 2;
             s.rich_radius = -40;
             s.rich_rules  = 12;
         },
         "rich resources 40% of the map or more from every start at 50%, each rolled alone, maybe none, the "
         "same "
         "every game, not announced"},
        {[](PortMutators& s) {
             s.rich        = 1;
             s.rich_chance = 100;
         },
         "rich resources past the naturals at 100%"},
        {[](PortMutators& s) {
             s.rich       = 3;
             s.rich_rules = 1;
         },
         "rich resources farthest only at 50%, maybe none"},
        {[](PortMutators& s) {
             // Rules 8 lack fair and atleast, yet neither is mentioned, since nothing is rolled
             // when every base is rich. The announcement is the one remark left.
             s.rich       = 4;
             s.rich_rules = 8;
         },
         "every base rich, not announced"},
        {[](PortMutators& s) {
             s.rich       = 4;
             s.rich_rules = 0;
         },
         "every base rich"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_mutators(changed(c.change), false), c.line);
    }
    // A percentage is shown as a factor with its trailing zeros dropped: 800 gives 8 and 150 gives
    // 1.5, but 305 must keep its inner zero as 3.05. 0 is given as a word.
    struct Multiplier {
        int32_t     percent;
        const char* text;
    };
    for (const Multiplier& m :
         {Multiplier{150, "\u00d71.5"}, Multiplier{25, "\u00d70.25"}, Multiplier{800, "\u00d78"},
          Multiplier{175, "\u00d71.75"}, Multiplier{10, "\u00d70.1"}, Multiplier{0, "Infinite"},
          Multiplier{305, "\u00d73.05"}}) {
        EXPECT_EQ(multiplier_text(m.percent), m.text);
    }
    EXPECT_EQ(describe_radius(-50, false), "half the map");
    EXPECT_EQ(describe_radius(-25, false), "a quarter of the map");
    EXPECT_EQ(group_digits(1234567, false), "1,234,567");
    // The sign must not be counted as a digit, or a separator could end up in the wrong place.
    EXPECT_EQ(group_digits(-1000, false), "-1,000");
    EXPECT_EQ(group_digits(999, false), "999");
}

// The expected line is built with the same lookups that the description uses, so the test checks
// the order, the separators and the plural call without depending on any one translation.
TEST_F(Mutators, TranslatedDescriptionsTakeTheLocalesSeparatorsAndPlurals) {
    // Whatever the table says, the line is made of the table's own texts.
    test_support::run_in_child([] {
        plat::set_env("VANTRELL_LANGUAGE", "ruRU");
        plat::set_env("VANTRELL_DATA_SOURCE", "mpq");
        PortMutators s;
        // Russian uses different plural forms for 5 and for 1, so the test tries both counts.
        s.workers                   = 5;
        s.start_minerals            = 10000;
        s.start_gas                 = 5000;
        s.fog                       = 2;
        const std::string list      = translate_in_context("list", ", ");
        const std::string thousands = translate_in_context("thousands", ",");
        const std::string expected  = translate_format("start resources {0} / {1}",
                                                       {"10" + thousands + "000", "5" + thousands + "000"}) +
                                     list +
                                     translate_plural("{0} start worker", "{0} start workers", 5, {"5"}) +
                                     list + translate("no fog of war");
        EXPECT_EQ(describe_mutators(s, true), expected);
        s.workers = 1;
        EXPECT_NE(describe_mutators(s, true).find(
                      translate_plural("{0} start worker", "{0} start workers", 1, {"1"})),
                  std::string::npos);
        // With translation switched off the language setting must have no effect, not even on the
        // separators.
        EXPECT_EQ(describe_mutators(s, false),
                  "start resources 10,000 / 5,000, 1 start worker, no fog of war");
    });
}

//======================================================================================================
// the panel's rows
//======================================================================================================
TEST_F(Mutators, RowsOfferTheirChoicesAndShowCustomValues) {
    // The number of choices in each row, indexed by row. The loops below use these counts, so
    // adding a choice to a row means changing its number here.
    const int counts[] = {8, 8, 5, 6, 6, 5, 3, 4, 4, 5, 4, 7};
    for (int row = 0; row < kMutatorRowCount; ++row) {
        EXPECT_EQ(mutator_row_choice_count(row), counts[row]);
        EXPECT_EQ(mutator_row_label(row).empty(), row >= 10) << row;
        EXPECT_EQ(mutator_row_help(row).empty(), row >= 10) << row;
        EXPECT_EQ(mutator_row_choice(PortMutators(), row) >= 0, true) << "classic is a choice of row " << row;
        EXPECT_FALSE(mutator_row_differs(PortMutators(), row)) << row;
        // Every choice applied is the row's choice again, and labelled.
        for (int i = 0; i < counts[row]; ++i) {
            PortMutators s;
            // Rows 10 and 11 hold the chance and the radius, which count only for some rich
            // values. Rich 2 uses both; with rich 0 a radius that matched no choice would still be
            // reported as one.
            s.rich = row >= 10 ? 2 : 0;
            apply_mutator_choice(s, row, i);
            EXPECT_EQ(mutator_row_choice(s, row), i) << row << " " << i;
            EXPECT_FALSE(mutator_choice_label(row, i).empty()) << row << " " << i;
            // Applying a choice and reading the value back must give the same label, so the panel
            // shows the text that was picked.
            EXPECT_EQ(mutator_value_label(s, row), mutator_choice_label(row, i)) << row << " " << i;
        }
        PortMutators untouched;
        // An index one past the end or below zero changes nothing, so -1, the answer for a custom
        // value, can be applied without harm to the set.
        apply_mutator_choice(untouched, row, counts[row]);
        apply_mutator_choice(untouched, row, -1);
        EXPECT_EQ(untouched, PortMutators()) << row;
        EXPECT_EQ(mutator_choice_label(row, counts[row]), "");
    }
    // A row past the last has no choices and empty labels.
    EXPECT_EQ(mutator_row_choice_count(12), 0);
    EXPECT_EQ(mutator_row_label(12), "");
    EXPECT_EQ(mutator_choice_label(12, 0), "");
    EXPECT_EQ(mutator_row_label(1), "Geysers");

    // For a value that is not on offer, choice is -1 while nearest still gives an index to start
    // from, and the label shows the real value. 175 for minerals has choice -1 and nearest 2,
    // labelled as 1.75 times.
    struct Case {
        Change      change;
        int         row;
        int         nearest;
        int         choice;
        const char* label;
    };
    const Case cases[] = {
        {[](PortMutators& s) { s.minerals = 175; }, kRowMinerals, 2, -1, "\u00d71.75"},
        {[](PortMutators& s) { s.minerals = 0; }, kRowMinerals, 7, 7, "Infinite"},
        {[](PortMutators& s) { s.gas = 800; }, kRowGas, 6, 6, "\u00d78"},
        {[](PortMutators& s) { s.supply = 0; }, kRowSupply, 5, -1, "Unlimited"},
        {[](PortMutators& s) { s.supply = 1234; }, kRowSupply, 5, -1, "1,234"},
        {[](PortMutators& s) {
             s.start_minerals = 5000;
             s.start_gas      = 5000;
         },
         kRowStart, 3, 3, "5,000 / 5,000"},
        {[](PortMutators& s) {
             s.start_minerals = 900;
             s.start_gas      = 7;
         },
         kRowStart, 2, -1, "900 / 7"},
        {[](PortMutators& s) { s.workers = 1; }, kRowWorkers, 0, -1, "1"},
        {[](PortMutators& s) { s.boost = 0; }, kRowBoost, 0, 0, "None"},
        {[](PortMutators& s) { s.boost = 100; }, kRowBoost, 4, 4, "+100%"},
        {[](PortMutators& s) { s.build = 400; }, kRowBuild, 3, -1, "\u00d74"},
        {[](PortMutators& s) { s.fog = 2; }, kRowFog, 2, 2, "None"},
        {[](PortMutators& s) { s.tech = 2; }, kRowTech, 2, 2, "No upgrades"},
        {[](PortMutators& s) { s.rich = 4; }, kRowRich, 4, 4, "Every base"},
        {[](PortMutators& s) {
             s.rich        = 1;
             s.rich_chance = 75;
         },
         kRowRichChance, 2, 2, "75% chance"},
        {[](PortMutators& s) {
             // A share of the map is matched to another choice than a distance in tiles: -40 goes
             // to 5, while 200 tiles in the next case go to 3, which is labelled 80 tiles.
             s.rich        = 2;
             s.rich_radius = -40;
         },
         kRowRichRadius, 5, -1, "40% of map"},
        {[](PortMutators& s) {
             s.rich        = 2;
             s.rich_radius = 200;
         },
         kRowRichRadius, 3, -1, "200 tiles"},
        {[](PortMutators& s) {
             s.rich        = 2;
             s.rich_radius = -50;
         },
         kRowRichRadius, 6, 6, "Half map"},
        // Where the rich value does not use the radius, any radius is the nearest choice.
        {[](PortMutators& s) {
             // Choice and label both come from the nearest entry here, so the stored 200 is not
             // shown as a custom value while it has no effect.
             s.rich        = 4;
             s.rich_radius = 200;
         },
         kRowRichRadius, 3, 3, "80 tiles"},
    };
    for (const Case& c : cases) {
        const PortMutators s = changed(c.change);
        SCOPED_TRACE(text_of(s) + " row " + std::to_string(c.row));
        EXPECT_EQ(mutator_row_nearest_choice(s, c.row), c.nearest);
        EXPECT_EQ(mutator_row_choice(s, c.row), c.choice);
        EXPECT_EQ(mutator_value_label(s, c.row), c.label);
    }
    // Each changed field gives the player less than classic: 50 against 100, 100 against 200, 2
    // against 4, and no research. The rows left alone must report neither a difference nor a loss.
    PortMutators poor;
    poor.minerals = 50;
    poor.supply   = 100;
    poor.workers  = 2;
    poor.tech     = 3;
    for (int row = 0; row < kMutatorRowCount; ++row) {
        const bool below = row == kRowMinerals || row == kRowSupply || row == kRowWorkers || row == kRowTech;
        EXPECT_EQ(mutator_row_is_below_classic(poor, row), below) << row;
        EXPECT_EQ(mutator_row_differs(poor, row), below) << row;
    }
    EXPECT_TRUE(mutator_choice_is_below_classic(kRowGas, 0));
    // Endless is stored as 0, so a plain comparison with the classic 100 would wrongly call it
    // less.
    EXPECT_FALSE(mutator_choice_is_below_classic(kRowGas, 7)) << "endless is no less";
    EXPECT_FALSE(mutator_choice_is_below_classic(kRowTech, 1));
    // The tech values are not in order of worth: 1 has all researched and is no loss, while 2
    // takes the upgrades away.
    EXPECT_TRUE(mutator_choice_is_below_classic(kRowTech, 2));
    EXPECT_FALSE(mutator_choice_is_below_classic(kRowWorkers, 1));
    EXPECT_TRUE(mutator_choice_is_below_classic(kRowWorkers, 0));
}

TEST_F(Mutators, UnitChoicesAndRadiiInTiles) {
    struct Units {
        int32_t size;
        int     choice;
    };
    // The nearest choice wins, and 5100 still goes to the lower one while 5101 goes to the next.
    // Any positive size gets a real choice, even 1; 0 and negative sizes mean automatic, and sizes
    // beyond the table take the last choice.
    for (const Units& u : {Units{6000, 2}, Units{5000, 1}, Units{5100, 1}, Units{5101, 2}, Units{0, 0},
                           Units{-4, 0}, Units{1, 1}, Units{9999999, 7}}) {
        EXPECT_EQ(units_choice_of(u.size), u.choice) << u.size;
    }
    EXPECT_EQ(units_choice_count(), 8);
    EXPECT_EQ(units_choice_value(0), 0);
    EXPECT_EQ(units_choice_value(7), 262144);
    // An index past the end gives 0, the automatic value, and its label agrees.
    EXPECT_EQ(units_choice_value(8), 0);
    EXPECT_EQ(units_choice_label(0), "Automatic");
    EXPECT_EQ(units_choice_label(3), "13,600");
    EXPECT_EQ(units_choice_label(9), "Automatic");
    struct Radius {
        int32_t radius, width, height, tiles;
    };
    // A share is taken of the average side. For 64 by 192 that is 128, and 33 percent of it is
    // 42.24, cut to 42; the shorter side would give 21 and the longer 63. A positive radius is
    // already in tiles and ignores the size of the map.
    for (const Radius& r : {Radius{-50, 128, 128, 64}, Radius{-33, 64, 192, 42}, Radius{48, 256, 256, 48},
                            Radius{-75, 256, 256, 192}}) {
        PortMutators s;
        s.rich_radius = r.radius;
        EXPECT_EQ(rich_radius_tiles(s, r.width, r.height), r.tiles) << r.radius;
    }
}

}  // namespace
