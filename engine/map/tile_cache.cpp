/*
 * Holds the ring of terrain pixels and the routines that write tiles and frames into it and copy
 * screen rows out. Writers and the reader share one convention: a position is a byte offset below
 * the ring's size, stepping down a row adds the pitch, and one subtraction of the size brings an
 * overrun back to the start. That single subtraction is enough because the pitch never exceeds the
 * size.
 */
#include "map/tile_cache.h"

#include <cstring>

TileCache tile_cache        = {};
uint32_t  screen_position_x = 0;
uint32_t  screen_position_y = 0;

// The product is widened to 64 bits since a 32-bit overflow before the modulo would give a wrong
// offset. With pitch 672 and size 301056, point (40, 450) gives 302440, which wraps to 1384: row
// 2, column 40.
uint32_t tile_cache_position(uint32_t x, uint32_t y) {
    if (tile_cache.size == 0) {
        return 0;
    }
    return static_cast<uint32_t>((static_cast<uint64_t>(tile_cache.pitch) * y + x) % tile_cache.size);
}

void copy_tile_cache_rows(uint32_t position, uint8_t* to, int to_pitch, int rows, int width) {
    const uint32_t size = tile_cache.size;
    if (tile_cache.buffer == nullptr || size == 0 || width <= 0) {
        return;
    }
    // The classic copy moved whole 4-byte groups; a drag scroll leaves the origin on any pixel, so the split
    // at the ring's end is exact here rather than rounded down, which would lose the row's last bytes.
    for (int row = 0; row < rows; ++row) {
        if (position + width < size) {
            std::memcpy(to, tile_cache.buffer + position, width);
        } else if (position < size) {
            const uint32_t first = size - position;
            std::memcpy(to, tile_cache.buffer + position, first);
            std::memcpy(to + first, tile_cache.buffer, position + width - size);
            // Unsigned wraparound is intended: 10 bytes before the end this becomes -10 modulo
            // 2^32, and adding a pitch of 672 gives 662, the right start for the next row.
            position -= size;
        } else {
            position -= size;
            std::memcpy(to, tile_cache.buffer + position, width);
        }
        position += tile_cache.pitch;
        to += to_pitch;
    }
}

void draw_minitile_to_cache(uint32_t reference, uint32_t position) {
    const uint32_t picture = reference >> 1;
    if (tile_cache.buffer == nullptr || picture >= tile_cache.minitile_count) {
        return;
    }
    const uint8_t* from = tile_cache.minitile_pictures + 64 * static_cast<size_t>(picture);
    // Wrapping is tested between rows only; tile positions are multiples of 8 and so is the size,
    // so eight pixels never straddle the end.
    for (int row = 0; row < 8; ++row, from += 8) {
        if (position >= tile_cache.size) {
            position -= tile_cache.size;
        }
        uint8_t* to = tile_cache.buffer + position;
        if ((reference & 1) != 0) {
            for (int k = 0; k < 8; ++k) {
                to[k] = from[7 - k];
            }
        } else {
            std::memcpy(to, from, 8);
        }
        position += tile_cache.pitch;
    }
}

int draw_frame_to_cache(const GrpFrame* frame, uint32_t position) {
    if (tile_cache.buffer == nullptr || frame == nullptr || frame->data == nullptr) {
        return 0;
    }
    uint32_t start = position + frame->y * tile_cache.pitch + frame->x;
    if (start >= tile_cache.size) {
        start -= tile_cache.size;
    }
    for (int line = 0; line < frame->height; ++line) {
        const uint8_t* code = frame->data + grp_row_offset(*frame, line);
        uint8_t*       to   = tile_cache.buffer + start;
        // Each code byte is a run: 0x83 skips three pixels and leaves the terrain showing, 0x45
        // repeats the next byte five times, 0x02 copies the two bytes after it.
        for (int left = frame->width; left > 0;) {
            const uint8_t b = *code++;
            if ((b & 0x80) != 0) {
                to += b & 0x7F;
                left -= b & 0x7F;
            } else if ((b & 0x40) != 0) {
                std::memset(to, *code++, b & 0x3F);
                to += b & 0x3F;
                left -= b & 0x3F;
            } else {
                std::memcpy(to, code, b);
                code += b;
                to += b;
                left -= b;
            }
            if (b == 0 || b == 0x40 || b == 0x80) {
                break;  // a code of no pixels would never end the line
            }
        }
        start += tile_cache.pitch;
        if (start >= tile_cache.size) {
            start -= tile_cache.size;
        }
    }
    return 0;
}
