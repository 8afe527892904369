// The test designs of tests/port/hud/designs/: a design's documents as one text, each beginning with a line
// "== layout", "== style" or "== parts" (one for each parts file, in order) and running up to the next such
// line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

namespace hud_test {

struct DesignTexts {
    std::string              layout;
    std::string              style;
    std::vector<std::string> parts;
};

inline std::filesystem::path designs_folder() {
    return std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests" / "port" / "hud" / "designs";
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline DesignTexts split_design(const std::string& text) {
    DesignTexts        design;
    std::string*       into = nullptr;
    std::istringstream in(text);
    std::string        line;
    while (std::getline(in, line)) {
        if (line == "== layout") {
            into = &design.layout;
        } else if (line == "== style") {
            into = &design.style;
        } else if (line == "== parts") {
            design.parts.emplace_back();
            into = &design.parts.back();
        } else if (into != nullptr) {
            *into += line;
        } else {
            ADD_FAILURE() << "a line before the first document: " << line;
        }
    }
    return design;
}

// read_design: a design file of the designs folder by its name.
inline DesignTexts read_design(const std::string& name) {
    return split_design(read_text(designs_folder() / name));
}

}  // namespace hud_test
