// Little-endian numbers patched into bytes that a test built, to make a header or record say what the test
// needs (a wrong size, an offset past the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// The low 16 bits of v at b[at] and b[at + 1]; the caller makes sure both exist.
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// v at b[at] to b[at + 3].
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

}  // namespace test_support
