#include "sprites/grp.h"

#include <cstring>

#include "port/base/port_alloc.h"
#include "port/formats/port_formats.h"

namespace {

// Walks one row's run-length data up to pixel `until` (exclusive of the rest); calls put for each pixel.
// Stops at the row's width or the data's end; false when the data ended before the row did.
template <typename Put>
bool walk_row(const uint8_t* data, const uint8_t* end, int width, Put put) {
    int x = 0;
    while (x < width) {
        if (data >= end) {
            return false;
        }
        uint8_t control = *data++;
        if ((control & 0x80) != 0) {
            x += control & 0x7F;
        } else if ((control & 0x40) != 0) {
            if (data >= end) {
                return false;
            }
            uint8_t colour = *data++;
            for (int n = control & 0x3F; n > 0 && x < width; --n, ++x) {
                put(x, colour);
            }
        } else {
            for (int n = control; n > 0 && x < width; --n, ++x) {
                if (data >= end) {
                    return false;
                }
                put(x, *data++);
            }
        }
    }
    return true;
}

}  // namespace

void* widen_grp_bytes(const uint8_t* file, size_t size) {
    if (file == nullptr || size < sizeof(GrpHeader) || size > KOVEL_MAX_BLOCK) {
        return nullptr;
    }
    void* block = kovel_alloc(static_cast<uint32_t>(size), "grp.cpp", __LINE__, 0);
    std::memcpy(block, file, size);
    void* widened = widen_grp(block, true);
    if (widened == block) {
        // Too large to widen: the block still holds 8-byte records, which nothing here can read.
        kovel_free(block, "grp.cpp", __LINE__, 0);
        return nullptr;
    }
    // The widened header keeps the file's count, but only the records the file holds were widened: the
    // count is clamped to them so that no reader takes the copy behind them for records.
    uint16_t stored = static_cast<uint16_t>(file[0] | (file[1] << 8));
    size_t   held   = (size - sizeof(GrpHeader)) / 8;
    if ((stored & 0x7FFFu) > held) {
        uint16_t count = static_cast<uint16_t>((stored & 0x8000u) | held);
        std::memcpy(widened, &count, sizeof count);
    }
    return widened;
}

bool grp_frame_info(const GrpHeader* grp, int frame, GrpFrame* record_out, uint16_t* width_out,
                    uint16_t* height_out) {
    if (grp == nullptr) {
        return false;
    }
    if (width_out != nullptr) {
        *width_out = grp->width;
    }
    if (height_out != nullptr) {
        *height_out = grp->height;
    }
    int count = grp_frame_count(grp);
    if (count == 0) {
        return false;
    }
    if (frame < 0 || frame >= count) {
        frame = 0;
    }
    std::memcpy(record_out, &grp_frames(grp)[frame], sizeof(GrpFrame));
    return true;
}

bool grp_decode_frame(const GrpHeader* grp, int frame, std::vector<int16_t>* pixels_out) {
    uint64_t size = kovel_block_size(grp);
    if (grp == nullptr || size < sizeof(GrpHeader)) {
        return false;
    }
    if (frame < 0 || frame >= grp_frame_count(grp)) {
        return false;
    }
    const GrpFrame& record = grp_frames(grp)[frame];
    const uint8_t*  end    = reinterpret_cast<const uint8_t*>(grp) + size;
    pixels_out->assign(static_cast<size_t>(record.width) * record.height, -1);
    for (int row = 0; row < record.height; ++row) {
        const uint8_t* wide = grp_wide_row_offsets(record);
        if (wide != nullptr ? wide + 4 * row + 4 > end : record.data + 2 * row + 2 > end) {
            return false;
        }
        const uint8_t* data = record.data + grp_row_offset(record, row);
        int16_t*       out  = pixels_out->data() + static_cast<size_t>(row) * record.width;
        if (!walk_row(data, end, record.width, [&](int x, uint8_t colour) { out[x] = colour; })) {
            return false;
        }
    }
    return true;
}

bool grp_row_opaque_at(const GrpFrame& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return false;
    }
    const uint8_t* data = frame.data + grp_row_offset(frame, y);
    // A row of a checked frame starts inside the file, and the block's 512-byte guard of skips lies behind
    // it: reading at most 2 × width + 2 bytes from there never leaves the block.
    const uint8_t* end    = data + 2 * static_cast<size_t>(frame.width) + 2;
    bool           opaque = false;
    walk_row(data, end, x + 1, [&](int at, uint8_t) {
        if (at == x) {
            opaque = true;
        }
    });
    return opaque;
}

uint8_t grp_pixel(const GrpHeader* grp, int frame, int x, int y) {
    if (grp == nullptr || frame < 0 || frame >= grp_frame_count(grp)) {
        return 0;
    }
    const GrpFrame& record = grp_frames(grp)[frame];
    if (x < 0 || y < 0 || x >= record.width || y >= record.height) {
        return 0;
    }
    // Only the rows of this frame are read: a point below the last row never reaches the next frame's data.
    const uint8_t* data   = record.data + grp_row_offset(record, y);
    const uint8_t* end    = data + 2 * static_cast<size_t>(record.width) + 2;
    uint8_t        colour = 0;
    walk_row(data, end, x + 1, [&](int at, uint8_t value) {
        if (at == x) {
            colour = value;
        }
    });
    return colour;
}
