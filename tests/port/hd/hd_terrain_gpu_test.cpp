// The HD terrain's moving parts on lavapipe: the water (two drifting normal patterns, the terrain seen
// refracted, a highlight) and the star field under clear terrain texels, each against the rule worked out
// here on the CPU from the same art; and the pass parameters they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "port/data/port_dds.h"
#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_terrain_rings.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tests/port/hd/hd_pass_fixture.h"
#include "tools/fixture/fixture_edition_art.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

namespace gpu = plat::gpu;
using hd_test::flat_atlas;
using hd_test::flat_tileset;
using hd_test::opaque_pattern;

// Declared ahead because the fixture's method takes a scene, whose definition follows the class.
struct TerrainScene;

class GpuHdTerrain : public hd_test::HdPassFixture {
protected:
    // The pass's inputs for the scene over the classic frame, the target at its size times the scale.
    PortHdPassInputs scene_inputs(const TerrainScene& scene, const std::vector<uint8_t>& classic);
};

using hd_test::bc1_colour;
using hd_test::bilinear;
using hd_test::Rgb;
using hd_test::rgb565;

// A map of 3 x 2 tiles seen whole from world (0, 0) at scale 2, its ring of 4 x 2 cells holding the tiles'
// megatiles; the marks and the cover as each case sets them.
struct TerrainScene {
    // Three by two tiles of 32 game pixels make the 96 x 64 frame, and the target is twice that,
    // 192 x 128.
    static constexpr int w = 96, h = 64, s = 2, plane = w * h;
    std::vector<int>     megas   = {0, 1, 2, 2, 0, 1};  // tile row by row
    // Five planes of marks, one after another, each of the size of the frame. The tests set marks
    // in the first plane alone, and mega_at() looks at no other.
    std::vector<uint8_t> touched = std::vector<uint8_t>(plane * 5, 0);
    std::vector<uint8_t> cover   = std::vector<uint8_t>(plane, 1);

    // Packs the tiles into the ring as the shader reads it: the megatile, then the tile's row in
    // the high 16 bits and its column in the low ones. Tile (2, 1) goes to slot 1 * 4 + 2 = 6 with
    // position 65538. The fourth column holds no tile and keeps the empty slot.
    std::vector<uint8_t> ring_bytes() const {
        std::vector<PortSceneSlot> ring(8, kEmptySceneSlot);
        for (int ty = 0; ty < 2; ++ty) {
            for (int tx = 0; tx < 3; ++tx) {
                ring[size_t(ty * 4 + tx)] = {uint32_t(megas[size_t(ty * 3 + tx)]),
                                             uint32_t(ty) << 16 | uint32_t(tx), -1, 0};
            }
        }
        std::vector<uint8_t> bytes(ring.size() * sizeof(PortSceneSlot));
        std::memcpy(bytes.data(), ring.data(), bytes.size());
        return bytes;
    }

    // The megatile at target point q where the HD terrain stands there, by the terrain rule: inside the
    // frame, a map pixel whose cell carries no mark.
    std::optional<int> mega_at(float qx, float qy) const {
        // Points left of or above the frame are turned away first, since the test below checks
        // only the far edges and a negative index would follow. Refraction can send a point out on
        // any side.
        if (qx < 0 || qy < 0) {
            return std::nullopt;
        }
        const int fx = int(std::floor(qx / s)), fy = int(std::floor(qy / s));
        // The bounds stand before the lookups in the cover and the marks, which are valid only
        // inside the frame.
        if (fx >= w || fy >= h || cover[size_t(fy * w + fx)] == 0 || touched[size_t(fy * w + fx)] != 0) {
            return std::nullopt;
        }
        // Target point (100.5, 70.5) is game pixel (50, 35), which lies in tile (1, 1), entry 4 of
        // the list: megatile 0.
        return megas[size_t((fy / 32) * 3 + fx / 32)];
    }
};

// Uploads the scene and fills the inputs shared by the water and the star test. It also sets the
// fixture's target size, so it has to run before run(); the tick count, the star offsets and the
// tunables are left to the caller.
PortHdPassInputs GpuHdTerrain::scene_inputs(const TerrainScene& scene, const std::vector<uint8_t>& classic) {
    using S = TerrainScene;
    PortHdPassInputs in;
    in.classic      = rgba_texture(S::w, S::h, classic);
    in.frame_width  = S::w;
    in.frame_height = S::h;
    in.cover        = storage(scene.cover);
    in.touched      = storage(scene.touched);
    in.plane_size   = S::plane;
    in.ring         = storage(scene.ring_bytes());
    in.ring_columns = 4;
    in.ring_rows    = 2;
    in.frame_bytes  = storage(std::vector<uint8_t>(64, 0));
    in.scene_width  = S::w;
    in.scene_rows   = S::h;
    in.screen_rows  = S::h;
    target_w        = S::w * S::s;
    target_h        = S::h * S::s;
    return in;
}

// The water of megatiles 1 (a mask of about 0.65) and 2 (a full mask) with two wide and three fine normal
// frames, each flat.
struct WaterArt {
    std::vector<uint16_t> tiles = {rgb565(8, 20, 6), rgb565(4, 30, 20), rgb565(18, 12, 26)};
    std::vector<uint16_t> masks = {rgb565(20, 0, 0), rgb565(31, 0, 0)};
    // Counts masks from 1: megatile 0 is dry, megatile 1 takes the first mask and megatile 2 the
    // second.
    std::vector<int32_t>  of    = {0, 1, 2};
    // Two and three frames give the two patterns cycles of different length, so an index taken
    // modulo the wrong count shows. As each frame is a single colour, the drift has no visible
    // effect and the CPU rule can leave the position out.
    std::vector<uint16_t> wide  = {rgb565(20, 36, 28), rgb565(4, 14, 28)};
    std::vector<uint16_t> fine  = {rgb565(31, 63, 31), rgb565(6, 40, 31), rgb565(10, 20, 31)};

    PortHdTilesetArt art() const {
        PortHdTilesetArt a    = flat_tileset(tiles);
        a.water_mask_count    = int32_t(masks.size());
        a.water_masks         = flat_atlas(8, 64, masks);
        a.water_map           = of;
        a.water_normal_counts = {int32_t(wide.size()), int32_t(fine.size())};
        a.water_normal_cells  = {4, 4};
        a.water_normals[0]    = flat_atlas(4, 8, wide);
        a.water_normals[1]    = flat_atlas(4, 8, fine);
        return a;
    }
};

TEST(HdBaseParams, TheWaterFramesStepFifteenTimesASecondOfTheTickCountAndTheStarsTakeTheParallax) {
    // The tunables are one record shared by the whole process; the last statement of the test puts
    // the saved values back.
    PortHdTunables saved  = hd_tunables();
    hd_tunables().terrain = 1;
    hd_tunables().water   = 0.75f;
    // The members come from the art record of the uploaded tileset.
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    WaterArt         water;
    PortHdTilesetArt art            = water.art();
    art.star_field.layers           = kHdStarLayers;
    art.star_field.field_width      = 640;
    art.star_field.field_height     = 480;
    // Cells of 32 in 20 columns and 15 rows cover the field of 640 x 480 exactly.
    art.star_field.grid_cell        = 32;
    art.star_field.grid_columns     = 20;
    art.star_field.grid_rows        = 15;
    art.star_field.star_words_start = 1506;
    art.star_field.stars            = flat_atlas(4, 1, {rgb565(31, 31, 31)});
    art.star_field.index.assign(1509, 0);
    PortHdTilesetGpu tiles(kit.get());
    {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(kit.get());
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        ASSERT_TRUE(tiles.upload(copy, &art));
        gpu::end_copy_pass(copy);
        kit.finish(cb);
    }
    ASSERT_TRUE(tiles.water());
    ASSERT_TRUE(tiles.stars());
    const std::vector<uint8_t> palette = test_support::pattern_bytes(1024, 3);
    PortHdPassInputs           in;
    // Nothing is drawn in this test, so one small buffer can fill all four storage inputs.
    gpu::Buffer*               any = gpu::create_buffer(kit.get(), gpu::kBufferGraphicsStorageRead, 16);
    in.frame_width                 = 64;
    in.frame_height                = 32;
    in.cover = in.touched = in.ring = in.frame_bytes = any;
    in.ring_columns = in.ring_rows = 2;
    in.star_offsets                = {{{3, -4}, {0, 0}, {-7, 1}, {0, 9}, {100, 200}}};
    // The step is 15 times the seconds, rounded down, and the fade is the rest: 1,100 ms give
    // 16.5, so step 16 and fade 0.5, with wide frame 16 % 2 = 0 and fine frame 16 % 3 = 1. The
    // 2,400 s cycle holds 36,000 steps, a multiple of both 2 and 3, so the last step, 35,999,
    // leads on to frame 0 of both patterns and the restart makes no jump.
    const struct {
        uint64_t tick_ms;
        float    time, fade;
        uint32_t frames[4];  // wide now and next, fine now and next
    } cases[] = {
        {0, 0.0f, 0.0f, {0, 1, 0, 1}},
        {1100, 1.1f, 0.5f, {0, 1, 1, 2}},           // step 16
        {2400000 + 200, 0.2f, 0.0f, {1, 0, 0, 1}},  // the pattern starts again at 2,400 s: step 3
        {2399990, 2399.99f, 0.85f, {1, 0, 2, 0}},   // step 35,999
    };
    for (const auto& c : cases) {
        in.tick_ms               = c.tick_ms;
        const PortHdBaseParams p = hd_base_params(in, &tiles, 4, false, palette.data(), false);
        EXPECT_EQ(p.water_on, 0.75f) << c.tick_ms;
        // Near 2,400 a float moves in steps of about 0.00024, and the fade may carry that error
        // times 15; hence a tolerance for both.
        EXPECT_NEAR(p.water_time, c.time, 1e-3) << c.tick_ms;
        EXPECT_NEAR(p.water_fade, c.fade, 2e-3) << c.tick_ms;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.water_frames[k], c.frames[k]) << c.tick_ms << " frame " << k;
        }
        EXPECT_EQ(p.water_cells[0], 4u);
        EXPECT_EQ(p.water_cells[1], 4u);
        const uint32_t field[4] = {640, 480, 5, 32};
        const uint32_t grid[4]  = {32, 20, 15, 1506};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.star_field[k], field[k]);
            EXPECT_EQ(p.star_grid[k], grid[k]);
        }
        for (int layer = 0; layer < 5; ++layer) {
            // The offsets go in as game pixels and come out as HD pixels: at scale 4 the pair (3,
            // -4) becomes (12, -16).
            EXPECT_EQ(p.star_ofs[layer][0], in.star_offsets[size_t(layer)][0] * 4);
            EXPECT_EQ(p.star_ofs[layer][1], in.star_offsets[size_t(layer)][1] * 4);
        }
    }
    // Water needs hd.water above 0 and both normal sets; the stars stay.
    hd_tunables().water = 0;
    EXPECT_EQ(hd_base_params(in, &tiles, 4, false, palette.data(), false).water_on, 0.0f);
    hd_tunables().water        = 1;
    // Whether there is water is settled at the upload, so the art without fine normals needs a
    // tileset object of its own; the one uploaded before would still report water.
    art.water_normal_counts[1] = 0;
    PortHdTilesetGpu dry(kit.get());
    {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(kit.get());
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        ASSERT_TRUE(dry.upload(copy, &art));
        gpu::end_copy_pass(copy);
        kit.finish(cb);
    }
    EXPECT_FALSE(dry.water());
    const PortHdBaseParams p = hd_base_params(in, &dry, 4, false, palette.data(), false);
    EXPECT_EQ(p.water_on, 0.0f);
    EXPECT_EQ(p.star_field[2], 5u);
    gpu::release_buffer(kit.get(), any);
    hd_tunables() = saved;
}

TEST_F(GpuHdTerrain, WaterRipplesRefractsTheTerrainAndCatchesTheLightAsTheCpuRuleSays) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    hd_tunables().terrain = 1;
    using S               = TerrainScene;
    TerrainScene scene;
    // A classic sprite over game pixels 40..47 x 8..15 (a watered tile), and a pixel that is not the map.
    for (int y = 8; y < 16; ++y) {
        for (int x = 40; x < 48; ++x) {
            // The marks lie in tile (1, 0), which holds megatile 1. These pixels must show the
            // classic frame, and a refracted point that falls on them finds no terrain.
            scene.touched[size_t(y * S::w + x)] = 1;
        }
    }
    // Game pixel (70, 40) lies in tile (2, 1), also megatile 1, so a watered tile has a hole of
    // classic picture in it.
    scene.cover[size_t(40 * S::w + 70)] = 0;
    const WaterArt         water;
    const PortHdTilesetArt art = water.art();
    PortHdTilesetGpu       tiles(dev);
    ASSERT_TRUE(upload_tiles(tiles, art));
    ASSERT_TRUE(tiles.water());
    const std::vector<uint8_t> classic = opaque_pattern(S::w, S::h, 41);
    PortHdPassInputs           in      = scene_inputs(scene, classic);

    std::vector<Rgb> tile(water.tiles.size()), mask(water.masks.size()), wide(water.wide.size()),
        fine(water.fine.size());
    // Writes through the start of the target, which must already have the length of the source;
    // the vectors above are made with it.
    auto decode = [](const std::vector<uint16_t>& from, std::vector<Rgb>* to) {
        std::transform(from.begin(), from.end(), to->begin(), bc1_colour);
    };
    decode(water.tiles, &tile);
    decode(water.masks, &mask);
    decode(water.wide, &wide);
    decode(water.fine, &fine);
    // The red channel of the mask is the amount of water. The 1 is taken off the map's entry only
    // after the test for 0, as a dry megatile would otherwise index before the first mask.
    auto mask_of = [&](int mega) {
        return water.of[size_t(mega)] != 0 ? mask[size_t(water.of[size_t(mega)] - 1)][0] : 0.0f;
    };

    // The four cases are a blend halfway between two frames, a step with no blend just after the
    // cycle restarts, water at half strength, and strength 0, where the bare tiles must come out.
    const struct {
        uint64_t tick_ms;
        float    strength;  // hd.water
    } cases[] = {{1100, 1.0f}, {2400000 + 200, 1.0f}, {1100, 0.5f}, {1100, 0.0f}};
    for (const auto& c : cases) {
        hd_tunables().water            = c.strength;
        in.tick_ms                     = c.tick_ms;
        const std::vector<uint8_t> got = run(pass, sprites, in, &tiles, S::s, {}, 0);
        // The rule: the frames and their blend from the tick count, the two normals as rgb x 2 - 1.
        const double seconds = double(c.tick_ms % 2400000) / 1000.0;
        const double steps   = 15.0 * seconds;
        const auto   step    = uint64_t(std::floor(steps));
        const float  fade    = float(steps - std::floor(steps));
        Rgb          nw, nf;
        for (int k = 0; k < 3; ++k) {
            nw[size_t(k)] =
                (wide[step % 2][size_t(k)] * (1 - fade) + wide[(step + 1) % 2][size_t(k)] * fade) * 2 - 1;
            nf[size_t(k)] =
                (fine[step % 3][size_t(k)] * (1 - fade) + fine[(step + 1) % 3][size_t(k)] * fade) * 2 - 1;
        }
        // The fine pattern adds to the sideways parts alone; the upright part comes from the wide
        // one. Both wide frames have a blue of 28 out of 31, so that part stays near 0.81 and the
        // length cannot reach zero.
        const float nx = (nw[0] + nf[0] * 0.6f) * 0.6f, ny = (nw[1] + nf[1] * 0.6f) * 0.6f;
        const float len = std::sqrt(nx * nx + ny * ny + nw[2] * nw[2]);
        const float Nx = nx / len, Ny = ny / len, Nz = nw[2] / len;
        int         wrong = 0, watered = 0, bent = 0;
        for (int y = 0; y < S::h * S::s; ++y) {
            for (int x = 0; x < S::w * S::s; ++x) {
                const float              px = x + 0.5f, py = y + 0.5f;
                const std::optional<int> here = scene.mega_at(px, py);
                Rgb                      want;
                if (!here) {
                    const size_t at = (size_t(y / S::s) * S::w + size_t(x / S::s)) * 4;
                    want = {classic[at] / 255.0f, classic[at + 1] / 255.0f, classic[at + 2] / 255.0f};
                } else {
                    want          = tile[size_t(*here)];
                    const float w = mask_of(*here);
                    if (c.strength > 0 && w > 0) {
                        ++watered;
                        // The normal shifts the point looked at by up to 18 game pixels across and
                        // 15 down, times the scale: 36 and 30 target pixels here.
                        const std::optional<int> there =
                            scene.mega_at(px + Nx * 18 * S::s, py + Ny * 15 * S::s);
                        // The smaller of the two masks limits the refraction, so the view does not
                        // reach into a dry tile. Where the shifted point meets no HD terrain, the
                        // amount is 0 and the pixel keeps its own tile.
                        const float wr = there ? std::min(w, mask_of(*there)) : 0.0f;
                        const Rgb   T2 = there ? tile[size_t(*there)] : want;
                        // Compares megatile numbers, not cells: a view into a neighbour with the
                        // same megatile is not counted, as its colour would prove nothing.
                        bent += wr > 0 && there != here;
                        // The position runs from -1 to 1 over the target. The highlight peaks at
                        // hy = -0.2, which is 40 percent of the way down, and falls off sideways
                        // with a cube: halfway from the middle to a side, 0.5 cubed leaves an
                        // eighth.
                        const float hx = px / (S::w * S::s) * 2 - 1, hy = py / (S::h * S::s) * 2 - 1;
                        const float hl =
                            0.2f * (Nx * 1.2f + Ny + Nz) * std::clamp(1 - std::abs(hy + 0.2f), 0.0f, 1.0f) *
                            std::pow(std::clamp(1 - std::abs(hx), 0.0f, 1.0f), 3.0f) * c.strength;
                        for (size_t k = 0; k < 3; ++k) {
                            const float T = want[k];
                            // With no refraction the pixel is its own tile plus the highlight
                            // weakened by the mask; with full refraction it is the other tile plus
                            // the whole highlight. The amount wr mixes between the two, and the
                            // clamp comes last, after the mixing.
                            const float a = T + hl * w;
                            const float b = T * (1 - wr) + T2[k] * wr + hl;
                            want[k]       = std::clamp(a * (1 - wr) + b * wr, 0.0f, 1.0f);
                        }
                    }
                }
                for (int k = 0; k < 3; ++k) {
                    wrong += hd_test::channel_off(got, S::w * S::s, x, y, k, want[size_t(k)]) > 2;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "tick " << c.tick_ms << ", hd.water " << c.strength;
        // Without these counts a scene that showed no water, or no bent view, would pass while
        // testing nothing.
        if (c.strength > 0) {
            EXPECT_GT(watered, 0);
            EXPECT_GT(bent, 0) << "no pixel sees another tile's terrain through the water";
        }
    }
}

// A star frame of 8 x 8 in four flat quarters (one colour a block, so that compressing keeps them exactly),
// all at one alpha.
std::vector<uint8_t> star_frame(int layer, uint8_t alpha) {
    static const uint8_t quarters[5][4][3] = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
        {{132, 65, 0}, {0, 130, 132}, {66, 0, 255}, {255, 255, 0}},
        {{0, 255, 255}, {255, 0, 255}, {132, 130, 132}, {66, 32, 0}},
        {{255, 130, 66}, {66, 255, 132}, {0, 65, 255}, {132, 0, 0}},
        {{189, 190, 189}, {16, 32, 99}, {255, 65, 132}, {0, 130, 0}},
    };
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Picks the quarter from the pixel: (5, 2) gives 0 * 2 + 1, the top right one. Each
            // quarter is one 4 x 4 block.
            const uint8_t* c = quarters[layer][(y / 4) * 2 + x / 4];
            uint8_t*       o = &rgba[size_t(y * 8 + x) * 4];
            std::memcpy(o, c, 3);
            o[3] = alpha;
        }
    }
    return rgba;
}

TEST_F(GpuHdTerrain, StarsOfEveryLayerShowUnderClearTerrainTexelsAsTheCpuRuleSays) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    hd_tunables().terrain = 1;
    using S               = TerrainScene;
    TerrainScene scene;
    for (int y = 36; y < 44; ++y) {
        for (int x = 36; x < 44; ++x) {
            scene.touched[size_t(y * S::w + x)] = 1;  // a classic sprite on a clear tile (1, 1)
        }
    }
    // Megatile 0 is clear, megatile 1 opaque, megatile 2 clear in its top left and bottom right blocks.
    PortHdTilesetArt           art = flat_tileset({rgb565(31, 0, 0), rgb565(4, 30, 20), rgb565(18, 12, 26)});
    // In DXT1 a first colour not above the second selects the mode in which index 3 means
    // transparent, and the index bits, all set, give each texel index 3.
    const std::vector<uint8_t> clear       = fixture::dxt1_block(0x0000, 0xFFFF, 0xFFFFFFFFu);
    auto                       clear_block = [&](int mega, int bx, int by) {
        // A row of the atlas holds 128 blocks of 8 bytes, and a megatile is two blocks wide and
        // two high. Block (1, 1) of megatile 2 starts at (128 + 4 + 1) * 8 = 1064. This holds for
        // megatiles in the atlas's first row, as the three here are.
        std::memcpy(&art.terrain.blocks[(size_t(by) * 128 + size_t(mega) * 2 + size_t(bx)) * 8], clear.data(),
                                          8);
    };
    for (int b = 0; b < 4; ++b) {
        clear_block(0, b & 1, b >> 1);
    }
    clear_block(2, 0, 0);
    clear_block(2, 1, 1);
    // The star field as the reader makes it, from a field of 100 x 70 HD pixels: stars across the right
    // and the bottom edge, stars of two layers over each other, a star taking a part of its frame.
    const std::vector<std::vector<fixture::HdStarRecord>> stars = {
        {{90, 5, 0, 0, 8, 8}, {44, 34, 2, 2, 6, 6}},
        {{20, 66, 0, 0, 8, 8}},
        {{40, 30, 0, 0, 8, 8}},
        {{46, 28, 0, 4, 8, 4}},
        {{0, 0, 0, 0, 8, 8}, {60, 50, 4, 4, 4, 4}},
    };
    // With alphas below 255 in the middle layers a star lets those behind it through, so a wrong
    // layer order changes the colours.
    const uint8_t                     alphas[5] = {255, 180, 128, 200, 255};
    test_support::HdFakeFiles         files;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<RgbaPicture>          decoded(5);
    for (int j = 0; j < 5; ++j) {
        frames.push_back(fixture::dds_from_rgba(star_frame(j, alphas[j]), 8, 8, true));
        // The CPU rule reads the frames back from their compressed form, so what compression does
        // to colour or alpha is the same on both sides.
        ASSERT_TRUE(decode_dds(frames.back().data(), frames.back().size(), &decoded[size_t(j)]));
    }
    files.put("HD2/parallax/star.dds.grp", fixture::dds_frame_set(frames, 5));
    files.put("HD2/parallax/star.spk", fixture::star_spk_file(100, 70, stars));
    // Adds the star field to the art that already holds the terrain. It must come before the
    // upload, which takes both from this one record.
    read_hd_star_field(files.source(), 2, &art);
    ASSERT_EQ(art.star_field.layers, 5);
    PortHdTilesetGpu tiles(dev);
    ASSERT_TRUE(upload_tiles(tiles, art));
    ASSERT_TRUE(tiles.stars());

    const std::vector<uint8_t> classic = opaque_pattern(S::w, S::h, 43);
    PortHdPassInputs           in      = scene_inputs(scene, classic);
    const Rgb                  tile1 = bc1_colour(rgb565(4, 30, 20)), tile2 = bc1_colour(rgb565(18, 12, 26));

    const PortHdStarOffsets offsets[] = {
        {},
        {{{3, -4}, {-20, 7}, {51, 0}, {0, 33}, {-9, -61}}},
    };
    for (const PortHdStarOffsets& ofs : offsets) {
        in.star_offsets                  = ofs;
        const std::vector<uint8_t> got   = run(pass, sprites, in, &tiles, S::s, {}, 0);
        int                        wrong = 0, starry = 0;
        for (int y = 0; y < S::h * S::s; ++y) {
            for (int x = 0; x < S::w * S::s; ++x) {
                const std::optional<int> here = scene.mega_at(x + 0.5f, y + 0.5f);
                Rgb                      want{};
                const int                wx = x / S::s % 32, wy = y / S::s % 32;  // in the tile
                // Megatile 2 is clear where both halves agree, top left or bottom right, which
                // matches the two blocks cleared above. Each block spans 16 game pixels.
                const bool clear_texel = here && (*here == 0 || (*here == 2 && wx / 16 == wy / 16));
                if (!here) {
                    const size_t at = (size_t(y / S::s) * S::w + size_t(x / S::s)) * 4;
                    want = {classic[at] / 255.0f, classic[at + 1] / 255.0f, classic[at + 2] / 255.0f};
                } else if (!clear_texel) {
                    want = *here == 1 ? tile1 : tile2;
                } else {
                    // The stars from black, the last layer first; a star's point wraps around the field.
                    for (int layer = 4; layer >= 0; --layer) {
                        // In C++ the remainder keeps the sign of the dividend, so the field's
                        // width is added and a second remainder taken. At x = 0 with an offset of
                        // 51 the value is 16 - 102 = -86, which becomes 14.
                        const int px = ((x + 16 - ofs[size_t(layer)][0] * S::s) % 100 + 100) % 100;
                        const int py = ((y + 16 - ofs[size_t(layer)][1] * S::s) % 70 + 70) % 70;
                        for (const fixture::HdStarRecord& st : stars[size_t(layer)]) {
                            // The distance from the star wraps as well. The star at y = 66 is 8
                            // high in a field of 70, so it covers rows 66 to 69 and 0 to 3: for
                            // row 2 the distance is -64 + 70 = 6, inside the star.
                            const int dx = ((px - st.x) % 100 + 100) % 100, dy = ((py - st.y) % 70 + 70) % 70;
                            if (dx < st.width && dy < st.height) {
                                const RgbaPicture& f = decoded[size_t(layer)];
                                const uint8_t*     t = &f.pixels[(size_t(st.source_y + dy) * size_t(f.width) +
                                                              size_t(st.source_x + dx)) *
                                                             4];
                                const float        a = t[3] / 255.0f;
                                for (size_t k = 0; k < 3; ++k) {
                                    // Plain blending over what lies behind: the farther layers are
                                    // already in the colour when a nearer star covers it by its
                                    // alpha.
                                    want[k] = want[k] * (1 - a) + t[k] / 255.0f * a;
                                }
                            }
                        }
                    }
                    starry += want != Rgb{};
                }
                for (int k = 0; k < 3; ++k) {
                    wrong += hd_test::channel_off(got, S::w * S::s, x, y, k, want[size_t(k)]) > 2;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "layer 0 offset " << ofs[0][0] << ", " << ofs[0][1];
        EXPECT_GT(starry, 0);
    }
}

// A picture of waves a few texels long: the filters and the sample counts each give their own colours.
std::vector<uint8_t> smooth_picture(int w, int h) {
    // The waves stay between 18 and 238, so no value needs clamping to a byte. Their lengths
    // differ by channel, and a filter that mixes up the axes or shifts the picture shows in the
    // colours.
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* o = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            o[0]       = uint8_t(std::lround(128 + 110 * std::sin(x * 0.9 + y * 0.3)));
            o[1]       = uint8_t(std::lround(128 + 110 * std::cos(y * 0.7)));
            o[2]       = uint8_t(std::lround(128 + 100 * std::sin((x - y) * 1.1)));
            o[3]       = 255;
        }
    }
    return px;
}

// Rises from 0 at e0 to 1 at e1 and is level at both ends. The two edges must differ, as their
// distance is the divisor.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

TEST_F(GpuHdTerrain, TheZoomedViewShowsItsGroundLayerSharpWhenCloseAndAveragedWhenFar) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    constexpr int w = 32, h = 24, s = 2, rows = 20;
    // A patch that is not the map and one under the HUD show the classic frame, as do the rows below the
    // view.
    std::vector<uint8_t> cover(w * h, 1), hud(w * h, 0);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x) {
            cover[size_t(y * w + x)]    = 0;
            // The patch under the HUD lies 20 columns to the right of the other, at columns 22 to
            // 25, still within the 32 of the row.
            hud[size_t(y * w + x + 20)] = 1;
        }
    }
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 47);
    // Zoom over scale over step is the number of cells a target pixel spans: 0.25, 0.8, 2, 3, 8
    // and 2 again. The first two stay below the limit of 1.5 and take the sharp filter, the next
    // three are averaged, and the last offers a ground picture whose width does not fit the
    // stride.
    const struct {
        float    zoom;  // scene pixels a frame pixel
        uint32_t step;  // scene pixels a cell
        bool     ground_width_matches;
    } cases[] = {{0.5f, 1, true}, {1.6f, 1, true}, {4, 1, true}, {12, 2, true}, {16, 1, true}, {4, 1, false}};
    for (const auto& c : cases) {
        const float                vx = 3.25f, vy = 2.5f;
        // Enough cells for the right edge of the view and two more for the filter's reach: at zoom
        // 0.5 the view ends at 3.25 + 16 = 19.25, so the picture is 20 + 2 cells wide.
        const int                  gw     = int(std::ceil((vx + w * c.zoom) / float(c.step))) + 2;
        const int                  gh     = int(std::ceil((vy + h * c.zoom) / float(c.step))) + 2;
        const std::vector<uint8_t> ground = smooth_picture(gw, gh);
        PortHdPassInputs           in;
        in.classic                       = rgba_texture(w, h, classic);
        in.frame_width                   = w;
        in.frame_height                  = h;
        in.cover                         = storage(cover);
        // The scene is measured in scene pixels, the ground picture and the map stride in cells;
        // the step converts one into the other.
        in.scene_width                   = uint32_t(gw) * c.step;
        in.scene_rows                    = uint32_t(gh) * c.step;
        in.screen_rows                   = rows;
        in.zoomed                        = true;
        in.view_x                        = vx;
        in.view_y                        = vy;
        in.zoom                          = c.zoom;
        in.map_stride                    = uint32_t(gw);
        in.map_step                      = c.step;
        in.hud                           = storage(hud);
        in.hud_size                      = w * h;
        in.ground                        = rgba_texture(gw, gh, ground);
        // A ground width other than the map stride must turn the layer off, and the whole target
        // then shows the classic frame.
        in.ground_width                  = c.ground_width_matches ? uint32_t(gw) : uint32_t(gw + 1);
        target_w                         = w * s;
        target_h                         = h * s;
        const std::vector<uint8_t> got   = run(pass, sprites, in, nullptr, s, {}, 0);
        const float                r     = c.zoom / s / float(c.step);
        int                        wrong = 0, layered = 0;
        for (int y = 0; y < h * s; ++y) {
            for (int x = 0; x < w * s; ++x) {
                const int fx = x / s, fy = y / s;
                Rgb       want;
                if (c.ground_width_matches && cover[size_t(fy * w + fx)] != 0 && fy < rows &&
                    hud[size_t(fy * w + fx)] == 0) {
                    ++layered;
                    // From the target pixel's centre to a frame pixel, by the zoom to scene
                    // pixels, plus the view's corner, then to cells. At x = 0 with zoom 4 and step
                    // 1 that is 3.25 + 0.25 * 4 = 4.25.
                    const float px = (vx + (x + 0.5f) / s * c.zoom) / float(c.step);
                    const float py = (vy + (y + 0.5f) / s * c.zoom) / float(c.step);
                    if (r > 1.5f) {
                        // One sample a side for every two cells spanned, rounded up and held to 4:
                        // a span of 2 takes 1, a span of 3 takes 2 x 2, a span of 8 takes 4 x 4.
                        const int n = std::clamp(int(std::ceil(r / 2)), 1, 4);
                        want        = {};
                        for (int j = 0; j < n; ++j) {
                            for (int i = 0; i < n; ++i) {
                                // The samples sit in the middle of equal parts of the span. With
                                // two a side and a span of 3 they lie 0.75 cells to either side of
                                // the centre.
                                const float ax = px + ((i + 0.5f) / n - 0.5f) * r;
                                const float ay = py + ((j + 0.5f) / n - 0.5f) * r;
                                const Rgb   b  = bilinear(ground, gw, gh, ax / gw, ay / gh);
                                for (size_t k = 0; k < 3; ++k) {
                                    want[k] += b[k] / float(n * n);
                                }
                            }
                        }
                    } else {
                        // The lower limit keeps the two edges given to smoothstep() apart, since a
                        // width of 0 would divide by zero; the upper one keeps the blend within a
                        // single cell.
                        const float ww = std::clamp(r, 0.00001f, 1.0f);
                        const float tx = px - ww / 2, ty = py - ww / 2;
                        // Most of a cell is sampled at its centre, where the bilinear filter gives
                        // that cell's colour unmixed; the sample moves towards the next centre
                        // over the last ww of the cell. With a width of 0.25, a fraction of 0.5
                        // stays at the centre and 0.875 lies halfway between the two.
                        const float ux = std::floor(tx) + 0.5f + smoothstep(1 - ww, 1, tx - std::floor(tx));
                        const float uy = std::floor(ty) + 0.5f + smoothstep(1 - ww, 1, ty - std::floor(ty));
                        want           = bilinear(ground, gw, gh, ux / gw, uy / gh);
                    }
                } else {
                    const size_t at = (size_t(fy) * w + size_t(fx)) * 4;
                    want = {classic[at] / 255.0f, classic[at + 1] / 255.0f, classic[at + 2] / 255.0f};
                }
                for (int k = 0; k < 3; ++k) {
                    wrong += hd_test::channel_off(got, w * s, x, y, k, want[size_t(k)]) > 2;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "zoom " << c.zoom << ", step " << c.step << ", ground width "
                            << (c.ground_width_matches ? "the stride" : "another");
        // Checks both directions: the layer must have been in play where the widths match, and no
        // pixel may expect it where they do not.
        EXPECT_EQ(layered > 0, c.ground_width_matches);
    }
}

}  // namespace
