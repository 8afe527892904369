// tools/configure-build, which run-demo and test-all call before each build: a warm start skips the
// configure, and anything that changes what the configure would make brings it back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ConfigureBuild : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = fs::path(folder_.path()) / "source";
        build_  = fs::path(folder_.path()) / "build";
        fs::create_directories(source_ / "cmake");
        // Every configure leaves one more mark, so the test can count them.
        write_file(source_ / "CMakeLists.txt",
                   "cmake_minimum_required(VERSION 3.25)\nproject(Probe NONE)\n"
                   "include(cmake/Extra.cmake)\nfile(APPEND \"${CMAKE_BINARY_DIR}/configures\" \"x\")\n");
        write_file(source_ / "cmake" / "Extra.cmake", "set(PROBE_EXTRA 1)\n");
    }

    // An edit after the last configure, dated in the past so that the configure that follows is newer.
    // Every other source file is dated before the last configure.
    void edit(const fs::path& path) {
        auto now = fs::file_time_type::clock::now();
        for (const auto& entry : fs::recursive_directory_iterator(source_)) {
            fs::last_write_time(entry.path(), now - std::chrono::seconds(20));
        }
        fs::last_write_time(build_ / ".configured-with", now - std::chrono::seconds(10));
        fs::last_write_time(path, now - std::chrono::seconds(5));
    }

    // Runs the tool with the given options; returns how many configures the folder has seen.
    size_t configure(const std::string& options = "") {
        std::string command = std::string("'") + VANTRELL_SOURCE_DIR + "/tools/configure-build' '" +
                              source_.string() + "' '" + build_.string() + "' -G Ninja " + options +
                              " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream      in(build_ / "configures");
        std::ostringstream marks;
        marks << in.rdbuf();
        return marks.str().size();
    }

    test_support::TempFolder folder_;
    fs::path                 source_;
    fs::path                 build_;
};

TEST_F(ConfigureBuild, ConfiguresOnlyWhenSomethingChanged) {
    EXPECT_EQ(configure(), 1u) << "a folder without a build file";
    EXPECT_EQ(configure(), 1u) << "nothing changed";
    edit(source_ / "CMakeLists.txt");
    EXPECT_EQ(configure(), 2u) << "the top CMake file changed";
    EXPECT_EQ(configure(), 2u);
    edit(source_ / "cmake" / "Extra.cmake");
    EXPECT_EQ(configure(), 3u) << "an included CMake file changed";
    EXPECT_EQ(configure("-DPROBE_OPTION=1"), 4u) << "other options";
    EXPECT_EQ(configure("-DPROBE_OPTION=1"), 4u);
    fs::remove(build_ / "build.ninja");
    EXPECT_EQ(configure("-DPROBE_OPTION=1"), 5u) << "the build file is gone";
    // A file the build does not read changes nothing.
    write_file(source_ / "notes.txt", "not a CMake file\n");
    edit(source_ / "notes.txt");
    EXPECT_EQ(configure("-DPROBE_OPTION=1"), 5u);
}

}  // namespace
