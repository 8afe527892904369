#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/start/port_launch_options.h"

namespace {

// The program's own store lies in the data folder of the launch options (only read here, never written).
TEST(SettingsProgram, TheStoreLiesInTheDataFolder) {
    EXPECT_EQ(settings_file_path(), plat::join_path(get_data_folder(), "settings.json"));
    EXPECT_FALSE(settings_status_line().empty());
}

}  // namespace
