// A file's whole text, for tests that check what the program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace test_support {

// A file's bytes as text; empty when it does not read.
inline std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    return plat::read_file(path, bytes) ? std::string(bytes.begin(), bytes.end()) : std::string();
}

}  // namespace test_support
