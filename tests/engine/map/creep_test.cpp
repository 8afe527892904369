#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/game_random.h"
#include "engine/map/Creep.h"
#include "engine/map/CreepRecede.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/map/map_events.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/UnitStepState.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/creep_map.h"
#include "tests/support/event_watch.h"
#include "tests/support/frame_digest.h"
#include "tests/support/memory_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

using test_support::CreepMap;
using test_support::kDirt;

int mask_of(std::initializer_list<int> neighbours) {
    int m = 0;
    for (int n : neighbours) {
        m |= 1 << n;
    }
    return m;
}

TEST(CreepEdges, ShapesFollowTheNeighbourRules) {
    struct Case {
        std::initializer_list<int> neighbours;
        int                        shape;
    };
    // Neighbour order: 0 SE, 1 S, 2 SW, 3 E, 4 W, 5 NE, 6 N, 7 NW, 8 self.
    const Case cases[] = {
        {{}, 0x00},        {{7}, 0x00},    {{4}, 0x09},      {{3}, 0x24},          {{6}, 0x02},
        {{1}, 0x10},       {{6, 7}, 0x03}, {{5, 6}, 0x06},   {{1, 2}, 0x18},       {{0, 1}, 0x30},
        {{0, 1, 4}, 0x79}, {{8}, 127},     {{8, 4, 3}, 127}, {{5, 6, 1, 2}, 0x5E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(creep_edge_shape(mask_of(c.neighbours)), c.shape) << mask_of(c.neighbours);
    }
    // Frames number the shapes that occur, from 0 for the empty shape, in increasing order.
    EXPECT_EQ(creep_edge_frame(0), 0);
    int last = 0;
    for (int s = 1; s < 128; ++s) {
        if (creep_edge_frame(s) != 0) {
            EXPECT_GT(creep_edge_frame(s), last);
            last = creep_edge_frame(s);
        }
    }
    EXPECT_GT(creep_edge_frame(127), creep_edge_frame(0x79));
}

TEST(CreepLayer, AddAndRemoveKeepTheReplacedTile) {
    CreepMap map(8, 8);
    map.tiles[9] = 0x0345;
    map.creep(1, 1);
    EXPECT_TRUE(tile_is_creep(1, 1));
    EXPECT_LE(map.at(1, 1), 16 + 12);
    map.creep(1, 1);  // creep over creep keeps the first replaced tile
    remove_creep_at(1, 1);
    EXPECT_EQ(map.at(1, 1), 0x0345);
    // A tile that never had creep of this layer changes nothing, and the map around it hears of nothing:
    // a change would have given its flags the ground's walkable bit.
    EXPECT_FALSE(apply_creep_change(5, 5, kCreepRemove, 0));
    EXPECT_EQ(map_tile_flags[5 * 8 + 5], 0u);
    EXPECT_EQ(map.at(5, 5), kDirt);
}

TEST(CreepLayer, EdgesAreRefreshedAroundAChange) {
    CreepMap map(8, 8);
    add_creep_at(3, 3);
    size_t   size  = 0;
    uint8_t* edges = get_creep_flag_grid(&size);
    ASSERT_EQ(size, 64u);
    EXPECT_EQ(edges[3 * 8 + 2], creep_edge_frame(0x24)) << "creep east of the tile";
    EXPECT_EQ(edges[3 * 8 + 4], creep_edge_frame(0x09)) << "creep west of the tile";
    EXPECT_EQ(edges[2 * 8 + 3], creep_edge_frame(0x10)) << "creep south of the tile";
    EXPECT_EQ(edges[2 * 8 + 2], 0) << "diagonal contact draws nothing";
    remove_creep_at(3, 3);
    EXPECT_EQ(edges[3 * 8 + 2], 0);
}

TEST(CreepSpread, PrefersTheMostCreepNeighboursAndSkipsBlockedTiles) {
    CreepMap map(30, 20);
    units_dat_placement_box[132] = {64, 64};
    const int x = 15 * 32, y = 10 * 32;
    // A ring of creep around (14, 9) leaves it the only tile with 8 creep neighbours.
    for (int n = 0; n < 8; ++n) {
        map.creep(14 + kCreepNeighbourDx[n], 9 + kCreepNeighbourDy[n]);
    }
    EXPECT_EQ(spread_creep_step(132, x, y), 1);
    EXPECT_TRUE(tile_is_creep(14, 9));

    // A tile whose lower neighbour is the map's edge row never gets creep; a building's tile answers 2.
    CreepMap edge(30, 20);
    edge.creep(15, 10);
    for (int col = 0; col < 30; ++col) {
        map_tile_flags[11 * 30 + col] |= kTileEdgeBlocked;
    }
    map_tile_flags[8 * 30 + 16] |= kTileBuilding;
    int result = spread_creep_for_building(132, x, y);
    EXPECT_EQ(result, 2);
    for (int col = 0; col < 30; ++col) {
        EXPECT_FALSE(tile_is_creep(col, 11));
    }
    EXPECT_FALSE(tile_is_creep(16, 8));
    EXPECT_FALSE(tile_is_creep(16, 10)) << "the row above the edge row stays bare";
    EXPECT_TRUE(tile_is_creep(15, 9));
    // Every creep tile lies inside the ellipse of the source.
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 30; ++col) {
            if (tile_is_creep(col, row)) {
                EXPECT_FALSE(outside_creep_ellipse(col * 32 + 16 - x, row * 32 + 16 - y))
                    << col << "," << row;
            }
        }
    }
}

// With no unit standing on the map no creep source covers a tile, so all of the creep waits to recede.
std::vector<uint16_t> spread_and_recede(uint32_t seed) {
    unit_scene::Scene scene;
    scene.start();
    CreepMap map(40, 30);
    seed_game_random(seed);
    units_dat_placement_box[132] = {64, 64};
    spread_creep_for_building(132, 20 * 32, 15 * 32);
    std::vector<uint16_t> out = map.tiles;
    EXPECT_EQ(register_creep_area_for_recession(132, 20 * 32, 15 * 32, 1), 1);
    for (int frame = 0; frame < 200; ++frame) {
        creep_recession_tick();
    }
    out.insert(out.end(), map.tiles.begin(), map.tiles.end());
    return out;
}

// The recession tells the unit step of its reset and of each registered area, once each: the step's next
// check of a removed building's creep then asks at once (its countdown cleared).
TEST(CreepRecessionEvents, TheResetAndARegisteredAreaClearTheUnitStepsCountdownOnceEach) {
    unit_scene::Scene scene;
    scene.start();
    CreepMap map(40, 30);
    seed_game_random(5);
    units_dat_placement_box[132] = {64, 64};
    spread_creep_for_building(132, 20 * 32, 15 * 32);
    test_support::EventWatch<CreepRecessionReset, CreepRecessionResetPlace> reset(creep_recession_reset);
    test_support::EventWatch<CreepAreaReceding, CreepAreaRecedingPlace>     receding(creep_area_receding);
    EXPECT_TRUE(reset.filled(CreepRecessionResetPlace::unit_step));
    EXPECT_TRUE(receding.filled(CreepAreaRecedingPlace::unit_step));

    unit_step_state.creep_retry = 3;
    reset_creep_recession();
    EXPECT_EQ(reset.heard.size(), 1u);
    EXPECT_EQ(unit_step_state.creep_retry, 0);
    unit_step_state.creep_retry = 3;
    EXPECT_EQ(register_creep_area_for_recession(132, 20 * 32, 15 * 32, 1), 1);
    EXPECT_EQ(receding.heard.size(), 1u);
    EXPECT_EQ(unit_step_state.creep_retry, 0);
    EXPECT_EQ(reset.heard.size(), 1u);
    reset_creep_recession();
}

TEST(CreepSpread, SameSeedSameCreep) {
    std::vector<uint16_t> a = spread_and_recede(11);
    std::vector<uint16_t> b = spread_and_recede(11);
    EXPECT_EQ(a, b);
    int creep = 0;
    for (size_t i = 0; i < 40 * 30; ++i) {
        creep += tile_value_is_creep(a[i]);
    }
    EXPECT_GT(creep, 150);
}

TEST(CreepRecession, PaceFollowsTheWaitingCount) {
    CreepMap map(64, 64);
    for (int i = 0; i < 1024; ++i) {
        map.creep(i % 64, i / 64);
        ASSERT_EQ(register_receding_creep_tile(i % 64, i / 64), 1);
    }
    EXPECT_EQ(free_receding_nodes(), 0);
    EXPECT_EQ(register_receding_creep_tile(0, 40), 0) << "the 1,025th registration fails";
    // No node free: one tile every 2 frames.
    for (int frame = 0; frame < 20; ++frame) {
        creep_recession_tick();
    }
    EXPECT_EQ(free_receding_nodes(), 10);

    CreepMap few(64, 64);
    for (int i = 0; i < 50; ++i) {
        few.creep(i, 0);
        register_receding_creep_tile(i, 0);
    }
    for (int frame = 0; frame < 100; ++frame) {
        creep_recession_tick();
    }
    EXPECT_EQ(50 - (receding_pool_size() - free_receding_nodes()), 10) << "one tile every 10 frames";
}

TEST(CreepRecession, LonelyTilesRecedeFirstAndNewSourcesUnregister) {
    CreepMap map(16, 16);
    map.creep(2, 2);
    map.creep(8, 8);
    map.creep(8, 9);
    register_receding_creep_tile(8, 8);
    register_receding_creep_tile(2, 2);
    register_receding_creep_tile(8, 9);
    EXPECT_EQ(receding_list_count(0), 1);
    EXPECT_EQ(receding_list_count(1), 2);
    recede_one_creep_tile();
    EXPECT_FALSE(tile_is_creep(2, 2));
    EXPECT_EQ(map_tile_flags[2 * 16 + 2] & kTileCreepReceding, 0u);
    // Losing (8, 9) moves (8, 8) to the list of no neighbours.
    EXPECT_EQ(unregister_receding_creep_tile(8, 9), 1);
    remove_creep_at(8, 9);
    EXPECT_EQ(receding_list_count(0), 1);
    EXPECT_EQ(unregister_receding_creep_tile(8, 9), 0);
    EXPECT_TRUE(tile_is_creep(8, 8));
}

// The receding mark lives in the tile's flags, which the state hash reads again only in the blocks a writer
// noted: each way the mark changes notes the tile's block of 32 x 32 tiles. A change left unnoted kept the
// block's old digest, so a game hashed every frame and its replay hashed at its checkpoints disagreed.
TEST(CreepRecession, EveryChangeOfTheRecedingMarkNotesItsBlockForTheStateHash) {
    const struct {
        const char* what;
        void (*change)();
        bool marked;  // the tile's mark after the change
    } cases[] = {
        {"a registration", [] { register_receding_creep_tile(40, 70); }, true},
        {"an unregistration", [] { unregister_receding_creep_tile(40, 70); }, false},
        {"a recession", [] { recede_one_creep_tile(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreepMap map(96, 96);
        map.creep(40, 70);
        if (!c.marked) {
            ASSERT_EQ(register_receding_creep_tile(40, 70), 1);
        }
        uint8_t* written = map_grid_written_blocks(kMapGridFlags);
        std::fill_n(written, kMapBlocksMax, uint8_t{0});
        c.change();
        EXPECT_EQ((map_tile_flags[70 * 96 + 40] & kTileCreepReceding) != 0, c.marked);
        EXPECT_NE(written[2 * 3 + 1], 0) << "the block of columns 32-63 and rows 64-95";
    }
}

TEST(CreepRecession, WideMapsKeepFullCoordinates) {
    CreepMap map(300, 300);
    map.creep(260, 270);
    map.creep(260 - 256, 270 - 256);
    ASSERT_EQ(register_receding_creep_tile(260, 270), 1);
    EXPECT_EQ(unregister_receding_creep_tile(4, 14), 0);
    EXPECT_EQ(unregister_receding_creep_tile(260, 270), 1);
    EXPECT_EQ(map_tile_flags[270 * 300 + 260] & kTileCreepReceding, 0u);

    // A 1,024 x 1,024 map gets a larger pool, so more than 1,024 tiles can wait at once.
    CreepMap big(1024, 1024);
    EXPECT_GT(receding_pool_size(), 1024);
}

// The creep layer's state beside the recession: tiles, flags, the replaced tiles and edges.
struct CreepGrids {
    std::vector<uint16_t> tiles;
    std::vector<uint32_t> flags;
    std::vector<uint16_t> replaced;
    std::vector<uint8_t>  edges;
    GameRandomState       random;
};

CreepGrids keep_grids(const CreepMap& map) {
    size_t     replaced_size = 0;
    size_t     edge_size     = 0;
    uint16_t*  replaced      = get_creep_tile_grid(&replaced_size);
    uint8_t*   edges         = get_creep_flag_grid(&edge_size);
    CreepGrids g{map.tiles, map_tile_flags, {}, {}, game_random_state};
    g.replaced.assign(replaced, replaced + replaced_size / 2);
    g.edges.assign(edges, edges + edge_size);
    return g;
}

void put_grids(CreepMap& map, const CreepGrids& g) {
    size_t size = 0;
    map.tiles   = g.tiles;
    std::memcpy(get_creep_tile_grid(&size), g.replaced.data(), g.replaced.size() * 2);
    std::memcpy(get_creep_flag_grid(&size), g.edges.data(), g.edges.size());
    map_tile_flags    = g.flags;
    game_random_state = g.random;
}

std::vector<uint8_t> saved_recession() {
    test_support::File f(std::tmpfile());
    std::string        error;
    EXPECT_TRUE(save_creep_recession(f.get(), &error)) << error;
    return test_support::file_bytes(f.get());
}

// A patch of creep left by its source, waiting to recede, with a variant drawn from creep's own source.
void leave_receding_patch(CreepMap& map) {
    seed_creep_random(12345);
    for (int row = 10; row < 22; ++row) {
        for (int col = 8; col < 26; ++col) {
            map.creep(col, row);
        }
    }
    for (int row = 10; row < 22; ++row) {
        for (int col = 8; col < 26; ++col) {
            ASSERT_EQ(register_receding_creep_tile(col, row), 1);
        }
    }
    for (int frame = 0; frame < 40; ++frame) {
        creep_recession_tick();
    }
}

TEST(CreepRecessionSave, SaveLoadSaveIsIdenticalAndRecedesOnAsIfNeverSaved) {
    CreepMap map(40, 40);
    leave_receding_patch(map);
    const std::vector<uint8_t> saved        = saved_recession();
    const CreepGrids           grids        = keep_grids(map);
    const uint32_t             creep_random = creep_random_state();

    std::vector<std::vector<uint16_t>> never_saved;
    for (int frame = 0; frame < 300; ++frame) {
        creep_recession_tick();
        never_saved.push_back(map.tiles);
    }
    ASSERT_LT(receding_pool_size() - free_receding_nodes(), 12 * 18) << "tiles receded meanwhile";

    reset_creep_recession();
    seed_creep_random(99);
    put_grids(map, grids);
    test_support::File f = test_support::file_with(saved);
    std::string        error;
    ASSERT_TRUE(load_creep_recession(f.get(), &error)) << error;
    EXPECT_EQ(creep_random_state(), creep_random) << "creep's own random source comes back";
    EXPECT_EQ(saved_recession(), saved);
    for (int frame = 0; frame < 300; ++frame) {
        creep_recession_tick();
        ASSERT_EQ(map.tiles, never_saved[static_cast<size_t>(frame)]) << "frame " << frame;
    }
}

// Rewrites the node block of a saved state (1,024 nodes of 20 bytes) and keeps the rest.
std::vector<uint8_t> with_nodes(const std::vector<uint8_t>& saved,
                                void (*spoil)(std::vector<uint8_t>& nodes)) {
    test_support::File   in = test_support::file_with(saved);
    std::vector<uint8_t> nodes(1024 * 20);
    EXPECT_EQ(read_compressed_block(nodes.data(), nodes.size(), in.get()), 1);
    const long rest = std::ftell(in.get());
    spoil(nodes);
    test_support::File out(std::tmpfile());
    write_compressed_block(nodes.data(), nodes.size(), out.get());
    std::fwrite(saved.data() + rest, 1, saved.size() - static_cast<size_t>(rest), out.get());
    return test_support::file_bytes(out.get());
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

TEST(CreepRecessionSave, DamagedOrCraftedStateIsRefusedAndTheRunningOneStays) {
    CreepMap map(40, 40);
    leave_receding_patch(map);
    const std::vector<uint8_t> good = saved_recession();
    // Node 1 is the last one taken: it waits (its tile is on the map) and is linked in a list.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>& nodes);
        const char* reason;
    };
    const Case cases[] = {
        {"a link past the pool", [](std::vector<uint8_t>& n) { put32(n, 0, 5000); }, "past the pool"},
        {"a list that loops", [](std::vector<uint8_t>& n) { put32(n, 0, 1); }, "loops"},
        {"a back link that does not match", [](std::vector<uint8_t>& n) { put32(n, 20 * 500 + 4, 3); },
         "back links"},
        {"a waiting tile off the map",
         [](std::vector<uint8_t>& n) {
             for (size_t i = 0; i < 1024; ++i) {
                 n[20 * i + 16] = 200;
             }
         },
         "hash"},
    };
    for (const Case& c : cases) {
        test_support::File f = test_support::file_with(with_nodes(good, c.spoil));
        std::string        error;
        EXPECT_FALSE(load_creep_recession(f.get(), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(saved_recession(), good) << c.what << ": the running state is untouched";
    }
    for (size_t cut : {size_t{0}, size_t{10}, good.size() - 6}) {
        test_support::File f = test_support::file_with(
            std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        std::string error;
        EXPECT_FALSE(load_creep_recession(f.get(), &error)) << "cut at " << cut;
        EXPECT_EQ(saved_recession(), good);
    }
}

// Creep of a building spreads for 300 frames, then, its source gone, recedes for 1,500: the tiles, the
// TileFlags and creep's own random state after every frame.
std::vector<uint64_t> spread_and_recede() {
    CreepMap map(48, 48);
    seed_creep_random(4242);
    std::vector<uint64_t> digests;
    auto                  digest = [&] {
        uint64_t h = test_support::fnv_bytes(0xCBF29CE484222325ull, map.tiles.data(), map.tiles.size() * 2);
        h = test_support::fnv_bytes(h, map_tile_flags.data(), map_tile_flags.size() * 4);
        const uint32_t r[2] = {creep_random_state(), get_random_state()};
        digests.push_back(test_support::fnv_bytes(h, r, sizeof r));
    };
    add_creep_at(24, 24);
    for (int frame = 0; frame < 300; ++frame) {
        spread_creep_step(132, 24 * 32 + 16, 24 * 32 + 16);
        digest();
    }
    for (int row = 0; row < 48; ++row) {
        for (int col = 0; col < 48; ++col) {
            if (tile_is_creep(col, row)) {
                register_receding_creep_tile(col, row);
            }
        }
    }
    for (int frame = 0; frame < 1500; ++frame) {
        creep_recession_tick();
        digest();
    }
    return digests;
}

TEST(CreepRecession, SpreadAndRecessionAreTheSameInAFreshProcess) {
    const std::vector<uint64_t> mine = spread_and_recede();
    ASSERT_NE(mine[0], mine[299]) << "the creep must spread for the check to mean anything";
    ASSERT_NE(mine[300], mine.back()) << "and recede";
    EXPECT_EQ(mine, spread_and_recede()) << "twice in one process";
    const auto theirs = test_support::digests_in_fresh_process([] { return spread_and_recede(); });
    if (!theirs) {
        return;
    }
    test_support::expect_same_digests(mine, *theirs, "the fresh process");
}

// A tile cache ring of 2 x 2 tiles, the layer's edge pictures from an archive.
class CreepEdgeDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Frame f marks its diagonal with colour f + 1.
        std::vector<fixture::GrpFrameImage> frames(128);
        for (int f = 0; f < 128; ++f) {
            frames[static_cast<size_t>(f)].width  = 32;
            frames[static_cast<size_t>(f)].height = 32;
            frames[static_cast<size_t>(f)].pixels.assign(32 * 32, -1);
            for (int i = 0; i < 32; ++i) {
                frames[static_cast<size_t>(f)].pixels[static_cast<size_t>(i) * 32 + i] =
                    static_cast<int16_t>(f + 1);
            }
        }
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "edges.mpq",
                                       {{"tileset\\edges.grp", fixture::write_grp(32, 32, frames)}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "edges.mpq").c_str(), 1000, 0, &archive_), 1);
        saved_cache_ = tile_cache;
        ring_.assign(64 * 64, 0xEE);
        tile_cache.buffer = ring_.data();
        tile_cache.pitch  = 64;
        tile_cache.size   = 64 * 64;
    }
    void TearDown() override {
        tile_cache = saved_cache_;
        free_creep_layer();
        kovel_archive_close(archive_);
    }
    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
    TileCache                saved_cache_{};
    std::vector<uint8_t>     ring_;
};

TEST_F(CreepEdgeDrawing, TheEdgeFrameDrawsInsideItsTileThroughTheRing) {
    CreepMap map(16, 16);
    init_creep_layer(map.tiles.data(), 16, 16, "tileset\\edges.grp");
    add_creep_at(5, 5);
    size_t         size  = 0;
    const uint8_t* edges = get_creep_flag_grid(&size);
    const uint8_t  edge  = edges[5 * 16 + 4];
    ASSERT_NE(edge, 0) << "the tile west of the creep has an edge";
    // The tile's ring position: its second column, and its rows wrap past the ring's end.
    const uint32_t position = tile_cache_position(32, 48);
    draw_creep_edge_to_cache(4, 5, position);
    int drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint8_t v =
                ring_[(position + static_cast<uint32_t>(y) * 64 + static_cast<uint32_t>(x)) % ring_.size()];
            EXPECT_EQ(v, x == y ? edge : 0xEE) << x << "," << y;
            drawn += v != 0xEE;
        }
    }
    EXPECT_EQ(drawn, 32);
    EXPECT_EQ(std::count(ring_.begin(), ring_.end(), 0xEE), static_cast<long>(ring_.size()) - 32)
        << "nothing outside the tile";
    ring_.assign(ring_.size(), 0xEE);
    draw_creep_edge_to_cache(12, 12, position);
    EXPECT_EQ(std::count(ring_.begin(), ring_.end(), 0xEE), static_cast<long>(ring_.size()))
        << "no edge, no picture";
}

}  // namespace
