/*
 * Reads whole game files into heap blocks and decodes PCX pictures from them or from memory.
 * kovel_bitmap_load, kovel_bitmap_load_into and kovel_bitmap_decode zero their outs first, check
 * the arguments and the kind, then share pcx_decode_into, which reads the header, reports the
 * sizes, unpacks the rows and copies the palette. A HeapBlock holds the file's bytes for the
 * length of a call, while pixel blocks pass to the caller. decode_pcx ends in the same decoder,
 * under its own limits and without a palette.
 */
#include "port/formats/port_kovelbmp.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/last_error.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/data/port_kovelfile.h"

namespace {

using plat::kErrorInvalidData;
using plat::kErrorInvalidParameter;
constexpr uint32_t kPcxHeaderSize = 128;
// An 8-bit file ends with a marker byte and 768 palette bytes.
constexpr uint32_t kPcxPaletteTail = 769;

// depth is the bits per pixel over all planes; bytes_per_line is the decoded length of one plane's
// row and may include padding past width.
struct PcxHeader {
    int32_t  width;
    int32_t  height;
    int32_t  depth;
    uint32_t bytes_per_line;
    uint32_t planes;
};

// The header's sizes, or false when the file is too short to be a PCX of its depth.
bool read_pcx_header(const uint8_t* data, uint64_t size, PcxHeader& h) {
    if (size < kPcxHeaderSize) {
        return false;
    }
    // Both bounds are inclusive, hence the + 1: 0 to 319 is 320 wide. Reversed bounds give zero or
    // less (5 to 0 gives -4), so the sides are tested before they serve as sizes.
    h.width          = static_cast<int32_t>(plat::read_le16(data + 8)) - plat::read_le16(data + 4) + 1;
    h.height         = static_cast<int32_t>(plat::read_le16(data + 10)) - plat::read_le16(data + 6) + 1;
    h.planes         = data[65];
    h.depth          = static_cast<int32_t>(data[3]) * static_cast<int32_t>(h.planes);
    h.bytes_per_line = plat::read_le16(data + 66);
    // An 8-bit file needs at least 897 bytes, header plus palette tail; pcx_decode_into relies on
    // this when it subtracts the tail from the size.
    return !(h.depth == 8 && size <= kPcxHeaderSize + 768);
}

// pcx_unpack_rows: run-length decoding with the planes of a row interleaved in reverse order. Stops when
// the data or the out buffer is used up; never writes past out_size.
void pcx_unpack_rows(uint8_t* out, uint64_t out_size, const uint8_t* data, uint64_t data_size, uint32_t width,
                     uint32_t bytes_per_line, uint32_t planes) {
    if (out == nullptr || out_size == 0 || width == 0 || planes == 0 || bytes_per_line == 0) {
        return;
    }
    const uint64_t stride = static_cast<uint64_t>(width) * planes;
    uint64_t       at     = 0;
    // run and value are declared outside the loops, so a run that passes the end of a plane or row
    // carries on in the next.
    uint32_t       run    = 0;
    uint8_t        value  = 0;
    for (uint64_t row = 0; row * stride < out_size; ++row) {
        for (uint32_t plane = 0; plane < planes; ++plane) {
            for (uint32_t i = 0; i < bytes_per_line; ++i) {
                if (run == 0) {
                    if (at >= data_size) {
                        return;
                    }
                    uint8_t b = data[at++];
                    // Two top bits set mark a run whose length is the low six bits: 0xC5 0x07
                    // stands for five bytes of 7. A single byte of 0xC0 or more therefore has to
                    // be stored as a run of one.
                    if (b >= 0xC0) {
                        run = b & 0x3F;
                        if (at >= data_size) {
                            return;
                        }
                        value = data[at++];
                        if (run == 0) {
                            // Undoes the loop's ++i so that the next code fills this position; at
                            // i = 0 the unsigned wrap is defined and cancels out.
                            --i;  // an empty run stands for no byte at all
                            continue;
                        }
                    } else {
                        run   = 1;
                        value = b;
                    }
                }
                --run;
                // Bytes past width are row padding: they use up the run but are not stored.
                if (i < width) {
                    // The first plane lands last in the pixel. With width 4, 3 planes, row 1, i =
                    // 2 and plane 0 the index is 12 + 6 + 2 = 20.
                    const uint64_t index =
                        row * stride + static_cast<uint64_t>(i) * planes + (planes - 1 - plane);
                    if (index < out_size) {
                        out[index] = value;
                    }
                }
            }
        }
    }
}

// pcx_decode_into: shared by the three bitmap calls. The whole buffer is filled in `into` mode; otherwise
// only the picture's own bytes.
bool pcx_decode_into(const uint8_t* data, uint64_t size, KovelPaletteEntry* palette, uint8_t* buffer,
                     uint64_t buffer_size, int32_t* width, int32_t* height, int32_t* depth, bool into) {
    PcxHeader h{};
    if (!read_pcx_header(data, size, h)) {
        kovel_set_last_error(kErrorInvalidData);
        return false;
    }
    if (width != nullptr) {
        *width = h.width;
    }
    if (height != nullptr) {
        *height = h.height;
    }
    if (depth != nullptr) {
        *depth = h.depth;
    }
    if (buffer != nullptr && h.width > 0 && h.height > 0) {
        const uint64_t picture = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) *
                                 static_cast<uint64_t>((h.depth + 7) / 8);
        // Outside `into` mode a larger buffer is cut to the picture: 320 x 200 at 8 bits fills
        // 64,000 bytes of 100,000 and leaves the rest alone.
        const uint64_t count = (!into && buffer_size > picture) ? picture : buffer_size;
        // Keeps the marker and palette from being unpacked as pixels.
        const uint64_t end   = h.depth == 8 ? size - kPcxPaletteTail : size;
        pcx_unpack_rows(buffer, count, data + kPcxHeaderSize, end > kPcxHeaderSize ? end - kPcxHeaderSize : 0,
                        static_cast<uint32_t>(h.width), h.bytes_per_line, h.planes);
    }
    if (palette != nullptr && h.depth == 8) {
        const uint8_t* p = data + size - 768;
        for (int i = 0; i < 256; ++i) {
            palette[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2], 0};
        }
    }
    return true;
}

// Frees the file's block on every return of the calls below; free matches the calloc in
// load_game_file_malloc.
struct HeapBlock {
    void* block = nullptr;
    ~HeapBlock() { std::free(block); }
};

// Called before the argument checks, so a refused call leaves zeros behind. A palette, when given,
// must hold 256 entries.
void zero_outs(KovelPaletteEntry* palette, int32_t* width, int32_t* height, int32_t* depth) {
    if (palette != nullptr) {
        std::memset(palette, 0, 256 * sizeof(KovelPaletteEntry));
    }
    for (int32_t* out : {width, height, depth}) {
        if (out != nullptr) {
            *out = 0;
        }
    }
}

}  // namespace

int kovel_bitmap_kind(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || size < 2) {
        return kBitmapTooShort;
    }
    if (p[0] == 0x0A && p[1] == 0x05) {
        return kBitmapPcx;
    }
    if (p[0] == 'B' && p[1] == 'M') {
        return kBitmapBmp;
    }
    return kBitmapOther;
}

void* load_game_file_malloc(const char* name, uint32_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    KovelFile* file = nullptr;
    if (name == nullptr || kovel_file_open(name, &file) == 0) {
        return nullptr;
    }
    uint32_t high   = 0;
    uint32_t length = kovel_file_size(file, &high);
    if (length == 0xFFFFFFFF || high != 0 || length > KOVEL_MAX_BLOCK) {
        kovel_file_close(file);
        return nullptr;
    }
    // At least one byte, so an empty file still gives a non-null block; load_named_bitmap tells it
    // from a failure by its size of 0.
    void* block = std::calloc(length != 0 ? length : 1, 1);
    if (block == nullptr) {
        kovel_file_close(file);
        return nullptr;
    }
    uint32_t got = 0;
    // A short read fails the whole load, so the caller never gets a partly filled block.
    if (length != 0 && (kovel_file_read(file, block, length, &got, nullptr) == 0 || got != length)) {
        std::free(block);
        kovel_file_close(file);
        return nullptr;
    }
    kovel_file_close(file);
    if (size != nullptr) {
        *size = length;
    }
    return block;
}

namespace {

// load_named_bitmap
// The named game file read whole into `file`. False when there is none, or when it is empty, which sets
// the library's last error to a bad parameter: there is nothing to decode.
bool load_named_bitmap(const char* name, HeapBlock& file, uint32_t& size) {
    file.block = load_game_file_malloc(name, &size);
    if (file.block == nullptr) {
        return false;
    }
    if (size == 0) {
        kovel_set_last_error(kErrorInvalidParameter);
        return false;
    }
    return true;
}

}  // namespace

int kovel_bitmap_load(const char* name, KovelPaletteEntry* palette, void** pixels, int32_t* width,
                      int32_t* height, int32_t* depth, int32_t wanted_depth, KovelBitmapAlloc allocate) {
    zero_outs(palette, width, height, depth);
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    if (name == nullptr || *name == 0 || pixels == nullptr) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    HeapBlock file;
    uint32_t  size = 0;
    if (!load_named_bitmap(name, file, size)) {
        return 0;
    }
    const auto* data = static_cast<const uint8_t*>(file.block);
    PcxHeader   h{};
    if (kovel_bitmap_kind(data, size) != kBitmapPcx || !read_pcx_header(data, size, h) || h.width < 1 ||
        h.height < 1 || h.depth < 1 || (wanted_depth != 0 && h.depth != wanted_depth)) {
        kovel_set_last_error(kErrorInvalidData);
        return 0;
    }
    // Sides are at most 65,536 and the depth at most 255 x 255, so the product fits in 64 bits.
    const uint64_t bytes =
        static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) * static_cast<uint64_t>(h.depth) / 8;
    // The division can round down to nothing: 3 x 1 pixels at 1 bit give 3 / 8 = 0, which is
    // refused.
    if (bytes == 0 || bytes > KOVEL_MAX_BLOCK) {
        kovel_set_last_error(kErrorInvalidData);
        return 0;
    }
    // The caller owns this block and must release it in the way that fits the allocator chosen
    // here.
    auto* block =
        static_cast<uint8_t*>(allocate != nullptr ? allocate(static_cast<uint32_t>(bytes))
                                                  : kovel_alloc(static_cast<uint32_t>(bytes), name, -4, 0));
    if (block == nullptr) {
        kovel_set_last_error(kErrorInvalidData);
        return 0;
    }
    // The header has already been read from the same bytes, so this cannot fail and the result is
    // not tested. It also fills the size outs, which stay zero on the failures above.
    pcx_decode_into(data, size, palette, block, bytes, width, height, depth, false);
    *pixels = block;
    return 1;
}

int kovel_bitmap_decode(int kind, const void* data, uint32_t size, KovelPaletteEntry* palette, void* buffer,
                        uint32_t buffer_size, int32_t* width, int32_t* height, int32_t* depth) {
    zero_outs(palette, width, height, depth);
    if (data == nullptr || size == 0 || (buffer != nullptr && buffer_size == 0)) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    if (kind == 0) {
        kind = kovel_bitmap_kind(data, size);
    }
    if (kind != kBitmapPcx) {
        kovel_set_last_error(kErrorInvalidData);
        return 0;
    }
    // Unlike kovel_bitmap_load_into, this stops at the picture's last row and leaves the rest of a
    // larger buffer untouched.
    return pcx_decode_into(static_cast<const uint8_t*>(data), size, palette, static_cast<uint8_t*>(buffer),
                           buffer != nullptr ? buffer_size : 0, width, height, depth, false)
               ? 1
               : 0;
}

int kovel_bitmap_load_into(const char* name, KovelPaletteEntry* palette, void* buffer, uint32_t buffer_size,
                           int32_t* width, int32_t* height, int32_t* depth) {
    zero_outs(palette, width, height, depth);
    if (name == nullptr || *name == 0 || (buffer != nullptr && buffer_size == 0)) {
        kovel_set_last_error(kErrorInvalidParameter);
        return 0;
    }
    HeapBlock file;
    uint32_t  size = 0;
    if (!load_named_bitmap(name, file, size)) {
        return 0;
    }
    if (kovel_bitmap_kind(file.block, size) != kBitmapPcx) {
        kovel_set_last_error(kErrorInvalidData);
        return 0;
    }
    // Unpacking may run to the end of the buffer: 76,800 bytes for an 8-bit picture of 320 x 200
    // take up to 240 rows, as far as the data goes.
    return pcx_decode_into(static_cast<const uint8_t*>(file.block), size, palette,
                           static_cast<uint8_t*>(buffer), buffer != nullptr ? buffer_size : 0, width, height,
                           depth, true)
               ? 1
               : 0;
}

bool decode_pcx(const void* data, uint64_t size, uint8_t** pixels, int32_t* width, int32_t* height) {
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    PcxHeader   h{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The header is read only after the pointer and size have passed. The limit of 4,096 keeps
    // width x height at 16,777,216 or less, well inside 32 bits.
    if (bytes == nullptr || pixels == nullptr || size < 897 || size > 2147483647u ||
        !read_pcx_header(bytes, size, h) || h.depth != 8 || h.width < 1 || h.width > 4096 || h.height < 1 ||
        h.height > 4096) {
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(h.width) * static_cast<uint32_t>(h.height);
    auto*          block = static_cast<uint8_t*>(kovel_alloc(count, "port_kovelbmp.cpp", 346, 0));
    pcx_decode_into(bytes, size, nullptr, block, count, nullptr, nullptr, nullptr, false);
    *pixels = block;
    if (width != nullptr) {
        *width = h.width;
    }
    if (height != nullptr) {
        *height = h.height;
    }
    return true;
}
