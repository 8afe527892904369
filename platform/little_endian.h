// Little-endian numbers in byte buffers: the classic file formats store every number this way, and the
// result never depends on the host's byte order or the buffer's alignment. On a little-endian host a number
// is one unaligned load or store (the hashes and saves write millions a frame, and the compiler does not
// always merge the byte-wise form); elsewhere it is assembled byte by byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace plat {

inline constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

inline uint16_t read_le16(const uint8_t* p) {
    if constexpr (kHostLittleEndian) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t read_le32(const uint8_t* p) {
    if constexpr (kHostLittleEndian) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t read_le64(const uint8_t* p) {
    if constexpr (kHostLittleEndian) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return uint64_t(read_le32(p)) | (uint64_t(read_le32(p + 4)) << 32);
}

inline void write_le16(uint8_t* p, uint16_t value) {
    if constexpr (kHostLittleEndian) {
        std::memcpy(p, &value, sizeof value);
        return;
    }
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void write_le32(uint8_t* p, uint32_t value) {
    if constexpr (kHostLittleEndian) {
        std::memcpy(p, &value, sizeof value);
        return;
    }
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

inline void write_le64(uint8_t* p, uint64_t value) {
    if constexpr (kHostLittleEndian) {
        std::memcpy(p, &value, sizeof value);
        return;
    }
    write_le32(p, static_cast<uint32_t>(value));
    write_le32(p + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace plat
