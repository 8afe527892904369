/*
 * Turns the frame's palette and its 8-bit colour tables into the matrices, blend fits and
 * luminance curves that HD items are drawn with, and keeps them between frames. Each frame starts
 * with update, which stores the inputs, drops the fits they outdate and refits the fog at once;
 * remap, blend and luminance then fit on first request from the stored inputs. The palette and
 * tables are borrowed, so they must stay alive and unchanged until the frame's last request.
 * Results point into the caches and hold until update or clear drops them.
 */
#include "port/hd/port_hd_fits.h"

#include <cstring>

namespace {

constexpr uint64_t kFnvPrime       = 1099511628211ull;
constexpr size_t   kPaletteBytes   = 256 * 4;
constexpr size_t   kFogTablesBytes = 8192;

const uint8_t kBlack[kPaletteBytes] = {};

// The signs are tested before the casts, since a negative offset would turn into a huge unsigned
// one. With size 256, 256 bytes fit at offset 0 but not at 1.
bool fits_in(size_t size, int64_t at, int64_t bytes) {
    return at >= 0 && bytes >= 0 && uint64_t(at) + uint64_t(bytes) <= size;
}

}  // namespace

PortHdFogRows hd_identity_fog() {
    PortHdFogRows rows{};
    for (int level = 0; level < kFogLevels; ++level) {
        for (int r = 0; r < 3; ++r) {
            // A level is 12 floats, and the diagonal of its 3x4 matrix is set: level 1, row 2
            // lands at (3 + 2) x 4 + 2 = 22. The fourth column stays 0.
            rows[size_t(level * 3 + r) * 4 + size_t(r)] = 1.0f;
        }
    }
    return rows;
}

std::array<float, 256 * 4> hd_gpu_palette(const uint8_t* palette) {
    std::array<float, 256 * 4> out{};
    for (size_t i = 0; i < 256; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            // The palette's fourth byte is ignored; a null palette gives opaque black.
            out[i * 4 + c] = palette != nullptr ? palette[i * 4 + c] / 255.0f : 0.0f;
        }
        out[i * 4 + 3] = 1.0f;
    }
    return out;
}

uint64_t hd_fnv1a64(const void* bytes, size_t size, uint64_t hash) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ b[i]) * kFnvPrime;
    }
    return hash;
}

// The counts restart as well, and with known_ false the next update rebuilds everything.
void PortHdColourFits::clear() {
    *this = PortHdColourFits{};
}

void PortHdColourFits::update(const uint8_t* palette, const uint8_t* tables, size_t tables_size,
                              int32_t ring_serial, const uint8_t* fog_tables, float fog_strength) {
    given_palette_              = palette;
    palette_                    = palette != nullptr ? palette : kBlack;
    tables_                     = tables;
    tables_size_                = tables != nullptr ? tables_size : 0;
    const uint64_t palette_hash = hd_fnv1a64(palette_, kPaletteBytes);
    // These two caches are keyed by offset alone and the table bytes are not hashed, so new data
    // at an old offset is noticed only through a new ring serial.
    if (!known_ || palette_hash != palette_hash_ || ring_serial != ring_serial_) {
        remaps_.clear();
        blends_.clear();
    }
    // Luminance tables are keyed by their values, so a new ring serial leaves them valid.
    if (!known_ || palette_hash != palette_hash_) {
        luminance_.clear();
        gpu_palette_ = hd_gpu_palette(palette_);
    }
    // The fog's key: the palette, the shading tables, whether there is fog, and its strength.
    const uint8_t fog_flag = fog_tables != nullptr ? 1 : 0;
    uint64_t      key      = hd_fnv1a64(palette_, kPaletteBytes);
    if (fog_tables != nullptr) {
        key = hd_fnv1a64(fog_tables, kFogTablesBytes, key);
    }
    key = hd_fnv1a64(&fog_flag, 1, key);
    key = hd_fnv1a64(&fog_strength, sizeof fog_strength, key);
    if (!known_ || key != fog_key_) {
        // Starting from the identity covers the frame without fog, which also counts as one fog
        // rebuild.
        fog_ = hd_identity_fog();
        if (fog_tables != nullptr) {
            double weights[256];
            sprite_fog_weights(weights);
            ColourMatrixRows rows[kFogLevels];
            fit_fog_matrices(palette_, fog_tables, weights, true, fog_strength, rows);
            for (int level = 0; level < kFogLevels; ++level) {
                std::memcpy(&fog_[size_t(level) * 12], rows[level].row, sizeof rows[level].row);
            }
        }
        ++counts_.fog;
    }
    known_        = true;
    palette_hash_ = palette_hash;
    fog_key_      = key;
    ring_serial_  = ring_serial;
}

const ColourMatrix* PortHdColourFits::remap(int32_t offset) {
    if (tables_ == nullptr || !fits_in(tables_size_, offset, 256)) {
        return nullptr;
    }
    auto found = remaps_.find(offset);
    if (found == remaps_.end()) {
        double weights[256];
        remap_fit_weights(weights);
        found = remaps_.emplace(offset, fit_remap_matrix(palette_, tables_ + offset, weights)).first;
        ++counts_.remap;
    }
    return &found->second;
}

const BlendFit* PortHdColourFits::blend(int32_t offset, int32_t rows) {
    if (tables_ == nullptr || rows <= 0 || !fits_in(tables_size_, offset, int64_t(rows) * 256)) {
        return nullptr;
    }
    // A new entry has 0 rows, which no accepted request asks for, so it is always fitted. Another
    // row count refits in place and changes what an earlier pointer to this offset shows.
    Blend& kept = blends_[offset];
    if (kept.rows != rows) {
        kept.rows = rows;
        kept.fit  = fit_blend_table(palette_, tables_ + offset, rows);
        ++counts_.blend;
    }
    return &kept.fit;
}

const std::array<float, 32>& PortHdColourFits::luminance(const int16_t values[256]) {
    const uint64_t key   = hd_fnv1a64(values, 256 * sizeof(int16_t));
    auto           found = luminance_.find(key);
    if (found == luminance_.end()) {
        std::array<float, 32> table{};
        // palette_ is null only before the first update; black stands in for it.
        build_luminance_table(palette_ != nullptr ? palette_ : kBlack, values, table.data());
        found = luminance_.emplace(key, table).first;
        ++counts_.luminance;
    }
    return found->second;
}
