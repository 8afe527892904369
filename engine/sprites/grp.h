// The in-memory form of a .grp picture as the engine draws it.
//
// A .grp file keeps 8-byte frame records with 32-bit offsets, made for a 32-bit engine. Pictures are widened
// once at load into 28-byte records holding the address of each frame's row table, so that drawing and hit
// tests never translate offsets. The layout is fixed (the snapshot and HUD code read it), hence packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#pragma pack(push, 1)
struct GrpFrame {
    uint16_t       x;
    uint16_t       y;
    uint16_t       width;
    uint16_t       height;
    uint32_t       data_offset;  // as stored in the file; bit 31 is a flag
    const uint8_t* data;         // the frame's row table inside the block's copy of the file
    uint8_t        reserved[8];  // a picture sheet's frame: the address of its 32-bit row offsets
};

struct GrpHeader {
    uint16_t frame_count;  // low 15 bits count; bit 15 is a flag
    uint16_t width;
    uint16_t height;
};
#pragma pack(pop)

static_assert(sizeof(GrpFrame) == 28);
static_assert(sizeof(GrpHeader) == 6);

inline int grp_frame_count(const GrpHeader* grp) {
    return grp->frame_count & 0x7FFF;
}

inline const GrpFrame* grp_frames(const GrpHeader* grp) {
    return reinterpret_cast<const GrpFrame*>(reinterpret_cast<const uint8_t*>(grp) + sizeof(GrpHeader));
}

// grp_wide_row_offsets: the 32-bit row offsets of a frame made from a picture sheet (whose rows may lie far
// more than 65,535 bytes apart), null for a frame of a classic .grp, whose rows begin with 16-bit offsets.
inline const uint8_t* grp_wide_row_offsets(const GrpFrame& frame) {
    uintptr_t address = 0;
    std::memcpy(&address, frame.reserved, sizeof address);
    return reinterpret_cast<const uint8_t*>(address);
}

// grp_row_offset: where row `row`'s code begins, counted from the frame's data.
inline uint32_t grp_row_offset(const GrpFrame& frame, int row) {
    if (const uint8_t* wide = grp_wide_row_offsets(frame)) {
        const uint8_t* at = wide + 4 * static_cast<size_t>(row);
        return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
    }
    const uint8_t* at = frame.data + 2 * static_cast<size_t>(row);
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8);
}

// widen_grp_bytes: a .grp file's bytes widened (widen_grp) into a new block of the tagged allocator; the
// caller frees it with kovel_free. Null for an empty file.
void* widen_grp_bytes(const uint8_t* file, size_t size);

// grp_frame_info: copies frame's record and the picture's width and height; a frame past the count gives
// frame 0. Returns false only for a picture without frames.
bool grp_frame_info(const GrpHeader* grp, int frame, GrpFrame* record_out, uint16_t* width_out,
                    uint16_t* height_out);

// grp_decode_frame: the frame's pixels, width × height, row after row, -1 where transparent; false when the
// frame is past the count or its row data leaves the widened block (a damaged frame).
bool grp_decode_frame(const GrpHeader* grp, int frame, std::vector<int16_t>* pixels_out);

// grp_row_opaque_at: whether pixel x of row y of the frame is opaque, reading the row's run-length data.
bool grp_row_opaque_at(const GrpFrame& frame, int x, int y);

// grp_pixel: the colour index at (x, y) of a frame, the point relative to the frame's own box; 0 for a
// transparent pixel, a point outside the frame, a frame past the count or row data that ends early.
uint8_t grp_pixel(const GrpHeader* grp, int frame, int x, int y);
