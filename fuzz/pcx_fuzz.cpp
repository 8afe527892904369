// Feeds arbitrary bytes to the PCX readers: the base library's decoder into a caller's buffer (with and
// without a buffer, as the sizes-only call makes it), and the 8-bit decoder into a new block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/base/port_alloc.h"
#include "port/formats/port_kovelbmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KovelPaletteEntry palette[256];
    int32_t           width = 0, height = 0, depth = 0;
    const int         kind = kovel_bitmap_kind(data, static_cast<uint32_t>(size));
    kovel_bitmap_decode(kind, data, static_cast<uint32_t>(size), palette, nullptr, 0, &width, &height,
                        &depth);
    // The depth is the header's bits times its planes, up to 255 x 255: the bound is on the whole buffer,
    // or a small picture of a deep made-up depth asks for gigabytes.
    const uint64_t bytes = width > 0 && height > 0 && depth > 0
                               ? uint64_t(width) * uint64_t(height) * uint64_t(depth > 8 ? depth / 8 : 1)
                               : 0;
    if (bytes >= 1 && bytes <= (1u << 24)) {
        // A buffer a little short of the picture, so that the decoder's stop at the buffer's end is hit.
        std::vector<uint8_t> buffer(bytes);
        kovel_bitmap_decode(0, data, static_cast<uint32_t>(size), palette, buffer.data(),
                            static_cast<uint32_t>(buffer.size() - 1), &width, &height, &depth);
    }
    uint8_t* pixels = nullptr;
    if (decode_pcx(data, size, &pixels, &width, &height) && pixels != nullptr) {
        volatile uint8_t last = pixels[size_t(width) * size_t(height) - 1];
        (void)last;
        kovel_free(pixels, nullptr, 0, 0);
    }
    return 0;
}
