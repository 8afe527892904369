// Gives the test program a data folder of its own, made empty, in place of the one beside the program that
// every run would share; a test that leaves anything there wrote outside its own folder and fails the run.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "port/base/port_settings.h"
#include "tests/support/data_folder.h"

namespace {

constexpr const char* kDeathChildFolderVariable = "VANTRELL_DEATH_CHILD_TMP";

// Looks into the program's data folder after every test, so that what a test left there is named with the
// test that left it: at the end of a shuffled run of hundreds, the file alone says nothing of who wrote it.
class LeftoverWatch : public ::testing::EmptyTestEventListener {
public:
    explicit LeftoverWatch(const std::string& folder) : folder_(folder) {}
    void OnTestEnd(const ::testing::TestInfo& test) override {
        for (const std::string& name : test_support::entries_below(folder_)) {
            if (std::find(seen_.begin(), seen_.end(), name) == seen_.end()) {
                seen_.push_back(name);
                (*found_) +=
                    "\n  " + name + " (first seen after " + test.test_suite_name() + "." + test.name() + ")";
            }
        }
    }
    // The list lives outside the listener, which gtest owns and deletes.
    void report_into(std::string* found) { found_ = found; }

private:
    std::string              folder_;
    std::vector<std::string> seen_;
    std::string*             found_ = nullptr;
};

class DataFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // These programs run worker threads, and a death test's child forked from them would hold copies of
        // the threads' blocks (their thread-local buffers, a job in flight) without the threads: at its
        // exit() the leak check sees them reachable from nothing. A child started afresh has only its own.
        // Set here, after the command line is read (gtest's flags are set up after this file's statics);
        // another style asked for there stays.
        if (GTEST_FLAG_GET(death_test_style) == "fast") {
            GTEST_FLAG_SET(death_test_style, "threadsafe");
        }
        // Such a child runs its test again up to the statement that ends it, never reaching the temporary
        // folders' clean-up: it makes them in a folder of the parent's, which the parent removes whole.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
            if (auto children = plat::get_env(kDeathChildFolderVariable); children && !children->empty()) {
                plat::set_env("VANTRELL_TEST_TMP", *children);
            }
        }
        // A copy started by run_in_child takes its test's folder, which the parent owns and checks.
        if (auto inherited = plat::get_env(test_support::kTestDataFolderVariable);
            inherited && !inherited->empty()) {
            set_data_folder(*inherited);
            return;
        }
        const char* base = std::getenv("VANTRELL_TEST_TMP");
        std::string root = base && *base ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(root);
        std::string pattern = root + "/program-data.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make the program's data folder under " << root;
            return;
        }
        std::string children = root + "/death-children.XXXXXX";
        if (::mkdtemp(children.data()) != nullptr) {
            children_ = children;
            plat::set_env(kDeathChildFolderVariable, children_);
        }
        own_ = pattern + "/";
        set_data_folder(own_);
        plat::set_env(test_support::kTestDataFolderVariable, own_);
        // The program makes its settings store once, in the data folder it starts with; so does this one,
        // before a test points the folder elsewhere for a while and a first settings read there keeps it.
        program_settings();
        auto* watch = new LeftoverWatch(own_);
        watch->report_into(&found_);
        ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    }

    void TearDown() override {
        if (!children_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(children_, ignored);
        }
        if (own_.empty()) {
            return;
        }
        const std::vector<std::string> left = test_support::entries_below(own_);
        std::string                    list = found_;
        for (const std::string& name : left) {
            if (found_.find("\n  " + name + " (") == std::string::npos) {
                list += "\n  " + name;
            }
        }
        EXPECT_TRUE(left.empty()) << "tests wrote into the program's data folder instead of their own:"
                                  << list;
        std::error_code ignored;
        std::filesystem::remove_all(own_, ignored);
    }

private:
    std::string own_;
    std::string children_;
    std::string found_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

}  // namespace
