/*
 * Converts a picture file into a block with wider frame records and decodes its run-length rows.
 * widen_grp_file lays out the header, the records, a full copy of the file and a guard in one
 * buffer, and each record points directly at its data in that copy. The decoders follow this
 * pointer to a table of 2-byte row offsets and from there to the row. Because the pointers refer
 * to the block's own buffer, a block may be moved but not resized, and a copy of it would still
 * point into the first one.
 */
#include "engine/grp.h"

#include <cstring>

namespace {

// The guard behind the copy: a run-length decoder that overreads a damaged last row reads skips.
constexpr size_t kGuardBytes = 512;

uint16_t read16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t read32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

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
        // A skip of up to 127 pixels: 0x83 moves three pixels on without calling put, and x may
        // end beyond the width.
        if ((control & 0x80) != 0) {
            x += control & 0x7F;
        } else if ((control & 0x40) != 0) {
            if (data >= end) {
                return false;
            }
            uint8_t colour = *data++;
            // A run of one colour: 0x45 followed by 9 puts five pixels of colour 9. Runs are cut
            // at the width, so put never gets an x outside the row.
            for (int n = control & 0x3F; n > 0 && x < width; --n, ++x) {
                put(x, colour);
            }
        } else {
            // Up to 63 single colours, one byte each. A control byte of 0 adds no pixels but still
            // uses up data, so the walk goes on towards its end.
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

// Returns an empty vector when the file cannot even hold a header. With `check`, a frame whose
// rows do not start inside the file is emptied instead of failing the whole picture.
std::vector<uint8_t> widen_grp_file(const uint8_t* file, size_t size, bool check) {
    if (file == nullptr || size < sizeof(GrpHeader)) {
        return {};
    }
    uint16_t stored_count = read16(file);
    size_t   count        = stored_count & 0x7FFF;
    // A stored record takes 8 bytes. Limiting the count to what the file can hold keeps the record
    // reads below inside it.
    size_t   room         = (size - sizeof(GrpHeader)) / 8;
    if (count > room) {
        count = room;
    }
    size_t               records = sizeof(GrpHeader) + count * sizeof(GrpFrame);
    // Allocated at its full size at once, since the frame pointers set below would dangle if the
    // buffer grew later.
    std::vector<uint8_t> block(records + size + kGuardBytes, 0);
    std::memcpy(block.data(), file, sizeof(GrpHeader));
    // The top bit of the count is kept: a stored 0x8005 with room for three records becomes
    // 0x8003.
    uint16_t kept_count = static_cast<uint16_t>((stored_count & 0x8000) | count);
    std::memcpy(block.data(), &kept_count, 2);
    uint8_t* copy = block.data() + records;
    std::memcpy(copy, file, size);
    // Each 0xFF is a skip of 127 pixels, so a row that runs on into the guard finishes without
    // drawing.
    std::memset(copy + size, 0xFF, kGuardBytes);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* rec   = file + sizeof(GrpHeader) + i * 8;
        GrpFrame       frame = {};
        frame.x              = rec[0];
        frame.y              = rec[1];
        frame.width          = rec[2];
        frame.height         = rec[3];
        frame.data_offset    = read32(rec + 4);
        uint32_t offset      = frame.data_offset & 0x7FFFFFFF;
        bool     ok          = true;
        if (check) {
            // The row table takes 2 bytes per row: offset 100 with 10 rows needs a file of at
            // least 120 bytes. The 64-bit sum cannot wrap for large offsets.
            uint64_t table_end = static_cast<uint64_t>(offset) + 2ull * frame.height;
            ok                 = table_end <= size;
            for (int row = 0; ok && row < frame.height; ++row) {
                ok = static_cast<uint64_t>(offset) + read16(file + offset + 2 * row) < size;
            }
        }
        if (!ok) {
            // The frame keeps its place, so the numbers of later frames do not shift; with no
            // width or height the decoders find no pixels in it.
            frame.data_offset &= 0x80000000u;
            frame.width = frame.height = 0;
            frame.data                 = copy;
        } else {
            frame.data = offset <= size ? copy + offset : copy;
        }
        std::memcpy(block.data() + sizeof(GrpHeader) + i * sizeof(GrpFrame), &frame, sizeof frame);
    }
    return block;
}

// Width and height are written even when the picture has no frames and the result is false; with a
// null picture nothing is written. Both may be null, but record_out must be valid.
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
    // A frame number out of range falls back to the first frame, whereas grp_decode_frame refuses
    // it.
    if (frame < 0 || frame >= count) {
        frame = 0;
    }
    std::memcpy(record_out, &grp_frames(grp)[frame], sizeof(GrpFrame));
    return true;
}

bool grp_decode_frame(const std::vector<uint8_t>& block, int frame, std::vector<int16_t>* pixels_out) {
    if (block.size() < sizeof(GrpHeader)) {
        return false;
    }
    const GrpHeader* grp = reinterpret_cast<const GrpHeader*>(block.data());
    if (frame < 0 || frame >= grp_frame_count(grp)) {
        return false;
    }
    const GrpFrame& record = grp_frames(grp)[frame];
    const uint8_t*  end    = block.data() + block.size();
    // Colours use 0 to 255, so -1 marks pixels the rows leave untouched; this is why the output is
    // 16 bits wide.
    pixels_out->assign(static_cast<size_t>(record.width) * record.height, -1);
    for (int row = 0; row < record.height; ++row) {
        if (record.data + 2 * row + 2 > end) {
            return false;
        }
        // Row offsets count from the start of the frame's data, not of the file.
        const uint8_t* data = record.data + read16(record.data + 2 * row);
        int16_t*       out  = pixels_out->data() + static_cast<size_t>(row) * record.width;
        if (!walk_row(data, end, record.width, [&](int x, uint8_t colour) { out[x] = colour; })) {
            // After a failure pixels_out holds the rows decoded up to that point.
            return false;
        }
    }
    return true;
}

bool grp_row_opaque_at(const GrpFrame& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return false;
    }
    const uint8_t* data = frame.data + read16(frame.data + 2 * y);
    // A row of a checked frame starts inside the file, and the block's 512-byte guard of skips lies behind
    // it: reading at most 2 × width + 2 bytes from there never leaves the block.
    const uint8_t* end    = data + 2 * static_cast<size_t>(frame.width) + 2;
    bool           opaque = false;
    // Walking to x + 1 stops the decoding right after the wanted pixel. put is not called for
    // skipped pixels, so `opaque` stays false there, and also when the data ends early.
    walk_row(data, end, x + 1, [&](int at, uint8_t) {
        if (at == x) {
            opaque = true;
        }
    });
    return opaque;
}
