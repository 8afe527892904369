#include "base/saved_values.h"

#include "base/compress.h"

bool write_saved_u16(FILE* file, uint32_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return file != nullptr && std::fwrite(bytes, 1, 2, file) == 2;
}

bool write_saved_u32(FILE* file, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file != nullptr && std::fwrite(bytes, 1, 4, file) == 4;
}

bool read_saved_u16(FILE* file, uint32_t* value) {
    uint8_t bytes[2];
    if (file == nullptr || std::fread(bytes, 1, 2, file) != 2) {
        return false;
    }
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
    return true;
}

bool read_saved_u32(FILE* file, uint32_t* value) {
    uint8_t bytes[4];
    if (file == nullptr || std::fread(bytes, 1, 4, file) != 4) {
        return false;
    }
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
             (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool save_refusal(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool write_index_list(FILE* file, const std::vector<uint32_t>& order) {
    return write_saved_u32(file, static_cast<uint32_t>(order.size())) &&
           (order.empty() || write_compressed_block(order.data(), order.size() * 4, file) != 0);
}

bool read_index_list(FILE* file, size_t limit, std::vector<uint32_t>& order) {
    uint32_t count = 0;
    if (!read_saved_u32(file, &count) || count > limit) {
        return false;
    }
    order.assign(count, 0);
    return count == 0 || read_compressed_block(order.data(), order.size() * 4, file) == 1;
}
