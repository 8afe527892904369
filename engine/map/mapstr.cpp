/*
 * Holds one heap copy of a map's string section and reads counts and offsets straight from it at
 * each lookup, without building an index. Storing a section replaces the former block, registers
 * its release at exit and has the text examined for Korean; later lookups follow the form recorded
 * with the block. The validation part stands apart: it folds a data buffer into 32 bits, using the
 * start of a block as a table and the rest as a list of operations.
 */
#include "map/mapstr.h"

#include <cstdlib>
#include <cstring>

#include "base/exit_callbacks.h"
#include "platform/little_endian.h"
#include "port/base/port_cp949.h"

uint8_t* map_strings      = nullptr;
uint32_t map_strings_size = 0;
bool     map_vcod_agrees  = false;

namespace {
int strings_kind = kMapStringsClassic;
}

int map_string_chunk_kind() {
    return strings_kind;
}

void set_map_string_chunk_kind(int kind) {
    strings_kind = kind;
}

void free_map_strings() {
    std::free(map_strings);
    map_strings      = nullptr;
    map_strings_size = 0;
    strings_kind     = kMapStringsClassic;
}

// The old block is freed before the copy is made, so body must not point into it. After a failed
// allocation no strings are loaded at all.
bool store_map_strings(const uint8_t* body, uint32_t size, int kind) {
    free_map_strings();
    // The extended form keeps one NUL past the body, so that a last string that runs to the end is whole.
    size_t   room  = static_cast<size_t>(size) + (kind == kMapStringsExtended ? 1 : 0);
    // calloc also writes the extra NUL, since the memcpy leaves that byte alone. One byte is asked
    // for even at size 0, where a null result could otherwise pass for a failure.
    uint8_t* block = static_cast<uint8_t*>(std::calloc(room == 0 ? 1 : room, 1));
    if (block == nullptr) {
        return false;
    }
    if (size != 0) {
        std::memcpy(block, body, size);
    }
    map_strings      = block;
    map_strings_size = size;
    strings_kind     = kind;
    add_exit_callback([](uint8_t) { free_map_strings(); });
    detect_korean_strings(block, size, kind == kMapStringsExtended);
    return true;
}

namespace {

const char* string_at(const uint8_t* block, uint32_t size, uint32_t offset) {
    // The offset is tested first, so that size - offset cannot wrap.
    if (offset >= size || std::memchr(block + offset, 0, size - offset) == nullptr) {
        return "";
    }
    return reinterpret_cast<const char*>(block + offset);
}

}  // namespace

const char* map_string_from_classic_block(const uint8_t* block, uint32_t size, uint32_t number) {
    // Just the low 16 bits count: 65537 finds string 1, and 65536 gives null as 0 does.
    uint16_t n = static_cast<uint16_t>(number);
    if (n == 0) {
        return nullptr;
    }
    if (block == nullptr || size <= 1) {
        return "";
    }
    uint32_t i = n - 1u;
    // A 16-bit count comes first, then 16-bit offsets. Number 3 gives i = 2, whose entry is bytes
    // 6 and 7, so the block needs 2 * 2 + 4 = 8 bytes.
    if (i >= plat::read_le16(block) || size < 2 * i + 4) {
        return "";
    }
    return string_at(block, size, plat::read_le16(block + 2 + 2 * i));
}

const char* map_string_from_extended_block(const uint8_t* block, uint32_t size, uint32_t number) {
    uint16_t n = static_cast<uint16_t>(number);
    if (n == 0) {
        return nullptr;
    }
    if (block == nullptr || size <= 3) {
        return "";
    }
    uint32_t i = n - 1u;
    // Here count and offsets take 32 bits: number 3 reads bytes 12 to 15 and needs 16 bytes. As i
    // is at most 65534, the sum cannot overflow.
    if (i >= plat::read_le32(block) || size < 4 * i + 8) {
        return "";
    }
    // The block holds one NUL past its size, so the search may reach it.
    uint32_t offset = plat::read_le32(block + 4 + 4 * i);
    return string_at(block, size + 1, offset);
}

const char* get_map_string(uint32_t number) {
    if (strings_kind == kMapStringsExtended) {
        return map_string_from_extended_block(map_strings, map_strings_size, number);
    }
    return map_string_from_classic_block(map_strings, map_strings_size, number);
}

const uint8_t* get_map_vcod_block(uint32_t* length) {
    static uint8_t block[kVcodBlockLength];
    static bool    made = false;
    if (!made) {
        make_builtin_vcod_block(block);
        made = true;
    }
    if (length != nullptr) {
        *length = kVcodBlockLength;
    }
    return block;
}

namespace {

// Shifting a 32-bit value by 32 is undefined, so a rotation by 0 returns early.
uint32_t rotate_left(uint32_t value, uint32_t by) {
    by &= 31;
    return by == 0 ? value : (value << by) | (value >> (32 - by));
}

uint32_t rotate_right(uint32_t value, uint32_t by) {
    by &= 31;
    return by == 0 ? value : (value >> by) | (value << (32 - by));
}

}  // namespace

uint32_t evaluate_vcod_block(const uint8_t* block, uint32_t block_length, const uint8_t* data,
                             uint32_t data_length) {
    uint32_t result = 0;
    if (block == nullptr || data == nullptr || block_length <= kVcodSeedBytes) {
        return result;
    }
    // The index is one byte of a data word, so the table is read up to byte 4 * 255 + 3 = 1023.
    auto seed = [block](uint32_t index) { return plat::read_le32(block + 4 * index); };
    // The whole operation list runs for each word, carrying result along. Bytes after the last
    // full word do not count: 11 bytes make 2 words.
    for (uint32_t w_index = 0; w_index < data_length / 4; ++w_index) {
        uint32_t w = plat::read_le32(data + 4 * w_index);
        for (uint32_t o = kVcodSeedBytes; o < block_length; ++o) {
            switch (block[o]) {
                case 0:
                    result ^= w;
                    break;
                case 1:
                    result += w;
                    break;
                case 2:
                    result -= w;
                    break;
                case 3:
                case 4:
                case 5:
                    result ^= seed(w & 0xFF) ^ seed((w >> 8) & 0xFF) ^ seed((w >> 16) & 0xFF) ^ seed(w >> 24);
                    break;
                // Each rotation uses its count modulo 32, and the four add up: 0x01020304 rotates
                // by 4 + 3 + 2 + 1 = 10.
                case 6:
                    result = rotate_left(result, w);
                    result = rotate_left(result, w >> 8);
                    result = rotate_left(result, w >> 16);
                    result = rotate_left(result, w >> 24);
                    break;
                case 7:
                    result = rotate_right(result, w);
                    result = rotate_right(result, w >> 8);
                    result = rotate_right(result, w >> 16);
                    result = rotate_right(result, w >> 24);
                    break;
                default:
                    break;
            }
        }
    }
    return result;
}
