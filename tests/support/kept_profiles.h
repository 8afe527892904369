// Classic player records in a folder of the test's own, made the archives' base path while it lives: the
// profile store and the classic menus read "characters/<name>.spc" there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/player_record.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/temp_folder.h"

namespace test_support {

class KeptProfiles {
public:
    KeptProfiles() {
        char base[1024] = {};
        kovel_get_base_path(base, sizeof base, 0);
        old_base_ = base;
        kovel_set_base_path(folder_.path().c_str());
    }
    ~KeptProfiles() { kovel_set_base_path(old_base_.c_str()); }
    KeptProfiles(const KeptProfiles&)            = delete;
    KeptProfiles& operator=(const KeptProfiles&) = delete;

    // add: `name`'s classic single-player record, as the classic menus make it.
    void add(const char* name) {
        PlayerProfile record{};
        EXPECT_TRUE(create_player_profile(name, &record)) << name;
    }

private:
    TempFolder  folder_;
    std::string old_base_;
};

}  // namespace test_support
