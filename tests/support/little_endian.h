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

// The low 16 bits of v appended to b, then 32 bits: commands and records built byte by byte.
inline void append16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void append32(std::vector<uint8_t>& b, uint32_t v) {
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}

}  // namespace test_support
