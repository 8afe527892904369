// The program's own log files, over the start's record of its folders (the log layer's own tests, which
// also run in the thread-check program, give their files a folder of their own).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

using test_support::read_text;

// A part run without the program's start (a test's, a benchmark's) has no data folder: its lines reach the
// crash ring and no file, never one in the folder it runs from, and a fresh channel opens once the folder is
// set.
TEST(ProgramLog, TheProgramsFilesWaitForADataFolderAndNeverLandInTheWorkingFolder) {
    test_support::TempFolder tmp;
    const StartFolders       kept = start_folders();
    // Each run its own fresh channel: the program's files keep a fresh channel open for the process.
    static int        run = 0;
    const std::string fresh =
        "vantrell_nofolder" + std::to_string(::getpid()) + "_" + std::to_string(++run) + ".log";
    const std::string    added   = "vantrell_nofolder_append" + std::to_string(::getpid()) + ".log";
    const PortLogChannel kFresh  = {fresh.c_str(), kLogFresh, ""};
    const PortLogChannel kAppend = {added.c_str(), kLogAppend, ""};
    StartFolders         none    = kept;
    none.data_folder.clear();
    set_start_folders(none);
    log_write_line(kFresh, "before the folder");
    log_write_line(kAppend, "before the folder");
    EXPECT_FALSE(plat::path_exists(fresh));
    EXPECT_FALSE(plat::path_exists(added));
    StartFolders mine = kept;
    mine.data_folder  = tmp / "";
    mine.tool_folder.clear();
    set_start_folders(mine);
    log_write_line(kFresh, "after");
    log_write_line(kAppend, "after");
    set_start_folders(kept);
    EXPECT_EQ(read_text(tmp / fresh), "after\n");
    EXPECT_EQ(read_text(tmp / added), "after\n");
}

}  // namespace
