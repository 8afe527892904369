// HD items drawn on lavapipe: the sprite pipeline's texels against our own DDS decoder's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "port/data/port_dds.h"
#include "port/hd/port_hd_sprite_pass.h"
#include "port/looks/port_colour_fit.h"
#include "port/looks/port_player_colours.h"
#include "tests/support/gpu_device.h"
#include "tools/fixture/fixture_edition_art.h"

namespace {

namespace gpu = plat::gpu;

// Appends the blocks in the order given. BC1 pictures store their 4 x 4 blocks row by row from the
// left, so for an 8 x 8 picture the order is top left, top right, bottom left, bottom right.
std::vector<uint8_t> blocks_of(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint8_t> out;
    for (const auto& b : blocks) {
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Reads both DDS files into the art's layers still compressed, so the GPU later samples the same
// blocks that decode_dds() decodes on the CPU. The single frame fills the whole 8 x 8 canvas
// without an offset. The checks are EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
// function that returns a value.
PortHdAnim one_frame_art(const std::vector<uint8_t>& diffuse_dds, const std::vector<uint8_t>& team_dds) {
    PortHdAnim art;
    art.art_id        = 3;
    art.scale         = 2;
    art.canvas_width  = 8;
    art.canvas_height = 8;
    art.frames        = {PortHdFrame{0, 0, 0, 0, 8, 8}};
    EXPECT_TRUE(read_dds(diffuse_dds.data(), diffuse_dds.size(), &art.layers[kHdLayerDiffuse]));
    EXPECT_TRUE(read_dds(team_dds.data(), team_dds.size(), &art.layers[kHdLayerTeamcolor]));
    return art;
}

// Draws one item at one art texel a pixel and checks every channel of every pixel against the CPU
// decoder. Mirroring, team mask, alpha and premultiplying are in one draw, so a failure in the
// pixel loop may come from any of them; the checks on quad and params before the draw narrow it
// down.
TEST(GpuHdSprite, AMirroredBc1QuadWithATeamMaskGivesPremultipliedTexels) {
    test_support::GpuDevice kit;
    ASSERT_NE(kit.get(), nullptr);
    gpu::Device*     dev = kit.get();
    PortHdSpritePass pass(dev);
    ASSERT_TRUE(pass.ready()) << gpu::last_error(dev);

    // Four blocks: four-colour and three-colour ones, the latter with transparent texels (index 3).
    const std::vector<uint8_t> diffuse_dds =
        fixture::dds_compressed("DXT1", 8, 8,
                                blocks_of({fixture::dxt1_block(0xF800, 0x001F, 0x1B1B1B1B),
                                           fixture::dxt1_block(0x001F, 0x07E0, 0xE4E4E4E4),
                                           fixture::dxt1_block(0x841F, 0x0410, 0x3FC0F00F),
                                           fixture::dxt1_block(0x07E0, 0xFFE0, 0xFF00AA55)}));
    // The team mask: the left half white, the right half black.
    const std::vector<uint8_t> team_dds = fixture::dds_compressed(
        "DXT1", 8, 8,
        blocks_of({fixture::dxt1_block(0xFFFF, 0x0000, 0), fixture::dxt1_block(0x0020, 0x0000, 0x55555555),
                   fixture::dxt1_block(0xFFFF, 0x0000, 0), fixture::dxt1_block(0x0020, 0x0000, 0x55555555)}));
    // The reference pictures come from the same bytes that go to the GPU, so a difference in the
    // result lies in the upload, the sampling or the shader and not in the art.
    RgbaPicture diffuse, team;
    ASSERT_TRUE(decode_dds(diffuse_dds.data(), diffuse_dds.size(), &diffuse));
    ASSERT_TRUE(decode_dds(team_dds.data(), team_dds.size(), &team));
    const PortHdAnim art = one_frame_art(diffuse_dds, team_dds);

    // The item keeps a pointer to the art, so `art` has to live until the parameters and the quad
    // are worked out.
    PortHdItem item;
    item.art                 = &art;
    item.mirrored            = true;
    item.centre_x            = 2;  // 2 x 2 + (4 - 0 - 8) = 0
    item.centre_y            = 2;  // 2 x 2 + 0 - 4 = 0
    item.takes_player_colour = true;
    item.base_index          = 5;
    // Only entry 5, the item's base index, has a colour. A tint taken from any other entry would
    // be black and fail the comparison on the masked half.
    std::vector<uint8_t> palette(256 * 4, 0);
    palette[5 * 4 + 0] = 255;
    palette[5 * 4 + 1] = 128;
    palette[5 * 4 + 2] = 0;
    // Scale 2 matches the art's own scale, and the 8 x 8 target matches its canvas, so each pixel
    // centre meets one texel centre and no filtering blurs the comparison.
    PortHdView view;
    view.scale                      = 2;
    view.target_w                   = 8;
    view.target_h                   = 8;
    const PortHdQuadParams   quad   = hd_item_quad(item, view, 8, 8);
    const PortHdSpriteParams params = hd_item_sprite_params(item, view, palette.data());
    EXPECT_EQ(quad.dst[0], 0.0f);
    EXPECT_LT(quad.uv[2], 0.0f) << "mirrored: negative du";
    EXPECT_EQ(params.has_team, 1.0f);

    // Uploads and draw share one command buffer. The copy pass is closed before the render pass
    // begins, so the textures are filled by the time the draw samples them.
    gpu::CommandBuffer* cb              = gpu::acquire_command_buffer(dev);
    gpu::CopyPass*      copy            = gpu::begin_copy_pass(cb);
    gpu::Texture*       diffuse_texture = upload_hd_texture(dev, copy, art.layers[kHdLayerDiffuse]);
    gpu::Texture*       team_texture    = upload_hd_texture(dev, copy, art.layers[kHdLayerTeamcolor]);
    gpu::end_copy_pass(copy);
    ASSERT_TRUE(diffuse_texture && team_texture) << gpu::last_error(dev);
    gpu::Texture* target = gpu::create_texture(dev, gpu::TextureFormat::kR8G8B8A8Unorm,
                                               gpu::kTextureColorTarget | gpu::kTextureSampler, 8, 8);
    ASSERT_NE(target, nullptr);
    // The target is cleared first because the comparison expects 0 in all four channels where the
    // art is transparent.
    gpu::ColorTargetInfo color;
    color.texture           = target;
    color.load_op           = gpu::LoadOp::kClear;
    gpu::RenderPass* render = gpu::begin_render_pass(cb, color);
    pass.draw(cb, render, diffuse_texture, team_texture, quad, params);
    gpu::end_render_pass(render);
    kit.finish(cb);
    // The download comes after finish(), since the target holds nothing to compare until the
    // recorded draw has been handed over and run.
    const std::vector<uint8_t> got = kit.download(target);
    ASSERT_EQ(got.size(), 8u * 8 * 4);

    // Palette entry 5, (255, 128, 0), as floats: the colour the shader should multiply into the
    // masked texels.
    const float tint[3]     = {1.0f, 128 / 255.0f, 0.0f};
    int         transparent = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The item is mirrored, so target column x shows art column 7 - x: column 0 shows
            // texel 7, and the white left half of the mask tints the right half of the target.
            const uint8_t* d = &diffuse.pixels[(size_t(y) * 8 + (7 - x)) * 4];
            const float    m = team.pixels[(size_t(y) * 8 + (7 - x)) * 4] / 255.0f;
            const float    a = d[3] / 255.0f;
            transparent += d[3] == 0;
            for (int k = 0; k < 4; ++k) {
                const float c      = d[k] / 255.0f;
                // The mask m blends between the plain colour and the colour times the tint; then
                // everything is multiplied by alpha. A full green channel with m = 1 and a = 1
                // gives 128 / 255, so 128 is wanted.
                const float want   = k == 3 ? a : (c * (1 - m) + c * tint[k] * m) * a;
                const int   wanted = int(want * 255.0f + 0.5f);
                // Two steps of tolerance leave room for a decoder that rounds the interpolated BC1
                // colours differently and for the rounding into 8 bits.
                ASSERT_LE(std::abs(int(got[(size_t(y) * 8 + x) * 4 + k]) - wanted), 2)
                    << "pixel (" << x << ", " << y << ") channel " << k;
            }
        }
    }
    // Without a transparent texel the loop would pass even if the shader ignored alpha, so the
    // test makes sure that some were met.
    EXPECT_GT(transparent, 0) << "the three-colour blocks give transparent texels";
    gpu::release_texture(dev, target);
    gpu::release_texture(dev, diffuse_texture);
    gpu::release_texture(dev, team_texture);
}

// Pure arithmetic, no device. The plain quad starts at centre x scale + frame offset - half the
// canvas: 100 x 4 + 6 - 20 = 386 and 50 x 4 + 2 - 10 = 192.
TEST(GpuHdSprite, ItemQuadsFollowMirrorAndZoom) {
    PortHdAnim art;
    art.canvas_width  = 40;
    art.canvas_height = 20;
    // The frame lies at (16, 8) in the layer's picture, sits at (6, 2) in the canvas and is 12 x
    // 10. All six numbers differ, so a mix-up of two of them shows.
    art.frames        = {PortHdFrame{16, 8, 6, 2, 12, 10}};
    PortHdItem item;
    item.art      = &art;
    item.centre_x = 100;
    item.centre_y = 50;
    PortHdView plain;
    plain.scale       = 4;
    // Starts as a copy of the plain view, so both share scale 4. The zoomed quad is the plain one
    // less the view's origin in target pixels, divided by the zoom: (386 - 10 x 4) / 2 = 173, and
    // the width 12 becomes 6.
    PortHdView zoomed = plain;
    zoomed.zoomed     = true;
    zoomed.view_x     = 10;
    zoomed.view_y     = 5;
    zoomed.zoom       = 2;
    // Expected position, size and horizontal texture range. A mirrored quad keeps its positive
    // width and starts at the frame's right edge in the texture, (16 + 12) / 64, with a negative
    // du. The vertical start is the same in each case and is checked in the loop.
    struct Case {
        const char* what;
        bool        mirrored;
        PortHdView  view;
        float       x, y, w, h, u, du;
    } cases[] = {
        {"plain", false, plain, 400 + 6 - 20, 200 + 2 - 10, 12, 10, 16 / 64.0f, 12 / 64.0f},
        {"mirrored", true, plain, 400 + 20 - 6 - 12, 192, 12, 10, 28 / 64.0f, -12 / 64.0f},
        {"zoomed", false, zoomed, (386 - 40) / 2.0f, (192 - 20) / 2.0f, 6, 5, 16 / 64.0f, 12 / 64.0f},
    };
    for (const Case& c : cases) {
        item.mirrored            = c.mirrored;
        const PortHdQuadParams q = hd_item_quad(item, c.view, 64, 32);
        EXPECT_FLOAT_EQ(q.dst[0], c.x) << c.what;
        EXPECT_FLOAT_EQ(q.dst[1], c.y) << c.what;
        EXPECT_FLOAT_EQ(q.dst[2], c.w) << c.what;
        EXPECT_FLOAT_EQ(q.dst[3], c.h) << c.what;
        EXPECT_FLOAT_EQ(q.uv[0], c.u) << c.what;
        EXPECT_FLOAT_EQ(q.uv[1], 8 / 32.0f) << c.what;
        EXPECT_FLOAT_EQ(q.uv[2], c.du) << c.what;
    }
}

// A palette of distinct colours with entry 1 black, 4 bytes an entry.
std::vector<uint8_t> spread_palette() {
    // Red equals the index, which makes entries 2 to 255 distinct. Entries 0 and 1 both stay
    // black. Entry 40, for example, is (40, 215, 24), as 40 x 7 = 280 wraps to 24.
    std::vector<uint8_t> palette(256 * 4, 0);
    for (int i = 2; i < 256; ++i) {
        palette[i * 4 + 0] = uint8_t(i);
        palette[i * 4 + 1] = uint8_t(255 - i);
        palette[i * 4 + 2] = uint8_t((i * 7) & 255);
    }
    return palette;
}

// Works out parameters without a GPU. The art has layer kinds but no pixels, which is enough
// because the rules tested here ask only whether a layer is there.
class HdSpriteParams : public ::testing::Test {
protected:
    void SetUp() override {
        uint8_t none[3];
        // Custom colours are state kept outside this fixture. One left on the slot would break the
        // test that expects the team colour to come from the palette.
        ASSERT_FALSE(get_slot_custom_colour(kSlot, none))
            << "the test expects slot 3 without a custom colour";
        art.layers[kHdLayerDiffuse].kind   = kHdTextureBc1;
        art.layers[kHdLayerTeamcolor].kind = kHdTextureBc1;
        // The item points at the fixture's own art, so a test that changes a layer's kind
        // afterwards changes what the next call sees.
        item.art                           = &art;
        item.table                         = 0;
    }

    static constexpr int kSlot = 3;
    PortHdAnim           art;
    PortHdItem           item;
    std::vector<uint8_t> palette = spread_palette();
    PortHdView           view;
};

TEST_F(HdSpriteParams, RemapFitsOfTheItemsTable) {
    // `black` sends each index to entry 1, which spread_palette() leaves black, so the fitted
    // matrix should be all zeros; the identity table should give the unit matrix.
    std::vector<uint8_t> identity(256), black(256, 1);
    for (int i = 0; i < 256; ++i) {
        identity[i] = uint8_t(i);
    }
    const struct {
        const char*                 what;
        const std::vector<uint8_t>* table;
        float                       diagonal;
    } cases[] = {{"a remap onto itself", &identity, 1.0f}, {"a remap onto black", &black, 0.0f}};
    for (const auto& c : cases) {
        const PortHdSpriteParams p =
            hd_item_sprite_params(item, view, palette.data(), c.table->data(), int32_t(c.table->size()));
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(p.remap[r][k], r == k ? c.diagonal : 0.0f, 0.02) << c.what << " row " << r;
            }
        }
    }
    // The item's table starts at 0 and needs 256 bytes, but only 100 are given. The fit must be
    // left out rather than read past the end.
    const PortHdSpriteParams none = hd_item_sprite_params(item, view, palette.data(), black.data(), 100);
    EXPECT_EQ(none.remap[0][0], 1.0f) << "a table past the data keeps the identity";
}

TEST_F(HdSpriteParams, TeamColourOfThePalettesBaseEntry) {
    item.takes_player_colour = true;
    item.base_index          = 40;
    item.player              = kSlot;
    PortHdSpriteParams p     = hd_item_sprite_params(item, view, palette.data());
    EXPECT_FLOAT_EQ(p.team_colour[0], 40 / 255.0f) << "the palette's colour at the base index";
    EXPECT_FLOAT_EQ(p.team_colour[1], 215 / 255.0f);
    EXPECT_EQ(p.has_team, 1.0f);
    // Takes the layer away through the item's pointer; everything else stays, so only the missing
    // layer can turn has_team off.
    art.layers[kHdLayerTeamcolor].kind = kHdTextureNone;
    EXPECT_EQ(hd_item_sprite_params(item, view, palette.data()).has_team, 0.0f) << "no teamcolor layer";
}

TEST_F(HdSpriteParams, TranslucentItemsTakeTheirBlendsFit) {
    // Four rows of 256 entries, each row shifted by 9 more than the last: row 2, column 250 gives
    // 250 + 18 = 268, stored as 12. The rows differ, so the fit depends on how many are read.
    std::vector<uint8_t> table(256 * 4);
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = uint8_t((i % 256 + i / 256 * 9) & 255);
    }
    item.kind       = kHdKindTranslucent;
    item.blend_rows = 4;
    const PortHdSpriteParams p =
        hd_item_sprite_params(item, view, palette.data(), table.data(), int32_t(table.size()));
    // The same fit called directly gives the expected values, so this test checks that the item's
    // table and row count reach it, not the fit itself.
    const BlendFit fit = fit_blend_table(palette.data(), table.data(), 4);
    EXPECT_FLOAT_EQ(p.effect[0], fit.source[0]);
    EXPECT_FLOAT_EQ(p.effect[3], fit.destination_share);
    EXPECT_EQ(p.remap[0][0], 1.0f) << "no remap fit for translucent items";
}

}  // namespace

namespace {

TEST_F(HdSpriteParams, TheFramesFogRanksAndWarpPictureReachEveryItem) {
    view.fog_base   = 12;
    view.fog_stride = 5;
    view.map_width  = 640;
    view.map_rows   = 400;
    view.rank_at    = 3 * 1000;
    view.rank_width = 80;
    view.rank_step  = 0;  // read as 1
    const struct {
        const char* what;
        bool        fogged, fog_on, debug;
        float       fog;
    } fogs[] = {
        {"a fogged item in a fogged scene", true, true, false, 1},
        {"the grey debug view", true, true, true, 2},
        {"an item drawn after the fog", false, true, false, 0},
        {"a scene without a fog grid", true, false, false, 0},
    };
    // Fog needs both the item's flag and the scene's; the debug view then turns 1 into 2. The
    // other view values must arrive whether or not the item takes fog.
    for (const auto& c : fogs) {
        item.fogged                = c.fogged;
        view.fog_on                = c.fog_on;
        view.fog_debug             = c.debug;
        const PortHdSpriteParams p = hd_item_sprite_params(item, view, palette.data());
        EXPECT_EQ(p.fog_on, c.fog) << c.what;
        EXPECT_EQ(p.fog_base, 12u) << c.what;
        EXPECT_EQ(p.fog_stride, 5u) << c.what;
        EXPECT_EQ(p.map_width, 640u);
        EXPECT_EQ(p.map_rows, 400u);
        EXPECT_EQ(p.rank_at, 3000u);
        EXPECT_EQ(p.rank_layer_width, 80u);
        EXPECT_EQ(p.rank_step, 1u);
    }
    // For the warp flash `table` is passed on as the offset of its picture, without a table blob
    // in the call. The negative warp_x checks that the position keeps its sign.
    item.kind               = kHdKindWarpFlash;
    item.table              = 700;
    item.warp_x             = -3;
    item.warp_y             = 9;
    item.warp_width         = 20;
    item.warp_height        = 11;
    PortHdSpriteParams warp = hd_item_sprite_params(item, view, palette.data());
    EXPECT_EQ(warp.warp_table, 700u);
    EXPECT_EQ(warp.warp_x, -3);
    EXPECT_EQ(warp.warp_y, 9);
    EXPECT_EQ(warp.warp_width, 20u);
    EXPECT_EQ(warp.warp_height, 11u);
    // The warp fields are still set on the item; changing the kind alone has to bring the width
    // back to 0.
    item.kind = kHdKindSprite;
    EXPECT_EQ(hd_item_sprite_params(item, view, palette.data()).warp_width, 0u) << "only the warp flash";
    view.zoomed                 = true;
    view.view_x                 = 30;
    view.view_y                 = 20;
    view.zoom                   = 0.5;
    const PortHdSpriteParams zp = hd_item_sprite_params(item, view, palette.data());
    EXPECT_EQ(zp.map_at[0], 30.0f);
    EXPECT_EQ(zp.map_at[1], 20.0f);
    EXPECT_EQ(zp.map_at[2], 0.5f);
}

// Entry 7 starts at float 28. Its green 51 becomes 51 / 255 = 0.2, and alpha is 1 although the
// fourth byte holds 9.
TEST(HdGpuPalette, EntriesAsFloatsWithWholeAlpha) {
    std::vector<uint8_t> palette(1024, 0);
    palette[4 * 7 + 0]                      = 255;
    palette[4 * 7 + 1]                      = 51;
    palette[4 * 7 + 3]                      = 9;  // the unread fourth byte
    const std::array<float, 1024> gpu_entry = hd_gpu_palette(palette.data());
    EXPECT_FLOAT_EQ(gpu_entry[28], 1.0f);
    EXPECT_FLOAT_EQ(gpu_entry[29], 0.2f);
    EXPECT_FLOAT_EQ(gpu_entry[30], 0.0f);
    EXPECT_FLOAT_EQ(gpu_entry[31], 1.0f);
    // Each of the 32 levels holds three rows of four floats, so a level starts at level x 12. The
    // fourth float of a row is padding and stays 0.
    const PortHdFogRows fog = hd_identity_fog();
    for (int level = 0; level < 32; ++level) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(fog[size_t(level * 12 + r * 4 + c)], r == c ? 1.0f : 0.0f) << level;
            }
        }
    }
}

}  // namespace
