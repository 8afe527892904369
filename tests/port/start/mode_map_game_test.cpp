// A map read for a game mode, on the demo install: its starts, its resources gathered into clusters and its
// walk grid from the tileset's files, the walking distances the modes' scripts ask for, and what the analysis
// keeps. The clusters are checked against the plain all-pairs flood and the distances against a plain
// Dijkstra over a heap, on the fixture's maps and on seeded random ones; a map stating a size past the
// engine's largest is refused before any room is made for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/map/map_preview.h"
#include "engine/map/mapload.h"
#include "engine/shell/mod_data.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_modemap.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/peak_heap.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

// Tile values of the demo tileset: low ground, ground no one walks on, and ground with k walkable mini-tiles.
constexpr uint16_t kGround  = 0x0000;
constexpr uint16_t kBlocked = 0x0020;
// With k = 0 this is kBlocked itself; a k above zero only adds low bits to it.
uint16_t           partly(int k) {
              return static_cast<uint16_t>(0x0020 | k);
}

// A map of w x h tiles of ground, with starts and fields where asked.
struct Plan {
    fixture::ScenarioPlan scenario;
    // Goes up with each unit placed, so no two units of a plan share a serial.
    uint32_t              serial = 1;
    Plan(uint16_t w, uint16_t h, uint16_t era = 0) {
        scenario.version = 63;
        scenario.width   = w;
        scenario.height  = h;
        scenario.era     = era;
        // Tiles lie row by row. The width is widened to size_t first, as two uint16_t values would
        // otherwise multiply as int, which 65535 x 65535 overflows.
        scenario.tiles.assign(size_t{w} * h, kGround);
    }
    // Takes tile coordinates and checks no bounds: an x past the width would write into the next
    // row, and a y past the height beyond the vector.
    void tile(int x, int y, uint16_t value) {
        scenario.tiles[size_t(y) * scenario.width + size_t(x)] = value;
    }
    // Left, top, columns and rows are in tiles and have to lie within the map. block(2, 20, 3, 3)
    // covers columns 2 to 4 and rows 20 to 22.
    void block(int left, int top, int columns, int rows) {
        for (int y = top; y < top + rows; ++y) {
            for (int x = left; x < left + columns; ++x) {
                tile(x, y, kBlocked);
            }
        }
    }
    // Here x and y are pixels, unlike in tile() and block(): the middle of tile 3 is 3 * 32 + 16 =
    // 112. Units are kept in the order of the calls.
    void unit(uint16_t type, int x, int y, uint8_t owner) {
        fixture::MapUnitPlan u{serial++, static_cast<uint16_t>(x), static_cast<uint16_t>(y), type, 0, 0,
                               owner};
        scenario.units.push_back(u);
    }
    void start(int x, int y, uint8_t owner) { unit(fixture::kDemoStartLocation, x, y, owner); }
    void field(int x, int y) { unit(fixture::kDemoMinerals, x, y, 11); }
    std::vector<uint8_t> bytes() const { return fixture::write_scenario(scenario); }
};

// The plain flood: every resource compared with every other.
std::vector<PortModeCluster> all_pairs_clusters(const std::vector<PortMapResource>& r) {
    std::vector<int> cluster(r.size(), -1);
    int              count = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (cluster[i] >= 0) {
            continue;
        }
        cluster[i] = count;
        std::vector<size_t> stack{i};
        while (!stack.empty()) {
            const size_t a = stack.back();
            stack.pop_back();
            for (size_t b = 0; b < r.size(); ++b) {
                // One side is widened before the subtraction, so that the differences and the sum
                // of their squares are worked out in 64 bits.
                const int64_t dx = int64_t{r[a].x} - r[b].x, dy = int64_t{r[a].y} - r[b].y;
                // 50176 is 224 squared, seven tiles of 32 pixels, and the bound is inclusive: 224
                // apart joins, 225 (50625) does not. Comparing squares keeps the test exact,
                // without a square root. A resource is marked as it is pushed, so it enters the
                // stack once.
                if (cluster[b] < 0 && dx * dx + dy * dy <= 50176) {
                    cluster[b] = count;
                    stack.push_back(b);
                }
            }
        }
        ++count;
    }
    std::vector<PortModeCluster> out;
    for (int c = 0; c < count; ++c) {
        int64_t sx = 0, sy = 0, n = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            if (cluster[i] == c) {
                sx += r[i].x;
                sy += r[i].y;
                ++n;
            }
        }
        // Every cluster holds at least its seed, so n is not zero. The mean drops its fraction: x
        // of 0, 225 and 112 sum to 337, which gives 112.
        const int64_t mx = sx / n, my = sy / n;
        int64_t       far = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            if (cluster[i] == c) {
                // The distance is taken from the rounded-down mean, not the exact one. In the
                // example above the field at 225 lies 113 from 112, so the spread is 113.
                far = std::max(far, (r[i].x - mx) * (r[i].x - mx) + (r[i].y - my) * (r[i].y - my));
            }
        }
        // An integer square root, rounded down, found by counting up. Two fields 112 apart on both
        // axes lie 56 and 56 from their mean: 6272 lies between 79 squared (6241) and 80 squared
        // (6400), so the root is 79.
        int64_t root = 0;
        while ((root + 1) * (root + 1) <= far) {
            ++root;
        }
        out.push_back(
            {int32_t(mx), int32_t(my), int32_t(mx / 32), int32_t(my / 32), int32_t(n), int32_t(root)});
    }
    // Clusters with the same mean keep the order in which their first resources stand in the
    // input, which a plain sort would not promise.
    std::stable_sort(out.begin(), out.end(), [](const PortModeCluster& a, const PortModeCluster& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return out;
}

// One line a cluster holding all six of its fields, so a single string comparison checks values,
// count and order together and a failure prints both lists readably.
std::string text_of(const std::vector<PortModeCluster>& clusters) {
    std::ostringstream out;
    for (const PortModeCluster& c : clusters) {
        out << c.x << "," << c.y << " " << c.tile_x << "," << c.tile_y << " x" << c.fields << " ~" << c.spread
            << "\n";
    }
    return out.str();
}

// The plain Dijkstra over a heap, with the same steps: 10 straight, 14 diagonal past two walkable cells. The
// second value is how many cells it reached.
std::pair<std::vector<uint16_t>, int64_t> heap_distances(const std::vector<uint8_t>& grid, int columns,
                                                         int rows, int column, int row) {
    // Distances are held in 32 bits while searching, so a step past the last level can be seen and
    // dropped rather than wrap round in 16.
    std::vector<int32_t>  best(grid.size(), INT32_MAX);
    std::vector<uint16_t> out(grid.size(), kModeMapUnreached);
    int64_t               reached = 0;
    auto                  walk    = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < columns && r < rows && grid[size_t(r) * columns + c] != 0;
    };
    // A start off the grid or on a blocked cell reaches nothing, not even itself: every cell stays
    // unreached and the count is 0.
    if (!walk(column, row)) {
        return {out, 0};
    }
    using Entry = std::pair<int32_t, int32_t>;
    // std::greater turns the queue round so that the smallest distance comes out first; equal
    // distances come out by cell index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    best[size_t(row) * columns + column] = 0;
    heap.push({0, row * columns + column});
    while (!heap.empty()) {
        const auto [d, cell] = heap.top();
        heap.pop();
        // A cell is pushed again whenever a shorter way to it turns up, and the older entry stays
        // in the heap. Skipping those whose distance is no longer the best makes each cell count
        // once in reached.
        if (d != best[size_t(cell)]) {
            continue;
        }
        ++reached;
        // The cast loses nothing, since distances above kModeMapLastLevel are not pushed.
        out[size_t(cell)] = static_cast<uint16_t>(d);
        const int c = cell % columns, r = cell / columns;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !walk(c + dx, r + dy)) {
                    continue;
                }
                // A diagonal step needs both cells beside it to be open, so a way cannot slip
                // between two blocked cells that touch at a corner.
                if (dx != 0 && dy != 0 && (!walk(c + dx, r) || !walk(c, r + dy))) {
                    continue;
                }
                const int32_t next = d + (dx != 0 && dy != 0 ? 14 : 10);
                const int32_t at   = (r + dy) * columns + c + dx;
                // A step that would pass the last level is dropped, so cells beyond it keep
                // kModeMapUnreached just as walled-off ones do.
                if (next <= kModeMapLastLevel && next < best[size_t(at)]) {
                    best[size_t(at)] = next;
                    heap.push({next, at});
                }
            }
        }
    }
    return {out, reached};
}

// The analysis is one object shared by the whole process, reached through mode_map(), so the
// fixture clears it on both sides of each test; otherwise a test could be answered from the map of
// the one before.
class ModeMapGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        reset_mode_map();
    }
    void TearDown() override {
        reset_mode_map();
        // A test may leave these set if an assertion ends it early, and the scenario pointer would
        // then refer to a vector that died with the test body.
        replay_playing       = false;
        replay_scenario_data = nullptr;
        replay_scenario_size = 0;
        ModGameStage::TearDown();
    }
    // Reads the file afresh on each call, so it includes what was logged since the last one; a
    // file that does not open gives an empty string.
    std::string log() const {
        std::ifstream      in(settings_.folder() + "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The scenario's bytes die when this returns, so whatever the tests read from the analysis
    // afterwards has outlived them. The pointer leads to the shared analysis, and a later call
    // changes what it shows.
    static const PortModeMap* analyse(const std::string& name, const Plan& plan) {
        const std::vector<uint8_t> bytes = plan.bytes();
        return analyse_scenario_for_mode(name, bytes.data(), bytes.size());
    }
    std::string write_map(const std::string& name, const std::vector<uint8_t>& scenario) {
        const std::string path = tmp_ / name;
        std::string       error;
        // A failed write is recorded but does not stop the test; the path is returned either way.
        EXPECT_TRUE(fixture::write_map_archive(path, scenario, {}, &error)) << error;
        return path;
    }
};

TEST_F(ModeMapGame, ResourcesWithinSevenTilesAreOneClusterAndChainsLinkThem) {
    auto fields = [](std::vector<std::pair<int, int>> at) {
        std::vector<PortMapResource> r;
        for (auto [x, y] : at) {
            r.push_back({fixture::kDemoMinerals, x, y});
        }
        return r;
    };
    std::vector<std::pair<int, int>> chain;
    // Forty fields from x 100 to 7900: the mean is 4000, tile 125, and the ends lie 3900 from it.
    // Only neighbours are within 224, so one cluster comes out only if the links are followed.
    for (int i = 0; i < 40; ++i) {
        chain.push_back({100 + 200 * i, 300});
    }
    // 70000 times 32000 is 2,240,000,000, just past what 32 bits signed can hold. Comparing all
    // pairs would take 4.9 billion steps, so the expected text is written out rather than taken
    // from all_pairs_clusters.
    std::vector<std::pair<int, int>> heap(70000, {32000, 32000});
    const struct {
        const char*                  name;
        std::vector<PortMapResource> resources;
        // In text_of's form: mean in pixels, mean in tiles, count of fields, spread.
        const char*                  clusters;
    } cases[] = {
        {"224 pixels apart: one", fields({{0, 0}, {224, 0}}), "112,0 3,0 x2 ~112\n"},
        {"225 pixels apart: two", fields({{0, 0}, {225, 0}}), "0,0 0,0 x1 ~0\n225,0 7,0 x1 ~0\n"},
        {"225 apart, a third between links them", fields({{0, 0}, {225, 0}, {112, 0}}),
         "112,0 3,0 x3 ~113\n"},
        {"a chain of 200-pixel steps: one however long", fields(chain), "4000,300 125,9 x40 ~3900\n"},
        {"diagonally 158 apart: one", fields({{1000, 1000}, {1112, 1112}}), "1056,1056 33,33 x2 ~79\n"},
        {"far corners: squares past 2^31 do not wrap round", fields({{0, 0}, {32767, 32767}}),
         "0,0 0,0 x1 ~0\n32767,32767 1023,1023 x1 ~0\n"},
        {"sums past 2^31: the mean still right", fields(heap), "32000,32000 1000,1000 x70000 ~0\n"},
        {"by y, then x, equal ones in scenario order", fields({{900, 40}, {300, 40}, {600, 10}}),
         "600,10 18,0 x1 ~0\n300,40 9,1 x1 ~0\n900,40 28,1 x1 ~0\n"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(cluster_map_resources(c.resources)), c.clusters);
    }
}

TEST_F(ModeMapGame, TheClustersAreThoseOfTheAllPairsFloodOnRandomFields) {
    // The seed is fixed, so each run makes the same resources and a failing round can be repeated.
    std::mt19937 random(20260);
    for (int round = 0; round < 40; ++round) {
        // From 0 to 399 resources, so an empty list can come up too.
        std::vector<PortMapResource> resources(static_cast<size_t>(random() % 400));
        // The side runs from 500 to 8499 pixels: small ones crowd the resources into few clusters,
        // large ones scatter them.
        const int                    side = 500 + static_cast<int>(random() % 8000);
        for (PortMapResource& r : resources) {
            r = {random() % 2 ? fixture::kDemoMinerals : fixture::kDemoGeyser,
                 static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side)};
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(text_of(cluster_map_resources(resources)), text_of(all_pairs_clusters(resources)));
    }
}

TEST_F(ModeMapGame, TheBucketQueueGivesTheHeapsDistancesOnTheFixturesMapsAndRandomGrids) {
    struct Grid {
        std::string          name;
        std::vector<uint8_t> cells;
        int                  columns = 0, rows = 0;
    };
    std::vector<Grid>                                  grids;
    const std::pair<const char*, std::vector<uint8_t>> maps[] = {
        {"Fen Crossing", fixture::demo_scenario()},
        {"Fen Reeds", fixture::demo_reed_scenario()},
        {"Reed Marches", fixture::eight_computer_scenario(256)},
    };
    for (const auto& [name, scenario] : maps) {
        const PortMapPreview preview = map_preview_from_chk(scenario.data(), scenario.size());
        // A tile is four walk cells wide and high, hence the factor on both sides.
        Grid                 g{name, {}, preview.width * 4, preview.height * 4};
        ASSERT_TRUE(preview_walk_grid(preview, &g.cells)) << name;
        // A wall across most of the map, so that the ways wind round it.
        for (int r = 0; r < g.rows * 3 / 4; ++r) {
            // The wall stands in the middle column from the top row down through three quarters of
            // the rows, leaving the lowest quarter as the gap.
            g.cells[size_t(r) * g.columns + g.columns / 2] = 0;
        }
        grids.push_back(std::move(g));
    }
    std::mt19937 random(77);
    for (int round = 0; round < 12; ++round) {
        // Sides run from 5 to 94 cells, mostly unequal, so that mixing up columns and rows would
        // show.
        Grid g{"random " + std::to_string(round), {}, 5 + int(random() % 90), 5 + int(random() % 90)};
        // Between 55 and 99 cells in a hundred are open, from broken ground with pockets cut off
        // to nearly clear.
        const unsigned open = 55 + random() % 45;
        for (int i = 0; i < g.columns * g.rows; ++i) {
            g.cells.push_back(random() % 100 < open ? 1 : 0);
        }
        grids.push_back(std::move(g));
    }
    for (const Grid& g : grids) {
        for (int pick = 0; pick < 3; ++pick) {
            // The start is not checked for being open: on a blocked cell both sides have to agree
            // that nothing is reached.
            const int column = int(random() % unsigned(g.columns)), row = int(random() % unsigned(g.rows));
            SCOPED_TRACE(g.name + " from " + std::to_string(column) + "," + std::to_string(row));
            std::vector<uint16_t> ours;
            const int64_t visited = walk_distances(g.cells.data(), g.columns, g.rows, column, row, &ours);
            const auto [theirs, reached] = heap_distances(g.cells, g.columns, g.rows, column, row);
            // Compared inside EXPECT_TRUE so that a mismatch does not print two vectors of
            // thousands of distances.
            EXPECT_TRUE(ours == theirs);
            EXPECT_EQ(visited, reached) << "each reached cell is expanded once";
        }
    }
}

TEST_F(ModeMapGame, AWayLongerThanTheLastLevelStaysUnreached) {
    // A winding lane: open rows joined at alternate ends, some 10,000 cells long (100,000 in the map's
    // units).
    const int            columns = 200, rows = 99;
    std::vector<uint8_t> grid(size_t(columns) * rows, 0);
    for (int r = 0; r < rows; r += 2) {
        for (int c = 0; c < columns; ++c) {
            grid[size_t(r) * columns + c] = 1;
        }
        if (r + 1 < rows) {
            // The joining cell lies at the right end below rows 0, 4, 8 and at the left end below
            // rows 2, 6, 10, so each row has to be walked in full. The corner rule leaves only
            // straight steps: a row and its join cost 199 * 10 + 20 = 2010, so the last level is
            // met in row 64, after 32 such rows (64,320).
            grid[size_t(r + 1) * columns + ((r / 2) % 2 == 0 ? columns - 1 : 0)] = 1;
        }
    }
    std::vector<uint16_t> ours;
    walk_distances(grid.data(), columns, rows, 0, 0, &ours);
    EXPECT_TRUE(ours == heap_distances(grid, columns, rows, 0, 0).first);
    // Row 98 is entered from its right end, so its column 0 is the last cell of the lane, about
    // 100,480 units from the start.
    EXPECT_EQ(ours[size_t(rows - 1) * columns], kModeMapUnreached) << "the lane's end lies past level 65,534";
    uint16_t farthest = 0;
    for (const uint16_t d : ours) {
        if (d != kModeMapUnreached) {
            farthest = std::max(farthest, d);
        }
    }
    // The search has to run right up to the limit, not stop early: the farthest cell lies within
    // one step of it. With straight steps of 10 that is 65,530.
    EXPECT_GT(farthest, 65534 - 14);
    EXPECT_LE(farthest, 65534);
}

TEST_F(ModeMapGame, TheMapsStartsClustersAndWalkingAnswerAsTheScriptsAsk) {
    Plan plan(32, 32);
    plan.start(40, 48, 3);
    // The starts are expected by y, not in the order placed, so this one, at y 16, becomes
    // starts[0] and the one at y 48 starts[1].
    plan.start(16 * 32, 16, 0);  // above the first: it sorts first
    // A start in the middle of a 3 x 3 block of ground no one walks on: 4 to 8 cells from ground.
    plan.block(2, 20, 3, 3);
    plan.start(3 * 32 + 16, 21 * 32 + 16, 1);
    // A start in the middle of a 15 x 15 block: its nearest ground lies 28 cells away.
    plan.block(15, 15, 15, 15);
    plan.start(22 * 32 + 16, 22 * 32 + 16, 2);
    // A room walled round: nothing reaches it.
    plan.block(0, 8, 8, 1);
    plan.block(8, 0, 1, 9);
    // One open mini-tile is enough for the tile to count as walkable, which the tile checks below
    // expect of 31,0.
    plan.tile(31, 0, partly(1));
    // The two fields lie 200 pixels apart, within the 224 of one cluster.
    plan.field(600, 600);
    plan.field(800, 600);
    const PortModeMap* map = analyse("the plain map", plan);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->valid);
    EXPECT_EQ(map->width, 32);
    ASSERT_EQ(map->starts.size(), 4u);
    EXPECT_EQ(map->starts[0].owner, 0);
    EXPECT_EQ(map->starts[0].tile_x, 16);
    EXPECT_EQ(map->starts[1].owner, 3);
    EXPECT_EQ(map->clusters.size(), 1u);
    // 32 tiles of four cells make 128 cells a side.
    EXPECT_EQ(map->walk.size(), size_t{128} * 128);
    EXPECT_NE(log().find("modes: the map the plain map read: 4 starts, 1 resource clusters\n"),
              std::string::npos)
        << log();

    // Pixel 400, the middle of tile 12, used for both x and y; it lies clear of all the blocks.
    const int32_t at = 12 * 32 + 16;
    const struct {
        const char* name;
        int32_t     x1, y1, x2, y2;
        // Whole tiles, 40 units each, rounded to the nearest with a half going up, or -1 for no
        // way. One tile diagonally is 4 * 14 = 56 units, so 1; from x 400 to the left edge is 50
        // cells, 500 units or 12.5 tiles, so 13.
        int32_t     tiles;
    } walks[] = {
        {"one tile straight", at, at, at + 32, at, 1},
        {"one tile diagonally (56 in the map's units)", at, at, at + 32, at + 32, 1},
        {"two tiles straight", at, at, at, at + 64, 2},
        {"the same place", at, at, at, at, 0},
        {"into the walled room: no way", at, at, 2 * 32, 2 * 32, -1},
        // The start moves 7 cells up and left to the ground round the block, and walks down round it.
        {"from a start on blocked ground within 24 cells", 3 * 32 + 16, 21 * 32 + 16, 3 * 32 + 16,
         25 * 32 + 16, 6},
        {"from a start whose ground lies beyond 24 cells", 22 * 32 + 16, 22 * 32 + 16, at, at, -1},
        {"to a place off the map: its nearest cell", at, at, -100, at, 13},
        {"to a place far off the map", at, at, 40000, at, -1},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(mode_map_walk(w.x1, w.y1, w.x2, w.y2), w.tiles);
    }
    const struct {
        int32_t tx, ty;
        bool    walkable;
    } tiles[] = {{0, 0, true}, {3, 21, false}, {31, 0, true}, {32, 0, false}, {-1, 5, false}, {5, 32, false}};
    for (const auto& t : tiles) {
        EXPECT_EQ(mode_map_walkable(t.tx, t.ty), t.walkable) << t.tx << "," << t.ty;
    }
    // What the scripts are handed.
    const GenerateMap description = mode_map_description();
    ASSERT_EQ(description.starts.size(), 4u);
    EXPECT_EQ(description.starts[1].slot, 3);
    EXPECT_EQ(description.w, 32);
    // Starts at -1 so that the 0 expected below has to be written by the call.
    int64_t cells = -1;
    EXPECT_EQ(mode_map_walk_grid()->walk_distance(at, at, at + 32, at, &cells), 1);
    EXPECT_EQ(cells, 0) << "a kept map answered";
    EXPECT_TRUE(mode_map_walk_grid()->tile_walkable(0, 0));
}

TEST_F(ModeMapGame, AFifthStartDropsTheOldestDistanceMapAndTheSameMapKeepsThem) {
    // All ground, so each start reaches all 64 x 64 cells and the count of visited cells tells a
    // new distance map from a kept one.
    Plan               plan(16, 16);
    const PortModeMap* map = analyse("five starts", plan);
    ASSERT_NE(map, nullptr);
    int64_t visited = 0;
    for (int i = 0; i < 5; ++i) {
        // The starts lie 64 pixels, or eight cells, apart: 16 + 64 * i falls in column 2 + 8 * i.
        // The newest map goes to the front, so the fifth pushes out the one for column 2.
        ASSERT_NE(walk_distance_map(16 + 64 * i, 16, &visited), nullptr);
        EXPECT_EQ(visited, 64 * 64) << "a new map expands every cell of an open map";
    }
    ASSERT_EQ(map->distances.size(), 4u);
    EXPECT_EQ(map->distances.front().column, 2 + 8 * 4);
    EXPECT_EQ(map->distances.back().column, 2 + 8 * 1) << "the first start's map is gone";
    // Asking for a kept map does not move it forward, so maps are dropped by the order they were
    // made in, not by when they were last used.
    walk_distance_map(16 + 64 * 2, 16, &visited);
    EXPECT_EQ(visited, 0) << "a kept map is given as it is";
    EXPECT_EQ(map->distances.front().column, 2 + 8 * 4) << "and keeps its place";
    EXPECT_EQ(analyse("five starts", plan), map);
    EXPECT_EQ(map->distances.size(), 4u) << "the same map keeps its analysis and its distance maps";
    // The same scenario under another name counts as another map: the analysis is made anew and
    // its distance maps go.
    EXPECT_NE(analyse("another name", plan), nullptr);
    EXPECT_TRUE(mode_map().distances.empty());
    reset_mode_map();
    EXPECT_FALSE(mode_map().valid);
    EXPECT_EQ(mode_map_walk(16, 16, 48, 16), -1);
    EXPECT_FALSE(mode_map_walkable(0, 0));
}

TEST_F(ModeMapGame, ATilesetThatDoesNotReadGivesGroundEverywhereAndSaysSo) {
    Plan plan(8, 8, 3);  // the demo install has no tileset 3
    // Every tile is set blocked, so open cells in the result can only come from the missing
    // tileset's fallback.
    plan.block(0, 0, 8, 8);
    const PortModeMap* map = analyse("the bare map", plan);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::count(map->walk.begin(), map->walk.end(), 1), 32 * 32);
    EXPECT_NE(log().find("modes: the bare map's tileset does not read, so every tile is taken as walkable\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(mode_map_walk(16, 16, 16 + 7 * 32, 16), 7);
}

TEST_F(ModeMapGame, AMapIsReadFromItsPathTheReplaysOrTheCurrentOne) {
    const std::string  path = write_map("fen.kxm", fixture::demo_scenario());
    const PortModeMap* map  = analyse_map_for_mode(&path);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name, path);
    EXPECT_EQ(map->starts.size(), 2u);
    EXPECT_EQ(map->clusters.size(), 4u);
    // Forty tiles diagonally are 160 cells of 14 units, 2240 in all, or 56 tiles of 40.
    EXPECT_EQ(mode_map_walk(12 * 32, 12 * 32, 52 * 32, 52 * 32), 56);
    const std::string missing = tmp_ / "no such map.kxm";
    // A path that fails gives null rather than the kept analysis, so a caller who names a map is
    // not answered with another one's distances.
    EXPECT_EQ(analyse_map_for_mode(&missing), nullptr)
        << "a path was given: the kept analysis is not its map";
    set_map_path("", false);
    EXPECT_EQ(analyse_map_for_mode(nullptr), &mode_map()) << "no map to read and no path: the kept analysis";

    // No path: the current map while no replay plays, the replay's map while one does.
    set_map_path(path.c_str(), false);
    EXPECT_NE(analyse_map_for_mode(nullptr), nullptr);
    EXPECT_EQ(mode_map().name, path);
    Plan replayed(16, 16);
    replayed.start(100, 100, 0);
    const std::vector<uint8_t> bytes = replayed.bytes();
    // The replay globals only point at these bytes, so the vector has to stay alive for as long as
    // replay_playing is set.
    replay_scenario_data             = bytes.data();
    replay_scenario_size             = static_cast<uint32_t>(bytes.size());
    replay_playing                   = true;
    // An empty path counts as no path, like a null pointer.
    const std::string empty;
    ASSERT_NE(analyse_map_for_mode(&empty), nullptr);
    EXPECT_EQ(mode_map().name, "the replay's map");
    EXPECT_EQ(mode_map().width, 16);
    replay_playing = false;
    set_map_path("", false);
    EXPECT_EQ(analyse_map_for_mode(nullptr), &mode_map()) << "nothing reads: the kept analysis answers";
    // The game's put-away forgets it.
    put_away_pushed_data();
    EXPECT_FALSE(mode_map().valid);
}

// The scenario with its "DIM " section stating another size (its tiles stay those of the plan's size).
std::vector<uint8_t> stating_size(std::vector<uint8_t> bytes, uint16_t w, uint16_t h) {
    // Steps from section to section: a four-letter name, a four-byte length with its lowest byte
    // first, then the data. The bound of 12 covers the header and the four bytes of a size
    // section, so the reads and writes below stay inside the vector.
    for (size_t at = 0; at + 12 <= bytes.size();) {
        const uint32_t size = uint32_t(bytes[at + 4]) | uint32_t(bytes[at + 5]) << 8 |
                              uint32_t(bytes[at + 6]) << 16 | uint32_t(bytes[at + 7]) << 24;
        if (std::string(reinterpret_cast<const char*>(&bytes[at]), 4) == "DIM " && size == 4) {
            // Width, then height, each with its low byte first, written over the old values so the
            // section keeps its length.
            bytes[at + 8]  = uint8_t(w);
            bytes[at + 9]  = uint8_t(w >> 8);
            bytes[at + 10] = uint8_t(h);
            bytes[at + 11] = uint8_t(h >> 8);
            return bytes;
        }
        at += 8 + size;
    }
    ADD_FAILURE() << "no size section";
    return bytes;
}

TEST_F(ModeMapGame, TheDemoModesGenerateWalksTheMapItIsRolledFor) {
    mods_.use("demo-mode");
    load_mod_data();
    ASSERT_EQ(mod_rules_on, 1) << mod_error_text();
    const std::string path = write_map("fen.kxm", fixture::demo_scenario());
    std::string       records, run, error;
    // The walk of 56 expected in the result is the same figure mode_map_walk gives on this map
    // between tiles 12,12 and 52,52.
    ASSERT_TRUE(run_map_generate(path, "", 11, "skor", &records, &run, &error, 2)) << error;
    EXPECT_EQ(run, R"({"enemy":1,"posts":[{"at":[1664,1664],"player":1,"race":"skor","walk":56}],"seed":11,)"
                   R"("starts":2,"waves":3})");
    EXPECT_EQ(mode_map().name, path);
    EXPECT_EQ(mode_map().distances.size(), 1u) << "the walk's distance map is kept";
}

TEST_F(ModeMapGame, AMapStatingASidePastTheLargestIsRefusedBeforeAnyRoomIsMade) {
    Plan                       plan(16, 16);
    const std::vector<uint8_t> bytes = stating_size(plan.bytes(), 65535, 65535);
    // Made after the scenario bytes, and read straight after the call, before the loop below
    // builds more scenarios.
    test_support::PeakHeap     heap;
    EXPECT_EQ(analyse_scenario_for_mode("the huge map", bytes.data(), bytes.size()), nullptr);
    const int64_t peak = heap.peak_bytes();
    EXPECT_FALSE(mode_map().valid);
    // One past the largest side, and a zero on one side or both: each is refused, which a preview
    // shows by a width of 0.
    for (const auto& [w, h] : {std::pair{1025, 16}, std::pair{16, 0}, std::pair{0, 0}}) {
        const std::vector<uint8_t> other = stating_size(plan.bytes(), uint16_t(w), uint16_t(h));
        EXPECT_EQ(map_preview_from_chk(other.data(), other.size()).width, 0) << w << "x" << h;
    }
    // The largest side itself has to read. The scenario holds only 16 x 16 = 256 tiles, so the
    // rest of the million or so are filled in.
    const std::vector<uint8_t> largest = stating_size(plan.bytes(), 1024, 1024);
    EXPECT_EQ(map_preview_from_chk(largest.data(), largest.size()).tiles.size(), size_t{1024} * 1024)
        << "the largest side reads, its missing tiles tile 0";
    // The limit is 4 MiB, while 65,535 x 65,535 tiles at two bytes each would take over 8 GB, so
    // making room for the stated size would go far past it.
    test_support::expect_peak_below(peak, int64_t{4} << 20,
                                    "the analysis of a map stating 65,535 x 65,535 tiles");
}

}  // namespace
