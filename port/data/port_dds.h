// The DDS pictures of the Vividset edition's art, decoded to RGBA: DXT1 and DXT5 blocks, or 32-bit pixels
// described by channel masks. Nothing else of the format is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaPicture {
    int                  width  = 0;
    int                  height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom
};

// decode_dds
// A DDS of DXT1, DXT5 or 32-bit masked pixels, sides 1 to 4,096; false for any other kind or short data.
bool decode_dds(const uint8_t* bytes, size_t size, RgbaPicture* out);
