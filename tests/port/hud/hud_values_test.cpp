/*
 * Checks how a HUD snapshot and the scripts' texts become the table of values that design
 * templates read. A test sets snapshot fields or script texts, calls fill_hud_values, then
 * compiles a template such as "{time}" and evaluates it against that table. The fixed names take
 * the first kHudFixedSlots places, and mode keys add one place each as they are registered. The
 * table holds what was current at the last fill, so changes to the snapshot, the keys or the
 * script texts need another fill before they show. Keys and script texts live outside the table
 * and are shared between tests, so the fixture clears them.
 */
#include "port/hud/port_hud_values.h"

#include "port/data/port_script_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests here count table places exactly, so a mode key left over from an earlier test would break
// the sizes. Keys are reset on both sides of a test, and script texts afterwards.
class HudValues : public ::testing::Test {
protected:
    void SetUp() override { reset_hud_mode_keys(); }
    void TearDown() override {
        reset_hud_mode_keys();
        clear_scripts_hud_values();
    }
    // The snapshot is large (64 player rows, 9 card places): kept off the stack as the painter's callers do.
    std::unique_ptr<PortHudSnapshot> snapshot = std::make_unique<PortHudSnapshot>();
};

// The value of a name after a fill, as a design's binding reads it.
PortHudValue named(const std::vector<PortHudValue>& table, const char* name) {
    // A template made of one name alone keeps the value's kind, so callers can check for number,
    // boolean or text. Compiling a "mode." name also registers its key, which gets a filled place
    // only at the next fill.
    PortHudExpr store;
    std::string message;
    int         index = compile_hud_expr(store, std::string("{") + name + "}", message);
    EXPECT_GE(index, 0) << message;
    return eval_hud_template(store, index, table);
}

TEST_F(HudValues, AnAllZeroSnapshotGivesTheEmptyMomentOfEveryName) {
    // Starts at a wrong size on purpose: the fill must bring the table to exactly the fixed slots,
    // as no mode key is registered yet.
    std::vector<PortHudValue> table(3);
    fill_hud_values(table, *snapshot);
    ASSERT_EQ(table.size(), static_cast<size_t>(kHudFixedSlots));
    struct Text {
        const char* name;
        const char* text;
    } const texts[] = {
        {"time", "0:00"},           {"race", "skor"},           {"player.colour", "#000000"},
        {"stats.page", "overview"}, {"replay.length", "0:00"},  {"replay.elapsed", "0:00"},
        {"unit.name", ""},          {"selection.subgroup", ""}, {"replay.speed", ""},
    };
    for (const Text& t : texts) {
        PortHudValue value = named(table, t.name);
        EXPECT_EQ(value.kind, kHudText) << t.name;
        EXPECT_EQ(value.text, t.text) << t.name;
    }
    // The page is stored from zero and shown from one, so a zero snapshot reads 1.
    EXPECT_EQ(named(table, "selection.page").number, 1);
    EXPECT_EQ(named(table, "group.last").number, 0);
    const char* booleans[] = {"game.multiplayer", "game.observer",  "game.replay",   "minimap.terrain",
                              "replay.paused",    "replay.tv",      "replay.follow", "stats.side",
                              "stats.popup",      "replay.seeking", "replay.live"};
    for (const char* name : booleans) {
        PortHudValue value = named(table, name);
        EXPECT_EQ(value.kind, kHudBoolean) << name;
        EXPECT_FALSE(value.flag) << name;
    }
    int numbers = 0;
    for (const PortHudValue& value : table) {
        // Slot 19 is the one number that is not zero here, the selection page with its 1.
        // Comparing addresses tells which slot the loop is at.
        numbers += value.kind == kHudNumber && value.number == (&value == &table[19] ? 1 : 0);
    }
    // The 9 and 11 are the lengths of the text and boolean lists above; the rest must be numbers.
    // A new fixed name of either kind has to go into its list and its count.
    EXPECT_EQ(numbers, kHudFixedSlots - 9 - 11);
}

TEST_F(HudValues, SnapshotFieldsConvertToTheirNamesAndTexts) {
    PortHudSnapshot& s = *snapshot;
    s.minerals         = 450;
    s.supply_used      = 17;
    s.supply_max       = 25;
    s.game_seconds     = 3725;
    s.race             = 5;
    // The top byte is set to show that it is dropped: only the low 24 bits reach the text, as
    // "#7f1c0a".
    s.colour           = 0x7F1C0A | static_cast<int32_t>(0x5A000000);
    s.selection_page   = 2;
    s.statsPage        = 7;
    s.replay_elapsed   = 4505;
    // A negative length gives an empty text, not a time; the full stop after it in the template
    // below shows that nothing was written.
    s.replay_length    = -1;
    s.replay_progress  = 0.25;
    s.group_last       = -1;
    s.group_counts[3]  = 12;
    s.replay_live      = 1;
    std::strcpy(s.unit_name, "Velkar Warden");
    std::memset(s.replay_speed_text, 'x', sizeof s.replay_speed_text);  // no NUL: the field's end stops it
    std::vector<PortHudValue> table;
    fill_hud_values(table, s);
    struct Case {
        const char* text;
        const char* shown;
    } const cases[] = {
        {"{time}", "62:05"},
        {"{time.seconds}", "3725"},
        {"{race}", "velkar"},
        {"{player.colour}", "#7f1c0a"},
        {"{selection.page} of {stats.page}", "3 of overview"},
        {"{replay.elapsed}/{replay.length}.", "75:05/."},
        {"{replay.progress}", "0.25"},
        {"{group.last} {group.3.count}", "-1 12"},
        {"{supply.used}/{supply.max} {minerals}", "17/25 450"},
        {"{unit.name}|{selection.subgroup}", "Velkar Warden|Velkar Warden"},
        {"{replay.live}", "yes"},
    };
    for (const Case& c : cases) {
        PortHudExpr store;
        std::string message;
        int         index = compile_hud_expr(store, c.text, message);
        ASSERT_GE(index, 0) << message;
        EXPECT_EQ(hud_value_text(eval_hud_template(store, index, table)), c.shown) << c.text;
    }
    EXPECT_EQ(named(table, "replay.speed").text, std::string(32, 'x'));

    const int32_t races[]      = {0, 1, 2, 3, -1};
    const char*   race_names[] = {"skor", "velkar", "aurelic", "velkar", "velkar"};
    const char*   pages[]      = {"overview", "income", "army", "lost", "overview"};
    // Runs each list past both ends. Races 3 and -1 fall back to "velkar", which is the name of
    // race 1 and not of race 0, while page -3 falls back to the first page, "overview".
    for (int i = 0; i < 5; ++i) {
        s.race      = races[i];
        s.statsPage = i == 4 ? -3 : i;
        fill_hud_values(table, s);
        EXPECT_EQ(named(table, "race").text, race_names[i]);
        EXPECT_EQ(named(table, "stats.page").text, pages[i]);
    }
}

// One unread character makes the whole a text, be it a letter, a trailing space or a comma. The
// empty text is not a number either, so it does not turn into 0.
TEST_F(HudValues, ModeTextsAreNumbersOnlyWhenTheyReadWhole) {
    struct Case {
        const char* text;
        int32_t     kind;
        double      number;
    } const cases[] = {
        {"12", kHudNumber, 12}, {"12abc", kHudText, 0},     {"", kHudText, 0},
        {"5 ", kHudText, 0},    {"-0.5", kHudNumber, -0.5}, {"1,5", kHudText, 0},
    };
    for (const Case& c : cases) {
        PortHudValue value = hud_mode_value(c.text);
        EXPECT_EQ(value.kind, c.kind) << c.text;
        if (c.kind == kHudNumber) {
            // Exact comparison works because 12 and -0.5 have exact binary forms.
            EXPECT_EQ(value.number, c.number) << c.text;
        } else {
            EXPECT_EQ(value.text, c.text);
        }
    }
}

TEST_F(HudValues, KeysRegisteredAfterTheLastFillReadZeroUntilTheNextFill) {
    PortHudExpr store;
    std::string message;
    // Compiling a template registers the mode key it names, so the fill below makes one place more
    // than the fixed ones.
    int         before = compile_hud_expr(store, "{mode.wave}", message);
    ASSERT_GE(before, 0);
    std::vector<PortHudValue> table;
    fill_hud_values(table, *snapshot);
    ASSERT_EQ(table.size(), static_cast<size_t>(kHudFixedSlots) + 1);
    // No mode sets a text yet, so a filled key holds the empty text.
    EXPECT_EQ(eval_hud_template(store, before, table).kind, kHudText);
    EXPECT_EQ(eval_hud_template(store, before, table).text, "");

    int later = compile_hud_expr(store, "{mode.score}", message);
    ASSERT_GE(later, 0);
    // The new key's place lies past the end of the table from the last fill. Evaluation must give
    // the number 0 there instead of reading outside the vector.
    PortHudValue unfilled = eval_hud_template(store, later, table);
    EXPECT_EQ(unfilled.kind, kHudNumber);
    EXPECT_EQ(unfilled.number, 0);
    fill_hud_values(table, *snapshot);
    EXPECT_EQ(table.size(), static_cast<size_t>(kHudFixedSlots) + 2);
    EXPECT_EQ(eval_hud_template(store, later, table).kind, kHudText);
}

// A design's mode values are the texts the scripts set for its keys: a number where the whole text reads as
// one, the text otherwise, and the empty text for a key no script set.
TEST_F(HudValues, ModeKeysShowWhatTheScriptsSetForThem) {
    std::vector<PortHudValue> table;
    fill_hud_values(table, *snapshot);
    // Asking for a slot registers the key, and the checks rely on that: the first fill ran before
    // these calls, so only the next one has places for the three keys.
    ASSERT_GE(hud_name_slot("mode.score"), 0);
    ASSERT_GE(hud_name_slot("mode.title"), 0);
    ASSERT_GE(hud_name_slot("mode.unset"), 0);
    set_scripts_hud_value("score", "12");
    set_scripts_hud_value("title", "Wave three");
    // Setting a key again replaces its text. "Wave 4" stays a text although it ends in a digit,
    // since it does not read as a number from the start.
    set_scripts_hud_value("title", "Wave 4");
    EXPECT_EQ(scripts_hud_value("title"), "Wave 4");
    fill_hud_values(table, *snapshot);
    EXPECT_EQ(named(table, "mode.score").kind, kHudNumber);
    EXPECT_EQ(named(table, "mode.score").number, 12);
    EXPECT_EQ(named(table, "mode.title").kind, kHudText);
    EXPECT_EQ(named(table, "mode.title").text, "Wave 4");
    EXPECT_EQ(named(table, "mode.unset").text, "");
    clear_scripts_hud_values();
    // The table keeps its own values, so without this fill the score would still read 12 after the
    // clearing.
    fill_hud_values(table, *snapshot);
    EXPECT_EQ(named(table, "mode.score").text, "") << "a new game starts without the last one's values";
}

}  // namespace
