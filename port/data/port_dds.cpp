/*
 * Turns a DDS picture in memory into rows of 8-bit RGBA pixels. The header is checked first, then
 * the pixels come either from 4 by 4 compressed blocks (DXT1 or DXT5) or from 32-bit words split
 * by channel masks. The data's length is compared with what the dimensions need before any pixel
 * is read. The result is built in a local picture and moved out at the end, so a failure leaves
 * the caller's picture untouched.
 */
#include "port/data/port_dds.h"

#include <cstring>

namespace {

constexpr size_t   kDdsHeader  = 128;
// Keeps the pixel buffer to 64 MiB at most (4096 * 4096 * 4 bytes).
constexpr int      kMaxDdsSide = 4096;
constexpr uint32_t kDdsAlpha   = 1;
constexpr uint32_t kDdsFourCC  = 4;

// Built byte by byte, so the little-endian value is right on any host and the pointer needs no
// alignment.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t read16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

struct Rgb {
    uint8_t r, g, b;
};

// Scales each field to the full range, rounding down: 31 gives 255 and 16 gives 131, so 0xF800
// becomes 255, 0, 0.
Rgb expand565(uint32_t c) {
    return {static_cast<uint8_t>(((c >> 11) & 31) * 255 / 31),
            static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63), static_cast<uint8_t>((c & 31) * 255 / 31)};
}

// Decodes one colour block into 16 RGBA pixels; `four_colours` is always true for DXT5.
void decode_colour_block(const uint8_t* block, bool dxt1, uint8_t out[16][4]) {
    const uint32_t c0            = read16(block);
    const uint32_t c1            = read16(block + 2);
    const Rgb      a             = expand565(c0);
    const Rgb      b             = expand565(c1);
    uint8_t        palette[4][4] = {{a.r, a.g, a.b, 255}, {b.r, b.g, b.b, 255}};
    // In DXT1 the order of the two stored colours picks the mode: first greater than second gives
    // two blends in thirds, otherwise one midpoint and a transparent entry. DXT5 uses the thirds
    // in either order. Ends of 255 and 0 give 170 and 85.
    if (!dxt1 || c0 > c1) {
        palette[2][0] = static_cast<uint8_t>((2 * a.r + b.r) / 3);
        palette[2][1] = static_cast<uint8_t>((2 * a.g + b.g) / 3);
        palette[2][2] = static_cast<uint8_t>((2 * a.b + b.b) / 3);
        palette[2][3] = 255;
        palette[3][0] = static_cast<uint8_t>((a.r + 2 * b.r) / 3);
        palette[3][1] = static_cast<uint8_t>((a.g + 2 * b.g) / 3);
        palette[3][2] = static_cast<uint8_t>((a.b + 2 * b.b) / 3);
        palette[3][3] = 255;
    } else {
        palette[2][0] = static_cast<uint8_t>((a.r + b.r) / 2);
        palette[2][1] = static_cast<uint8_t>((a.g + b.g) / 2);
        palette[2][2] = static_cast<uint8_t>((a.b + b.b) / 2);
        palette[2][3] = 255;
        // palette[3] stays black and fully transparent
    }
    const uint32_t indexes = read32(block + 4);
    for (int k = 0; k < 16; ++k) {
        // Two bits per pixel, lowest first: pixel 5 uses bits 10 and 11.
        std::memcpy(out[k], palette[(indexes >> (2 * k)) & 3], 4);
    }
}

void decode_alpha_block(const uint8_t* block, uint8_t out[16][4]) {
    const uint32_t a0   = block[0];
    const uint32_t a1   = block[1];
    uint32_t       v[8] = {a0, a1};
    // The order of the ends picks the ramp. 255 and 0 give six steps between them, from 218 down
    // to 36; 0 and 255 give four, from 51 to 204, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i) {
            v[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (uint32_t i = 1; i <= 4; ++i) {
            v[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        v[6] = 0;
        v[7] = 255;
    }
    // The 48 index bits are joined first because a 3-bit index can cross a byte boundary: pixel 2
    // uses bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (int k = 0; k < 16; ++k) {
        out[k][3] = static_cast<uint8_t>(v[(bits >> (3 * k)) & 7]);
    }
}

}  // namespace

bool decode_dds(const uint8_t* bytes, size_t size, RgbaPicture* out) {
    if (bytes == nullptr || out == nullptr || size < kDdsHeader || std::memcmp(bytes, "DDS ", 4) != 0) {
        return false;
    }
    const uint32_t height = read32(bytes + 12);
    const uint32_t width  = read32(bytes + 16);
    if (width < 1 || width > kMaxDdsSide || height < 1 || height > kMaxDdsSide) {
        return false;
    }
    const uint32_t flags = read32(bytes + 80);
    const uint8_t* data  = bytes + kDdsHeader;
    const size_t   have  = size - kDdsHeader;
    RgbaPicture    pic;
    pic.width  = static_cast<int>(width);
    pic.height = static_cast<int>(height);
    // Filled with 255 so that a channel without a mask keeps full value; a picture without alpha
    // comes out opaque.
    pic.pixels.assign(size_t(width) * height * 4, 0xFF);
    if (flags & kDdsFourCC) {
        const bool dxt1 = std::memcmp(bytes + 84, "DXT1", 4) == 0;
        const bool dxt5 = std::memcmp(bytes + 84, "DXT5", 4) == 0;
        if (!dxt1 && !dxt5) {
            return false;
        }
        const size_t block_size = dxt1 ? 8 : 16;
        // Rounded up, so a width of 5 takes 2 blocks.
        const size_t across     = (width + 3) / 4;
        const size_t down       = (height + 3) / 4;
        if (have < across * down * block_size) {
            return false;
        }
        for (size_t by = 0; by < down; ++by) {
            for (size_t bx = 0; bx < across; ++bx) {
                const uint8_t* block = data + (by * across + bx) * block_size;
                uint8_t        texels[16][4];
                decode_colour_block(dxt1 ? block : block + 8, dxt1, texels);
                // Must follow the colour step, which writes all four bytes of each pixel and would
                // overwrite the alpha.
                if (dxt5) {
                    decode_alpha_block(block, texels);
                }
                for (int k = 0; k < 16; ++k) {
                    const size_t x = bx * 4 + k % 4;
                    const size_t y = by * 4 + k / 4;
                    // Drops the padding pixels of blocks that reach past the right or bottom edge.
                    if (x < width && y < height) {
                        std::memcpy(&pic.pixels[(y * width + x) * 4], texels[k], 4);
                    }
                }
            }
        }
    } else {
        if (read32(bytes + 88) != 32 || have < size_t(width) * height * 4) {
            return false;
        }
        uint32_t masks[4] = {read32(bytes + 92), read32(bytes + 96), read32(bytes + 100),
                             read32(bytes + 104)};
        if (!(flags & kDdsAlpha)) {
            masks[3] = 0;
        }
        for (size_t p = 0; p < size_t(width) * height; ++p) {
            const uint32_t word = read32(data + 4 * p);
            for (int c = 0; c < 4; ++c) {
                const uint32_t m = masks[c];
                // A zero mask must be skipped: it has no lowest set bit to count, and the division
                // below would be by zero.
                if (m == 0) {
                    continue;
                }
                const int      s      = __builtin_ctz(m);
                const uint32_t range  = m >> s;
                // For mask 0x00FF0000 the shift is 16 and the range 255, so the byte passes
                // unchanged. The 64-bit product keeps wide masks from overflowing.
                pic.pixels[4 * p + c] = static_cast<uint8_t>(uint64_t((word >> s) & range) * 255 / range);
            }
        }
    }
    *out = std::move(pic);
    return true;
}
