#include "engine/map/fog_shade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/map/Gamemap.h"
#include "engine/map/light.h"
#include "engine/map/los.h"
#include "engine/map/terrain_view.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/scene/port_terrain_rings.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// A 40 x 30 map seen by player 0: columns 0..5 seen, 6..12 explored but not seen, the rest unexplored. The
// view is a 640 x 400 surface of a pattern; the shading table's row L maps p to (p x L) / 32, row 31 the
// identity.
class FogShade : public ::testing::Test {
protected:
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 400);
    CBitmap              surface{640, 400, nullptr};
    CBitmap*             kept_surface = current_surface;
    uint8_t              kept_shading[sizeof shading_table];

    void SetUp() override {
        std::memcpy(kept_shading, shading_table, sizeof shading_table);
        for (int level = 0; level < 32; ++level) {
            for (int p = 0; p < 256; ++p) {
                shading_table[level * 256 + p] = static_cast<uint8_t>(level == 31 ? p : p * level / 32);
            }
        }
        set_map_size(40, 30);
        map_tile_flags.assign(40 * 30, 0);
        init_fog_data();
        set_local_viewer(0);
        for (int row = 0; row < 30; ++row) {
            for (int column = 0; column < 40; ++column) {
                uint32_t& w = map_tile_flags[row * 40 + column];
                w           = column < 6 ? 0 : column < 13 ? 0x0001 : 0x0101;
            }
        }
        set_terrain_view_size(640, 400);
        view_tile_x = view_tile_y = 0;
        screen_position_x = screen_position_y = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(64 + i % 7 * 20 + i / 640 % 5);
        }
        surface.data    = pixels.data();
        current_surface = &surface;
    }
    void TearDown() override {
        current_surface = kept_surface;
        std::memcpy(shading_table, kept_shading, sizeof shading_table);
        free_fog_data();
        map_tile_flags.clear();
        tile_cache = {};
        set_map_size(0, 0);
    }

    std::vector<uint8_t> shaded() {
        update_view_fog_grid();
        prepare_fine_fog_grid();
        draw_view_fog(true);
        return pixels;
    }
};

TEST_F(FogShade, SeenAreasStayExploredShadeAndUnexploredAreBlack) {
    const std::vector<uint8_t> before = pixels;
    const auto                 after  = shaded();
    auto at = [](const std::vector<uint8_t>& v, int x, int y) { return v[y * 640 + x]; };
    // Deep inside each band: seen untouched, explored through level 15, never explored exactly index 0.
    for (int y : {5, 100, 391}) {
        for (int x : {3, 100}) {
            EXPECT_EQ(at(after, x, y), at(before, x, y)) << x << "," << y;
        }
        for (int x : {290, 320}) {
            EXPECT_EQ(at(after, x, y), shading_table[15 * 256 + at(before, x, y)]) << x << "," << y;
        }
        for (int x : {520, 639}) {
            EXPECT_EQ(at(after, x, y), 0) << x << "," << y;
        }
    }
    // Across the first border the levels fall gradually: not identity, not the half shade everywhere.
    int in_between = 0;
    for (int x = 160; x < 224; ++x) {
        const uint8_t p = at(before, x, 50), q = at(after, x, 50);
        in_between += q != p && q != shading_table[15 * 256 + p];
    }
    EXPECT_GT(in_between, 0);
}

TEST_F(FogShade, TheMapsEdgeRepeatsItsColumnAndTheKeyAvoidsRebuilds) {
    for (int row = 0; row < 30; ++row) {
        map_tile_flags[row * 40] = 0x0101;  // column 0 unexplored
    }
    update_view_fog_grid();
    const int stride = cache_columns + 3;
    for (int i = 0; i < cache_rows + 3; ++i) {
        EXPECT_EQ(fog_shade_grids.raw[i * stride], fog_shade_grids.raw[i * stride + 1]);
        EXPECT_EQ(fog_shade_grids.raw[i * stride + 1], 0);
    }
    // The same frame, view and viewer: the grids stay as built even though a tile changed meanwhile.
    map_tile_flags[0] = 0;
    update_view_fog_grid();
    EXPECT_EQ(fog_shade_grids.raw[stride + 1], 0);
    compute_view_fog_grid();
    EXPECT_EQ(fog_shade_grids.raw[stride + 1], fog_full_level);
}

TEST_F(FogShade, ReplayRevealingAllShadesNothing) {
    const bool    kept_replay = replay_playing;
    const uint8_t kept_bits   = replay_viewer_bits;
    const bool    kept_all    = replay_reveal_all;
    replay_playing            = true;
    set_replay_viewers(1, true);
    const std::vector<uint8_t> before = pixels;
    EXPECT_EQ(shaded(), before);
    replay_playing = kept_replay;
    set_replay_viewers(kept_bits, kept_all);
    set_local_viewer(0);
}

TEST_F(FogShade, ASeenTileChangingDirtiesOnlyTheScreenAroundIt) {
    update_view_fog_grid();
    set_screen_size(640, 480);
    clear_screen_dirty();
    map_tile_flags[5 * 40 + 3] = 0x0001;  // tile (3, 5) falls out of sight
    mark_changed_fog_cells();
    EXPECT_TRUE(screen_area_dirty(3 * 32, 5 * 32, 32, 32));
    EXPECT_FALSE(screen_area_dirty(3 * 32 + 160, 5 * 32, 16, 16));
    EXPECT_FALSE(screen_area_dirty(3 * 32, 5 * 32 + 160, 16, 16));
    // A second comparison finds nothing new.
    clear_screen_dirty();
    mark_changed_fog_cells();
    EXPECT_FALSE(screen_area_dirty(0, 0, 640, 400));
    // Partial shading touches only the dirty cells.
    mark_screen_dirty(0, 0, 15, 15);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            map_tile_flags[row * 40 + column] = 0x0101;
        }
    }
    compute_view_fog_grid();
    prepare_fine_fog_grid();
    const std::vector<uint8_t> before = pixels;
    draw_view_fog(false);
    EXPECT_EQ(pixels[0], 0);
    int changed_outside = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            changed_outside += (x >= 16 || y >= 16) && pixels[y * 640 + x] != before[y * 640 + x];
        }
    }
    EXPECT_EQ(changed_outside, 0) << "nothing outside the dirty cell is shaded";
    clear_screen_dirty();
}

TEST_F(FogShade, APictureOfTheShadedViewIsWrittenForAPersonToLookAt) {
    const auto after = shaded();
    // A grey ramp palette, so the shade reads as darkness.
    std::vector<uint8_t> rgb(after.size() * 3);
    for (size_t i = 0; i < after.size(); ++i) {
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = after[i];
    }
    const std::string folder = std::string(VANTRELL_BINARY_DIR) + "/test-output";
    plat::create_directories(folder);
    const std::string file = folder + "/fog-shaded-view.png";
    ASSERT_NE(stbi_write_png(file.c_str(), 640, 400, 3, rgb.data(), 640 * 3), 0);
    EXPECT_TRUE(plat::file_exists(file));
}

TEST_F(FogShade, ThePassKeepCheckReportsAKeptGridThatARebuildWouldChange) {
    test_support::TestDataFolder folder;
    set_pass_keep_check(true);
    update_view_fog_grid();
    // The same frame, view and viewer: the grid is kept, and the check finds it as a rebuild gives it.
    for (int i = 0; i < 4096; ++i) {
        update_view_fog_grid();
    }
    // A tile changed within the frame: the kept grid no longer matches a rebuild.
    map_tile_flags[0] = 0x0101;
    update_view_fog_grid();
    set_pass_keep_check(false);
    std::ifstream      in(folder.path() + "vantrell_pass_keep.log");
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find(": 4096 kept and checked, 0 differ"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(": the fog's grid differs, "), std::string::npos) << log.str();
}

// The rule a pixel of the fog follows: between two whole levels the upper level's table takes the share of
// the 4 x 4 pattern's places that the fraction gives, the lower one the rest, so that neither a sprite nor
// the ground is cut at a level's edge; a whole level, the full light and the unexplored black take one table.
TEST(FogShadeRule, TheTwoLevelsAroundAFractionShareThePatternByIt) {
    const struct {
        const char* what;
        int         tl, tr, bl, br, px, py;
        int         lower, upper_places;  // of the 16 places of the pattern
    } cases[] = {
        {"a whole level", 12, 12, 12, 12, 3, 5, 12, 0},
        {"the full light", 31, 31, 31, 31, 0, 0, 31, 0},
        {"the unexplored black", 0, 0, 0, 0, 7, 7, 0, 0},
        {"half way from 30 to 31", 30, 31, 30, 31, 3, 0, 30, 8},
        {"an eighth of the way from 30 to 31", 30, 31, 30, 31, 0, 4, 30, 2},
        {"at the light's side of the block", 30, 31, 30, 31, 7, 2, 31, 0},
        {"half way down from 10 to 14", 10, 10, 14, 14, 5, 4, 12, 0},
        {"a quarter of the way down from 10 to 11", 10, 10, 11, 11, 2, 2, 10, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int upper = 0;
        for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
                const int row = fog_shade_row(c.tl, c.tr, c.bl, c.br, c.px, c.py, 8 * 5 + sx, 8 * 3 + sy);
                ASSERT_TRUE(row == c.lower || row == c.lower + 1) << row;
                upper += row == c.lower + 1 ? 1 : 0;
                // The pattern stands on the screen: four pixels on, the same table.
                EXPECT_EQ(fog_shade_row(c.tl, c.tr, c.bl, c.br, c.px, c.py, 8 * 5 + sx + 4, 8 * 3 + sy + 4),
                          row);
            }
        }
        EXPECT_EQ(upper, c.upper_places);
    }
}

}  // namespace
