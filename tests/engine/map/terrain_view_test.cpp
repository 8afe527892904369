#include "engine/map/terrain_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/map/scroll.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_alloc.h"

namespace {

// A map in code: megatile m's mini-tile (r, c) names picture (m + r + 2c) % 5, mirrored when (m + r + c) is
// odd; picture p's pixel (row, column) is 50 p + 8 row + column (so every pixel tells where it came from).
class TerrainView : public ::testing::Test {
protected:
    static constexpr int kMegatiles = 7;
    std::vector<uint8_t> screen     = std::vector<uint8_t>(kMaxScreenWidth * kScreenHeight);

    void SetUp() override {
        tileset.minitile_pictures.assign(5 * 64, 0);
        for (int p = 0; p < 5; ++p) {
            for (int i = 0; i < 64; ++i) {
                tileset.minitile_pictures[p * 64 + i] = static_cast<uint8_t>(50 * p + i);
            }
        }
        // A game an earlier test left loaded keeps its tileset's block until the next game: give it back
        // first.
        if (tileset.picture_refs != nullptr) {
            kovel_free(tileset.picture_refs, "Gamemap", __LINE__, 0);
        }
        tileset.picture_refs = kovel_alloc(kMegatiles * 64, "terrain_view_test", __LINE__, 0);
        auto* refs           = static_cast<uint32_t*>(tileset.picture_refs);
        for (int m = 0; m < kMegatiles; ++m) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    refs[m * 16 + r * 4 + c] =
                        static_cast<uint32_t>(((m + r + 2 * c) % 5) << 1 | ((m + r + c) & 1));
                }
            }
        }
        tileset.megatile_count = kMegatiles;
        terrain_picture_cache.assign(901120, 0xCD);
        set_screen_size(640, kScreenHeight);
        set_screen_buffer(screen.data());
        make_map(40, 30);
    }
    void TearDown() override {
        kovel_free(tileset.picture_refs, "terrain_view_test", __LINE__, 0);
        tileset.picture_refs = nullptr;
        tileset.minitile_pictures.clear();
        tileset.megatile_count = 0;
        map_megatile_grid.clear();
        map_tile_flags.clear();
        terrain_picture_cache.clear();
        // The classic screen again, as SetUp made it: a wide one left behind gives a later game all 480 rows.
        set_screen_size(640, kScreenHeight);
        reset_terrain_view();
        tile_cache  = {};
        view_tile_x = view_tile_y = 0;
        cache_tile_x = cache_tile_y = 0;
        screen_position_x = screen_position_y = 0;
        previous_view_x = previous_view_y = 0;
        set_screen_buffer(nullptr);
        set_map_size(0, 0);
    }

    void make_map(int width, int height) {
        set_map_size(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        map_megatile_grid.assign(static_cast<size_t>(width) * height, 0);
        map_tile_flags.assign(static_cast<size_t>(width) * height, 0);
        for (int i = 0; i < width * height; ++i) {
            map_megatile_grid[i] = static_cast<uint16_t>(1 + (i * 7 + i / width) % (kMegatiles - 1));
        }
        ASSERT_TRUE(set_terrain_view_size(screen_bitmap.width, 400));
        view_tile_x = view_tile_y = 0;
        init_view_limits();
        cache_tile_x = cache_tile_y = 0;
        refill_tile_cache();
    }

    // The view's pixel (sx, sy) composed by hand from the map, the megatiles and the pictures.
    static uint8_t by_hand(uint32_t x, uint32_t y) {
        const int tx = static_cast<int>(x / 32), ty = static_cast<int>(y / 32);
        uint16_t  m = 0;
        if (tx < map_size.width_tiles && ty < map_size.height_tiles) {
            m = map_megatile_grid[ty * map_size.width_tiles + tx] & 0x7FFF;
        }
        const uint32_t ref =
            static_cast<const uint32_t*>(tileset.picture_refs)[m * 16 + (y % 32 / 8) * 4 + (x % 32 / 8)];
        const int column = (ref & 1) != 0 ? 7 - static_cast<int>(x % 8) : static_cast<int>(x % 8);
        return tileset.minitile_pictures[(ref >> 1) * 64 + (y % 8) * 8 + column];
    }

    // Copies the view out of the cache and compares every pixel of the rows the map covers.
    void expect_view_by_hand() {
        copy_tile_cache_view();
        const int width = screen_bitmap.width;
        for (int sy = 0; sy < game_view_height; ++sy) {
            for (int sx = 0; sx < width; ++sx) {
                const uint32_t x = screen_position_x + sx, y = screen_position_y + sy;
                if (x >= static_cast<uint32_t>(map_size.width_pixels)) {
                    continue;  // the cache column past the map's right edge is never shown
                }
                ASSERT_EQ(screen[sy * width + sx], by_hand(x, y))
                    << "view at " << screen_position_x << "," << screen_position_y << " pixel " << sx << ","
                    << sy;
            }
        }
    }
};

TEST_F(TerrainView, JumpsAndScrollsShowTheTilesComposedByHand) {
    expect_view_by_hand();
    set_screen_position(100, 70);  // rounds down to 96, 64
    EXPECT_EQ(screen_position_x, 96u);
    EXPECT_EQ(screen_position_y, 64u);
    expect_view_by_hand();
    // Scrolls of any size in each direction, crossing tile edges and the ring's end.
    const struct {
        int (*scroll)(int);
        int n;
        int times;
    } steps[] = {{scroll_view_right, 8, 9},  {scroll_view_down, 24, 7},    {scroll_view_right, 40, 3},
                 {scroll_view_left, 5, 11},  {scroll_view_up, 3, 17},      {scroll_view_down, 64, 4},
                 {scroll_view_left, 200, 2}, {scroll_view_right, 1000, 1}, {scroll_view_down, 1000, 1}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            step.scroll(step.n);
        }
        expect_view_by_hand();
        if (HasFatalFailure()) {
            return;
        }
    }
    // At the limits: the right edge of the map at the view's right, and rows below the map as megatile 0.
    EXPECT_EQ(screen_position_x, 40u * 32 - 640);
    EXPECT_EQ(screen_position_y, 30u * 32 - 376);
    EXPECT_EQ(scroll_view_down(8), 0);
    EXPECT_EQ(scroll_view_right(8), 0);
    set_screen_position(320, 320);
    expect_view_by_hand();
}

TEST_F(TerrainView, PositionsClampToTheLimitsAndLowMapsKeepAValidView) {
    set_screen_position(-50, 100000);
    EXPECT_EQ(screen_position_x, 0u);
    EXPECT_EQ(screen_position_y, (30u * 32 - 376) & ~7u);
    expect_view_by_hand();
    // A map lower than 12 tiles and narrower than the screen: the origin stays at 0 instead of running off.
    make_map(16, 8);
    set_screen_position(500, 500);
    EXPECT_EQ(screen_position_x, 0u);
    EXPECT_EQ(screen_position_y, 0u);
    EXPECT_EQ(scroll_view_down(32), 0);
    expect_view_by_hand();
}

TEST_F(TerrainView, AWideScreenCacheFollowsTheScreenWidth) {
    set_screen_size(1712, kScreenHeight);
    make_map(96, 64);
    EXPECT_EQ(cache_columns, 55);
    EXPECT_EQ(tile_cache.pitch, 55u * 32);
    set_screen_position(777, 333);
    expect_view_by_hand();
    scroll_view_left(13);
    scroll_view_up(29);
    expect_view_by_hand();
}

// The view's rows at a tileset's load follow the screen's width and the terrain view's record: 400 above the
// console on the classic screen, all 480 under the console or on a wider screen.
TEST_F(TerrainView, TheViewTakesItsRowsByTheScreensWidthAndTheConsole) {
    struct Case {
        int  width;
        bool under_console;
        int  rows;
    };
    const Case cases[] = {{640, false, 400}, {640, true, 480}, {656, false, 480}, {1712, true, 480}};
    for (const Case& c : cases) {
        set_screen_size(c.width, kScreenHeight);
        terrain_view_record.under_console = c.under_console;
        EXPECT_EQ(full_view_rows(c.width, c.under_console), c.rows) << c.width << " " << c.under_console;
        reset_terrain_view();
        EXPECT_EQ(game_view_height, c.rows) << c.width << " " << c.under_console;
        EXPECT_EQ(cache_rows, (c.rows + 31) / 32 + 1) << c.width << " " << c.under_console;
    }
    terrain_view_record.under_console = false;
    set_screen_size(640, kScreenHeight);
    reset_terrain_view();
}

// A game's view starts wherever the map puts it, often where the cache's window already is (the map's corner
// for a watcher without a start): its tiles are drawn from the start, not left as the cache held them.
TEST_F(TerrainView, TheStartingViewShowsItsTilesWithoutMoving) {
    for (const auto& [tile_x, tile_y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 3}}) {
        SCOPED_TRACE(std::to_string(tile_x) + "," + std::to_string(tile_y));
        std::fill(terrain_picture_cache.begin(), terrain_picture_cache.end(), 0xEE);
        cache_tile_x = static_cast<uint16_t>(tile_x);
        cache_tile_y = static_cast<uint16_t>(tile_y);
        view_tile_x  = static_cast<uint16_t>(tile_x);
        view_tile_y  = static_cast<uint16_t>(tile_y);
        init_view_limits();
        EXPECT_EQ(screen_position_x, 32u * tile_x);
        expect_view_by_hand();
    }
}

TEST_F(TerrainView, MovesWithinATileDrawNoTileAndCrossingDrawsOneColumn) {
    set_screen_position(64, 64);
    // Poison the whole ring: only tiles drawn after this show their true pixels.
    std::fill(terrain_picture_cache.begin(), terrain_picture_cache.end(), 0xEE);
    scroll_view_right(8);
    scroll_view_right(8);
    EXPECT_EQ(std::count(terrain_picture_cache.begin(), terrain_picture_cache.end(), 0xEE),
              static_cast<long>(terrain_picture_cache.size()));
    scroll_view_right(16);  // the origin reaches tile 3: one column of 14 tiles comes in
    const long drawn = static_cast<long>(terrain_picture_cache.size()) -
                       std::count(terrain_picture_cache.begin(), terrain_picture_cache.end(), 0xEE);
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, 14 * 32 * 32);
}

TEST_F(TerrainView, SeenTilesOfTheWindowTakeTheirLiveMegatileAndAreRedrawn) {
    // Group 3 names megatile 5 for tile 2; the cell shows megatile 1 until the viewer sees it.
    tileset.groups.assign(52 * 4, 0);
    tileset.groups[3 * 52 + 20 + 2 * 2] = 5;
    tileset.group_count                 = 4;
    map_tile_grid.assign(40 * 30, 0);
    map_tile_grid[2 * 40 + 3]     = (3 << 4) | 2;
    map_tile_grid[2 * 40 + 4]     = (3 << 4) | 2;
    map_megatile_grid[2 * 40 + 3] = 1;
    map_megatile_grid[2 * 40 + 4] = 1;
    const uint32_t kept_unseen    = view_unseen_bits;
    view_unseen_bits              = 1;
    map_tile_flags[2 * 40 + 4]    = 1;  // not seen by the viewer
    refill_tile_cache();
    refresh_view_tiles();
    EXPECT_EQ(map_megatile_grid[2 * 40 + 3], 5);
    EXPECT_EQ(map_megatile_grid[2 * 40 + 4], 1);
    EXPECT_TRUE(tile_in_view_window(3, 2));
    EXPECT_FALSE(tile_in_view_window(30, 2));
    expect_view_by_hand();
    tileset.groups.clear();
    tileset.group_count = 0;
    map_tile_grid.clear();
    view_unseen_bits = kept_unseen;
}

TEST_F(TerrainView, TheTerrainKeyHidesTheTerrain) {
    toggle_terrain_view();
    copy_tile_cache_view();
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + 640 * 400, 0), 640 * 400);
    toggle_terrain_view();
    expect_view_by_hand();
}

}  // namespace
