/*
 * Checks that a scene ring keeps each view tile in a cell chosen by its coordinates modulo the
 * view's size, so that scrolling or a changed map tile rewrites only the cells that differ. The
 * tests write tiles either one by one through the recording call or by refreshing the render
 * view's ring from the map, then read cells and dirty range back. The dirty range adds up over
 * writes, so tests empty it before the step they measure. The last test counts log lines of the
 * pass check.
 */
#include "port/scene/port_terrain_rings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/terrain_view.h"
#include "engine/world/map_state.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/data_folder.h"

namespace {

using scene_test::Stage;

// A distinct, nonzero word for each tile while columns stay below 64: column 26, row 3 gives 256 +
// 192 + 26 = 474. Being nonzero, it can't be mistaken for the zero expected below the map.
uint32_t word_of(int column, int row) {
    return static_cast<uint32_t>(0x100 + row * 64 + column);
}

// Records the view of tiles [x0, x0 + w) x [y0, y0 + h) as the terrain draw does.
void record_view(int x0, int y0, int w, int h) {
    for (int row = y0; row < y0 + h; ++row) {
        for (int column = x0; column < x0 + w; ++column) {
            record_scene_tile(word_of(column, row), column, row);
        }
    }
}

// Every tile of the view is found in its cell.
void expect_view(const PortSceneRing& ring, int x0, int y0, int w, int h) {
    for (int row = y0; row < y0 + h; ++row) {
        for (int column = x0; column < x0 + w; ++column) {
            // The modulus is the view's size, not the vector's, so a smaller view uses only the
            // first w * h cells. In a 21 x 14 view, tile (26, 3) lands in cell 5 + 21 * 3 = 68.
            const PortSceneSlot& cell = ring.cells[static_cast<size_t>(column % w) + w * (row % h)];
            EXPECT_EQ(cell.tile, static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column));
            EXPECT_EQ(cell.mtx, word_of(column, row));
        }
    }
}

TEST(TerrainRings, OneTileOfScrollRewritesOneColumn) {
    Stage          stage(kSceneModeScreen, false);
    PortSceneRing& ring = scene_ring(0);
    record_view(5, 3, 21, 14);
    expect_view(ring, 5, 3, 21, 14);
    // An empty range: the largest first and a zero end, so the next write sets both bounds.
    ring.dirty_first                        = ~0ull;
    ring.dirty_end                          = 0;
    const std::vector<PortSceneSlot> before = ring.cells;
    // One tile to the right: the newly shown column takes the cells of the column that left.
    for (int row = 3; row < 17; ++row) {
        record_scene_tile(word_of(26, row), 26, row);
    }
    // Columns 6 to 25 were not recorded again; they must still be in place from the first
    // recording.
    expect_view(ring, 6, 3, 21, 14);
    int changed = 0;
    for (size_t i = 0; i < ring.cells.size(); ++i) {
        if (std::memcmp(&ring.cells[i], &before[i], sizeof(PortSceneSlot)) != 0) {
            ++changed;
            EXPECT_EQ(i % 21, 26u % 21);
        }
    }
    EXPECT_EQ(changed, 14);
    EXPECT_EQ(ring.dirty_first, 26u % 21);
    // The end is one past the last changed cell. Rows 3 to 16 wrap onto ring rows 0 to 13, so the
    // last cell is 5 + 21 * 13 = 278 and the end 279.
    EXPECT_EQ(ring.dirty_end, 26u % 21 + 21 * 13 + 1);
    // Negative tiles are ignored.
    EXPECT_EQ(scene_ring_cell(-1, 0), nullptr);
    EXPECT_EQ(scene_ring_cell(0, -1), nullptr);
}

TEST(TerrainRings, AShrunkViewKeepsItsRingAndPublishesItsPart) {
    Stage stage(kSceneModeTerrain, false);
    record_view(0, 0, 21, 14);
    ASSERT_EQ(scene_ring(0).cells.size(), 21u * 14);
    cache_columns = 10;
    cache_rows    = 6;
    ASSERT_TRUE(begin_scene());
    record_view(0, 0, 10, 6);
    scene_after_terrain();
    end_scene_view();
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    // The storage keeps its 294 slots, while the published part is 10 x 6, so its dirty end can't
    // pass 60.
    EXPECT_EQ(scene_ring(0).cells.size(), 21u * 14);
    EXPECT_EQ(list->ringWidth, 10);
    EXPECT_EQ(list->ringHeight, 6);
    EXPECT_LE(list->dirtyEnd, 60);
    expect_view(scene_ring(0), 0, 0, 10, 6);
    // Taking the list leaves nothing changed for the next upload.
    EXPECT_EQ(scene_ring(0).dirty_end, 0u);
}

// The render view's ring from the map's own tiles, with a map stand-in given back afterwards.
class RenderViewRing : public ::testing::Test {
protected:
    void SetUp() override {
        kept_grid_ = map_megatile_grid;
        kept_size_ = map_size;
        set_map_size(8, 4);
        map_megatile_grid.assign(8 * 4, 0);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 8; ++column) {
                map_megatile_grid[row * 8 + column] = static_cast<uint16_t>(word_of(column, row));
            }
        }
    }
    void TearDown() override {
        end_render_view_scene();
        set_render_view_tiles(0, 0, 0, 0);
        map_megatile_grid = kept_grid_;
        set_map_size(kept_size_.width_tiles, kept_size_.height_tiles);
        // Assigned whole after set_map_size, which is given only the two tile counts.
        map_size = kept_size_;
    }
    std::vector<uint16_t> kept_grid_;
    MapSize               kept_size_{};
};

TEST_F(RenderViewRing, RowsBelowTheMapHoldZeroAndAPausedViewIsKept) {
    Stage stage(kSceneModeScreen, true);
    // The view starts at tile (2, 1) and is 6 x 5 tiles, so it covers columns 2 to 7 and rows 1 to
    // 5; rows 4 and 5 lie below the 4-row map.
    set_render_view_tiles(2 * 32, 1 * 32, 6, 5);
    begin_render_view_scene();
    ASSERT_TRUE(refresh_render_view_ring());
    const PortSceneRing& ring = scene_ring(1);
    ASSERT_GE(ring.cells.size(), 30u);
    for (int row = 1; row < 6; ++row) {
        for (int column = 2; column < 8; ++column) {
            const PortSceneSlot& cell = ring.cells[static_cast<size_t>(column % 6) + 6 * (row % 5)];
            EXPECT_EQ(cell.tile, static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column));
            EXPECT_EQ(cell.mtx, row < 4 ? word_of(column, row) : 0u) << column << "," << row;
            EXPECT_EQ(cell.edge, -1);
        }
    }
    // The same frame, view and vision: nothing is written again.
    scene_ring(1).dirty_first = ~0ull;
    scene_ring(1).dirty_end   = 0;
    ASSERT_TRUE(refresh_render_view_ring());
    EXPECT_EQ(scene_ring(1).dirty_end, 0u);
    // A changed vision rewrites only what differs: here nothing, since every cell holds its tile.
    ++view_vision_serial;
    ASSERT_TRUE(refresh_render_view_ring());
    EXPECT_EQ(scene_ring(1).dirty_end, 0u);
    // One tile of the map changed: that cell alone.
    map_megatile_grid[2 * 8 + 3] = 0x42;
    ++view_vision_serial;
    ASSERT_TRUE(refresh_render_view_ring());
    // Tile (3, 2) sits in cell 3 + 6 * 2 = 15, so the range is 15 to 16. The refreshes before it
    // left the range empty, so it needs no reset here.
    EXPECT_EQ(scene_ring(1).dirty_first, 3u + 6 * 2);
    EXPECT_EQ(scene_ring(1).dirty_end, 3u + 6 * 2 + 1);
    // Without the GPU drawing the render view is the engine's.
    set_scene_mode(kSceneModeScreen, false);
    EXPECT_FALSE(refresh_render_view_ring());
}

// Reads the whole log afresh on each call; a log that doesn't exist yet gives no lines. The folder
// must end in a separator, as the name is appended directly.
std::vector<std::string> log_lines(const std::string& folder) {
    std::ifstream            in(folder + "vantrell_pass_keep.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(PassKeepCheck, KeptPassesLogEvery4096thAndDifferencesTheFirst1000) {
    test_support::TestDataFolder folder;
    set_pass_keep_check(true);
    // One call short of 4096, so the log must still be empty; the next call writes the first line.
    for (int i = 0; i < 4095; ++i) {
        log_pass_keep_check("cell_refresh", 0);
    }
    EXPECT_TRUE(log_lines(folder.path()).empty());
    log_pass_keep_check("cell_refresh", 0);
    std::vector<std::string> lines = log_lines(folder.path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": 4096 kept and checked, 0 differ"), std::string::npos) << lines[0];
    for (int i = 0; i < 1001; ++i) {
        log_pass_keep_check("the fog's grid", 3);
    }
    lines = log_lines(folder.path());
    // One line for the kept passes plus 1000 of the 1001 differences.
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_NE(lines[1].find(": the fog's grid differs, 3"), std::string::npos) << lines[1];
    set_pass_keep_check(false);
}

}  // namespace
