// A fresh folder for one test, removed when the test ends (kept when VANTRELL_KEEP_TEST_FILES is set, for
// looking at what a failing test wrote).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

class TempFolder {
public:
    TempFolder() {
        const char*           base = std::getenv("VANTRELL_TEST_TMP");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(root);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string stem = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
        for (char& c : stem) {
            if (c == '/') {
                c = '_';
            }
        }
        std::string pattern = (root / (stem + ".XXXXXX")).string();
        char*       made    = ::mkdtemp(pattern.data());
        if (made == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder under " << root;
        }
        path_ = pattern + "/";
    }
    ~TempFolder() {
        if (!std::getenv("VANTRELL_KEEP_TEST_FILES")) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&)            = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing "/".
    const std::string& path() const { return path_; }
    std::string        operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

}  // namespace test_support
