/*
 * Reads DDS images into block textures and packs sets of them into one atlas without decoding
 * them. read_dds_grp sizes the atlas from the file's frame count and the device's limit, then
 * walks the frames, reads each with read_dds and copies its blocks into its cell. Sizes and
 * offsets taken from a file are computed in 64 bits and checked against the bytes present before
 * anything is copied. The texel test at the end decodes just the one value it needs.
 */
#include "port/hd/port_hd_texture.h"

#include <algorithm>
#include <cstring>

#include "port/hd/port_hd_bytes.h"

namespace {

// The 4-byte mark and the 124-byte DDS header; the blocks of the first mip level follow directly.
constexpr size_t kDdsHeader     = 128;
constexpr size_t kFrameHeader   = 12;
constexpr size_t kFramesStart   = 8;
constexpr size_t kFourCcOffset  = 84;
constexpr size_t kHeightOffset  = 12;
constexpr size_t kWidthOffset   = 16;
constexpr size_t kCellSizeField = 4;  // inside the first frame's header

// Rounds up, so 5 pixels take 2 blocks. The 64-bit type keeps the + 3 from overflowing at the top
// of the 32-bit range.
int64_t blocks_across(int64_t pixels) {
    return (pixels + 3) / 4;
}

}  // namespace

size_t hd_block_bytes(uint32_t kind) {
    // The uncompressed kinds a mod's sheets give (RGBA, one byte a pixel) count a 4 x 4 square as a block,
    // though their pixels lie in plain rows.
    return kind == kHdTextureBc1 ? 8 : kind == kHdTextureRgba8 ? 64 : 16;
}

// A 10 x 4 BC1 texture has 3 x 1 blocks, 24 bytes. A side of 0 or less gives 0 and not a huge
// unsigned number.
uint64_t hd_blocks_size(uint32_t kind, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return uint64_t(blocks_across(width)) * uint64_t(blocks_across(height)) * hd_block_bytes(kind);
}

bool read_dds(const uint8_t* bytes, size_t size, PortHdTexture* texture, int32_t largest_side) {
    if (bytes == nullptr || size < kDdsHeader || std::memcmp(bytes, "DDS ", 4) != 0) {
        return false;
    }
    uint32_t kind = kHdTextureNone;
    if (std::memcmp(bytes + kFourCcOffset, "DXT1", 4) == 0) {
        kind = kHdTextureBc1;
    } else if (std::memcmp(bytes + kFourCcOffset, "DXT5", 4) == 0) {
        kind = kHdTextureBc3;
    } else {
        return false;
    }
    // A stored side of 2^31 or more turns negative in the cast and is turned away by the test for
    // sides of 0 or less.
    const int32_t height = static_cast<int32_t>(hd_read32(bytes + kHeightOffset));
    const int32_t width  = static_cast<int32_t>(hd_read32(bytes + kWidthOffset));
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) {
        return false;
    }
    // A 64 x 64 DXT1 image needs 16 * 16 * 8 = 2048 bytes after the header. Bytes beyond that,
    // such as smaller mip levels, are ignored.
    const uint64_t need = hd_blocks_size(kind, width, height);
    if (!hd_fits(kDdsHeader, need, size)) {
        return false;
    }
    texture->kind   = kind;
    texture->width  = width;
    texture->height = height;
    texture->blocks.assign(bytes + kDdsHeader, bytes + kDdsHeader + need);
    return true;
}

PortHdTexture hd_make_texture(uint32_t kind, int32_t width, int32_t height,
                              const std::vector<uint8_t>& fill) {
    PortHdTexture texture;
    texture.kind         = kind;
    texture.width        = width;
    texture.height       = height;
    const uint64_t bytes = hd_blocks_size(kind, width, height);
    if (fill.empty()) {
        texture.blocks.assign(bytes, 0);
        return texture;
    }
    texture.blocks.resize(bytes);
    const size_t block = hd_block_bytes(kind);
    for (uint64_t at = 0; at + block <= bytes; at += block) {
        // A fill longer than a block is cut, and one shorter leaves the rest of each block zero.
        std::memcpy(texture.blocks.data() + at, fill.data(), std::min(block, fill.size()));
    }
    return texture;
}

void hd_place_blocks(const PortHdTexture& piece, int32_t block_x, int32_t block_y, PortHdTexture* texture) {
    const size_t  block      = hd_block_bytes(texture->kind);
    const int64_t piece_wide = blocks_across(piece.width);
    const int64_t piece_high = blocks_across(piece.height);
    const int64_t wide       = blocks_across(texture->width);
    const int64_t high       = blocks_across(texture->height);
    // A block_y past the bottom needs no test here, since the row loop then never runs. Differing
    // kinds are turned away because their blocks may differ in size.
    if (block_x < 0 || block_y < 0 || block_x >= wide || piece.kind != texture->kind) {
        return;
    }
    const int64_t copy_wide = std::min<int64_t>(piece_wide, wide - block_x);
    for (int64_t row = 0; row < piece_high && block_y + row < high; ++row) {
        // The source advances by the piece's full row even when the copy is cut at the right edge;
        // otherwise the following rows would be read from the wrong place.
        const uint64_t from = uint64_t(row * piece_wide) * block;
        const uint64_t to   = uint64_t((block_y + row) * wide + block_x) * block;
        const uint64_t span = uint64_t(copy_wide) * block;
        // Tests the bytes really present, as a texture's sides alone do not prove that its blocks
        // are all there.
        if (from + span > piece.blocks.size() || to + span > texture->blocks.size()) {
            return;
        }
        std::memcpy(texture->blocks.data() + to, piece.blocks.data() + from, span);
    }
}

const std::vector<uint8_t>& hd_transparent_bc1_block() {
    // The equal colours matter: BC1 treats index 3 as transparent only when the first colour is
    // not greater than the second. The 255 bytes set all sixteen indices to 3.
    static const std::vector<uint8_t> block = {0, 0, 0, 0, 255, 255, 255, 255};
    return block;
}

int32_t hd_walk_frames(const PortHdFile& file, int32_t limit,
                       const std::function<bool(int32_t index, const uint8_t* dds, size_t size)>& visit) {
    uint64_t at      = kFramesStart;
    int32_t  visited = 0;
    while (visited < limit && hd_fits(at, kFrameHeader, file.size)) {
        const uint64_t size = hd_read32(file.data + at + 8);
        // With a first DDS of 100 bytes, the header is at 8, the DDS at 20 and the next header at
        // 120. A frame that does not fit is visited with null and is the last one, because the
        // next position then lies past the file's end.
        const uint64_t dds  = at + kFrameHeader;
        const bool     fits = hd_fits(dds, size, file.size);
        const bool     more = visit(visited, fits ? file.data + dds : nullptr, fits ? size_t(size) : 0);
        ++visited;
        if (!more) {
            break;
        }
        at = dds + size;
    }
    return visited;
}

int32_t hd_frames_held(const PortHdFile& file) {
    if (file.size < kFramesStart) {
        return 0;
    }
    // A file of 32 bytes can hold at most (32 - 8) / 12 = 2 frames. This is an upper bound that
    // takes every DDS as empty.
    return static_cast<int32_t>(std::min<uint64_t>((file.size - kFramesStart) / kFrameHeader, INT32_MAX));
}

// On an answer of 0 the atlas, the sizes and cell_out are left untouched. A cell passed in should
// be a multiple of 4, as cells are placed on block boundaries.
int32_t read_dds_grp(const PortHdSource& source, const std::string& name, int32_t cell, int32_t per_row,
                     int32_t most_frames, PortHdTexture* atlas, std::vector<uint32_t>* sizes,
                     int32_t* cell_out) {
    const PortHdFile file = source.load(name);
    if (!file.found() || per_row <= 0) {
        return 0;
    }
    int32_t count = file.size < kFramesStart ? 0 : static_cast<int32_t>(hd_read16(file.data + 4));
    count         = std::min({count, most_frames, hd_frames_held(file)});
    if (cell == 0) {
        // The size in the header is rounded up to whole blocks, 30 to 32 for instance.
        cell = file.size < kFramesStart + kFrameHeader
                   ? 0
                   : static_cast<int32_t>((hd_read16(file.data + kFramesStart + kCellSizeField) + 3) / 4 * 4);
    }
    if (count <= 0 || cell <= 0) {
        return 0;
    }
    // Art past the device's largest side would fail at upload and take the whole set with it: a cell or a
    // row that cannot fit refuses the set, and frames whose rows would not fit are left out, logged.
    if (int64_t(cell) * per_row > source.largest_side) {
        hd_logf(source, "hd: %s: cells of %d, %d a row, are wider than %d", name.c_str(), cell, per_row,
                source.largest_side);
        return 0;
    }
    // At least 1, because a whole row of cells was just found to fit within the same limit.
    const int32_t most_rows = source.largest_side / cell;
    if (int64_t(count) > int64_t(most_rows) * per_row) {
        hd_logf(source, "hd: %s: frames from %d on would pass the device's %d rows, left out", name.c_str(),
                most_rows * per_row, source.largest_side);
        count = most_rows * per_row;
    }
    const int32_t rows = (count + per_row - 1) / per_row;
    *atlas = hd_make_texture(kHdTextureBc1, cell * per_row, cell * rows, hd_transparent_bc1_block());
    // Unreadable frames do not end the walk, so later ones keep their own cells, and the answer
    // counts frames walked over as well as frames placed.
    hd_walk_frames(file, count, [&](int32_t i, const uint8_t* dds, size_t size) {
        PortHdTexture frame;
        if (dds == nullptr) {
            return true;
        }
        if (read_dds(dds, size, &frame, source.largest_side) && frame.kind == kHdTextureBc1 &&
            frame.width <= cell && frame.height <= cell) {
            // A frame smaller than its cell sits in the top-left corner, with transparent blocks
            // around it.
            hd_place_blocks(frame, (i % per_row) * cell / 4, (i / per_row) * cell / 4, atlas);
            if (sizes != nullptr && size_t(i) < sizes->size()) {
                (*sizes)[i] = uint32_t(frame.width) | uint32_t(frame.height) << 16;
            }
        }
        return true;
    });
    if (cell_out != nullptr) {
        *cell_out = cell;
    }
    return count;
}

bool hd_texture_opaque_at(const PortHdTexture& texture, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= texture.width || y >= texture.height) {
        return false;
    }
    if (texture.kind == kHdTextureRgba8 || texture.kind == kHdTextureR8) {
        // Rows are padded to a multiple of 4 pixels. In an RGBA texture 10 wide, rows are 12
        // pixels, so (3, 2) starts at byte (2 * 12 + 3) * 4 = 108 and its alpha is at 111.
        const uint64_t at = (uint64_t(y) * uint64_t((texture.width + 3) / 4 * 4) + uint64_t(x)) *
                            (texture.kind == kHdTextureRgba8 ? 4 : 1);
        const uint64_t alpha = texture.kind == kHdTextureRgba8 ? at + 3 : at;
        return alpha < texture.blocks.size() && texture.blocks[alpha] >= 128;
    }
    const size_t   block_size = hd_block_bytes(texture.kind);
    // In a texture 10 wide, a row has 3 blocks, so (9, 5) lies in block 1 * 3 + 2 = 5.
    const uint64_t index      = uint64_t(y / 4) * uint64_t(blocks_across(texture.width)) + uint64_t(x / 4);
    if (!hd_fits(index * block_size, block_size, texture.blocks.size())) {
        return false;
    }
    const uint8_t* block = texture.blocks.data() + index * block_size;
    const int      tx    = x % 4;
    const int      ty    = y % 4;
    if (texture.kind == kHdTextureBc1) {
        // With the first colour greater, BC1 has four opaque colours. Otherwise index 3 means
        // transparent; the indices take two bits a texel and one byte a row.
        if (hd_read16(block) > hd_read16(block + 2)) {
            return true;
        }
        return ((block[4 + ty] >> (2 * tx)) & 3) != 3;
    }
    const int32_t a0   = block[0];
    const int32_t a1   = block[1];
    uint64_t      bits = 0;
    for (int k = 0; k < 6; ++k) {
        // The sixteen 3-bit indices span byte boundaries, so the six bytes are joined into one
        // 48-bit number first, lowest byte first.
        bits |= uint64_t(block[2 + k]) << (8 * k);
    }
    const int i     = int((bits >> (3 * (4 * ty + tx))) & 7);
    int32_t   alpha = 0;
    if (i == 0) {
        alpha = a0;
    } else if (i == 1) {
        alpha = a1;
    } else if (a0 > a1) {
        // Six steps lie between the two ends: with 255 and 0, index 4 gives 4 * 255 / 7 = 145,
        // which counts as opaque, and index 5 gives 109, which does not.
        alpha = ((8 - i) * a0 + (i - 1) * a1) / 7;
    } else if (i == 6) {
        alpha = 0;
    } else if (i == 7) {
        alpha = 255;
    } else {
        // Here only four steps lie between, as 6 and 7 stand for fixed 0 and 255. With ends 0 and
        // 255, index 4 gives 3 * 255 / 5 = 153.
        alpha = ((6 - i) * a0 + (i - 1) * a1) / 5;
    }
    return alpha >= 128;
}
