// A mods folder of the test's own, which the mod registry reads in place of the data folder's: each mod a
// folder with its manifest, one of them made active through the setting "mod", as the mods dialog does. On
// destruction the settings name no folder and no mod again and the registry forgets what it read, so the next
// test starts as a program with no mod. Declare it after the test's settings store, so it ends first.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "tests/support/temp_folder.h"

namespace test_support {

class TestModsFolder {
public:
    TestModsFolder() {
        settings_set_text("vantrell", "modsFolder", folder_.path());
        settings_set_text("vantrell", "mod", "");
        reset_mod_registry();
    }
    ~TestModsFolder() {
        settings_set_text("vantrell", "modsFolder", "");
        settings_set_text("vantrell", "mod", "");
        reset_mod_registry();
    }
    TestModsFolder(const TestModsFolder&)            = delete;
    TestModsFolder& operator=(const TestModsFolder&) = delete;

    // add: the mod folder `name` holding `manifest` as its mod.json; returns the folder, ending with "/".
    std::string add(const std::string& name, const std::string& manifest) {
        const std::string folder = folder_ / (name + "/");
        std::string       error;
        EXPECT_TRUE(plat::create_directories(folder, &error)) << error;
        EXPECT_TRUE(plat::write_file_atomic(folder + "mod.json", manifest, &error)) << error;
        rescan_mods();
        return folder;
    }
    // use: the mod with this id is the active one (an id no mod has: the classic game).
    void use(const std::string& id) {
        settings_set_text("vantrell", "mod", id);
        rescan_mods();
    }

    const std::string& path() const { return folder_.path(); }
    std::string        operator/(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;
};

}  // namespace test_support
