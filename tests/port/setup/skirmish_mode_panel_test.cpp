// The game-mode panel inside the skirmish set-up run in the test's process: the mode's tab (M) holds the
// mode's box and its map panel where the options and the map's column stand, its keys change the choice and
// log it, Escape and the card's button move between it and the game options, whose card sums the changes up,
// and Start hands the panel's settings to the game.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/data/port_mode_choice.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_live.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/mods_folder.h"

namespace {

using skirmish_stage::SkirmishStage;

constexpr int32_t kEscape = 27, kRight = 0x27, kDown = 0x28;

// A number "waves" (1 to 9 by 2, based on 3), a toggle "walls" and a seed, played as Melee.
const char* const kManifest = R"({"id": "tab-mode", "name": "Tab Mode", "version": "1", "kind": "mode",
  "mode": {"line": "A line.", "players": [1, 8], "game_type": {"name": "Tab Game", "tag": "TB", "plays": "Melee"},
    "settings": [
      {"id": "waves", "kind": "number", "name": "Waves", "min": 1, "max": 9, "step": 2, "base": 3},
      {"id": "walls", "kind": "toggle", "name": "Walls"},
      {"id": "roll", "kind": "seed", "name": "Roll"}]}})";

class SetupModePanel : public SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        mods_.emplace();
        mods_->add("tab-mode", kManifest);
        plat::set_env("VANTRELL_FRONT_MAP", "(2)Alder.kxm");
        plat::set_env("VANTRELL_FRONT_MODE", "1:tab-mode");
        skirmish_open(6, nullptr);
        ASSERT_EQ(skirmish_state().page, 1);
        frame();
        frame();
    }
    void TearDown() override {
        mods_.reset();
        reset_mode_panel();
        SkirmishStage::TearDown();
    }
    std::optional<test_support::TestModsFolder> mods_;
};

TEST_F(SetupModePanel, TheTabHoldsTheBoxAndTheMapPanelAndItsKeysChangeTheChoice) {
    ASSERT_EQ(skirmish_mode().id, "tab-mode");
    EXPECT_EQ(skirmish_options_tab(), 2) << "the switch opens the mode's tab";
    EXPECT_EQ(skirmish_mode_focus(), 1) << "on the row it names";
    EXPECT_TRUE(shown("skmodebox") && shown("skmodeinfo") && shown("skmodepic"));
    EXPECT_FALSE(shown("skopts") || shown("skinfo")) << "in place of the options and the map's column";
    struct Step {
        int32_t     key;
        int32_t     tab;
        std::string settings;
        const char* logged;  // null: nothing
    };
    const Step steps[] = {
        {kRight, 2, R"({"walls":true})", "skirmish: mode: tab-mode {\"walls\":true}, seed 0"},
        {kDown, 2, R"({"walls":true})", nullptr},  // to the seed's row
        {kDown, 2, R"({"walls":true})", nullptr},  // round to waves
        {kRight, 2, R"({"waves":5,"walls":true})",
         "skirmish: mode: tab-mode {\"waves\":5,\"walls\":true}, seed 0"},
        {kEscape, 0, R"({"waves":5,"walls":true})", nullptr},
        {'M', 2, R"({"waves":5,"walls":true})", nullptr},
        {'R', 2, "", "skirmish: mode: tab-mode, seed 0"},
        {'M', 0, "", nullptr},
    };
    for (const Step& s : steps) {
        skirmish_stage::log_lines.clear();
        key(s.key);
        frame();
        EXPECT_EQ(skirmish_options_tab(), s.tab) << s.key;
        EXPECT_EQ(skirmish_mode().settings, s.settings) << s.key;
        if (s.logged != nullptr) {
            EXPECT_TRUE(logged(s.logged)) << s.logged;
        }
    }
    EXPECT_TRUE(shown("skopts") && shown("skinfo"));
    EXPECT_FALSE(shown("skmodebox"));
}

TEST_F(SetupModePanel, TheCardSumsUpTheChangesAndItsButtonOpensTheTab) {
    key(kRight);  // walls on
    key(kEscape);
    frame();
    ASSERT_EQ(skirmish_options_tab(), 0);
    ASSERT_TRUE(shown("skmodecard"));
    EXPECT_TRUE(shown("skmodechip", 0));
    EXPECT_FALSE(shown("skmodechip", 1)) << "one change, one chip";
    click("skmodego");
    frame();
    EXPECT_EQ(skirmish_options_tab(), 2);
    EXPECT_TRUE(shown("skmodebox"));
}

TEST_F(SetupModePanel, StartHandsThePanelsSettingsToTheGame) {
    key(kRight);  // walls on
    frame();
    type("31");
    frame();
    ASSERT_EQ(skirmish_mode().seed, 31u);
    key(kEscape);
    key('G');
    ASSERT_EQ(skirmish_result(), kSkirmishPrepared) << skirmish_error_line();
    EXPECT_EQ(mode_options().id, "tab-mode");
    EXPECT_EQ(mode_options().settings, R"({"walls":true})");
    EXPECT_EQ(mode_options().seed, 31u);
}

TEST_F(SetupModePanel, AGuestsPanelIsLockedAndItsKeysChangeNothing) {
    skirmish_live().mode.settings = R"({"waves":7})";
    const PortSetupContext guest  = {"modeguest", "Room", "Ready", "", 2};
    skirmish_live().context       = &guest;
    frame();
    frame();
    EXPECT_TRUE(shown("skmodeseed", 2));
    click("skmodepick", 0);
    EXPECT_TRUE(front_open_dropdown().empty()) << "a guest's drop-downs are locked";
    key(kRight);
    key('R');
    EXPECT_EQ(skirmish_mode().settings, R"({"waves":7})");
    skirmish_live().context = nullptr;
}

}  // namespace
