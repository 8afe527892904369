// Big-endian numbers in byte buffers: the MP4 box format and the H.264/H.265 configuration records store
// every number this way. Read byte by byte, independent of the host's byte order and alignment.
#pragma once

#include <cstdint>

namespace plat {

inline uint16_t read_be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t read_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t read_be64(const uint8_t* p) {
    return (uint64_t(read_be32(p)) << 32) | read_be32(p + 4);
}

}  // namespace plat
