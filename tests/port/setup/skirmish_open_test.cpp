// The skirmish set-up's opening: the states kept per context, the game type list, the switches read at the
// first opening and the opening's log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/folders.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/mods_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using skirmish_stage::log_lines;
using skirmish_stage::SkirmishStage;

constexpr PortSetupContext kRoomHost = {"lan", "A match in the room", "Start Match",
                                        "The seats, the game options and who is in the room come next, then "
                                        "Start Match.",
                                        1};

class SkirmishOpen : public SkirmishStage {
protected:
    std::vector<std::string> type_names() const {
        std::vector<std::string> names;
        for (const PortGameTypeEntry& t : skirmish_game_types()) {
            names.push_back(t.name);
        }
        return names;
    }
    void choose(const std::string& list_name) {
        const int32_t at = entry(list_name);
        ASSERT_GE(at, 0) << list_name;
        skirmish_select_map(at);
    }
};

TEST_F(SkirmishOpen, EachContextComesBackAsItWasLeft) {
    skirmish_open(4, nullptr);
    // a fresh run: the last Melee entry, the map page, the default speed
    EXPECT_EQ(type_names(), (std::vector<std::string>{"Melee", "Free For All", "Team Match", "One on One",
                                                      "Use Map Settings", "Teams", "Added", "Split"}));
    EXPECT_EQ(skirmish_game_types()[static_cast<size_t>(skirmish_game_type_index())].name, "Melee");
    EXPECT_EQ(skirmish_state().page, 0);
    EXPECT_EQ(skirmish_state().speed, 4);
    EXPECT_EQ(skirmish_game_types()[2].team_match, 1);
    choose("(4)Broad.kxm");
    skirmish_state_mutable().map_filter = 3;
    const std::string chosen            = skirmish_state().map.path;
    ASSERT_EQ(skirmish_state().slots.size(), 4u);

    // the same context again restores nothing
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_state().map_filter, 3);
    EXPECT_EQ(skirmish_state().map.path, chosen);
    EXPECT_TRUE(skirmish_saved_copies().empty());

    // a room: its own defaults, and a list of Melee and Free For All only
    skirmish_open(6, &kRoomHost);
    EXPECT_TRUE(skirmish_state().map.path.empty());
    EXPECT_EQ(skirmish_state().map_filter, 0);
    EXPECT_EQ(type_names(), (std::vector<std::string>{"Melee", "Free For All"}));
    choose("(2)Alder.kxm");
    EXPECT_EQ(skirmish_state().slots[1].kind, kSetupSlotOpen) << "a room's seats wait for people";

    // the skirmish again: its map, slots and filter back; the room's state kept under "lan"
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_state().map.path, chosen);
    EXPECT_EQ(skirmish_state().slots.size(), 4u);
    EXPECT_EQ(skirmish_state().map_filter, 3);
    ASSERT_EQ(skirmish_saved_copies().count("lan"), 1u);
    EXPECT_EQ(skirmish_saved_copies().at("lan").slots.size(), 2u);
    EXPECT_EQ(skirmish_state().page, 0) << "no game was started from it";

    // a started game: the next opening shows the set-up page, said in the log line
    skirmish_state_mutable().started_here = 1;
    log_lines.clear();
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_state().page, 1);
    EXPECT_EQ(skirmish_state().started_here, 0);
    EXPECT_TRUE(logged(", back on the set-up")) << (log_lines.empty() ? "" : log_lines.back());
    EXPECT_TRUE(logged("skirmish: ")) << "the opening's line";
}

TEST_F(SkirmishOpen, AnotherProfileGivesSlotZeroItsLastRace) {
    skirmish_open(6, nullptr);
    choose("(2)Alder.kxm");
    ASSERT_EQ(skirmish_state().slots.size(), 2u);
    EXPECT_EQ(skirmish_state().slots[0].race, 1) << "Velkar";
    EXPECT_EQ(skirmish_state().slots[0].kind, kSetupSlotYou);
    skirmish_state_mutable().slots[1].race = 2;
    add_profile("Ash", "skor");
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_state().slots[0].race, 0) << "Skor, the new profile's";
    EXPECT_EQ(skirmish_state().slots[1].race, 2) << "the other slots keep theirs";
    EXPECT_EQ(skirmish_state().slot_owner, "Ash");
}

TEST_F(SkirmishOpen, TheWatchSwitchAsksForAComputersGame) {
    struct Case {
        const char* watch;
        int32_t     speed;
        int32_t     factor;
        int32_t     level0;
        int32_t     level1;
    };
    const Case cases[] = {
        {"10", 6, 16, 0, 0},      {"7", 6, 2, 0, 0},
        {"3", 3, 1, 0, 0},        {"5:4,11", 5, 1, 4, 0},  // a level past 10 is not taken
        {"-2:2,3,9", 6, 1, 2, 3},                          // the list stops at the last slot
        {"x", 0, 1, 0, 0},                                 // not a number: 0
    };
    for (const Case& c : cases) {
        skirmish_reset();
        plat::set_env("VANTRELL_FRONT_MAP", "(2)Alder.kxm");
        plat::set_env("VANTRELL_FRONT_WATCH", c.watch);
        skirmish_open(6, nullptr);
        ASSERT_EQ(skirmish_state().page, 1) << c.watch;
        ASSERT_EQ(skirmish_state().slots.size(), 2u);
        EXPECT_EQ(skirmish_state().slots[0].kind, kSetupSlotComputer) << c.watch;
        EXPECT_EQ(skirmish_state().speed, c.speed) << c.watch;
        EXPECT_EQ(skirmish_watch_factor(), c.factor) << c.watch;
        EXPECT_EQ(skirmish_state().slots[0].level, c.level0) << c.watch;
        EXPECT_EQ(skirmish_state().slots[1].level, c.level1) << c.watch;
        EXPECT_EQ(skirmish_result(), kSkirmishPrepared) << c.watch << ": the watched game is made";
        EXPECT_TRUE(logged("skirmish: VANTRELL_FRONT_WATCH: 1 computer")) << c.watch;
    }
    // read at the first opening only
    skirmish_state_mutable().slots[0].kind = kSetupSlotYou;
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_state().slots[0].kind, kSetupSlotYou);

    // The mutators switch is read before the watch starts the game, which then plays them.
    TearDown();
    SetUp();
    plat::set_env("VANTRELL_FRONT_MAP", "(2)Alder.kxm");
    plat::set_env("VANTRELL_FRONT_MUTATORS", "0:minerals=200,workers=6");
    plat::set_env("VANTRELL_FRONT_WATCH", "10");
    skirmish_open(6, nullptr);
    ASSERT_EQ(skirmish_result(), kSkirmishPrepared);
    EXPECT_EQ(skirmish_state().mutators.minerals, 200);
    const GameSetupExtras& record = game_setup_extras();
    EXPECT_EQ(record.mutators_set, 1) << "the started game's record holds the mutators";
    EXPECT_EQ(record.mutators.minerals, 200);
    EXPECT_EQ(record.mutators.workers, 6);
}

TEST_F(SkirmishOpen, TheMapSwitchChoosesByTheEndOfTheFileName) {
    struct Case {
        const char* map;
        int32_t     page;
        const char* folder;
        const char* title;
    };
    const Case cases[] = {
        {"alder.KXM", 1, "maps", "Map (2)Alder.kxm"},
        {"Fens\\(2)Reed.kxm", 1, "maps\\Fens", "Map (2)Reed.kxm"},
        {"nothing.kxm", 0, "maps", ""},
        {"Gone\\(2)Reed.kxm", 0, "maps\\Gone", ""},
    };
    for (const Case& c : cases) {
        skirmish_reset();
        mutators_panel_select_row(0);
        plat::set_env("VANTRELL_FRONT_MAP", c.map);
        plat::set_env("VANTRELL_FRONT_MUTATORS", "12:minerals=x2");
        skirmish_open(6, nullptr);
        EXPECT_EQ(skirmish_state().page, c.page) << c.map;
        EXPECT_EQ(skirmish_state().browsed_folder, c.folder) << c.map;
        EXPECT_EQ(skirmish_state().map.title, c.title) << c.map;
        if (c.page == 1) {
            EXPECT_EQ(skirmish_options_tab(), 1) << "the mutators tab";
            EXPECT_EQ(mutators_panel_state().selected_row, kRowRich) << "display position 2 (12 mod 10)";
            EXPECT_FALSE(mutators_are_classic(skirmish_state().mutators));
        } else {
            EXPECT_TRUE(mutators_are_classic(skirmish_state().mutators)) << "read only on the set-up page";
        }
    }
}

// The chosen mode outlives the run in the settings; within a run, a mode the player left keeps its settings
// for when the player comes back to it.
TEST_F(SkirmishOpen, TheSavedModeComesBackAndAnotherChoiceIsSaved) {
    test_support::TestModsFolder mods;
    std::string                  error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    rescan_mods();
    save_mode_choice({"demo-mode", R"({"waves":5})", 42});
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_mode().id, "demo-mode");
    EXPECT_EQ(skirmish_mode().settings, R"({"waves":5})");
    EXPECT_EQ(skirmish_mode().seed, 42u);
    ASSERT_GE(skirmish_game_type_index(), 0);
    EXPECT_EQ(skirmish_game_types()[static_cast<size_t>(skirmish_game_type_index())].mode_id, "demo-mode")
        << "the saved mode's game type is the chosen one";
    // the mode switch chooses another mode: the set-up's type follows, and the choice is saved at once
    plat::set_env("VANTRELL_FRONT_MAP", "alder.kxm");
    plat::set_env("VANTRELL_FRONT_MODE", "0:enemy-mode");
    skirmish_open(6, nullptr);
    ASSERT_EQ(skirmish_state().page, 1);
    EXPECT_EQ(skirmish_mode().id, "enemy-mode");
    EXPECT_EQ(skirmish_mode().settings, "");
    EXPECT_EQ(skirmish_mode().seed, 0u) << "a new mode's seed is drawn at start";
    EXPECT_EQ(skirmish_game_types()[static_cast<size_t>(skirmish_game_type_index())].mode_id, "enemy-mode");
    EXPECT_EQ(skirmish_options_tab(), 2);
    EXPECT_TRUE(logged("skirmish: mode: enemy-mode, seed 0"));
    const PortModeChoice saved = load_mode_choice();
    EXPECT_EQ(saved.id, "enemy-mode");
    EXPECT_EQ(saved.settings, "");
    // back to the first mode: its settings of this run come back
    PortModeChoice& chosen = skirmish_live().mode;
    choose_mode(chosen, "demo-mode");
    EXPECT_EQ(chosen.settings, R"({"waves":5})");
    EXPECT_EQ(load_mode_choice().settings, R"({"waves":5})");
}

TEST_F(SkirmishOpen, TheCommandLinesModeComesBeforeTheSavedOne) {
    test_support::TestModsFolder mods;
    std::string                  error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    rescan_mods();
    save_mode_choice({"demo-mode", R"({"waves":5})", 42});
    // what the command line's mode options give, as a game's set-up record holds them
    set_mode_choice({"enemy-mode", R"({"difficulty":"normal","guards":false,"waves":1})", 8});
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_mode().id, "enemy-mode");
    EXPECT_EQ(skirmish_mode().settings, R"({"guards":false})") << "only what differs from the mode's own";
    EXPECT_EQ(skirmish_mode().seed, 8u);
    EXPECT_EQ(load_mode_choice().id, "demo-mode") << "taking it saves nothing";
}

TEST_F(SkirmishOpen, ASavedModeThatIsNotOfferedOpensWithoutAModeAndStaysSaved) {
    test_support::TestModsFolder mods;
    std::string                  error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    rescan_mods();
    // needy-mode is installed but needs a mod that is not, so the game type list leaves it out
    save_mode_choice({"needy-mode", R"({"rounds":2})", 6});
    skirmish_state_mutable().game_type_name = "Melee";  // a classic type, not a fresh run's mode entry
    skirmish_open(6, nullptr);
    EXPECT_EQ(skirmish_mode().id, "");
    EXPECT_EQ(skirmish_mode().settings, "");
    ASSERT_GE(skirmish_game_type_index(), 0);
    EXPECT_EQ(skirmish_game_types()[static_cast<size_t>(skirmish_game_type_index())].mode_id, "");
    const PortModeChoice saved = load_mode_choice();
    EXPECT_EQ(saved.id, "needy-mode") << "opening chose nothing, so nothing of the saved choice is lost";
    EXPECT_EQ(saved.settings, R"({"rounds":2})");
    EXPECT_EQ(saved.seed, 6u);
}

}  // namespace
