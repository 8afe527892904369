// The installed game modes: "mode" blocks read into their manifests or left out with their reasons and log
// lines, the settings texts made whole in the declared order (the same bytes under a locale with a decimal
// comma), and the list kept until the mod list's entry count changes, each from a mods folder the test
// writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/data/port_modes.h"
#include "tests/support/child_process.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// The upper end of int32, where a player count too large for the type is held.
constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

// The mods folder does not exist until a test calls fresh(), only() or demo_mode(), and each of
// these calls replaces the one before it. The settings store lives for the whole test, and the
// mods log is read from its folder.
class Modes : public ::testing::Test {
protected:
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines of the mods log that begin "modes: ", written since `before` was the whole log.
    std::vector<std::string> mode_lines_since(const std::string& before) const {
        std::vector<std::string> lines;
        // This counts on the log only growing: `before` must be an earlier reading of the same
        // log, so that cutting off its length leaves just the new text. If the log had become
        // shorter than `before`, substr would throw.
        std::istringstream       added(log().substr(before.size()));
        for (std::string line; std::getline(added, line);) {
            if (line.rfind("modes: ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    test_support::TestModsFolder& fresh() {
        // The old folder is destroyed before the new one is built. Assigning the new pointer alone
        // would do it in the other order, with the old folder's destructor running after the new
        // one's constructor. A reference from an earlier call is dead from here on.
        mods_.reset();
        mods_ = std::make_unique<test_support::TestModsFolder>();
        return *mods_;
    }
    // The mode mod "m" (named "Mode M", version 1, line "A mod line.") with this "mode" block, alone in a
    // fresh mods folder beside the mods of `others` ("<folder>": manifest).
    void only(const std::string& block, const std::vector<std::pair<std::string, std::string>>& others = {}) {
        // The block is pasted into the manifest as it stands, so it must be JSON text by itself; a
        // mistake in it would spoil the whole manifest and not just the "mode" member.
        test_support::TestModsFolder& mods = fresh();
        for (const auto& [folder, manifest] : others) {
            mods.add(folder, manifest);
        }
        mods.add("m", R"({"id": "m", "name": "Mode M", "version": "1", "kind": "mode", "line": "A mod line.",
                          "mode": )" +
                          block + "}");
    }
    // The fixture's demo mode, read from the fixture's mods folder.
    const PortModeManifest& demo_mode() {
        test_support::TestModsFolder& mods = fresh();
        std::string                   error;
        EXPECT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
        // The fixture writes its files straight to disk and not through the folder object's add(),
        // so the mod list is told to read the folder again before the mode is looked up.
        rescan_mods();
        const PortModeManifest* mode = find_mode("demo-mode");
        EXPECT_NE(mode, nullptr);
        // The function returns a reference, so when the mode is missing it needs an object that
        // outlives the call. The failure is already recorded, and the test continues with an empty
        // manifest instead of following a null pointer.
        static const PortModeManifest none;
        return mode != nullptr ? *mode : none;
    }

    test_support::TestSettingsStore               settings_;
    std::unique_ptr<test_support::TestModsFolder> mods_;
};

// A mode of one setting of this JSON text.
std::string one_setting(const std::string& setting) {
    // For example {"id": "s", "kind": "seed"} becomes {"settings": [{"id": "s", "kind": "seed"}]}.
    return R"({"settings": [)" + setting + "]}";
}

TEST_F(Modes, EachBlockGivesItsManifestOrItsReasonAndLogLine) {
    using Check        = std::function<void(const PortModeManifest&)>;
    // These helpers build checks that run later, from the loop at the end of the test. The inner
    // lambdas therefore copy what they need: the helper's parameters are gone by the time a check
    // is called.
    const auto players = [](int32_t least, int32_t most) -> Check {
        return [=](const PortModeManifest& m) {
            // Each end is first cut toward zero and held to int32, then the min is raised to at
            // least 1 and the max to at least the min. So [0, 0] gives 1 and 1, [5, 2] gives 5 and
            // 5, and [1e300, -1e300] gives the int32 maximum twice. Anything but two elements
            // keeps 1 to 8.
            EXPECT_EQ(m.min_players, least);
            EXPECT_EQ(m.max_players, most);
        };
    };
    const auto type = [](int32_t game_type) -> Check {
        // The name is matched without regard to case. An unknown one still lists the mode, as type
        // 2 and with a log line of its own, while an empty or non-text one gives type 2 silently.
        return [=](const PortModeManifest& m) { EXPECT_EQ(m.game_type, game_type); };
    };
    const auto setting = [](const std::function<void(const PortModeSetting&)>& check) -> Check {
        return [=](const PortModeManifest& m) {
            // An ASSERT leaves just the function it stands in, here the lambda. It keeps
            // settings[0] from being read out of an empty list, and the loop that called the check
            // carries on with the log line.
            ASSERT_EQ(m.settings.size(), 1u);
            check(m.settings[0]);
        };
    };
    const auto base = [&](const std::string& text) -> Check {
        return setting([=](const PortModeSetting& s) { EXPECT_EQ(s.base, text); });
    };
    // The members with defaults let a row stop after its check. A nullptr in the check's place
    // makes an empty std::function, which the loop takes to mean that the mode must be left out
    // for the given reason.
    const struct {
        const char* what;
        std::string block;
        Check       check;               // the listed manifest; null: the mode is left out
        std::string reason        = {};  // of a mode left out
        std::string line          = {};  // a further "modes: " line the reading logs, before the mode's own
        std::string more_folder   = {};  // another mod in the folder ("" none), with `more_manifest`
        std::string more_manifest = {};
    } cases[] = {
        {"an empty block takes every default, the game type's names the mod's name", "{}",
         [](const PortModeManifest& m) {
             EXPECT_EQ(m.id, "m");
             EXPECT_EQ(m.name, "Mode M");
             EXPECT_EQ(m.version, "1");
             EXPECT_EQ(m.line, "A mod line.");
             EXPECT_EQ(m.about, "");
             // With no "game_type" in the block, both the listed name and the tag fall back to the
             // mod's name.
             EXPECT_EQ(m.game_type_name, "Mode M");
             EXPECT_EQ(m.game_type_tag, "Mode M");
             EXPECT_EQ(m.game_type, 2);
             EXPECT_EQ(m.needs, "any race");
             EXPECT_EQ(m.min_players, 1);
             EXPECT_EQ(m.max_players, 8);
             EXPECT_FALSE(m.enemy_player);
             EXPECT_TRUE(m.sim);
             EXPECT_TRUE(m.notes.empty());
             EXPECT_TRUE(m.settings.empty());
             EXPECT_TRUE(m.presets.empty());
             EXPECT_EQ(m.preview, "");
             EXPECT_TRUE(m.available);
             // This is a position in mod_list().mods, counted from 0. Two entries stand before "m"
             // there even though it is the only folder the test added.
             EXPECT_EQ(m.mod_index, 2);
             EXPECT_EQ(m.mod_folder.substr(m.mod_folder.size() - 2), "m/");
             EXPECT_EQ(mode_base_settings_text(m), "{}");
         }},
        {"the block's own texts replace the mod's",
         R"({"line": "Its own line.", "about": "All of it.", "preview": "show",
             "game_type": {"name": "Listed", "tag": "L", "plays": "greed"}})",
         [](const PortModeManifest& m) {
             EXPECT_EQ(m.line, "Its own line.");
             EXPECT_EQ(m.about, "All of it.");
             EXPECT_EQ(m.preview, "show");
             EXPECT_EQ(m.game_type_name, "Listed");
             EXPECT_EQ(m.game_type_tag, "L");
             // A name in lower case finds its row, and the row's number is what the manifest
             // keeps.
             EXPECT_EQ(m.game_type, 6);
         }},
        {"players [0, 0] are raised to one", R"({"players": [0, 0]})", players(1, 1)},
        {"a max below the min is raised to it", R"({"players": [5, 2]})", players(5, 5)},
        {"fractions are cut toward zero", R"({"players": [2.9, 6.99]})", players(2, 6)},
        {"an array of one element keeps 1 to 8", R"({"players": [4]})", players(1, 8)},
        {"an array of three keeps 1 to 8", R"({"players": [2, 3, 4]})", players(1, 8)},
        {"a number keeps 1 to 8", R"({"players": 2})", players(1, 8)},
        {"an object of two members counts as two absent elements", R"({"players": {"a": 3, "b": 4}})",
         players(1, 8)},
        {"a text element takes that end's default", R"({"players": ["3", 4]})", players(1, 4)},
        {"numbers past int32 hold its ends", R"({"players": [1e300, -1e300]})", players(kMost, kMost)},
        {"the reader's infinities reach the block as nulls", R"({"players": [-1e400, 1e400]})",
         players(1, 8)},
        {"\"plays\" in capitals matches its row", R"({"game_type": {"plays": "USE MAP SETTINGS"}})",
         type(10)},
        {"the last row is 15", R"({"game_type": {"plays": "Top vs Bottom"}})", type(15)},
        {"an empty \"plays\" is melee without a line", R"({"game_type": {"plays": ""}})", type(2)},
        {"a \"plays\" of another kind counts as absent", R"({"game_type": {"plays": 10}})", type(2)},
        {"an unknown \"plays\" is melee with its line", R"({"game_type": {"plays": "Blitz Run"}})", type(2),
         "", "modes: m's \"plays\": Blitz Run is no game type, so it is played as Melee"},
        {"only a JSON false makes \"sim\" false and only true \"enemy_player\" true",
         R"({"sim": 0, "enemy_player": "yes"})",
         [](const PortModeManifest& m) {
             // Each flag leaves its default for one exact JSON value: false for "sim", true for
             // "enemy_player". The 0 and the "yes" are neither, so both defaults stay.
             EXPECT_TRUE(m.sim);
             EXPECT_FALSE(m.enemy_player);
         }},
        {"a JSON false and true", R"({"sim": false, "enemy_player": true})",
         [](const PortModeManifest& m) {
             EXPECT_FALSE(m.sim);
             EXPECT_TRUE(m.enemy_player);
         }},
        {"notes that are no texts are empty notes, an object's members too",
         R"({"notes": ["first", 3, null, "last"]})",
         [](const PortModeManifest& m) {
             // An entry that is no text becomes an empty note and is not dropped, so four entries
             // stay four and "last" keeps its place.
             EXPECT_EQ(m.notes, (std::vector<std::string>{"first", "", "", "last"}));
         }},
        {"notes as an object", R"({"notes": {"a": "x", "b": "y"}})",
         [](const PortModeManifest& m) {
             // An object counts by its number of members, but reading it by position finds
             // nothing. Two members thus give two empty notes, and the texts x and y are lost.
             // "players" and "settings" treat an object the same way.
             EXPECT_EQ(m.notes, (std::vector<std::string>{"", ""}));
         }},
        {"a min above the max leaves the mode out",
         one_setting(R"({"id": "rounds", "kind": "number", "min": 5, "max": 1})"), nullptr,
         "a setting of rounds takes a min at or below its max and a step above 0"},
        {"so does a step of 0", one_setting(R"({"id": "rounds", "kind": "number", "step": 0})"), nullptr,
         "a setting of rounds takes a min at or below its max and a step above 0"},
        {"a min past the double's range reaches the block as null, so the default",
         one_setting(R"({"id": "rounds", "kind": "number", "min": -1e400})"), base("0")},
        {"a number takes min, max, step and unit; its base is the min in ten digits",
         one_setting(
             R"({"id": "waves", "kind": "number", "min": 0.25, "max": 9, "step": 0.5, "unit": "waves"})"),
         setting([](const PortModeSetting& s) {
             EXPECT_EQ(s.min, 0.25);
             EXPECT_EQ(s.max, 9.0);
             EXPECT_EQ(s.step, 0.5);
             EXPECT_EQ(s.unit, "waves");
             // Without a "base" of its own, a number starts at its min, written with ten
             // significant digits and no trailing zeros. The large min in a later row shows the
             // cost: 12345678901234 becomes 1.23456789e+13, which reads back as 12345678900000.
             EXPECT_EQ(s.base, "0.25");
         })},
        {"a number's defaults are 0 to 100 in steps of 1",
         one_setting(R"({"id": "n", "kind": "number", "min": "5"})"), setting([](const PortModeSetting& s) {
             // The min was given as the text "5", which is not a number, so the default 0 stands,
             // and the base follows the min in use and not the text.
             EXPECT_EQ(s.min, 0.0);
             EXPECT_EQ(s.max, 100.0);
             EXPECT_EQ(s.step, 1.0);
             EXPECT_EQ(s.base, "0");
         })},
        {"a large min is written in exponent form",
         one_setting(R"({"id": "n", "kind": "number", "min": 12345678901234, "max": 1e20})"),
         base("1.23456789e+13")},
        {"a choice of two texts: names equal to the ids, the base the first id",
         one_setting(R"({"id": "side", "kind": "choice", "choices": ["north", "south"]})"),
         setting([](const PortModeSetting& s) {
             EXPECT_EQ(s.name, "side");
             EXPECT_EQ(s.choice_ids, (std::vector<std::string>{"north", "south"}));
             ASSERT_EQ(s.choices.size(), 2u);
             EXPECT_EQ(s.choices[0].name, "north");
             EXPECT_EQ(s.choices[1].name, "south");
             EXPECT_EQ(s.choices[1].line, "");
             EXPECT_FALSE(s.choices[1].hard);
             // A base is kept as JSON text, quotes included, so it can be placed in a settings
             // text as it is.
             EXPECT_EQ(s.base, "\"north\"");
         })},
        {"a choice object's fields, hard only when true",
         one_setting(R"({"id": "side", "kind": "choice", "name": "Side", "group": "G", "gist": "Which side",
                         "effect": "e", "read": "r", "shown": "s",
                         "choices": [{"id": "a", "name": "A", "line": "first", "hard": true},
                                     {"id": "b", "hard": 1}]})"),
         setting([](const PortModeSetting& s) {
             EXPECT_EQ(s.name, "Side");
             EXPECT_EQ(s.group, "G");
             EXPECT_EQ(s.gist, "Which side");
             // Each of the three fields holds a different letter, so joining them checks all three
             // at once and would also show two of them exchanged.
             EXPECT_EQ(s.effect + s.read + s.shown, "ers");
             ASSERT_EQ(s.choices.size(), 2u);
             EXPECT_EQ(s.choices[0].line, "first");
             EXPECT_TRUE(s.choices[0].hard);
             EXPECT_EQ(s.choices[1].name, "b");
             // A "hard" of 1 is not the JSON true, so it does not count.
             EXPECT_FALSE(s.choices[1].hard);
         })},
        {"a list reads \"items\", not \"choices\", and its base is []",
         one_setting(R"({"id": "l", "kind": "list", "items": ["x"], "choices": ["a", "b"]})"),
         setting([](const PortModeSetting& s) {
             EXPECT_EQ(s.choice_ids, (std::vector<std::string>{"x"}));
             // A choice starts at its first id, but a list starts with nothing picked.
             EXPECT_EQ(s.base, "[]");
         })},
        {"a list with only \"choices\" has none",
         one_setting(R"({"id": "l", "kind": "list", "choices": ["a"]})"), nullptr,
         "a setting of l has no choices"},
        {"a choice without choices", one_setting(R"({"id": "c", "kind": "choice"})"), nullptr,
         "a setting of c has no choices"},
        {"a choice without an id",
         one_setting(R"({"id": "c", "kind": "choice", "choices": ["a", {"name": "B"}]})"), nullptr,
         "a setting of c has a choice with no id"},
        {"a choice that is a number has no id",
         one_setting(R"({"id": "t", "kind": "toggle", "choices": [7]})"), nullptr,
         "a setting of t has a choice with no id"},
        {"a toggle's base is false, a seed's 0", R"({"settings": [{"id": "t", "kind": "toggle"}]})",
         base("false")},
        {"a seed", one_setting(R"({"id": "s", "kind": "seed"})"), base("0")},
        {"a base is kept as its JSON, null included",
         one_setting(R"({"id": "s", "kind": "seed", "base": null})"), base("null")},
        {"an object base",
         one_setting(R"({"id": "c", "kind": "choice", "choices": ["a"], "base": {"x": [1, 2.5]}})"),
         base(R"({"x":[1,2.5]})")},
        {"a setting without a kind", one_setting(R"({"id": "s"})"), nullptr,
         "a setting of s is a choice, a toggle, a number, a list or a seed, not nothing"},
        {"a kind of none of the five", one_setting(R"({"id": "s", "kind": "slider"})"), nullptr,
         "a setting of s is a choice, a toggle, a number, a list or a seed, not slider"},
        {"a setting without an id", one_setting(R"({"kind": "seed"})"), nullptr, "a setting of has no id"},
        {"an empty id", one_setting(R"({"id": "", "kind": "seed"})"), nullptr, "a setting of has no id"},
        {"settings as an object of absent settings", R"({"settings": {"a": {"id": "a", "kind": "seed"}}})",
         nullptr, "a setting of has no id"},
        {"two settings with one id",
         R"({"settings": [{"id": "s", "kind": "seed"}, {"id": "s", "kind": "toggle"}]})", nullptr,
         "two settings use the id s"},
        {"a preset without an id", R"({"presets": [{"id": "a"}, {"name": "B"}]})", nullptr,
         "a preset has no id"},
        {"a preset whose id is no text", R"({"presets": [{"id": 3}]})", nullptr, "a preset has no id"},
        {"presets with one id are both kept; values that are no object give {}",
         R"({"presets": [{"id": "p", "values": {"a": 1}}, {"id": "p", "name": "Second", "line": "l",
                         "values": [1]}]})",
         [](const PortModeManifest& m) {
             // Two presets may share an id, unlike two settings, which leave the mode out.
             ASSERT_EQ(m.presets.size(), 2u);
             EXPECT_EQ(m.presets[0].name, "p");
             EXPECT_EQ(m.presets[0].values, R"({"a":1})");
             EXPECT_EQ(m.presets[1].name, "Second");
             EXPECT_EQ(m.presets[1].line, "l");
             // The values were an array. That is replaced by an empty object, so a preset's values
             // can be read as an object whatever the manifest held.
             EXPECT_EQ(m.presets[1].values, "{}");
         }},
        {"\"needs\" of a mod not installed lists the mode as not available", R"({"needs": "absent-mod"})",
         [](const PortModeManifest& m) {
             // A missing mod does not leave the mode out. It stays in the list, marked as not
             // available and with a reason to show, and its log line ends in "(not available)".
             EXPECT_FALSE(m.available);
             EXPECT_EQ(m.unavailable_reason, "it needs the mod absent-mod, which is not installed");
         }},
        {"\"needs\" of an installed mod", R"({"needs": "base"})",
         [](const PortModeManifest& m) {
             // The need is met by the mod's id, "base", and not by the name of its folder, which
             // is "base-folder".
             EXPECT_TRUE(m.available);
             EXPECT_EQ(m.unavailable_reason, "");
         },
         "", "", "base-folder", R"({"id": "base"})"},
        {"\"any race\" and \"\" need nothing", R"({"needs": ""})",
         [](const PortModeManifest& m) { EXPECT_TRUE(m.available); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log goes on growing from row to row, so its state is noted before the folder is
        // changed and the lines of this row can be told from the earlier ones.
        const std::string before = log();
        if (c.more_folder.empty()) {
            only(c.block);
        } else {
            only(c.block, {{c.more_folder, c.more_manifest}});
        }
        // Asking for the list is what makes it read the folder and write its lines, so this has to
        // come before the log is looked at.
        const PortModeList&      list  = installed_modes();
        std::vector<std::string> lines = mode_lines_since(before);
        if (!c.line.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), c.line);
            // The further line is taken away once checked, so the rule below is the same for each
            // row: exactly one line per mode, whether it was listed or left out.
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 1u) << log().substr(before.size());
        if (!c.check) {
            EXPECT_TRUE(list.modes.empty());
            EXPECT_EQ(find_mode("m"), nullptr);
            EXPECT_EQ(lines[0], "modes: m is left out: " + c.reason);
            continue;
        }
        ASSERT_EQ(list.modes.size(), 1u);
        const PortModeManifest& m = list.modes[0];
        // The addresses are compared, so find_mode must return the list's own entry and not a
        // copy.
        EXPECT_EQ(find_mode("m"), &m);
        c.check(m);
        // The line is built from the manifest just checked, so the log and the list must agree. An
        // empty block gives "modes: m, 0 settings, 0 presets, 1 to 8 players, listed as Mode M
        // (Mode M) and played as type 2".
        const std::string told = "modes: m, " + std::to_string(m.settings.size()) + " settings, " +
                                 std::to_string(m.presets.size()) + " presets, " +
                                 std::to_string(m.min_players) + " to " + std::to_string(m.max_players) +
                                 " players, listed as " + m.game_type_name + " (" + m.game_type_tag +
                                 ") and played as type " + std::to_string(m.game_type) +
                                 (m.available ? "" : " (not available)");
        EXPECT_EQ(lines[0], told);
    }
}

TEST_F(Modes, ABlockHandedOverWithInfinitiesIsHeldToFiniteValues) {
    // The mod list writes a block back as JSON, infinities as nulls; a block handed to the reader as it was
    // written keeps the reader's infinities, which must neither convert undefined nor become a base.
    PortMod mod;
    mod.id         = "inf";
    mod.name       = "Inf";
    // 1e400 is beyond the range of a double and reads as infinity. The same kind of block going
    // through the mod list would arrive as nulls and take the defaults 1 to 8.
    mod.mode_block = R"({"players": [-1e400, 1e400]})";
    PortModeManifest out;
    std::string      reason;
    ASSERT_TRUE(read_mode_manifest(mod, 0, out, reason)) << reason;
    // Minus infinity is held to the lowest int32 and then raised to 1; plus infinity stops at the
    // highest int32. Converting an infinity to an integer directly is undefined in C++, so the
    // holding has to come first.
    EXPECT_EQ(out.min_players, 1);
    EXPECT_EQ(out.max_players, kMost);
    // With the other two at their defaults of 0, 100 and 1, none of these breaks the rule that the
    // min is at or below the max and the step above 0. A separate test for finite numbers is what
    // refuses them, with its own reason.
    for (const char* number : {R"("min": -1e400)", R"("max": 1e400)", R"("step": 1e400)"}) {
        SCOPED_TRACE(number);
        mod.mode_block = std::string(R"({"settings": [{"id": "n", "kind": "number", )") + number + "}]}";
        EXPECT_FALSE(read_mode_manifest(mod, 0, out, reason));
        EXPECT_EQ(reason, "a setting of n takes finite numbers for its min, max and step");
    }
    mod.mode_block = "[1]";
    EXPECT_FALSE(read_mode_manifest(mod, 0, out, reason));
    EXPECT_EQ(reason, "its \"mode\" is an object");
}

TEST_F(Modes, AnIdOrVersionTooLongForAReplayLeavesTheModeOut) {
    // Each limit is tried on both sides, with the longest length that passes and the first that
    // does not, so a limit moved by one byte in either direction fails a row.
    const struct {
        const char* what;
        std::string folder;  // the mod's id too: the manifest names none
        std::string version;
        std::string reason;  // empty: listed
    } cases[] = {
        {"a 63-byte id is listed", std::string(63, 'i'), "1", ""},
        {"a 64-byte id", std::string(64, 'i'), "1",
         "its id is longer than 63 bytes, which a replay cannot hold"},
        {"a 31-byte version is listed", "v", std::string(31, '9'), ""},
        {"a 32-byte version", "v", std::string(32, '9'),
         "its version is longer than 31 bytes, which a replay cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = log();
        fresh().add(c.folder, R"({"kind": "mode", "version": ")" + c.version + R"(", "mode": {}})");
        // The look-up makes the list read the new folder, so it must come before the log lines are
        // collected.
        const PortModeManifest*  found = find_mode(c.folder);
        std::vector<std::string> lines = mode_lines_since(before);
        ASSERT_EQ(lines.size(), 1u);
        if (c.reason.empty()) {
            ASSERT_NE(found, nullptr);
            // The longest allowed version is kept whole, not cut to fit.
            EXPECT_EQ(found->version, c.version);
            continue;
        }
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(lines[0], "modes: " + c.folder + " is left out: " + c.reason);
    }
}

TEST_F(Modes, TheFixtureModsListTheirModesInTheModListsOrderWithEachLineOnce) {
    test_support::TestModsFolder& mods = fresh();
    std::string                   error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    rescan_mods();
    // Noted after the rescan and before the first use of the list, so that what follows is the
    // output of building the list and nothing earlier.
    const std::string before = log();
    installed_modes();
    installed_modes();  // built once: the second look-up logs nothing
    // The whole vector is compared, which fixes the order and the count as well as the texts: a
    // line logged a second time by the repeated call would fail here.
    EXPECT_EQ(
        mode_lines_since(before),
        (std::vector<std::string>{
            "modes: sprint, 0 settings, 0 presets, 1 to 8 players, listed as Sprint (Sprint) and played as "
            "type 2",
            "modes: broken-mode is left out: a setting of rounds takes a min at or below its max and a step "
            "above 0",
            "modes: demo-mode, 5 settings, 2 presets, 2 to 8 players, listed as Guarded Game (GG) and played "
            "as type 10",
            "modes: enemy-mode, 5 settings, 2 presets, 2 to 8 players, listed as Guarded Game (GG) and "
            "played "
            "as type 10",
            "modes: kindless-mode says \"kind\": \"mode\" and has no \"mode\" block, so it is left out",
            std::string("modes: ") + fixture::kLongIdModeFolder +
                " is left out: its id is longer than 63 bytes, which a replay cannot hold",
            "modes: needy-mode, 0 settings, 0 presets, 2 to 4 players, listed as Needy Mode (Needy Mode) and "
            "played as type 2 (not available)",
            "modes: signal-mode, 0 settings, 0 presets, 1 to 8 players, listed as Signal Mode (Signal Mode) "
            "and played as type 2",
            "modes: tiled-mode, 0 settings, 0 presets, 2 to 8 players, listed as Tiled Mode (Tiled Mode) and "
            "played as type 2",
        }));
    std::vector<std::string> ids;
    for (const PortModeManifest& m : installed_modes().modes) {
        ids.push_back(m.id);
        // The index must lead back to the mod the mode came from. It counts all mods, those
        // without a mode too, so it is not the mode's position in this list.
        EXPECT_EQ(mod_list().mods.at(m.mod_index).id, m.id);
    }
    // Nine folders gave a line, but six modes are listed: broken-mode, kindless-mode and the one
    // with the long id are missing, while needy-mode stays although it is not available.
    EXPECT_EQ(ids, (std::vector<std::string>{"sprint", "demo-mode", "enemy-mode", "needy-mode", "signal-mode",
                                             "tiled-mode"}));
    // Ids are compared exactly.
    EXPECT_EQ(find_mode("Demo-Mode"), nullptr);
    EXPECT_EQ(find_mode("demo-mod"), nullptr);

    const PortModeManifest* demo = find_mode("demo-mode");
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->available);
    EXPECT_FALSE(demo->enemy_player);
    EXPECT_TRUE(find_mode("enemy-mode")->enemy_player);
    EXPECT_EQ(demo->notes.size(), 2u);
    // The bases come out in the order the settings are declared, not in alphabetical order.
    EXPECT_EQ(mode_base_settings_text(*demo),
              R"({"difficulty":"normal","guards":true,"waves":1,"kinds":[],"roll":0})");
    ASSERT_EQ(demo->settings.size(), 5u);
    EXPECT_EQ(demo->settings[0].choice_ids, (std::vector<std::string>{"easy", "normal", "hard"}));
    EXPECT_TRUE(demo->settings[0].choices[2].hard);
    EXPECT_EQ(demo->settings[2].step, 2.0);
    EXPECT_EQ(demo->settings[2].unit, "waves");
    EXPECT_EQ(demo->settings[3].choice_ids, (std::vector<std::string>{"sentry", "runner"}));
    ASSERT_EQ(demo->presets.size(), 2u);
    // A preset's values name just the settings it changes, here two of five, and they need not
    // follow the declared order. They are kept as given and not filled up with the bases.
    EXPECT_EQ(demo->presets[1].values, R"({"waves":9,"difficulty":"hard"})");
}

TEST_F(Modes, TheListIsBuiltAgainOnlyWhenTheModListsCountChanges) {
    test_support::TestModsFolder& mods     = fresh();
    const std::string             manifest = R"({"id": "m", "kind": "mode", "mode": {"players": [%]}})";
    const auto                    with     = [&](const std::string& players) {
        std::string text = manifest;
        // The percent sign marks the place of the two player numbers, so "2, 3" makes "players":
        // [2, 3] and the rest of the manifest stays the same between the versions.
        text.replace(text.find('%'), 1, players);
        return text;
    };
    mods.add("m", with("2, 3"));
    ASSERT_NE(find_mode("m"), nullptr);
    EXPECT_EQ(find_mode("m")->max_players, 3);
    // Rewritten in place and read again: the mod list has the new manifest, but as many entries as before,
    // so the modes stay as they were read, without a line.
    std::string before = log();
    ASSERT_TRUE(plat::write_file_atomic(mods / "m/mod.json", with("2, 6")));
    // The rescan refreshes the mod list itself, so the old max of 3 found next comes from the
    // modes kept beside it, whose test for a change is the number of entries.
    rescan_mods();
    EXPECT_EQ(find_mode("m")->max_players, 3);
    EXPECT_TRUE(mode_lines_since(before).empty());
    // A folder added: the list is read again, the edited manifest with it.
    before = log();
    mods.add("other", R"({"id": "other"})");
    EXPECT_EQ(find_mode("m")->max_players, 6);
    // One line, for "m", which was read anew; the added mod has no mode and so says nothing.
    EXPECT_EQ(mode_lines_since(before).size(), 1u);
    // A folder taken away changes the count too.
    before = log();
    ASSERT_TRUE(plat::remove_file(mods / "m/mod.json"));
    ASSERT_TRUE(plat::remove_directory(mods / "m"));
    // The files were removed directly on disk, so the mod list has to read the folder again before
    // its count can drop.
    rescan_mods();
    EXPECT_EQ(find_mode("m"), nullptr);
    EXPECT_TRUE(installed_modes().modes.empty());
    // The list was built again, but the one mod still there has no mode, so there is nothing to
    // log.
    EXPECT_TRUE(mode_lines_since(before).empty());
}

// The settings texts of the demo mode: its bases, and what normalize_mode_settings makes of texts given.
void expect_settings_texts(const PortModeManifest& demo) {
    const std::string bases = R"({"difficulty":"normal","guards":true,"waves":1,"kinds":[],"roll":0})";
    const struct {
        const char* given;
        // A null stands for the bases, so the rows that change nothing need not repeat them.
        const char* made;
    } cases[] = {
        {"", nullptr},
        {R"({"roll": 9, "waves": 2.5})",
         R"({"difficulty":"normal","guards":true,"waves":2.5,"kinds":[],"roll":9})"},
        {R"({"waves": null})", R"({"difficulty":"normal","guards":true,"waves":null,"kinds":[],"roll":0})"},
        {R"({"other": 1, "guards": "not a toggle", "kinds": ["runner"]})",
         R"({"difficulty":"normal","guards":"not a toggle","waves":1,"kinds":["runner"],"roll":0})"},
        {R"({"waves": 1e300, "roll": -0.125})",
         R"({"difficulty":"normal","guards":true,"waves":1.0000000000000001e+300,"kinds":[],"roll":-0.125})"},
        {"{}", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The declared settings decide what comes out: "other" is dropped, and what is missing
        // takes its base. A value given is kept without a look at its kind, so "guards" may be a
        // text and a null is not replaced. Numbers get up to 17 significant digits, enough to read
        // back the same double, which is why 1e300 becomes 1.0000000000000001e+300.
        EXPECT_EQ(normalize_mode_settings(demo, c.given), c.made == nullptr ? bases : c.made);
    }
}

TEST_F(Modes, SettingsTextsComeOutWholeInTheDeclaredOrder) {
    // This reference may point into the list of modes, so it is used up before only() replaces the
    // folder further down.
    const PortModeManifest& demo = demo_mode();
    ASSERT_EQ(demo.id, "demo-mode");
    // Taken after demo_mode(), because reading the modes logs lines of its own that would
    // otherwise be counted below.
    std::string before = log();
    expect_settings_texts(demo);
    EXPECT_TRUE(mode_lines_since(before).empty()) << "an empty text and objects take no line";
    const struct {
        const char* given;
    } refused[] = {{"[1, 2]"}, {"not json"}, {"\"text\""}, {R"({"waves": )"}};
    // JSON of the wrong kind, an array or a text, is treated like text that does not parse or
    // breaks off: all settings take their bases, and one line repeats the given text as it was.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.given);
        before = log();
        EXPECT_EQ(normalize_mode_settings(demo, r.given), mode_base_settings_text(demo));
        EXPECT_EQ(
            mode_lines_since(before),
            (std::vector<std::string>{std::string("modes: demo-mode's settings do not read as a JSON object, "
                                                  "so every setting takes its base: ") +
                                      r.given}));
    }
    // Values given b then a come out a then b.
    only(R"({"settings": [{"id": "a", "kind": "seed"}, {"id": "b\"q", "kind": "toggle"}]})");
    ASSERT_NE(find_mode("m"), nullptr);
    // The second id contains a quote. It is matched in its plain form and must be escaped again
    // when written, or the result would not be JSON.
    EXPECT_EQ(normalize_mode_settings(*find_mode("m"), R"({"b\"q": true, "a": 4})"),
              R"({"a":4,"b\"q":true})");
    EXPECT_EQ(mode_base_settings_text(*find_mode("m")), R"({"a":0,"b\"q":false})");
}

TEST_F(Modes, SettingsTextsAreTheSameBytesUnderALocaleWithADecimalComma) {
    // A fresh process takes the locale from its environment, as a player's program does at its start; the
    // texts go into replays and must not change with it.
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The locale belongs to the whole process, so it is changed in a child and the other tests
    // keep theirs. LC_ALL is set beforehand because the child inherits it.
    test_support::run_in_child([&] {
        // With an empty name setlocale takes the locale from the environment, and it returns null
        // when that locale is not installed.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "tools/install-deps compiles de_DE.UTF-8";
        char comma[16];
        std::snprintf(comma, sizeof comma, "%.2f", 0.5);
        // This proves that the comma is really in force. Without it the checks below could pass
        // under a locale with a decimal point and show nothing.
        ASSERT_STREQ(comma, "0,50") << "the locale writes a decimal comma";
        only(one_setting(R"({"id": "share", "kind": "number", "min": 0.25, "max": 1})"));
        ASSERT_NE(find_mode("m"), nullptr);
        // Both directions are covered: a base written from the min here, and a number read from a
        // text and written back in the next check. With a comma, 0,25 would no longer be one JSON
        // number.
        EXPECT_EQ(mode_base_settings_text(*find_mode("m")), R"({"share":0.25})");
        EXPECT_EQ(normalize_mode_settings(*find_mode("m"), R"({"share": 0.75})"), R"({"share":0.75})");
        // The demo mode is read again inside the child, so its manifest too is parsed under this
        // locale, and the texts are compared with the same expected bytes as in the test before.
        expect_settings_texts(demo_mode());
    });
    ::unsetenv("LC_ALL");
}

}  // namespace
