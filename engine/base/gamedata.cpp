/*
 * Opens, measures and reads game files, and turns failures into fatal errors, so that apart from
 * absent or empty optional files a caller gets complete data. The whole-file readers open, check
 * the size, read and close in one call. load_dat_file builds on them to cut a file into columns,
 * and load_wide_dat_file stages those columns in memory before widening them. Column bytes are
 * stored through load_into_global, which converts them when the destination is a mapped global.
 */
#include "base/gamedata.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/globals_map.h"
#include "platform/last_error.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/data/port_kovelfile.h"

namespace {

constexpr const char* kTag = "gamedata";

// The open file's name for a fatal error about it.
std::string name_of(KovelFile* file) {
    char name[260] = {};
    if (file == nullptr || kovel_file_name(file, name, sizeof name) == 0 || name[0] == '\0') {
        return "*unknown*";
    }
    return name;
}

// Reads the open file whole into the buffer (or a new block); null with size 0 for an empty file when the
// caller allows it. The file is closed on every path that returns.
void* read_whole(KovelFile* file, const char* name, void* buffer, uint32_t* size, bool empty_allowed,
                 const char* tag_file, int32_t tag_line) {
    uint32_t       high   = 0;
    const uint32_t length = game_file_size(file, &high);
    // A nonzero high half means 4 GiB or more, which the 32-bit length cannot express, so such a
    // file counts as a wrong length even when empty files are allowed.
    if (length == 0 || high != 0) {
        close_game_file(file);
        if (length == 0 && high == 0 && empty_allowed) {
            *size = 0;
            return nullptr;
        }
        fatal_error_code(name, kGameDataWrongLength);
    }
    // *size is read only when the caller gave a buffer; without one it may hold anything on entry.
    if (buffer != nullptr && length > *size) {
        close_game_file(file);
        fatal_error_code(name, kGameDataWrongLength);
    }
    void*    block = buffer != nullptr ? buffer : kovel_alloc(length, tag_file, tag_line, 0);
    uint32_t read  = 0;
    if (kovel_file_read(file, block, length, &read, nullptr) == 0 || read != length) {
        // The error is taken before the free and close below, so that neither can replace it. A
        // short read with no error, say 90 of 100 bytes, becomes code 24, and so does an
        // end-of-file error.
        const uint32_t code =
            read != length && kovel_get_last_error() == 0 ? kGameDataWrongLength : kovel_get_last_error();
        // Only a block allocated here is given back; a caller's buffer stays the caller's.
        if (buffer == nullptr) {
            kovel_free(block, tag_file, tag_line, 0);
        }
        close_game_file(file);
        fatal_error_code(name, code == plat::kErrorHandleEof ? kGameDataWrongLength : code);
    }
    close_game_file(file);
    *size = length;
    return block;
}

// Builds the value from its lowest byte up: the bytes 34 12 (hex) give 0x1234. size must be at
// most 4, as a larger shift would pass the width of v.
uint32_t read_le(const uint8_t* p, uint32_t size) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i) {
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return v;
}

// Writes the low bytes of value, lowest first: 0x1234 in 4 bytes is stored as 34 12 00 00, which
// is the zero extension that widening relies on. stored_size must be at most 4.
void store(uint8_t* destination, uint32_t stored_size, uint32_t value) {
    for (uint32_t i = 0; i < stored_size; ++i) {
        destination[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

void load_dat_file(const char* name, const DatColumn* columns) {
    uint32_t length = 0;
    auto*    bytes  = static_cast<uint8_t*>(load_file_whole(name, nullptr, &length, __LINE__));
    // The whole size is checked before any column is touched: a table that is a column short is as wrong
    // as one a byte short, and a half-filled table must never reach the game.
    uint64_t expected = 0;
    for (const DatColumn* c = columns; c != nullptr && c->destination != nullptr; ++c) {
        // The product is taken in 64 bits so that a large column cannot wrap round to a sum that
        // happens to match.
        expected += static_cast<uint64_t>(c->size) * c->count;
    }
    if (expected != length) {
        free_block(bytes, kTag, __LINE__);
        fatal_error_code(name, kGameDataWrongLength);
    }
    size_t offset = 0;
    for (const DatColumn* c = columns; c != nullptr && c->destination != nullptr; ++c) {
        const size_t want = static_cast<size_t>(c->size) * c->count;
        // want and offset count bytes of the file, even where load_into_global stores wider
        // elements at the destination.
        load_into_global(c->destination, bytes + offset, want);
        offset += want;
    }
    free_block(bytes, kTag, __LINE__);
}

void* load_file_whole(const char* name, void* buffer, uint32_t* size, int32_t tag_line) {
    return load_file_whole_opt(name, buffer, size, false, 0, kTag, tag_line);
}

void* load_file_whole_opt(const char* name, void* buffer, uint32_t* size, bool optional, uint32_t open_flags,
                          const char* tag_file, int32_t tag_line) {
    KovelFile* file = nullptr;
    if (open_game_file_ex(name, &file, optional, nullptr, open_flags) == 0) {
        *size = 0;
        return nullptr;
    }
    return read_whole(file, name, buffer, size, optional, tag_file != nullptr ? tag_file : kTag, tag_line);
}

int open_game_file(const char* name, KovelFile** out, bool optional) {
    return open_game_file_ex(name, out, optional, nullptr, 0);
}

int open_game_file_ex(const char* name, KovelFile** out, bool optional, KovelArchive* archive,
                      uint32_t open_flags) {
    *out         = nullptr;
    void* handle = nullptr;
    // The loaders read through the file layer's own handles, never a system one.
    if (kovel_file_open_ex(archive, name, open_flags & ~KOVEL_OPEN_SYSTEM_HANDLE, &handle) == 0) {
        const uint32_t code = kovel_get_last_error();
        if (optional && (code == plat::kErrorFileNotFound || code == plat::kErrorFileInvalid)) {
            return 0;
        }
        fatal_error_code(name, code);
    }
    *out = static_cast<KovelFile*>(handle);
    return 1;
}

uint32_t game_file_size(KovelFile* file, uint32_t* high) {
    uint32_t       upper  = 0;
    const uint32_t length = kovel_file_size(file, &upper);
    // All bits set is the size call's failure mark. When no error was recorded an invalid handle
    // is reported, so the code is never 0.
    if (length == 0xFFFFFFFF) {
        const uint32_t code = kovel_get_last_error();
        fatal_error_code(name_of(file).c_str(), code != 0 ? code : plat::kErrorInvalidHandle);
    }
    if (high != nullptr) {
        *high = upper;
    }
    return length;
}

int read_game_file(KovelFile* file, void* buffer, uint32_t size, KovelReadRequest* request) {
    uint32_t read = 0;
    if (kovel_file_read(file, buffer, size, &read, request) == 0) {
        const uint32_t code = kovel_get_last_error();
        fatal_error_code(name_of(file).c_str(),
                         code == plat::kErrorHandleEof || code == 0 ? kGameDataWrongLength : code);
    }
    if (read != size) {
        fatal_error_code(name_of(file).c_str(), kGameDataWrongLength);
    }
    return 1;
}

void close_game_file(KovelFile* file) {
    kovel_file_close(file);
}

void* alloc_game_data(uint32_t size) {
    return kovel_alloc(size, kTag, __LINE__, 0);
}

void free_block(void* block, const char* tag_file, int32_t tag_line) {
    if (block != nullptr) {
        kovel_free(block, tag_file, tag_line, 0);
    }
}

void load_wide_dat_file(const char* name, const WideDatColumn* columns, size_t column_count) {
    size_t total = 0;
    for (size_t i = 0; i < column_count; ++i) {
        total += static_cast<size_t>(columns[i].file_size) * columns[i].count;
    }
    // The file is read into file-width columns first, so that the loader's size rules see the file's own
    // layout; widening then runs over memory only. Values are little-endian in the file and in memory.
    std::vector<uint8_t>   staging(total);
    std::vector<DatColumn> list;
    size_t                 offset = 0;
    for (size_t i = 0; i < column_count; ++i) {
        // These pointers into staging stay valid because the vector gets its full size above and
        // is not resized afterwards.
        list.push_back({staging.data() + offset, columns[i].file_size, columns[i].count});
        offset += static_cast<size_t>(columns[i].file_size) * columns[i].count;
    }
    // load_dat_file takes no count; this null destination is what ends its loops.
    list.push_back({nullptr, 0, 0});
    load_dat_file(name, list.data());
    offset = 0;
    for (size_t i = 0; i < column_count; ++i) {
        const WideDatColumn& c    = columns[i];
        auto*                dest = static_cast<uint8_t*>(c.destination);
        // Equal widths need no conversion, and elements over 4 bytes do not fit read_le, so both
        // are copied unchanged. Otherwise each row is widened alone: with file_size 1, stored_size
        // 2 and first 10, row 3 is read at byte 3 of the column and stored at byte 26 of the
        // destination.
        if (c.file_size == c.stored_size || c.file_size > 4) {
            std::memcpy(dest + static_cast<size_t>(c.first) * c.stored_size, staging.data() + offset,
                        static_cast<size_t>(c.file_size) * c.count);
        } else {
            for (uint32_t r = 0; r < c.count; ++r) {
                store(dest + static_cast<size_t>(c.first + r) * c.stored_size, c.stored_size,
                      read_le(staging.data() + offset + static_cast<size_t>(r) * c.file_size, c.file_size));
            }
        }
        offset += static_cast<size_t>(c.file_size) * c.count;
    }
}
