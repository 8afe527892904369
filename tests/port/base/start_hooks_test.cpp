// The start's table in port/base: the folders below the program's start write their start-up log lines and
// find the data folder through it. The start fills it before main, so every test and program has it; an
// empty table answers plainly instead of calling through a null pointer.
#include "port/base/port_start_hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/data_folder.h"

namespace {

TEST(StartHooks, TheStartFillsTheTableBeforeMain) {
    EXPECT_NE(start_hooks.log_line, nullptr);
    EXPECT_NE(start_hooks.log_opened, nullptr);
    EXPECT_NE(start_hooks.program_end, nullptr);
    EXPECT_NE(start_hooks.data_folder, nullptr);
    EXPECT_NE(start_hooks.data_path, nullptr);
}

TEST(StartHooks, TheDataFolderAndItsFilesAreTheStartsOwn) {
    test_support::TestDataFolder folder;
    EXPECT_EQ(get_data_folder(), folder.path());
    EXPECT_EQ(data_path("vantrell_errors.log"), folder / "vantrell_errors.log");
    EXPECT_FALSE(startup_log_opened()) << "a test of a part opens no start-up log";
}

TEST(StartHooks, AnEmptyTableAnswersPlainly) {
    const StartHooks filled  = start_hooks;
    start_hooks              = {};
    const std::string folder = get_data_folder();
    const std::string path   = data_path("maps/replays");
    const bool        opened = startup_log_opened();
    startup_log_line("step", "a line with nowhere to go");
    log_program_end(0);
    start_hooks = filled;
    EXPECT_EQ(folder, "");
    EXPECT_EQ(path, "maps/replays");
    EXPECT_FALSE(opened);
}

}  // namespace
