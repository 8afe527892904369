// The colour fits the frame's HD items are drawn with, made only when their inputs change: fitting a table
// is an exact least squares over the palette, too slow to repeat for every item of every frame. The sprite
// fog matrices are kept by a hash of the palette, the fog tables, the fog flag and `hd.fog`; the remap and
// blend fits by table offset, dropped when the palette changes or the scene's table data starts anew (its
// ring serial); the luminance tables by the values they were made from, dropped with the palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "port/looks/port_colour_fit.h"

// The 32 fog matrices of the sprite shaders' SpriteFog block: three rows of four floats per level.
using PortHdFogRows = std::array<float, 96 * 4>;
// hd_identity_fog: every level the identity (no fog).
PortHdFogRows hd_identity_fog();
// hd_gpu_palette: the frame's palette (256 entries of 4 bytes) as the shaders read it: red, green, blue /
// 255 and alpha 1.
std::array<float, 256 * 4> hd_gpu_palette(const uint8_t* palette);

// hd_fnv1a64: the 64-bit FNV-1a hash of the bytes, continuing from `hash` (the offset basis to start).
inline constexpr uint64_t kHdFnvBasis = 14695981039346656037ull;
uint64_t                  hd_fnv1a64(const void* bytes, size_t size, uint64_t hash = kHdFnvBasis);

// How many fits each cache made (counts that only grow, for tests and the frame log).
struct PortHdFitCounts {
    uint64_t fog       = 0;
    uint64_t remap     = 0;
    uint64_t blend     = 0;
    uint64_t luminance = 0;
};

class PortHdColourFits {
public:
    // update
    // The frame's inputs: the palette (256 entries of 4 bytes), the scene's tables and their ring serial,
    // the fog primitive's 8,192 bytes of shading tables (null without fog) and `hd.fog`. Fits whose inputs
    // changed are dropped; the fog matrices are fitted again only when their key changed.
    void update(const uint8_t* palette, const uint8_t* tables, size_t tables_size, int32_t ring_serial,
                const uint8_t* fog_tables, float fog_strength);

    // The sprite fog matrices (the identity at every level without fog) and the GPU palette.
    const PortHdFogRows&              fog() const { return fog_; }
    const std::array<float, 256 * 4>& gpu_palette() const { return gpu_palette_; }
    // The palette given to the last update (null when none was).
    const uint8_t* palette() const { return given_palette_; }

    // remap: the fit of the 256-byte remap table at the offset with the remap weights (null when it does
    // not lie in the tables). blend: the fit of `rows` whole rows of the blend table at the offset (null
    // likewise), made again when asked for another number of rows. luminance: the 32 values by luminance of
    // 256 per-colour values.
    const ColourMatrix*          remap(int32_t offset);
    const BlendFit*              blend(int32_t offset, int32_t rows);
    const std::array<float, 32>& luminance(const int16_t values[256]);

    const PortHdFitCounts& counts() const { return counts_; }
    void                   clear();

private:
    struct Blend {
        int32_t  rows = 0;
        BlendFit fit{};
    };

    bool                                                known_         = false;
    uint64_t                                            palette_hash_  = 0;
    uint64_t                                            fog_key_       = 0;
    int32_t                                             ring_serial_   = 0;
    const uint8_t*                                      palette_       = nullptr;
    const uint8_t*                                      given_palette_ = nullptr;
    const uint8_t*                                      tables_        = nullptr;
    size_t                                              tables_size_   = 0;
    PortHdFogRows                                       fog_           = hd_identity_fog();
    std::array<float, 256 * 4>                          gpu_palette_   = {};
    std::unordered_map<int32_t, ColourMatrix>           remaps_;
    std::unordered_map<int32_t, Blend>                  blends_;
    std::unordered_map<uint64_t, std::array<float, 32>> luminance_;
    PortHdFitCounts                                     counts_;
};
