// The HD pass on lavapipe: the base picture (the classic frame scaled up, the HD terrain from the tile ring
// where only terrain was drawn), HD items over it, the over pass that lays later classic drawing back over
// them and sees through translucent effects, and the fade's classic frame; each against the rule worked out
// here on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/hd/port_hd_pass.h"
#include "port/hd/port_hd_tunables.h"
#include "port/looks/port_colour_fit.h"
#include "port/scene/port_terrain_rings.h"
#include "tests/port/hd/hd_pass_fixture.h"
#include "tests/support/gpu_device.h"
#include "tools/fixture/fixture_edition_art.h"

namespace {

namespace gpu = plat::gpu;
using hd_test::channel_off;
using hd_test::flat_tileset;
using hd_test::opaque_pattern;

class GpuHdPass : public hd_test::HdPassFixture {};

// Each case withholds something the HD terrain needs: the first has the scene's buffers but the
// tunable at 0, the second has the tunable at 1 but no buffers. The tileset is never uploaded in
// either. Both must fall back to the plain classic base.
TEST_F(GpuHdPass, WithoutHdTerrainTheBaseIsTheClassicFrameScaledUpAndItemsLieOverIt) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready()) << gpu::last_error(dev);
    constexpr int              w = 12, h = 8;
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 7);
    const struct {
        const char* what;
        int         scale;
        bool        scene_buffers;  // the GPU scene gave its marks, ring and bytes, hd.terrain 0
    } cases[] = {{"scale 2, hd.terrain 0", 2, true}, {"scale 4, no scene buffers", 4, false}};
    for (const auto& c : cases) {
        hd_tunables().terrain = c.scene_buffers ? 0.0f : 1.0f;
        PortHdPassInputs in;
        in.classic      = rgba_texture(w, h, classic);
        in.frame_width  = w;
        in.frame_height = h;
        // One byte a frame pixel, 1 where the map shows. With 0 the classic pixel would win over
        // the sprite.
        in.cover        = storage(std::vector<uint8_t>(w * h, 1));
        in.scene_width  = w;
        in.scene_rows   = h;
        in.screen_rows  = h;
        if (c.scene_buffers) {
            // Five planes of one byte a pixel, laid one after another; plane_size is the step from
            // one plane to the next.
            in.touched      = storage(std::vector<uint8_t>(w * h * 5, 0));
            in.plane_size   = w * h;
            in.ring         = storage(std::vector<uint8_t>(16 * 4, 0));
            in.ring_columns = in.ring_rows = 2;
            in.frame_bytes                 = storage(std::vector<uint8_t>(64, 0));
        }
        PortHdTilesetGpu no_tiles(dev);
        // Set before the sprite below is made, as flat_sprite copies the target's size into its
        // quad.
        target_w                = float(w * c.scale);
        target_h                = float(h * c.scale);
        const uint8_t sprite[3] = {250, 10, 40};
        // Game pixels 2..5 x 1..3 under the sprite.
        const std::vector<PortHdDraw> draws = {
            flat_sprite(2.0f * c.scale, 1.0f * c.scale, 4.0f * c.scale, 3.0f * c.scale, sprite)};
        const std::vector<uint8_t> got   = run(pass, sprites, in, &no_tiles, c.scale, draws, 0);
        const int                  tw    = w * c.scale;
        int                        wrong = 0;
        for (int y = 0; y < h * c.scale; ++y) {
            for (int x = 0; x < tw; ++x) {
                // Whole division maps a target pixel back to its game pixel, so the classic frame
                // must be scaled without any smoothing. At scale 4 target columns 8 to 23 all fall
                // under the sprite.
                const int  fx = x / c.scale, fy = y / c.scale;
                const bool under = fx >= 2 && fx < 6 && fy >= 1 && fy < 4;
                for (int k = 0; k < 4; ++k) {
                    const uint8_t want = k == 3  ? 255
                                         : under ? sprite[k]
                                                 : classic[(size_t(fy) * w + fx) * 4 + k];
                    // Compared exactly, with no tolerance: neither copying the frame nor drawing
                    // an opaque flat colour may change a value. Alpha must come out 255
                    // throughout.
                    wrong += got[(size_t(y) * tw + x) * 4 + k] != want;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(GpuHdPass, TheFadeLaysTheClassicFrameOverAtOneMinusSmootherstep) {
    const struct {
        float mix, weight;
    } weights[] = {{0, 1}, {0.25f, 0.896f}, {0.5f, 0.5f}, {0.75f, 0.104f}, {1, 0}};
    // The weight is that of the classic frame, so it runs from 1 down to 0 as the mix rises. At
    // 0.25 smootherstep is 10/64 - 15/256 + 6/1024 = 0.1035, which leaves 0.8965.
    for (const auto& c : weights) {
        EXPECT_NEAR(hd_blend_weight(c.mix), c.weight, 0.0005f) << c.mix;
    }
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    constexpr int              w = 8, h = 6, s = 2;
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 11);
    PortHdPassInputs           in;
    in.classic                          = rgba_texture(w, h, classic);
    in.frame_width                      = w;
    in.frame_height                     = h;
    in.cover                            = storage(std::vector<uint8_t>(w * h, 1));
    in.screen_rows                      = h;
    target_w                            = w * s;
    target_h                            = h * s;
    const uint8_t                 hd[3] = {20, 200, 120};
    // The sprite fills the whole target, so without the fade no classic pixel would show and any
    // classic share in the result comes from the weight.
    const std::vector<PortHdDraw> draws = {flat_sprite(0, 0, target_w, target_h, hd)};
    for (const float mix : {0.25f, 0.5f, 0.75f}) {
        // The expected colour uses the same function as the caller of the pass would, its values
        // having been checked against fixed numbers above. At mix 0.25, classic 100 and HD 200
        // give 100 * 0.8965 + 200 * 0.1035, about 110.
        const float                wt  = hd_blend_weight(mix);
        const std::vector<uint8_t> got = run(pass, sprites, in, nullptr, s, draws, wt);
        int                        off = 0;
        for (int y = 0; y < h * s; ++y) {
            for (int x = 0; x < w * s; ++x) {
                for (int k = 0; k < 3; ++k) {
                    const float c = classic[(size_t(y / s) * w + x / s) * 4 + k] / 255.0f;
                    off = std::max(off, channel_off(got, w * s, x, y, k, c * wt + hd[k] / 255.0f * (1 - wt)));
                }
                off = std::max(off, channel_off(got, w * s, x, y, 3, 1.0f));
            }
        }
        // Two steps of 255 are allowed, because blending on the GPU and rounding to 8 bits need
        // not land on the same value as the sum done here.
        EXPECT_LE(off, 2) << "mix " << mix;
    }
}

// The pass is checked pixel column by pixel column: the marks say what was drawn there and when,
// and for a translucent blend the table slot, row and colour beneath pick how much of the HD item
// shows through.
TEST_F(GpuHdPass, TheOverPassLaysLaterClassicDrawingOverItemsAndSeesThroughTranslucentEffects) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    constexpr int              w = 8, h = 4, s = 2, plane = w * h;
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 21);
    std::vector<uint8_t>       touched(plane * 5, 0);
    std::vector<uint8_t>       cover(plane, 1);
    // Column x of row 0: 0 nothing after the item, 1 drawn before it, 2 opaque after it; from column 3
    // translucent blends in slots 0 and 5, rows 9 and 130, colours under 17 and 200; column 7 not the map.
    const uint8_t marks[w] = {0, 1, 2, 4 | 0 << 3, 4 | 5 << 3, 4 | 5 << 3, 4 | 0 << 3, 0};
    // The row of the blend table used at each column. The slot sits in the mark from bit 3 up, so
    // 4 | 5 << 3 is 44: a translucent blend through slot 5.
    const uint8_t rows[w]  = {0, 0, 0, 9, 9, 130, 130, 0};
    // The palette entry that lay beneath the translucent drawing; its colour is what the over pass
    // takes back out of the classic pixel.
    const uint8_t under[w] = {0, 0, 0, 17, 200, 17, 200, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The first three planes hold the marks, the entries beneath and the table rows, in
            // that order. The last two stay zero.
            touched[y * w + x]             = marks[x];
            touched[plane + y * w + x]     = under[x];
            touched[2 * plane + y * w + x] = rows[x];
        }
        // Column 7 has mark 0, under which the item would show, so its classic colour can come
        // from the cover byte and from nothing else.
        cover[y * w + 7] = 0;
    }
    PortHdPassInputs in;
    in.classic      = rgba_texture(w, h, classic);
    in.frame_width  = w;
    in.frame_height = h;
    in.cover        = storage(cover);
    in.touched      = storage(touched);
    in.plane_size   = plane;
    in.scene_width  = w;
    in.scene_rows   = h;
    in.screen_rows  = h;
    in.blend_rows.resize(6);
    for (auto& table : in.blend_rows) {
        // Entries the test does not expect to be read get 0.9, far from the wanted shares, so a
        // lookup in the wrong table or row shows up in the colour.
        table.fill(0.9f);
    }
    in.blend_rows[0][9]                    = 0.25f;
    in.blend_rows[0][130]                  = 0.5f;
    in.blend_rows[5][9]                    = 0.75f;
    in.blend_rows[5][130]                  = 1.5f;  // clamped to 1
    target_w                               = w * s;
    target_h                               = h * s;
    const uint8_t                 hd[3]    = {60, 90, 240};
    const std::vector<PortHdDraw> draws    = {flat_sprite(0, 0, target_w, target_h, hd)};
    const std::vector<uint8_t>    got      = run(pass, sprites, in, nullptr, s, draws, 0);
    // What the lookups should give: column 3 reads slot 0 row 9, column 4 slot 5 row 9, column 5
    // slot 5 row 130 with its 1.5 held to 1, and column 6 slot 0 row 130.
    const float                   share[w] = {0, 0, 0, 0.25f, 0.75f, 1.0f, 0.5f, 0};
    for (int x = 0; x < w * s; ++x) {
        const int fx = x / s;
        for (int k = 0; k < 3; ++k) {
            // Indexes the classic frame's first row, which matches the target row checked below: y
            // = 1 at scale 2 is still game row 0.
            const float c    = classic[size_t(fx) * 4 + k] / 255.0f;
            const float hdc  = hd[k] / 255.0f;
            float       want = hdc;  // the item shows
            // The cover is tested along with the opaque mark, ahead of the translucent case, since
            // either one leaves the classic pixel untouched.
            if (marks[fx] == 2 || fx == 7) {
                want = c;  // classic drawing above the item, or outside the map
            } else if ((marks[fx] & 6) == 4) {
                const float u = palette[under[fx] * 4 + k] / 255.0f;
                // The classic pixel already holds `share` of the old colour beneath, so that part
                // is taken out and the same share of the HD item put in. With classic 120, beneath
                // 80, item 240 and share 0.25 it is 120 - 20 + 60 = 160. The difference stops at 0
                // when the fit takes out more than the pixel has.
                want          = std::max(c - u * share[fx], 0.0f) + hdc * share[fx];
            }
            EXPECT_LE(channel_off(got, w * s, x, 1, k, want), 2) << "column " << fx << " channel " << k;
        }
    }
}

// One tile may show HD terrain and two must not, each for its own reason, and inside the first
// tile a drawn sprite and a pixel off the map keep the classic frame. With no items in the draw
// list the picture is the base alone.
TEST_F(GpuHdPass, TheTerrainComesFromTheRingWhereTheSceneDrewOnlyTerrain) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    hd_tunables().terrain = 1;
    // A frame of three tiles by one, its origin at world (32, 0): tiles (1, 0), (2, 0), (3, 0).
    constexpr int              w = 96, h = 32, s = 2, plane = w * h;
    const std::vector<uint8_t> classic = opaque_pattern(w, h, 31);
    // Pure red, green and blue, so the three channels tell which megatile was read. Tile (1, 0)
    // uses megatile 2, which is why the wanted colour below is 0, 0, 255.
    const PortHdTilesetArt     art     = flat_tileset({0xF800, 0x07E0, 0x001F});
    PortHdTilesetGpu           tiles(dev);
    {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(dev);
        gpu::CopyPass*      copy = gpu::begin_copy_pass(cb);
        ASSERT_TRUE(tiles.upload(copy, &art));
        gpu::end_copy_pass(copy);
        kit.finish(cb);
    }
    // A ring of 4 x 2: tile (1, 0) holds megatile 2, tile (2, 0) a cell still holding another tile, tile
    // (3, 0) megatile 1 with a creep edge that is not ready (no bit 31).
    std::vector<PortSceneSlot> ring(8, kEmptySceneSlot);
    // A slot holds the megatile, the tile it was filled for as y << 16 | x, the creep edge or -1
    // for none, and the flags. A tile's cell is its place modulo the ring's size.
    ring[1] = {2, 0u << 16 | 1u, -1, 0};
    // Tile (6, 0) shares this cell with tile (2, 0), as 6 % 4 is 2. The stored name differs from
    // the tile in view, so the pass must not use the megatile in it.
    ring[2] = {0, 0u << 16 | 6u, -1, 0};
    ring[3] = {1, 0u << 16 | 3u, 40, 0x00000001u};
    std::vector<uint8_t> ring_bytes(ring.size() * sizeof(PortSceneSlot));
    std::memcpy(ring_bytes.data(), ring.data(), ring_bytes.size());
    std::vector<uint8_t> touched(plane * 5, 0);
    // A classic sprite over game pixels 4..7 x 4..7 of the first tile.
    for (int y = 4; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            touched[y * w + x] = 1;
        }
    }
    std::vector<uint8_t> cover(plane, 1);
    cover[20 * w + 20] = 0;  // not the map: the console's own pixel
    PortHdPassInputs in;
    in.classic                       = rgba_texture(w, h, classic);
    in.frame_width                   = w;
    in.frame_height                  = h;
    in.cover                         = storage(cover);
    in.touched                       = storage(touched);
    in.plane_size                    = plane;
    in.ring                          = storage(ring_bytes);
    in.ring_columns                  = 4;
    in.ring_rows                     = 2;
    // Puts the frame's left edge at tile 1. If the scroll were left out, the first tile would look
    // up cell 0, which is empty.
    in.scroll_x                      = 32;
    in.frame_bytes                   = storage(std::vector<uint8_t>(64, 0));
    in.scene_width                   = w;
    in.scene_rows                    = h;
    in.screen_rows                   = h;
    target_w                         = w * s;
    target_h                         = h * s;
    const std::vector<uint8_t> got   = run(pass, sprites, in, &tiles, s, {}, 0);
    int                        wrong = 0, terrain = 0;
    for (int y = 0; y < h * s; ++y) {
        for (int x = 0; x < w * s; ++x) {
            const int  fx = x / s, fy = y / s;
            // Everything from column 32 on is the second and third tile and stays classic. The two
            // exceptions are the sprite's 16 game pixels and the one pixel off the map.
            const bool hd_terrain =
                fx < 32 && !(fx >= 4 && fx < 8 && fy >= 4 && fy < 8) && !(fx == 20 && fy == 20);
            terrain += hd_terrain;
            for (int k = 0; k < 3; ++k) {
                const uint8_t want = hd_terrain ? (k == 2 ? 255 : 0) : classic[(size_t(fy) * w + fx) * 4 + k];
                wrong += got[(size_t(y) * w * s + x) * 4 + k] != want;
            }
        }
    }
    // Guards the rule above and not the pass: should it come out false everywhere, the comparison
    // would pass without having looked at any HD terrain. It now gives 1007 game pixels, 4028 in
    // the target.
    EXPECT_GT(terrain, 0);
    EXPECT_EQ(wrong, 0);
}

// A whole game view of terrain, at the classic 640 x 480 and the widest view, scrolled off the tile grid:
// every frame pixel shows its tile's HD megatile, so nothing in the pass stops short of the frame (a buffer,
// plane or range sized for part of it would leave the classic frame showing past that point).
TEST_F(GpuHdPass, TheTerrainCoversAWholeViewOfEveryWidth) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready());
    hd_tunables().terrain      = 1;
    const PortHdTilesetArt art = flat_tileset({0xF800, 0x07E0, 0x001F});
    PortHdTilesetGpu       tiles(dev);
    ASSERT_TRUE(upload_tiles(tiles, art));
    constexpr int  s = 2, h = 480;
    const uint32_t sx = 48, sy = 40;  // the view's origin in the world, off the 32-pixel grid
    for (const int w : {640, 1712}) {
        SCOPED_TRACE(w);
        // The ring as large as the view's tiles; each tile megatile 1 or 2 by its place, checkered.
        const uint32_t             columns = (sx % 32 + w + 31) / 32, rows = (sy % 32 + h + 31) / 32;
        // Cells start empty, and the loop below fills each one. For a width of 640 the ring is 21
        // x 16, for 1712 it is 54 x 16; the partly visible tile at either edge counts as a whole
        // one.
        std::vector<PortSceneSlot> ring(size_t(columns) * rows, kEmptySceneSlot);
        // The tiles run on from the scroll position and wrap in the ring: at 21 columns, tiles 1
        // to 20 take cells 1 to 20 and tile 21 takes cell 0. The ring is exactly as wide and high
        // as the range, so no two tiles meet in one cell.
        for (uint32_t ty = sy / 32; ty < sy / 32 + rows; ++ty) {
            for (uint32_t tx = sx / 32; tx < sx / 32 + columns; ++tx) {
                // Tile (1, 1) has an even sum and gets megatile 1, green; tile (2, 1) gets
                // megatile 2, blue. Neighbours differ, so a picture shifted by a tile is caught.
                ring[(ty % rows) * columns + tx % columns] = {1 + (tx + ty) % 2, ty << 16 | tx, -1, 0};
            }
        }
        std::vector<uint8_t> ring_bytes(ring.size() * sizeof(PortSceneSlot));
        std::memcpy(ring_bytes.data(), ring.data(), ring_bytes.size());
        const uint32_t   plane = uint32_t(w) * h;
        PortHdPassInputs in;
        in.classic                     = rgba_texture(w, h, opaque_pattern(w, h, 41));
        in.frame_width                 = w;
        in.frame_height                = h;
        in.cover                       = storage(std::vector<uint8_t>(plane, 1));
        in.touched                     = storage(std::vector<uint8_t>(size_t(plane) * 5, 0));
        in.plane_size                  = plane;
        in.ring                        = storage(ring_bytes);
        in.ring_columns                = columns;
        in.ring_rows                   = rows;
        in.scroll_x                    = sx;
        in.scroll_y                    = sy;
        in.frame_bytes                 = storage(std::vector<uint8_t>(64, 0));
        in.scene_width                 = uint32_t(w);
        in.scene_rows                  = h;
        in.screen_rows                 = h;
        target_w                       = float(w * s);
        target_h                       = float(h * s);
        const std::vector<uint8_t> got = run(pass, sprites, in, &tiles, s, {}, 0);
        // Fatal, because the loops below index the bytes by the full target size and would run
        // past a shorter download.
        ASSERT_EQ(got.size(), size_t(w) * s * h * s * 4);
        int wrong = 0, last_row = -1;
        for (int y = 0; y < h * s; ++y) {
            for (int x = 0; x < w * s; ++x) {
                // The same path the pass takes, from target pixel to game pixel to world tile. The
                // first tile is cut by the scroll: with x = 32 at scale 2 the world column is 48 +
                // 16 = 64, where tile 2 begins.
                const uint32_t tx = (sx + uint32_t(x / s)) / 32, ty = (sy + uint32_t(y / s)) / 32;
                const bool     blue = (tx + ty) % 2 == 1;
                const uint8_t* p    = &got[(size_t(y) * w * s + x) * 4];
                if (p[0] != 0 || p[1] != (blue ? 0 : 255) || p[2] != (blue ? 255 : 0)) {
                    last_row = y;
                    // Only the first three wrong pixels are printed, since the wide view has over
                    // three million. The last wrong row then shows how far down the picture the
                    // trouble reaches.
                    if (wrong++ < 3) {
                        ADD_FAILURE() << "target pixel " << x << "," << y << " is " << int(p[0]) << ","
                                      << int(p[1]) << "," << int(p[2]);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "the last wrong row " << last_row;
    }
}

TEST(HdBatching, TheVariableTurnsBatchingOff) {
    const char*       saved = std::getenv("VANTRELL_HD_NO_BATCH");
    // The value is copied before the first change, as setenv and unsetenv may invalidate what
    // getenv returned. Afterwards `saved` is used just to tell an unset variable from an empty
    // one.
    const std::string kept  = saved != nullptr ? saved : "";
    const struct {
        const char* value;
        bool        off;
    } cases[] = {{nullptr, false}, {"1", true},  {"true", true}, {"Yes", true},
                 {"on", true},     {"0", false}, {"", false},    {"false", false}};
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            ::unsetenv("VANTRELL_HD_NO_BATCH");
        } else {
            ::setenv("VANTRELL_HD_NO_BATCH", c.value, 1);
        }
        // The variable changes between calls in one process, so the function has to read it anew
        // and cannot keep its first answer.
        EXPECT_EQ(hd_batching_off(), c.off) << (c.value ? c.value : "(unset)");
    }
    // Put back as found, with unset kept apart from empty, so that later tests run under the
    // caller's own setting.
    if (saved != nullptr) {
        ::setenv("VANTRELL_HD_NO_BATCH", kept.c_str(), 1);
    } else {
        ::unsetenv("VANTRELL_HD_NO_BATCH");
    }
}

// The same draw list goes through the pass twice, once item by item and once as batches, and the
// two pictures are compared byte by byte. A third run without items shows that there was something
// to compare.
TEST_F(GpuHdPass, BatchedItemsGiveTheTexelsOfSingleDraws) {
    PortHdFramePass  pass(dev);
    PortHdSpritePass sprites(dev);
    PortHdBatchPass  batch(dev);
    ASSERT_TRUE(pass.ready() && sprites.ready() && batch.ready()) << gpu::last_error(dev);
    constexpr int w = 40, h = 24, s = 2;
    target_w = w * s;
    target_h = h * s;
    PortHdPassInputs in;
    in.classic      = rgba_texture(w, h, opaque_pattern(w, h, 41));
    in.frame_width  = w;
    in.frame_height = h;
    in.cover        = storage(std::vector<uint8_t>(w * h, 1));
    in.screen_rows  = h;
    // Ten animations of their own texels and team masks; items of every batched kind, mirrored, tinted,
    // remapped and translucent, overlapping so that their order shows.
    std::vector<PortHdDraw> draws;
    for (int i = 0; i < 14; ++i) {
        // Items 10 to 13 reuse animations 0 to 3. Texels and team masks are seeded by this number,
        // so items with the same `art` look the same even though each has textures of its own.
        const int            art = i % 10;
        std::vector<uint8_t> px  = test_support::pattern_bytes(8 * 8 * 4, 100 + uint32_t(art));
        for (size_t k = 3; k < px.size(); k += 4) {
            // Alpha becomes either 0 or 255, so the texture has holes through which the items
            // beneath show.
            px[k] = px[k] < 64 ? 0 : 255;
        }
        const uint8_t colour[3] = {0, 0, 0};
        // The black texture made here is replaced at once; the call is for the quad and the
        // default parameters. Steps of 5 across with a width of 24 make neighbours overlap, and
        // the last two items run past the right edge of the 80-pixel target.
        PortHdDraw    d         = flat_sprite(float(i * 5), float((i * 7) % 30), 24, 18, colour);
        d.diffuse               = rgba_texture(8, 8, px);
        d.team            = rgba_texture(8, 8, test_support::pattern_bytes(8 * 8 * 4, 200 + uint32_t(art)));
        d.art             = art;
        d.params.mode     = float(i % 3);
        d.params.has_team = i % 2 == 0 ? 1.0f : 0.0f;
        d.params.team_colour[0] = 0.9f;
        d.params.team_colour[1] = 0.3f;
        d.params.team_colour[2] = 0.1f * float(i % 5);
        d.params.remap[0][1]    = 0.2f;  // a little green into red
        d.params.effect[0]      = 0.5f;
        d.params.effect[3]      = 0.25f;
        d.params.rank           = float(i);
        if (i % 4 == 1) {
            // Starts at the right edge and runs back by a full width.
            d.quad.uv[0] = 1;
            d.quad.uv[2] = -1;  // mirrored
        }
        draws.push_back(d);
    }
    // The runs build_runs makes of such items: the ninth animation opens a second batch.
    const std::vector<PortHdRun> runs    = {{true, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
                                            {true, 8, 6, {8, 9, 0, 1, 2, 3}}};
    // Downloaded before the batched run, which draws into the same target and would overwrite it.
    // The two runs above cover items 0 to 7 and 8 to 13, so the batches keep the order of the
    // list.
    const std::vector<uint8_t>   single  = run(pass, sprites, in, nullptr, s, draws, 0);
    // Calls the pass directly, as the fixture's run takes no batch pass or runs. Everything else
    // is handed over as in the single draws.
    const std::vector<uint8_t>   batched = [&] {
        EXPECT_TRUE(pass.ensure_targets(w * s, h * s));
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(dev);
        EXPECT_TRUE(pass.run(cb, in, nullptr, s, palette.data(), &sprites, draws, 0, false, &batch, runs));
        kit.finish(cb);
        return kit.download(pass.target());
    }();
    ASSERT_EQ(single.size(), batched.size());
    int                        worst = 0, differing_from_classic = 0;
    const std::vector<uint8_t> classic_only = run(pass, sprites, in, nullptr, s, {}, 0);
    for (size_t i = 0; i < single.size(); ++i) {
        worst = std::max(worst, std::abs(int(single[i]) - int(batched[i])));
        // Counts bytes, not pixels, that differ from the bare base; the target has 15360 of them.
        // Two pictures in which no item was drawn would agree as well, and this count rules that
        // out.
        differing_from_classic += single[i] != classic_only[i];
    }
    // One step is allowed for rounding, as the two ways need not compute a texel in the same
    // order.
    EXPECT_LE(worst, 1);
    EXPECT_GT(differing_from_classic, 1000) << "the items cover much of the target";
    EXPECT_EQ(batch.capacity(), 65536u);

    // 600 records need more than 64 KiB: the buffer doubles once.
    gpu::CommandBuffer*          cb = gpu::acquire_command_buffer(dev);
    std::vector<PortHdSpriteRec> many(600);
    EXPECT_TRUE(batch.upload(cb, many));
    kit.finish(cb);
    // 600 records fit after one doubling as long as a record takes at most 218 bytes. If
    // PortHdSpriteRec outgrows that, or shrinks below 110, this count of records has to change
    // with it.
    EXPECT_EQ(batch.capacity(), 131072u);
}

TEST(HdOverShares, EachOverTableGetsTheRowSharesOfItsOwnBytesAndLayout) {
    const std::vector<uint8_t>                palette = test_support::pattern_bytes(1024, 3);
    // Sized so that the table at 70000 still lies within the blob while the one at 100000 has just
    // 40000 bytes left, too few for a whole table.
    const std::vector<uint8_t>                blob    = test_support::pattern_bytes(140000, 4);
    const std::vector<std::array<float, 256>> rows =
        hd_over_blend_rows({0, 70000, 100000}, {2, 3, 2}, palette.data(), blob.data(), blob.size());
    ASSERT_EQ(rows.size(), 3u);
    std::array<float, 256> first{}, second{}, other_layout{};
    fit_blend_rows(palette.data(), blob.data(), 2, first.data());
    fit_blend_rows(palette.data(), blob.data() + 70000, 3, second.data());
    // Fits the first table's bytes under the second table's layout kind. If this came out equal to
    // `first`, the row comparisons could not show that each table's own kind is used.
    fit_blend_rows(palette.data(), blob.data(), 3, other_layout.data());
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1], second);
    EXPECT_NE(first, other_layout) << "the layout kind reaches the fit";
    for (const float v : rows[2]) {
        ASSERT_EQ(v, 0.0f) << "a table past the blob's end has no share";
    }
    // Nine tables are handed in, and the number of rows that come back is held to kHdOverTables.
    EXPECT_EQ(hd_over_blend_rows(std::vector<uint32_t>(9, 0), std::vector<uint32_t>(9, 2), palette.data(),
                                 blob.data(), blob.size())
                  .size(),
              size_t(kHdOverTables));
}

}  // namespace
