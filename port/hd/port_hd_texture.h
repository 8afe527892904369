// The block-compressed textures all HD art shares, kept as the files carry them (first mip level only) so
// that a whole atlas or tileset goes to the GPU as it is: the DDS reader, the ".dds.grp" frame sets packed
// into one atlas, and the texel test that tells whether a point falls on visible art.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/hd/port_hd_source.h"

inline constexpr uint32_t kHdTextureNone  = 0;
inline constexpr uint32_t kHdTextureBc1   = 1;  // DDS "DXT1": 8 bytes per 4 x 4 block
inline constexpr uint32_t kHdTextureBc3   = 3;  // DDS "DXT5": 16 bytes per block
inline constexpr uint32_t kHdTextureRgba8 = 8;  // 4 bytes a pixel in rows (a mod's sheets)
inline constexpr uint32_t kHdTextureR8    = 9;  // 1 byte a pixel in rows (a mod sheet's team mask)

struct PortHdTexture {
    uint32_t             kind   = kHdTextureNone;  // other producers of HD art use further kinds here
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> blocks;  // block rows from the top, ceil(width / 4) blocks a row
};

// hd_block_bytes
// Bytes of one 4 x 4 block of the kind: 8 for BC1, 16 for every other kind.
size_t hd_block_bytes(uint32_t kind);

// hd_blocks_size
// Bytes of the blocks of a width x height texture of the kind, computed in 64 bits.
uint64_t hd_blocks_size(uint32_t kind, int64_t width, int64_t height);

// read_dds
// Fills the texture from a DXT1 or DXT5 DDS held in memory; false (texture unchanged) for any other kind,
// a side of 0, a negative side or one past the largest, or too little block data.
bool read_dds(const uint8_t* bytes, size_t size, PortHdTexture* texture,
              int32_t largest_side = kHdLargestSide);

// hd_make_texture
// A texture of the kind and size, every block a copy of `fill` (all zero bytes when `fill` is empty).
PortHdTexture hd_make_texture(uint32_t kind, int32_t width, int32_t height,
                              const std::vector<uint8_t>& fill = {});

// hd_place_blocks
// Copies the piece's block rows into the texture with its top-left block at (block_x, block_y); the part
// that falls outside the texture is left out. Both must be of the same kind.
void hd_place_blocks(const PortHdTexture& piece, int32_t block_x, int32_t block_y, PortHdTexture* texture);

// The transparent BC1 block: both colours 0, every index 3.
const std::vector<uint8_t>& hd_transparent_bc1_block();

// hd_walk_frames
// Walks the ".dds.grp" framing of a file from offset 8: each frame a 12-byte header whose bytes 8 to 11 give
// the size of the DDS after it. Calls visit(index, dds or null when it does not fit in the file, its size)
// until a header does not fit, `limit` frames were visited or visit answers false. Answers the frames
// visited.
int32_t hd_walk_frames(const PortHdFile& file, int32_t limit,
                       const std::function<bool(int32_t index, const uint8_t* dds, size_t size)>& visit);

// hd_frames_held
// The most frames the ".dds.grp" framing of a file can hold (each needs its 12-byte header): a frame count
// the file claims is cut to it before room is made for the frames.
int32_t hd_frames_held(const PortHdFile& file);

// read_dds_grp
// Reads a ".dds.grp" frame set into one BC1 atlas of `cell` x `cell` cells, `per_row` a row (cell 0: the
// first frame's header gives it). Answers the frame count (at most `most_frames`), 0 when the file is
// missing or has no frames or no cell. Frames that are not BC1 or larger than the cell leave their cell
// transparent; sizes[i] (when given and long enough) becomes width | height << 16 for each frame placed.
int32_t read_dds_grp(const PortHdSource& source, const std::string& name, int32_t cell, int32_t per_row,
                     int32_t most_frames, PortHdTexture* atlas, std::vector<uint32_t>* sizes = nullptr,
                     int32_t* cell_out = nullptr);

// hd_texture_opaque_at
// Whether the texel at (x, y) is opaque: false outside the texture or past its bytes.
bool hd_texture_opaque_at(const PortHdTexture& texture, int32_t x, int32_t y);
