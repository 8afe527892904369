// A game mode's setting values on the set-up screens: values read from settings texts by each setting's
// kind, the compact settings text written back, presets, groups and the scripts' context; and the set-up's
// chosen mode: switching between modes, its settings kept between runs, its requirements. The modes are the
// fixture's and a few of the test's own, in a mods folder the test writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/front/port_front_mode_values.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// Three settings of two groups, the second shown first by its group; two presets of the same values.
constexpr const char* kTimedMode = R"({"id": "timed-mode", "name": "Timed Mode", "version": "0.1",
  "kind": "mode", "mode": {"players": [1, 8], "settings": [
    {"id": "delay", "kind": "number", "name": "Delay", "unit": "s", "group": "Timing"},
    {"id": "count", "kind": "number", "name": "Count"},
    {"id": "late", "kind": "toggle", "name": "Late", "group": "Timing"}],
  "presets": [{"id": "three", "name": "Three", "values": {"count": 3}},
              {"id": "also-three", "name": "Also Three", "values": {"count": 3}},
              {"id": "plain", "name": "Plain", "values": {}}]}})";
// With no settings at all, the encoded text is empty for this mode whatever the choice holds, and
// its script context has just the player count.
constexpr const char* kBareMode  = R"({"id": "bare-mode", "name": "Bare Mode", "version": "0.1",
  "kind": "mode", "mode": {"players": [1, 8], "sim": false}})";
// The 2 to 4 players exclude the mode's own enemy, which takes one of the seats. The empty game
// type name makes the title fall back to the mode's name.
constexpr const char* kGuardMode = R"({"id": "guard-mode", "name": "Guard Mode", "version": "0.1",
  "kind": "mode", "mode": {"players": [2, 4], "enemy_player": true,
  "game_type": {"name": "", "tag": "GU", "plays": "Melee"}}})";

// Fixture for the tests below: it fills a mods folder, scans it and gives short ways to reach a
// mode, a setting and a value's shown text.
class ModeValues : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts of modes left behind live outside any choice, so they would carry over from
        // one test to the next. They are cleared before and after each test.
        forget_mode_settings_memory();
        std::string error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        mods_.add("timed-mode", kTimedMode);
        mods_.add("bare-mode", kBareMode);
        mods_.add("guard-mode", kGuardMode);
        // The scan must follow the last add, since the lookups below find what the scan read from
        // the folder.
        rescan_mods();
        // A fatal failure here keeps the test body from running, which is what lets mode()
        // dereference its lookup unchecked.
        for (const char* id : {"demo-mode", "timed-mode", "bare-mode", "guard-mode", "needy-mode"}) {
            ASSERT_NE(find_mode(id), nullptr) << id;
        }
    }
    void TearDown() override { forget_mode_settings_memory(); }

    // Takes an id that SetUp has checked. An id such as gone-mode finds nothing and would be a
    // null dereference.
    static const PortModeManifest& mode(const std::string& id) { return *find_mode(id); }
    // An unknown id fails the test but still returns a reference, the first setting, so the mode
    // must have at least one.
    static const PortModeSetting&  setting(const PortModeManifest& m, const std::string& id) {
         for (const PortModeSetting& s : m.settings) {
             if (s.id == id) {
                 return s;
            }
        }
         ADD_FAILURE() << m.id << " has no setting " << id;
         return m.settings.front();
    }
    // Joins the three steps from a value to what the player reads: the setting, its value and the
    // items that give ids their labels. at() throws if the values have no entry for the setting.
    static std::string shown_text(const PortModeManifest& m, const PortModeValues& values,
                                  const std::string& id) {
        const PortModeSetting& s = setting(m, id);
        return mode_value_text(s, values.at(id), mode_setting_items(s));
    }
    // Reads the file as it is on disk, past the settings functions. A missing file gives an empty
    // string, so a search in it fails.
    std::string settings_file() const {
        std::ifstream      in(settings_file_path());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TestSettingsStore settings_;
    test_support::TestModsFolder    mods_;
};

// Each row goes from a choice to values, then out two ways: to the compact text and to the shown
// texts. The compact text holds just the members that differ from the mode's own values, in the
// order the mode declares its settings, so guards comes before waves even where the text read had
// them the other way round.
TEST_F(ModeValues, ASettingsTextIsReadByEachSettingsKindAndWrittenBackCompact) {
    struct Case {
        const char*                                      name;
        std::string                                      mode;
        std::string                                      text;
        uint32_t                                         seed;
        std::string                                      encoded;  // encode_mode_settings of the values
        // Lists the settings the row is about, not every one. It stays empty for a mode without
        // settings, so shown_text is not called there.
        std::vector<std::pair<std::string, std::string>> shown;    // a setting's value as the player reads it
    };
    // The kinds value lists the items left out, not those kept. With two items in all, an empty
    // list shows "All 2", one id shows "1 of 2" and both ids show "None". In [5, "runner"] the 5
    // is skipped, so one id is left out.
    const std::vector<Case> cases = {
        {"the mode's own values",
         "demo-mode",
         "",
         0,
         "",
         {{"difficulty", "Normal"},
          {"guards", "On"},
          {"waves", "1 waves"},
          {"kinds", "All 2"},
          {"roll", "Random"}}},
        {"a text that is no JSON",
         "demo-mode",
         R"({"waves": 3,)",
         0,
         "",
         {{"waves", "1 waves"}, {"difficulty", "Normal"}}},
        {"a JSON array", "demo-mode", R"([{"waves": 3}])", 0, "", {{"waves", "1 waves"}, {"guards", "On"}}},
        {"a string is no number", "timed-mode", R"({"count": "5"})", 0, "", {{"count", "0"}}},
        {"a number past the double's range", "timed-mode", R"({"count": 1e999})", 0, "", {{"count", "0"}}},
        {"every item left out",
         "demo-mode",
         R"({"kinds": ["sentry", "runner"]})",
         0,
         R"({"kinds":["sentry","runner"]})",
         {{"kinds", "None"}}},
        {"one item left out, a number element skipped",
         "demo-mode",
         R"({"kinds": [5, "runner"]})",
         0,
         R"({"kinds":["runner"]})",
         {{"kinds", "1 of 2"}}},
        {"whole numbers, fractions and units",
         "timed-mode",
         R"({"delay": 12, "count": 0.25})",
         0,
         R"({"delay":12,"count":0.25})",
         {{"delay", "12 s"}, {"count", "0.25"}}},
        {"a choice named by its label",
         "demo-mode",
         R"({"difficulty": "Hard"})",
         0,
         R"({"difficulty":"Hard"})",
         {{"difficulty", "Hard"}}},
        {"the first member of a name counts; members of no setting are dropped",
         "demo-mode",
         R"({"speed": 4, "waves": 3, "waves": 7, "guards": 0})",
         0,
         R"({"guards":false,"waves":3})",
         {{"waves", "3 waves"}, {"guards", "Off"}}},
        {"a null member reads as its kind's empty value",
         "demo-mode",
         R"({"guards": null, "difficulty": null})",
         0,
         R"({"difficulty":"","guards":false})",
         {{"guards", "Off"}, {"difficulty", ""}}},
        {"the choice's seed overrides the text's; no seed is written",
         "demo-mode",
         R"({"roll": 55, "waves": 5})",
         1234,
         R"({"waves":5})",
         {{"roll", "1234"}, {"waves", "5 waves"}}},
        {"a seed of 0 is drawn at start", "demo-mode", R"({"roll": 55})", 0, "", {{"roll", "Random"}}},
        {"a mode without settings", "bare-mode", R"({"waves": 3})", 7, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PortModeManifest& m      = mode(c.mode);
        // The seed travels beside the text and wins over it: a text with roll 55 and a seed of
        // 1234 gives 1234, and with a seed of 0 the 55 is dropped and roll shows "Random".
        const PortModeValues    values = mode_values_for_choice(m, {c.mode, c.text, c.seed});
        // Equal sizes show both that settings absent from the text are filled in and that a member
        // of no setting, such as speed, adds no entry.
        EXPECT_EQ(values.size(), m.settings.size()) << "an entry for every setting";
        EXPECT_EQ(encode_mode_settings(m, values), c.encoded);
        for (const auto& [id, text] : c.shown) {
            EXPECT_EQ(shown_text(m, values, id), text) << id;
        }
    }
    // Unlike the compact text, the context writes each setting even at its own value, then the
    // player count as a last member. The seed, which the compact text leaves out, appears here as
    // roll.
    EXPECT_EQ(mode_context_json(mode("bare-mode"), mode_own_values(mode("bare-mode")), 3),
              R"({"players":3})");
    EXPECT_EQ(mode_context_json(mode("demo-mode"),
                                mode_values_for_choice(mode("demo-mode"), {"demo-mode", "", 9}), 2),
              R"({"difficulty":"normal","guards":true,"waves":1,"kinds":[],"roll":9,"players":2})");
}

// Goes the other way from the test above: value to text to value. The values start in memory, so
// they can be ones no player would pick, such as a choice id with quotes in it.
TEST_F(ModeValues, EveryKindReadsBackTheValuesItsSettingsTextWrote) {
    const PortModeManifest& demo  = mode("demo-mode");
    const PortModeManifest& timed = mode("timed-mode");
    struct Case {
        const PortModeManifest* mode;
        std::string             id;
        PortModeValue           value;
    };
    // Fills the number and leaves the text, the flag and the ids empty, as a number setting uses
    // none of them.
    auto                    number = [](double n) { return PortModeValue{"", n, false, {}}; };
    // Each value must differ from the mode's own, or nothing is written for it. Quotes, a
    // backslash and a line break need escaping; 0.1, a tiny negative number and the largest double
    // need enough digits to come back as the same double.
    const std::vector<Case> cases  = {
         {&demo, "difficulty", {"hard", 0, false, {}}},
         {&demo, "difficulty", {"a \"quoted\" \\ choice\n", 0, false, {}}},
         {&demo, "guards", {"", 0, false, {}}},
         {&demo, "waves", number(7)},
         {&timed, "delay", number(0.1)},
         {&timed, "delay", number(-2.5e-300)},
         {&timed, "count", number(1.7976931348623157e308)},
         {&demo, "kinds", {"", 0, false, {"runner", "sentry"}}},
         {&demo, "kinds", {"", 0, false, {"runner"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starting from the mode's own values keeps the other settings out of the text, so it
        // carries the one value under test.
        PortModeValues values  = mode_own_values(*c.mode);
        values[c.id]           = c.value;
        const std::string text = encode_mode_settings(*c.mode, values);
        // An empty text would leave the values read at the mode's own, and the comparison below
        // would then test no reading at all.
        ASSERT_FALSE(text.empty());
        PortModeValues read = mode_own_values(*c.mode);
        // Applying a text overwrites the members it names and leaves the rest as they were, so it
        // needs a full set of values to start from.
        apply_mode_settings_text(*c.mode, text, read);
        EXPECT_TRUE(mode_value_sets_equal(*c.mode, read, values)) << text;
        // Writing the values read must give the same text again, so repeated saving and loading
        // does not make the text drift.
        EXPECT_EQ(encode_mode_settings(*c.mode, read), text);
    }
    // a value changed and changed back leaves no member, and no member leaves the empty text, not "{}"
    PortModeValues values     = mode_own_values(demo);
    // The encoder is given the current values and no record of edits. Waves at 5 differs from the
    // own 1 and is written; back at 1 it equals it and drops out.
    values["waves"].number    = 5;
    values["difficulty"].text = "easy";
    EXPECT_EQ(encode_mode_settings(demo, values), R"({"difficulty":"easy","waves":5})");
    values["waves"].number = 1;
    EXPECT_EQ(encode_mode_settings(demo, values), R"({"difficulty":"easy"})");
    values["difficulty"].text = "normal";
    EXPECT_EQ(encode_mode_settings(demo, values), "");
    // a list's order does not make it another value
    PortModeValues ab = mode_own_values(demo), ba = ab;
    ab["kinds"].ids = {"sentry", "runner"};
    ba["kinds"].ids = {"runner", "sentry"};
    EXPECT_TRUE(mode_value_sets_equal(demo, ab, ba));
    // Both lists have two entries and each runner is found in the other list, so a test of size
    // and one-way membership would call them equal.
    ba["kinds"].ids = {"runner", "runner"};
    EXPECT_FALSE(mode_value_sets_equal(demo, ab, ba)) << "the same count, not the same items";
}

TEST_F(ModeValues, APresetMatchesItsValuesWhateverTheSeedAndTheFirstOfEqualPresetsWins) {
    const PortModeManifest& demo  = mode("demo-mode");
    const PortModeManifest& timed = mode("timed-mode");
    struct Case {
        const char*             name;
        const PortModeManifest* mode;
        std::string             text;
        uint32_t                seed;
        // The expected match: 0 is the mode's own values, n is the nth preset counted from 1, and
        // -1 is no match.
        int32_t                 preset;
    };
    const std::vector<Case> cases = {
        {"the mode's own values are Standard", &demo, "", 0, 0},
        {"Standard with a seed set", &demo, "", 99, 0},
        {"a preset but for the seed", &demo, R"({"waves": 9, "difficulty": "hard"})", 31, 2},
        {"a preset's values written out in another order", &demo, R"({"difficulty": "hard", "waves": 9})", 0,
         2},
        {"one value past a preset", &demo, R"({"waves": 9, "difficulty": "hard", "guards": false})", 0, -1},
        {"two presets of the same values: the first", &timed, R"({"count": 3})", 0, 1},
        {"a preset of the own values is never the match", &timed, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is part of the values compared, as roll, yet 31 or 99 there does not spoil a
        // match. Changing guards does: hard with 9 waves is preset 2, and with guards off as well
        // it is -1.
        EXPECT_EQ(
            matching_mode_preset(*c.mode, mode_values_for_choice(*c.mode, {c.mode->id, c.text, c.seed})),
            c.preset);
    }
    // Here presets are counted from 0 as in the mode's list, so presets[1] is the one the match
    // above reports as 2.
    EXPECT_EQ(encode_mode_settings(demo, mode_preset_values(demo, demo.presets[0])), "")
        << "quick's one wave is the mode's own";
    EXPECT_EQ(encode_mode_settings(demo, mode_preset_values(demo, demo.presets[1])),
              R"({"difficulty":"hard","waves":9})");
}

TEST_F(ModeValues, ItemsAreFoundByIdThenLabelAndNumbersShowWholeOnlyInRange) {
    const std::vector<PortModeItem> items = mode_setting_items(setting(mode("demo-mode"), "difficulty"));
    // The checks below index up to 2, so a wrong count must stop the test here.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "easy") << "a choice of no name is labelled by its id";
    EXPECT_EQ(items[2].line, "The guards hit back.");
    EXPECT_TRUE(items[2].hard);
    EXPECT_TRUE(items[2].note.empty());
    // Ids and labels must match exactly, case included: "hard" and "Hard" are the id and the label
    // of item 2, while "HARD" is neither. The empty text matches no item.
    const std::vector<std::pair<std::string, int32_t>> found = {{"hard", 2}, {"Hard", 2}, {"Normal", 1},
                                                                {"easy", 0}, {"", -1},    {"HARD", -1}};
    for (const auto& [text, index] : found) {
        EXPECT_EQ(find_mode_item(items, text), index) << text;
    }
    // an id equal to another item's label: the id comes first
    const std::vector<PortModeItem> crossed = {{"a", "b", "", "", false}, {"b", "c", "", "", false}};
    // "b" is the label of item 0 and the id of item 1. One pass testing id or label on each item
    // would stop at 0, so the ids of all items have to be tried before any label.
    EXPECT_EQ(find_mode_item(crossed, "b"), 1);
    EXPECT_EQ(find_mode_item({}, "a"), -1);

    // This is 2 to the 63rd, one past the largest signed 64-bit integer. Its negative is the
    // smallest such integer and shows whole; the positive one does not fit, and converting it
    // would be undefined, so it shows in the short exponent form.
    const double                                      kPast   = 9223372036854775808.0;
    const std::vector<std::pair<double, std::string>> numbers = {
        {12, "12"},
        {0.25, "0.25"},
        {-3, "-3"},
        {0, "0"},
        {1e15, "1000000000000000"},
        {-kPast, "-9223372036854775808"},
        {kPast, "9.22337e+18"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& [number, text] : numbers) {
        // Texts are compared rather than numbers, which lets the NaN row work, since NaN is not
        // equal to itself.
        EXPECT_EQ(number_text(number), text) << number;
    }
}

// The timed mode declares delay and late in Timing, with count between them in no group. Grouping
// gathers late up to delay, and count falls under the heading "Settings".
TEST_F(ModeValues, SettingsGroupInTheOrderTheirGroupsFirstAppear) {
    const PortModeManifest&          timed  = mode("timed-mode");
    const std::vector<PortModeGroup> groups = group_mode_settings(timed, nullptr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Timing");
    // The numbers are indexes into the mode's settings, not places on the screen.
    EXPECT_EQ(groups[0].settings, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(groups[1].name, "Settings");
    // The display order is the groups laid end to end: 0 and 2 of Timing, then 1. A null for the
    // flags means every setting is shown.
    EXPECT_EQ(mode_display_order(timed, nullptr), (std::vector<int32_t>{0, 2, 1}));
    // a hidden setting is in no group; settings past the flags count as shown
    const PortModeShownFlags hide_delay = {0};
    // The single flag hides setting 0, and settings 1 and 2 have no flag. Count now opens the
    // first group and late follows in Timing.
    EXPECT_EQ(mode_display_order(timed, &hide_delay), (std::vector<int32_t>{1, 2}))
        << "with delay hidden, Timing first appears after count";
    const PortModeShownFlags hide_all = {0, 0, 0};
    // A group whose settings are all hidden is dropped rather than returned with no settings.
    EXPECT_TRUE(group_mode_settings(timed, &hide_all).empty());

    // a hidden setting's change is not counted; a set seed is
    const PortModeManifest& demo   = mode("demo-mode");
    PortModeValues          values = mode_values_for_choice(demo, {"demo-mode", R"({"guards": false})", 0});
    EXPECT_EQ(count_changed_mode_settings(demo, values, nullptr), 1);
    // Flags follow the order of the mode's settings, so the second one is guards.
    const PortModeShownFlags hide_guards = {1, 0};
    EXPECT_EQ(count_changed_mode_settings(demo, values, &hide_guards), 0);
    values = mode_values_for_choice(demo, {"demo-mode", R"({"guards": false})", 5});
    // Guards is still hidden and uncounted; the 1 is the seed of 5.
    EXPECT_EQ(count_changed_mode_settings(demo, values, &hide_guards), 1);
    // Guards, waves and the seed make 3. This call starts from the choice itself, so an id that is
    // not installed gives 0 whatever its text and seed hold.
    EXPECT_EQ(mode_changed_count({"demo-mode", R"({"guards": false, "waves": 3})", 5}, 2), 3);
    EXPECT_EQ(mode_changed_count({"gone-mode", R"({"guards": false})", 5}, 2), 0);
    EXPECT_EQ(mode_settings_shown(demo, "{}"), (PortModeShownFlags{1, 1, 1, 1, 1})) << "no shown scripts";
}

// Follows one choice through a run. Switching stores the text under the mode being left, brings
// back the text kept for the mode being entered or an empty one, sets the seed to 0 and saves.
TEST_F(ModeValues, ChoosingAModeKeepsTheSettingsLeftBehindForTheRunAndSavesTheChoice) {
    PortModeChoice choice;
    choose_mode(choice, "demo-mode");
    choice.settings = R"({"waves":3})";
    choice.seed     = 7;
    choose_mode(choice, "timed-mode");
    EXPECT_EQ(choice.id, "timed-mode");
    EXPECT_EQ(choice.settings, "");
    // The text is edited straight in the choice, and the next switch is what picks it up and
    // remembers it for timed-mode.
    choice.settings = R"({"count":2})";
    choose_mode(choice, "demo-mode");
    EXPECT_EQ(choice.settings, R"({"waves":3})") << "demo-mode's settings are back";
    EXPECT_EQ(choice.seed, 0u) << "the seed is drawn at start again";
    const std::string file = settings_file();
    EXPECT_NE(file.find("demo-mode"), std::string::npos) << file;
    EXPECT_NE(file.find("gameModeSeed"), std::string::npos) << file;
    // a classic game type: no mode, the mode's text remembered
    choose_mode(choice, "");
    EXPECT_EQ(choice.id, "");
    EXPECT_EQ(choice.settings, "");
    EXPECT_FALSE(mode_chosen(choice));
    // The choice is read back from the settings, not from the variable above, so this shows that
    // the switch itself did the saving.
    EXPECT_EQ(load_mode_choice().id, "") << "saved at once";
    choose_mode(choice, "timed-mode");
    EXPECT_EQ(choice.settings, R"({"count":2})");
    // choosing the chosen mode changes nothing, its seed included
    choice.seed = 5;
    choose_mode(choice, "timed-mode");
    EXPECT_EQ(choice.seed, 5u);
    // a new run remembers nothing of the last
    forget_mode_settings_memory();
    // The text with 3 waves was remembered for demo-mode earlier in this test and would come back
    // here if the memory had not been cleared.
    choose_mode(choice, "demo-mode");
    EXPECT_EQ(choice.settings, "");
}

TEST_F(ModeValues, TheSavedChoiceReadsBackWholeAndOnlyForAnInstalledMode) {
    // The text is 1,517 bytes: 15 before the run of x, 1,500 of them and 2 after. It has to load
    // whole, although a game could not be started with it.
    const std::string long_text = R"({"difficulty":")" + std::string(1500, 'x') + R"("})";
    struct Case {
        const char*    name;
        std::string    id;
        std::string    settings;
        double         seed;
        // An empty choice here means that the text and the seed are dropped along with the id, not
        // just the id.
        PortModeChoice loaded;
    };
    const std::vector<Case> cases = {
        {"a mode that was removed", "gone-mode", R"({"waves":3})", 5, {}},
        {"no mode", "", R"({"waves":3})", 5, {}},
        {"a negative seed", "demo-mode", R"({"waves":3})", -5, {"demo-mode", R"({"waves":3})", 0}},
        {"a seed of 0", "demo-mode", "", 0, {"demo-mode", "", 0}},
        {"a seed's integer part", "demo-mode", "", 1234.9, {"demo-mode", "", 1234}},
        {"a seed past 32 bits holds at the largest", "demo-mode", "", 1e12, {"demo-mode", "", 4294967295u}},
        {"a settings text longer than 1,023 bytes", "demo-mode", long_text, 1, {"demo-mode", long_text, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written one by one instead of through save_mode_choice, because a
        // choice's seed is an unsigned 32-bit number and could not hold -5, 1234.9 or 1e12.
        settings_set_text("vantrell", "gameMode", c.id);
        settings_set_text("vantrell", "gameModeSettings", c.settings);
        settings_set_number("vantrell", "gameModeSeed", c.seed);
        const PortModeChoice loaded = load_mode_choice();
        EXPECT_EQ(loaded.id, c.loaded.id);
        EXPECT_EQ(loaded.settings, c.loaded.settings);
        // The stored seed is a double and must be brought into range before it becomes 32 bits, as
        // converting one out of range is undefined: -5 loads as 0, and 1e12 as 4294967295.
        EXPECT_EQ(loaded.seed, c.loaded.seed);
    }
    // what save writes, load gives back
    save_mode_choice({"timed-mode", R"({"delay":4})", 77});
    const PortModeChoice back = load_mode_choice();
    EXPECT_EQ(back.id, "timed-mode");
    EXPECT_EQ(back.settings, R"({"delay":4})");
    EXPECT_EQ(back.seed, 77u);
}

TEST_F(ModeValues, ARequirementCountsTheModesOwnPlayerAndNamesWhatIsMissing) {
    // Built by hand and not installed, so the limits can be tried directly, without a mod on disk.
    PortModeManifest no_greatest;
    no_greatest.min_players = 2;
    no_greatest.max_players = 0;
    struct Case {
        const char* name;
        std::string id;
        int32_t     count;
        // Whether the mode's own player has a seat. One is taken off the count when this is true,
        // the mode has its enemy flag set and somebody is taking part.
        bool        enemy;
        int32_t     players;  // mode_player_count
        std::string text;
    };
    // For a mode that holds 2 to 4, a count of 4 with the enemy leaves 3, which fits; 2 leaves 1,
    // which is too few. A count of 0 stays 0 and gives no player message, but a missing mod is
    // still reported.
    const std::vector<Case> cases = {
        {"four taking part, one of them the mode's", "guard-mode", 4, true, 3, ""},
        {"two taking part, one of them the mode's", "guard-mode", 2, true, 1, "It needs 2 players."},
        {"no room for the mode's player", "guard-mode", 2, false, 2, ""},
        {"more than it holds", "guard-mode", 5, false, 5, "It holds 4 players."},
        {"nobody taking part", "guard-mode", 0, true, 0, ""},
        {"a mode of its own enemy flag unset", "demo-mode", 2, true, 2, ""},
        {"a missing needed mod, few players", "needy-mode", 1, false, 1, "absent-mod"},
        {"a missing needed mod, enough players", "needy-mode", 3, false, 3, "absent-mod"},
        {"a missing needed mod, nobody", "needy-mode", 0, false, 0, "absent-mod"},
        {"no installed mode", "gone-mode", 1, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mode_player_count({c.id, "", 0}, c.count, c.enemy), c.players);
        const std::string text = mode_requirement_text(c.id, c.count, c.enemy);
        // The wording around the missing mod's id is left open, so these rows look for the id
        // within the text.
        if (c.id == "needy-mode") {
            EXPECT_NE(text.find(c.text), std::string::npos) << "the reason names the missing mod: " << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
        // With an empty settings text the length limit cannot apply, so the refusal must be the
        // requirement's text exactly.
        EXPECT_EQ(mode_start_refusal({c.id, "", 0}, c.count, c.enemy), text);
    }
    for (const int32_t n : {2, 9, 1000}) {
        EXPECT_EQ(mode_requirement(no_greatest, n), "") << "a greatest count of 0 holds any number: " << n;
    }
    // The noun follows the number: "2 players" here, and "1 player" for a greatest count of 1
    // below.
    EXPECT_EQ(mode_requirement(no_greatest, 1), "It needs 2 players.");
    no_greatest.min_players = 1;
    no_greatest.max_players = 1;
    EXPECT_EQ(mode_requirement(no_greatest, 2), "It holds 1 player.");
    // a choice the game's record cannot hold whole
    EXPECT_EQ(mode_start_refusal({"demo-mode", std::string(512, 'x'), 0}, 2, false),
              "The mode's settings are too long for a game.");
    EXPECT_EQ(mode_start_refusal({"demo-mode", std::string(511, 'x'), 0}, 2, false), "");
}

// The name is the mode's own and the title is its game type's, as with "Demo Mode" and "Guarded
// Game". The rules note is built from the title.
TEST_F(ModeValues, TheChosenModeGivesItsTitlesRulesNoteAndGameTypeRows) {
    const PortModeChoice demo = {"demo-mode", "", 0};
    EXPECT_TRUE(any_mode_installed());
    EXPECT_TRUE(mode_chosen(demo));
    EXPECT_EQ(chosen_mode_name(demo), "Demo Mode");
    EXPECT_EQ(chosen_mode_title(demo), "Guarded Game");
    EXPECT_EQ(mode_rules_note(demo), "Required by Guarded Game");
    const PortModeChoice guard = {"guard-mode", "", 0};
    EXPECT_EQ(chosen_mode_title(guard), "Guard Mode") << "no game type name: the mode's";
    EXPECT_EQ(mode_rules_note({"bare-mode", "", 0}), "") << "a mode that leaves the rules alone";
    // Settings and a seed do not make a mode chosen; the id has to be that of an installed mode,
    // and the texts are empty otherwise.
    const PortModeChoice gone = {"gone-mode", R"({"waves":3})", 4};
    EXPECT_FALSE(mode_chosen(gone));
    EXPECT_EQ(chosen_mode_name(gone), "");
    EXPECT_EQ(chosen_mode_title(gone), "");
    EXPECT_EQ(mode_rules_note(gone), "");

    const std::vector<PortModeGameType> rows = mode_game_types();
    // One row for each installed mode. The sizes must agree before the loop below indexes both
    // lists with the same number.
    ASSERT_EQ(rows.size(), installed_modes().modes.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, installed_modes().modes[i].id) << "the mode list's order";
    }
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [](const PortModeGameType& row) { return row.id == "demo-mode"; });
    // The checks after this read through the iterator, so a missing row has to end the test.
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(found->name, "Guarded Game");
    EXPECT_EQ(found->tag, "GG");
    EXPECT_EQ(found->line, "Guards for the computers, rolled before the game.");
    EXPECT_EQ(found->plays, 10) << "Use Map Settings";
}

}  // namespace
