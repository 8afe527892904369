/*
 * Checks the finder's difference log, the count kept beside it, and the flag that turns check mode
 * on. The log tests call finder_check_log directly, then compare both the count and the whole text
 * of the log, since the two can part ways: a difference counts even when no line is written.
 * Count, flag and working folder are shared by the whole process, so the fixture resets or
 * restores them around each test. The environment tests use child processes instead.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "engine/units/finder/UnitFinder.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

using test_support::run_in_child;
using test_support::TempFolder;

namespace {

// Each test runs in a folder of its own, the working folder being where the log goes.
class FinderCheck : public ::testing::Test {
protected:
    void SetUp() override {
        saved_mode_ = finder_check_mode();
        saved_cwd_  = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        reset_finder_check_differences();
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // folder by the time folder_ goes away.
        std::filesystem::current_path(saved_cwd_);
        reset_finder_check_differences();
        set_finder_check_mode(saved_mode_);
    }
    // Gives nullopt when the log cannot be opened, so a test can tell a log that was never created
    // from an empty one.
    std::optional<std::string> log_text() const {
        std::ifstream in(folder_ / kFinderCheckLogName);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder            folder_;
    std::filesystem::path saved_cwd_;
    bool                  saved_mode_ = false;
};

TEST_F(FinderCheck, LogLinesAreWrittenExactlyAndAppended) {
    // A log left by an earlier run is added to, not replaced.
    {
        std::ofstream earlier(folder() / kFinderCheckLogName);
        earlier << "a strip's edge differs at 3\n";
    }
    // The rows take the index to both ends of its range. A null label writes the same as an empty
    // one: the line then starts with the space before "differs".
    struct Case {
        const char* label;
        int32_t     index;
        const char* line;
    } cases[] = {
        {"a contour list's rows", 17, "a contour list's rows differs at 17\n"},
        {"get_units_in_rect's grid", 0, "get_units_in_rect's grid differs at 0\n"},
        {"a side beside g_pos_sort_x", -1, "a side beside g_pos_sort_x differs at -1\n"},
        {"x", std::numeric_limits<int32_t>::max(), "x differs at 2147483647\n"},
        {"y", std::numeric_limits<int32_t>::min(), "y differs at -2147483648\n"},
        {"", 5, " differs at 5\n"},
        {nullptr, 6, " differs at 6\n"},
    };
    std::string expected = "a strip's edge differs at 3\n";
    uint32_t    count    = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        finder_check_log(c.label, c.index);
        expected += c.line;
        EXPECT_EQ(finder_check_differences(), ++count);
        // Reading the file after each call also shows that a line has reached it by the time the
        // call returns.
        EXPECT_EQ(log_text(), expected);
    }
}

TEST_F(FinderCheck, OnlyTheFirstThousandDifferencesAreWritten) {
    // Indices 0 to 999 are written; 1000 to 1004 only raise the count.
    for (int32_t i = 0; i < 1005; ++i) {
        finder_check_log("a strip's edge", i);
    }
    EXPECT_EQ(finder_check_differences(), 1005u);
    std::string expected;
    for (int32_t i = 0; i < 1000; ++i) {
        expected += "a strip's edge differs at " + std::to_string(i) + "\n";
    }
    ASSERT_EQ(log_text(), expected);

    // A fresh count writes again, after what is there.
    reset_finder_check_differences();
    finder_check_log("again", 1);
    EXPECT_EQ(finder_check_differences(), 1u);
    EXPECT_EQ(log_text(), expected + "again differs at 1\n");
}

TEST_F(FinderCheck, CountStopsAtItsFarEndInsteadOfWrapping) {
    const uint32_t top = std::numeric_limits<uint32_t>::max();
    // Starts at 4294967294, so the first call reaches the top and the next two must leave it
    // there; wrapping would give 0 and then 1.
    set_finder_check_differences(top - 1);
    finder_check_log("a", 1);
    EXPECT_EQ(finder_check_differences(), top);
    finder_check_log("b", 2);
    finder_check_log("c", 3);
    EXPECT_EQ(finder_check_differences(), top);
    EXPECT_EQ(log_text(), std::nullopt) << "past the first thousand nothing is written, even at the far end";
}

TEST_F(FinderCheck, LogThatCannotBeOpenedIsSkipped) {
    struct Case {
        const char* name;
        // Names are appended to the folder string without a separator, so the path passed in has
        // to end with one.
        bool (*arrange)(const std::string& folder);  // false: the case cannot be made here
    } cases[] = {
        {"the log's name is a folder",
         [](const std::string& folder) {
             return std::filesystem::create_directory(folder + kFinderCheckLogName);
         }},
        {"the working folder was removed",
         [](const std::string& folder) {
             std::filesystem::create_directory(folder + "gone");
             std::filesystem::current_path(folder + "gone");
             return std::filesystem::remove(folder + "gone");
         }},
        {"the working folder is read-only",
         [](const std::string& folder) {
             // The superuser writes anyway: the case says nothing then.
             std::filesystem::create_directory(folder + "locked");
             std::filesystem::current_path(folder + "locked");
             // Mode 0500 still lets the process enter and list the folder but not create a file in
             // it.
             return ::chmod((folder + "locked").c_str(), 0500) == 0 && ::geteuid() != 0;
         }},
    };
    uint32_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the process in a removed or locked folder.
        std::filesystem::current_path(folder().path());
        if (!c.arrange(folder().path())) {
            continue;
        }
        finder_check_log("a contour list's rows", 4);
        EXPECT_EQ(finder_check_differences(), ++count) << "the difference counts all the same";
        // The name is relative, so this looks in whichever folder the case made current.
        EXPECT_FALSE(std::filesystem::is_regular_file(kFinderCheckLogName));
    }
    std::filesystem::current_path(folder().path());
    ::chmod((folder() / "locked").c_str(), 0700);
    // The first two cases must have run; only the read-only one may be skipped.
    EXPECT_GE(count, 2u);
}

TEST(FinderCheckMode, ReadFromTheEnvironment) {
    // Each body runs in a fresh process, where nothing has read the flag yet.
    run_in_child([] {
        ::setenv(kFinderCheckVariable, "", 1);
        EXPECT_TRUE(finder_check_mode()) << "an empty value counts: the variable exists";
    });
    run_in_child([] {
        ::setenv(kFinderCheckVariable, "0", 1);
        EXPECT_TRUE(finder_check_mode()) << "any value counts, 0 too";
    });
    run_in_child([] {
        ::unsetenv(kFinderCheckVariable);
        // The variable is removed first because the child inherits the parent's environment.
        EXPECT_FALSE(finder_check_mode());
    });
    run_in_child([] {
        // The flag is read once: a later change of the environment is not seen until the next start.
        ::unsetenv(kFinderCheckVariable);
        finder_check_init();
        ::setenv(kFinderCheckVariable, "1", 1);
        EXPECT_FALSE(finder_check_mode());
        // A second init reads the environment again, standing in for the next start.
        finder_check_init();
        EXPECT_TRUE(finder_check_mode());
        ::unsetenv(kFinderCheckVariable);
        EXPECT_TRUE(finder_check_mode());
        // The setter replaces the kept flag without touching the environment.
        set_finder_check_mode(false);
        EXPECT_FALSE(finder_check_mode());
    });
}

}  // namespace
