// An in-process game stage with the fixture's mods: the demo install written and opened once a test, the
// fixture's mods folder beside it, and on both ends of the test nothing of a mod's data left in the process,
// so that the next test starts as a program that never loaded a mod.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shell/mod_data.h"
#include "engine/units/core/CUnitRequirements.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_scripts.h"
#include "port/formats/port_modsheet.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mods_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace test_support {

// The lines the scripts logged since the last call, without their frames.
struct ScriptLogReader {
    uint64_t                 seen = scripts_log_state.total;
    std::vector<std::string> next() {
        std::vector<std::string> found;
        for (; seen < scripts_log_state.total; ++seen) {
            const auto back = static_cast<size_t>(scripts_log_state.total - 1 - seen);
            if (back >= scripts_log_state.lines.size()) {
                continue;
            }
            const std::string& line = scripts_log_state.lines[scripts_log_state.lines.size() - 1 - back];
            const size_t       at   = line.find(": ");
            found.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return found;
    }
};

class ModGameStage : public ::testing::Test {
protected:
    void SetUp() override {
        forget();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        mods_.use("");
        load_mod_data();
        forget();
    }
    static void forget() {
        reset_mod_tables();
        clear_mod_race_choices();
        clear_slot_mod_races();
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
    }

    TestSettingsStore  settings_;
    TempFolder         tmp_;
    TestModsFolder     mods_;
    std::string        install_ = tmp_ / "install";
    DemoInstallSession session_;
};

// The stage for games whose mod runs scripts and draws its own sheets: besides the stage's own, the sheets'
// palette and the scripts the mod's games started are put back, and no display is opened. fight: the demo
// fight map's game of `frames` frames, seed 3, with every frame hashed.
class ModScriptGameStage : public ModGameStage {
protected:
    void SetUp() override {
        set_sheet_palette(SheetPalette{});
        ModGameStage::SetUp();
    }
    void TearDown() override {
        ModGameStage::TearDown();
        set_sheet_palette(SheetPalette{});
        scripts_close_states();
        scripts_on        = 0;
        scripts_log_state = log_before_;
    }
    DemoGameOptions fight(uint32_t frames, std::function<void(uint32_t)> after = nullptr) const {
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
        options.seed        = 3;
        options.frame_cap   = frames;
        options.hash_frames = true;
        options.after_frame = std::move(after);
        return options;
    }

    ScriptsLog log_before_ = scripts_log_state;
    NoDisplay  no_display_;
};

}  // namespace test_support
