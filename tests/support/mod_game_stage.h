// An in-process game stage with the fixture's mods: the demo install written and opened once a test, the
// fixture's mods folder beside it, and on both ends of the test nothing of a mod's data left in the process,
// so that the next test starts as a program that never loaded a mod.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/shell/mod_data.h"
#include "engine/units/CUnitRequirements.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "port/start/port_demo_game.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace test_support {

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
        reset_mod_tables_for_test();
        clear_mod_race_choices();
        clear_slot_mod_races();
        mod_rules_on = 0;
        set_requirement_mod_hooks(nullptr);
    }

    TestSettingsStore  settings_;
    TempFolder         tmp_;
    TestModsFolder     mods_;
    std::string        install_ = tmp_ / "install";
    DemoInstallSession session_;
};

}  // namespace test_support
