// The scene's C++ references read and write the device buffers' byte images as the shaders do: bytes,
// half-words (the rank plane) and words at byte offsets, little-endian. A read past the end gives 0 and a
// write past it is dropped, as an out-of-range storage access does on the GPU.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline uint32_t byte_at(const std::vector<uint8_t>& buffer, uint64_t offset) {
    return offset < buffer.size() ? buffer[offset] : 0;
}

inline uint32_t half_at(const std::vector<uint8_t>& buffer, uint64_t offset) {
    return byte_at(buffer, offset) | byte_at(buffer, offset + 1) << 8;
}

inline uint32_t word_at(const std::vector<uint8_t>& buffer, uint64_t offset) {
    if (offset + 4 > buffer.size()) {
        return 0;
    }
    uint32_t w;
    std::memcpy(&w, buffer.data() + offset, 4);
    return w;
}

inline float float_at(const std::vector<uint8_t>& buffer, uint64_t offset) {
    const uint32_t w = word_at(buffer, offset);
    float          f;
    std::memcpy(&f, &w, 4);
    return f;
}

inline void put_byte(std::vector<uint8_t>* buffer, uint64_t offset, uint32_t value) {
    if (offset < buffer->size()) {
        (*buffer)[offset] = static_cast<uint8_t>(value);
    }
}

// put_half: the low 16 bits at `offset`, each byte dropped on its own past the end (as the byte writes
// the shaders make of a half-word).
inline void put_half(std::vector<uint8_t>* buffer, uint64_t offset, uint32_t value) {
    put_byte(buffer, offset, value);
    put_byte(buffer, offset + 1, value >> 8);
}

inline void put_word(std::vector<uint8_t>* buffer, uint64_t offset, uint32_t value) {
    if (offset + 4 <= buffer->size()) {
        std::memcpy(buffer->data() + offset, &value, 4);
    }
}
