// Design folders and packages written by the tests of the HUD's files: text files made with their folders,
// a zip made of members, and a file's last-write time moved on so that a change is seen by its time.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tools/fixture/fixture_zip.h"

namespace hud_test {

inline void write_text(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(plat::write_file_atomic(path, text)) << path;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size())) << path;
}

inline std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Moves a file's last-write time a whole second on, however fast the test rewrote it.
inline void move_time_on(const std::string& path) {
    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(1));
}

// The names of the files below a folder, relative to it, sorted.
inline std::vector<std::string> files_below(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code          error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) {
            names.push_back(std::filesystem::relative(it->path(), folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A layout that plays: the three buttons every game layout places.
inline constexpr const char* kPlainLayout =
    R"({"version":3,"screen":1080,"panels":[{"id":"bar","ax":"left","ay":"top","x":0,"y":0,"w":300,"h":40,)"
    R"("layers":[{"slot":"menu"},{"slot":"diplomacy"},{"slot":"messaging"}]}]})";

}  // namespace hud_test
