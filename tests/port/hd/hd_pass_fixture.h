// The HD pass tests' lavapipe device and helpers: textures and storage buffers made for one test and
// released after it, flat sprites, the pass run and read back, and a megatile atlas of flat colours.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/data/port_dds.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "tests/support/gpu_device.h"
#include "tools/fixture/fixture_edition_art.h"
#include "tools/fixture/fixture_hd_art.h"

namespace hd_test {

namespace gpu = plat::gpu;

// A test fills PortHdPassInputs from rgba_texture and storage, sets target_w and target_h, makes
// its sprites and calls run. Textures and buffers made through these helpers belong to the
// fixture, so a test must not release them itself.
class HdPassFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The tunables are copied before the device check, because TearDown runs even when SetUp
        // fails and would otherwise put back a default copy.
        saved = hd_tunables();
        ASSERT_NE(kit.get(), nullptr);
        dev = kit.get();
    }
    void TearDown() override {
        // The releases need a live device. TearDown comes before the kit member is destroyed, and
        // after the passes a test holds as locals are gone.
        for (gpu::Buffer* b : buffers) {
            gpu::release_buffer(dev, b);
        }
        for (gpu::Texture* t : textures) {
            gpu::release_texture(dev, t);
        }
        // hd_tunables() gives a reference to state shared by the whole process, so a value a test
        // sets would carry over into the next test.
        hd_tunables() = saved;
    }

    // Expects w * h * 4 bytes in RGBA order. The handle is remembered here for the release in
    // TearDown.
    gpu::Texture* rgba_texture(int w, int h, const std::vector<uint8_t>& pixels) {
        gpu::Texture* t = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm, gpu::kTextureSampler,
                                              uint32_t(w), uint32_t(h));
        EXPECT_NE(t, nullptr);
        kit.upload(t, pixels);
        textures.push_back(t);
        return t;
    }

    gpu::Buffer* storage(const std::vector<uint8_t>& bytes) {
        gpu::Buffer* b = test_support::storage_buffer(dev, bytes);
        EXPECT_NE(b, nullptr);
        if (b != nullptr) {
            buffers.push_back(b);
        }
        return b;
    }

    // A sprite covering the rectangle of the target in one opaque colour.
    PortHdDraw flat_sprite(float x, float y, float w, float h, const uint8_t colour[3]) {
        // Sixteen texels of the same opaque colour, so sampling inside the sprite gives that
        // colour whatever the filter or the scale.
        std::vector<uint8_t> px(4 * 4 * 4);
        for (size_t i = 0; i < 16; ++i) {
            std::memcpy(&px[i * 4], colour, 3);
            px[i * 4 + 3] = 255;
        }
        PortHdDraw d;
        d.diffuse             = rgba_texture(4, 4, px);
        d.quad.dst[0]         = x;
        d.quad.dst[1]         = y;
        d.quad.dst[2]         = w;
        d.quad.dst[3]         = h;
        // The last two uv values are an extent from the first two, not a far corner: a mirrored
        // sprite starts at 1 with extent -1.
        d.quad.uv[2]          = 1;
        d.quad.uv[3]          = 1;
        // Read from the fixture at the time of the call, so a test must set target_w and target_h
        // before it makes a sprite; they start at 0.
        d.quad.target_size[0] = target_w;
        d.quad.target_size[1] = target_h;
        std::memset(&d.params, 0, sizeof d.params);
        // With the parameters zeroed, the identity matrix here and the ones in effect below let
        // the texture's colour through unchanged. Left at zero, the remap would turn the sprite
        // black.
        for (int r = 0; r < 3; ++r) {
            d.params.remap[r][r] = 1;
        }
        for (float& e : d.params.effect) {
            e = 1;
        }
        d.params.map_at[2] = 1;
        d.params.rank_step = 1;
        d.params.fog_scale = 2;
        return d;
    }

    // The tileset's textures and tables on the device; false when its atlas did not upload.
    bool upload_tiles(PortHdTilesetGpu& tiles, const PortHdTilesetArt& art) {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        const bool          ok   = tiles.upload(copy, &art);
        // The copy pass is closed and the command buffer finished even when the upload failed, so
        // neither is left open on the device.
        gpu::end_copy_pass(copy);
        kit.finish(cb);
        return ok;
    }

    std::vector<uint8_t> run(PortHdFramePass& pass, PortHdSpritePass& sprites, const PortHdPassInputs& in,
                             const PortHdTilesetGpu* tiles, int scale, const std::vector<PortHdDraw>& draws,
                             float weight, bool transition = false) {
        // The targets are sized before the pass is recorded, at frame size times scale: a 12 x 8
        // frame at scale 4 gives 48 x 32. The command buffer must be finished before the download,
        // or the read would not see this run's picture.
        EXPECT_TRUE(pass.ensure_targets(in.frame_width * scale, in.frame_height * scale));
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
        EXPECT_TRUE(pass.run(cb, in, tiles, scale, palette.data(), &sprites, draws, weight, transition));
        kit.finish(cb);
        return kit.download(transition ? pass.transition_target() : pass.target());
    }

    test_support::GpuDevice    kit;
    gpu::Device*               dev = nullptr;
    PortHdTunables             saved;
    std::vector<gpu::Buffer*>  buffers;
    std::vector<gpu::Texture*> textures;
    // 256 entries of four bytes; tests read the same bytes to work out the colour under a
    // translucent pixel.
    std::vector<uint8_t>       palette  = test_support::pattern_bytes(1024, 56);
    float                      target_w = 0, target_h = 0;
};

inline std::vector<uint8_t> opaque_pattern(int w, int h, uint32_t seed) {
    std::vector<uint8_t> px = test_support::pattern_bytes(size_t(w) * h * 4, seed);
    for (size_t i = 3; i < px.size(); i += 4) {
        px[i] = 255;
    }
    return px;
}

// The distance in 8-bit steps between channel k of target pixel (x, y) and a wanted value in 0 to
// 1. `tw` is the target's width in pixels, not the frame's. A want of 0.5 becomes 127.5 and rounds
// to 128.
inline int channel_off(const std::vector<uint8_t>& got, int tw, int x, int y, int k, float want) {
    return std::abs(int(got[(size_t(y) * tw + x) * 4 + k]) - int(std::lround(want * 255.0f)));
}

using Rgb = std::array<float, 3>;

// Red and blue take 0 to 31 and green 0 to 63. Nothing is masked, so a larger value spills into
// the neighbouring channel. rgb565(31, 0, 0) is 0xF800.
constexpr uint16_t rgb565(int r, int g, int b) {
    return uint16_t(r << 11 | g << 5 | b);
}

// A flat BC1 colour as the DDS decoder reads it.
inline Rgb bc1_colour(uint16_t c) {
    const std::vector<uint8_t> dds = fixture::dds_filled("DXT1", 4, 4, fixture::dxt1_block(c, c, 0));
    RgbaPicture                pic;
    EXPECT_TRUE(decode_dds(dds.data(), dds.size(), &pic));
    // The first pixel stands for the whole 4 x 4 block, since both end colours are the same.
    return {pic.pixels[0] / 255.0f, pic.pixels[1] / 255.0f, pic.pixels[2] / 255.0f};
}

// The linear sampler's texel at uv of an RGBA picture, edges clamped.
inline Rgb bilinear(const std::vector<uint8_t>& px, int w, int h, float u, float v) {
    // Texel centres lie at half positions, hence the shift: in a picture 4 wide, u = 0.125 gives x
    // = 0 and reads texel 0 unmixed.
    const float x = u * w - 0.5f, y = v * h - 0.5f;
    // floor and not a plain cast: u = 0 gives x = -0.5, which must become texel -1 with fraction
    // 0.5. A cast would give 0 and a negative fraction.
    const int   x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    Rgb         out{};
    for (int k = 0; k < 3; ++k) {
        auto at = [&](int xx, int yy) {
            // Clamping each neighbour by itself repeats the edge texel: at x = -0.5 both -1 and 0
            // read texel 0.
            xx = std::clamp(xx, 0, w - 1);
            yy = std::clamp(yy, 0, h - 1);
            return px[(size_t(yy) * size_t(w) + size_t(xx)) * 4 + size_t(k)] / 255.0f;
        };
        out[size_t(k)] = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                         (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }
    return out;
}

// A BC1 atlas of square cells, `per_row` a row, cell i one flat 565 colour (cells past the colours zero).
inline PortHdTexture flat_atlas(int cell, int per_row, const std::vector<uint16_t>& colours) {
    PortHdTexture t;
    t.kind                 = kHdTextureBc1;
    // Rounded up, and at least one row so that an empty colour list still gives a texture with a
    // height. With 64 a row, 3 colours take one row and 65 take two.
    const int rows         = std::max(int((colours.size() + size_t(per_row) - 1) / size_t(per_row)), 1);
    t.width                = per_row * cell;
    t.height               = rows * cell;
    const int blocks_a_row = t.width / 4;
    // A BC1 block is 8 bytes for 4 x 4 pixels, so `cell` must be a multiple of 4 for the cells to
    // fall on block edges.
    t.blocks.assign(size_t(blocks_a_row) * size_t(t.height / 4) * 8, 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::vector<uint8_t> block = fixture::dxt1_block(colours[i], colours[i], 0);
        // The cell's first block, counted in blocks: with cells of 8 pixels and 64 a row, colour 3
        // starts at block (6, 0) and colour 65 at block (2, 2). An 8-pixel cell then takes four
        // copies of its block.
        const int cx = int(i % size_t(per_row)) * cell / 4, cy = int(i / size_t(per_row)) * cell / 4;
        for (int by = 0; by < cell / 4; ++by) {
            for (int bx = 0; bx < cell / 4; ++bx) {
                std::memcpy(&t.blocks[(size_t(cy + by) * blocks_a_row + size_t(cx + bx)) * 8], block.data(),
                            8);
            }
        }
    }
    return t;
}

// A megatile atlas of 8-pixel cells (scale 2 with quarter-size tiles keeps the texture small): megatile m
// is one flat BC1 colour.
inline PortHdTilesetArt flat_tileset(const std::vector<uint16_t>& colours) {
    PortHdTilesetArt art;
    art.megatile_count       = int32_t(colours.size());
    art.megatiles_in_texture = art.megatile_count;
    // Must agree with the cell size given to flat_atlas below, or a megatile would be looked up in
    // the wrong place. At 64 cells a row the atlas is 512 pixels wide however few colours there
    // are.
    art.megatile_size        = 8;
    art.terrain              = flat_atlas(8, 64, colours);
    return art;
}

}  // namespace hd_test
