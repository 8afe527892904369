// The extended players' sights held back and laid down together on the worker pool, against the same sights
// laid one by one. The file links the vision, the sight shapes, the map's fields and the pool alone, so that
// the thread-sanitizer build runs it too (test_vision_tsan).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/map/los.h"
#include "engine/world/extended_fog.h"
#include "engine/world/map_state.h"
#include "engine/world/sight_shapes.h"
#include "port/base/port_workers.h"
#include "port/data/port_players.h"
#include "port/game/port_vision.h"

namespace {

constexpr int kMapWidth = 256, kMapHeight = 256, kMapTiles = kMapWidth * kMapHeight;

// A map of 256 by 256 tiles with the sight shapes built for it, as the map loader leaves it for the vision.
class HeldSights : public ::testing::Test {
protected:
    void SetUp() override {
        extended_players_enabled = true;
        set_map_size(kMapWidth, kMapHeight);
        map_tile_flags.assign(kMapTiles, 0xFFFF);
        free_sight_shapes(sight_shapes, kSightShapeCount);
        build_sight_shapes(sight_shapes, kSightShapeCount, kMapWidth);
        reset_extended_vision();
    }
    void TearDown() override {
        use_sight_pool(nullptr);
        free_sight_shapes(sight_shapes, kSightShapeCount);
        extended_players_enabled = false;
        reset_extended_vision();
        map_tile_flags.clear();
        set_map_size(0, 0);
    }
};

// The grids and the hash's changed blocks after a list of sights, each laid down as it comes on a pool of
// one thread and held and laid down together on larger pools (a few sights on the calling thread, many
// walked apart and laid by bands, on a map whose every band has tiles): a band left out or laid over the
// wrong tiles, a sight walked twice or not at all, or a block not marked shows as a tile or a block byte
// that differs.
TEST_F(HeldSights, LayTheSameGridsAndBlocksAsSightsOneByOne) {
    // Ridges of middle and high ground and rows of sight blockers for the ground sights to stop at.
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            uint32_t& word = map_tile_flags[static_cast<size_t>(y * kMapWidth + x)];
            word |= x % 37 < 3 ? kTileMiddleGround : x % 53 < 2 ? kTileHighGround : 0;
            word |= y % 41 == 0 ? kTileSightBlocked : 0;
        }
    }
    struct Sight {
        int           x, y, range;
        bool          air;
        VisionMask128 players;
    };
    uint32_t seed = 12345;
    auto     next = [&seed](uint32_t n) { return ((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF) % n; };
    std::vector<Sight> sights;
    for (int i = 0; i < 700; ++i) {
        // Some sights lie over the map's edges, where the walk leaves tiles out.
        sights.push_back(
            {static_cast<int>(next(kMapWidth * 32 + 64)) - 32,
             static_cast<int>(next(kMapHeight * 32 + 64)) - 32, static_cast<int>(next(12)), next(4) == 0,
             vision_bit(8 + static_cast<int>(next(57))) | vision_bit(static_cast<int>(next(8)))});
    }
    struct Laid {
        std::vector<VisionMask128> unseen, unexplored;
        std::vector<uint8_t>       blocks[2];
    };
    auto lay = [&](int pool_size, size_t count) {
        PortWorkerPool pool(pool_size);
        use_sight_pool(&pool);
        reset_extended_vision();
        std::memset(extended_grid_changed_blocks(0), 0, kGridBlocks);
        std::memset(extended_grid_changed_blocks(1), 0, kGridBlocks);
        hold_extended_sights();
        for (size_t i = 0; i < count; ++i) {
            const Sight& s = sights[i];
            apply_unit_sight_extended(s.x, s.y, s.air, s.players, s.range);
        }
        apply_held_sights();
        use_sight_pool(nullptr);
        Laid laid;
        laid.unseen.assign(extended_fog_grid(), extended_fog_grid() + kMapTiles);
        laid.unexplored.assign(extended_unexplored_grid(), extended_unexplored_grid() + kMapTiles);
        for (int grid = 0; grid < 2; ++grid) {
            laid.blocks[grid].assign(extended_grid_changed_blocks(grid),
                                     extended_grid_changed_blocks(grid) + kGridBlocks);
        }
        return laid;
    };
    struct Case {
        int    pool_size;
        size_t sights;
    };
    for (const Case& c : {Case{2, 40}, Case{4, 700}, Case{8, 700}, Case{3, 300}}) {
        SCOPED_TRACE(testing::Message() << c.sights << " sights on a pool of " << c.pool_size);
        const Laid one  = lay(1, c.sights);
        const Laid held = lay(c.pool_size, c.sights);
        for (int t = 0; t < kMapTiles; ++t) {
            ASSERT_EQ(held.unseen[t], one.unseen[t]) << "tile " << t;
            ASSERT_EQ(held.unexplored[t], one.unexplored[t]) << "tile " << t;
        }
        EXPECT_EQ(held.blocks[0], one.blocks[0]);
        EXPECT_EQ(held.blocks[1], one.blocks[1]);
    }
    // Held sights are laid down only when asked: until then the grids are as they were.
    PortWorkerPool pool(4);
    use_sight_pool(&pool);
    reset_extended_vision();
    hold_extended_sights();
    apply_unit_sight_extended(100 * 32 + 16, 100 * 32 + 16, false, vision_bit(20), 5);
    EXPECT_FALSE(tile_visible_to(100 * kMapWidth + 100, 20));
    apply_held_sights();
    EXPECT_TRUE(tile_visible_to(100 * kMapWidth + 100, 20));
}

}  // namespace
