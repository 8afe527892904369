// The data folder of a test program: each test that writes logs, error files or settings there gets a fresh
// one of its own (TestDataFolder), and the program as a whole runs with one made empty for it, which must
// still be empty when the program ends (DataFolderEnvironment). The copies of the program that
// run_in_child starts find the folder of their test through VANTRELL_TEST_DATA_FOLDER.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "port/start/port_launch_options.h"
#include "tests/support/temp_folder.h"

namespace test_support {

inline constexpr const char* kTestDataFolderVariable = "VANTRELL_TEST_DATA_FOLDER";

class TestDataFolder {
public:
    // In a copy that run_in_child started, the test runs again from its start: it takes the folder its
    // parent made, which the parent checks and removes.
    TestDataFolder() : before_(get_data_folder()) {
        auto inherited = plat::get_env(kTestDataFolderVariable);
        if (std::getenv("VANTRELL_TEST_CHILD") != nullptr && inherited && !inherited->empty()) {
            path_ = *inherited;
        } else {
            folder_.emplace();
            path_ = folder_->path();
        }
        point_at(path_);
    }
    ~TestDataFolder() { point_at(before_); }
    TestDataFolder(const TestDataFolder&)            = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

    // The folder with a trailing "/".
    const std::string& path() const { return path_; }
    std::string        operator/(const std::string& name) const { return path_ + name; }

private:
    static void point_at(const std::string& folder) {
        set_data_folder(folder);
        plat::set_env(kTestDataFolderVariable, folder);
    }

    std::optional<TempFolder> folder_;
    std::string               path_;
    std::string               before_;
};

// Everything below a folder, as paths relative to it.
inline std::vector<std::string> entries_below(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code          error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        found.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    return found;
}

}  // namespace test_support
