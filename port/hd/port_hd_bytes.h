// Little-endian fields of the HD art files, each read only after its caller checked that it lies inside.
#pragma once

#include <cstdint>

inline uint32_t hd_read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t hd_read32(const uint8_t* p) {
    return hd_read16(p) | hd_read16(p + 2) << 16;
}

// The extent [offset, offset + length) lies inside a file of `size` bytes; all in 64 bits, so that no sum
// of a file's offsets and sizes can wrap.
inline bool hd_fits(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}
