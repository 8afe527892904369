#include "base/tbl.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "port/base/port_alloc.h"

namespace {

const char kEmpty[] = "";

uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void wr16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void wr32(uint8_t* p, uint32_t v) {
    wr16(p, v);
    wr16(p + 2, v >> 16);
}

// The checks of a loaded table; the block holds size bytes of the file and a closing NUL at size.
void check_table(uint8_t* t, uint32_t size) {
    if (size < 2) {
        // Too short for a count: an empty 16-bit table (the NUL at size and the zero byte before it).
        std::memset(t, 0, 2);
        return;
    }
    if (rd16(t) == 0xFFFF) {
        uint32_t count = size >= 6 ? rd32(t + 2) : 0;
        count          = std::min<uint32_t>(count, size >= 6 ? (size - 6) / 4 : 0);
        if (size >= 6) {
            wr32(t + 2, count);
        } else {
            wr16(t, 0);  // no room for the 32-bit count: no strings
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (rd32(t + 6 + 4 * i) > size) {
                wr32(t + 6 + 4 * i, size);
            }
        }
        return;
    }
    const uint32_t count = std::min<uint32_t>(rd16(t), (size - 2) / 2);
    wr16(t, count);
    // A 16-bit offset past the table only exists in a table shorter than 65,535 bytes, so its closing NUL
    // can always be named.
    for (uint32_t i = 0; i < count; ++i) {
        if (rd16(t + 2 + 2 * i) > size) {
            wr16(t + 2 + 2 * i, size);
        }
    }
}

bool conversion_allowed(char asked, char expected) {
    switch (expected) {
        case 's':
            return asked == 's';
        case 'd':
            return asked == 'd' || asked == 'i' || asked == 'c';
        case 'u':
            return asked == 'u' || asked == 'x' || asked == 'X' || asked == 'o' || asked == 'c';
        default:
            return false;
    }
}

}  // namespace

StringTable* tbl_from_bytes(const void* bytes, uint32_t size, const char* tag) {
    // Room for the largest header even when the bytes are fewer (the block is zero-filled), and the NUL.
    auto* t = static_cast<uint8_t*>(kovel_alloc(std::max<uint32_t>(size, 6) + 1, tag, __LINE__, 0));
    if (size > 0) {
        std::memcpy(t, bytes, size);
    }
    t[size] = 0;
    check_table(t, size);
    return t;
}

StringTable* tbl_load(const char* name, TableFileLoader loader, const char* tag, int32_t line) {
    uint32_t size  = 0;
    void*    block = loader(name, nullptr, &size, line);
    if (block == nullptr) {
        return nullptr;
    }
    StringTable* table = tbl_from_bytes(block, size, tag);
    kovel_free(block, tag, line, 0);
    return table;
}

void tbl_free(StringTable* table, const char* tag) {
    if (table != nullptr) {
        kovel_free(table, tag, __LINE__, 0);
    }
}

uint32_t tbl_count(const StringTable* table) {
    const auto* t = static_cast<const uint8_t*>(table);
    return rd16(t) == 0xFFFF ? rd32(t + 2) : rd16(t);
}

const char* tbl_string(const StringTable* table, uint32_t number) {
    const uint16_t n = static_cast<uint16_t>(number);
    if (n == 0) {
        return nullptr;
    }
    const auto*    t = static_cast<const uint8_t*>(table);
    const uint16_t i = static_cast<uint16_t>(n - 1);
    if (rd16(t) == 0xFFFF) {
        return i < rd32(t + 2) ? reinterpret_cast<const char*>(t + rd32(t + 6 + 4 * uint32_t{i})) : kEmpty;
    }
    return i < rd16(t) ? reinterpret_cast<const char*>(t + rd16(t + 2 + 2 * uint32_t{i})) : kEmpty;
}

StringTable* tbl_load_resolve(const char* name, uint64_t* slots, size_t count, TableFileLoader loader,
                              const char* tag, int32_t line) {
    StringTable* table = tbl_load(name, loader, tag, line);
    if (table == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        if (slots[i] != 0) {
            slots[i] =
                reinterpret_cast<uintptr_t>(tbl_string(table, static_cast<uint32_t>(slots[i] & 0xFFFF)));
        }
    }
    return table;
}

namespace {

// Reads a run of digits as a field width or precision, saturating far above any buffer.
uint32_t read_field(const char*& p) {
    uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*p - '0'), 0x7FFFFFFF);
        ++p;
    }
    return static_cast<uint32_t>(value);
}

// Whether the format asks for exactly the conversions named (or fewer); *widest is the largest width or
// precision any of them gives.
bool scan_conversions(const char* format, const char* conversions, uint32_t* widest) {
    size_t used = 0;
    *widest     = 0;
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p == '%') {
            continue;
        }
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
            ++p;
        }
        *widest = std::max(*widest, read_field(p));
        if (*p == '.') {
            ++p;
            *widest = std::max(*widest, read_field(p));
        }
        const char expected = conversions != nullptr ? conversions[used] : 0;
        if (*p == 0 || expected == 0 || !conversion_allowed(*p, expected)) {
            return false;
        }
        ++used;
    }
    return true;
}

std::atomic<bool> wide_field_reported{false};

}  // namespace

bool data_text_conversions_match(const char* format, const char* conversions) {
    uint32_t widest = 0;
    return scan_conversions(format, conversions, &widest);
}

int format_data_text(char* buffer, size_t size, const char* format, const char* conversions, ...) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (format == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    uint32_t widest = 0;
    if (!scan_conversions(format, conversions, &widest)) {
        std::snprintf(buffer, size, "%s", format);
        return static_cast<int>(std::strlen(buffer));
    }
    // A width or precision wider than the buffer would only pad past its end (a crafted text asks for
    // gigabytes that vsnprintf would still count out): such a text shows unformatted.
    if (widest >= size) {
        if (!wide_field_reported.exchange(true)) {
            std::fprintf(stderr,
                         "a data text asks for a field of %u characters in a buffer of %zu, shown as it is\n",
                         static_cast<unsigned>(widest), size);
        }
        std::snprintf(buffer, size, "%s", format);
        return static_cast<int>(std::strlen(buffer));
    }
    va_list args;
    va_start(args, conversions);
    std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return static_cast<int>(std::strlen(buffer));
}
