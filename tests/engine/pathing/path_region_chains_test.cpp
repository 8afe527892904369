// The region search's answers over many searches on maps of every kind, held to a digest: any change to
// the order in which it opens, reopens or gives up on regions shows, not only a change of the best chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/sai_PathCreate.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

class SearchDigest {
public:
    void add(uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (value >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

struct ChainCase {
    const char*                       name;
    int                               width;
    int                               height;
    std::function<void(PathTestMap&)> terrain;
    int                               searches;
    uint64_t                          digest;
};

// Points spread over the whole map by a fixed sequence; a pair inside one region asks nothing.
uint64_t digest_of_searches(int width, int height, int searches) {
    SearchDigest d;
    uint32_t     state = 12345;
    const auto   next  = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    const int32_t            unit[4] = {-8, -8, 7, 7};
    const PathSearchCounters before  = path_search_counters;
    for (int k = 0; k < searches; ++k) {
        const int32_t sx = static_cast<int32_t>(next(static_cast<uint32_t>(width) * 32));
        const int32_t sy = static_cast<int32_t>(next(static_cast<uint32_t>(height) * 32));
        const int32_t dx = static_cast<int32_t>(next(static_cast<uint32_t>(width) * 32));
        const int32_t dy = static_cast<int32_t>(next(static_cast<uint32_t>(height) * 32));
        PathSearch    s;
        init_search_for_points(&s, sx, sy, dx, dy, unit);
        s.source_region      = region_at(sx, sy);
        s.destination_region = region_at(dx, dy);
        d.add(region_search(&s) ? 1 : 0);
        d.add(static_cast<uint64_t>(s.region_count));
        for (int i = 0; i < s.region_count; ++i) {
            d.add(s.regions[i]);
        }
        d.add(static_cast<uint64_t>(s.chain_length));
        d.add(s.partial ? 1 : 0);
        d.add(s.region_nodes_used);
        d.add(s.largest_region_open);
    }
    d.add(path_search_counters.region_exhausted - before.region_exhausted);
    d.add(path_search_counters.region_open_empty - before.region_open_empty);
    return d.value();
}

TEST(PathRegionChains, ManySearchesOnEachMapGiveTheirStoredDigest) {
    const ChainCase cases[] = {
        {"open", 64, 48, [](PathTestMap&) {}, 200, 0xC58546731AAFD7F1ull},
        {"serpentine", 48, 48, [](PathTestMap& m) { test_support::add_serpentine_walls(m, 39); }, 200,
         0x82DEAFD5EE8CF57Full},
        // Islands in rings of water: searches between groups go back from the goal, then forward again.
        {"islands", 96, 96,
         [](PathTestMap& m) {
             for (int ty = 4; ty + 16 <= 96; ty += 22) {
                 for (int tx = 4; tx + 16 <= 96; tx += 22) {
                     m.set_tiles(tx, ty, tx + 16, ty + 16, false);
                     m.set_tiles(tx + 3, ty + 3, tx + 13, ty + 13, true);
                     m.set_tiles(tx + 7, ty + 5, tx + 8, ty + 11, false);
                 }
             }
         },
         300, 0xFBD843FE5A79001Bull},
        {"scatter", 128, 128,
         [](PathTestMap& m) {
             for (int k = 0; k < 260; ++k) {
                 const int tx = (k * 37) % 122;
                 const int ty = (k * 53) % 121;
                 m.set_tiles(tx, ty, tx + 1 + k % 5, ty + 1 + k % 4, false);
                 m.set_minis(tx * 4 + 5, ty * 4 + 2, tx * 4 + 9, ty * 4 + 3, false);
             }
         },
         300, 0x0E1D9B0AD1819EC8ull},
        // Large enough for the large budgets; its longest searches run out of them.
        {"largest", 1024, 1024, [](PathTestMap& m) { test_support::add_large_map_terrain(m); }, 120,
         0x849D965204D36F99ull},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathTestMap map(c.width, c.height);
        c.terrain(map);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built) << path_build_refusal();
        const uint64_t digest = digest_of_searches(c.width, c.height, c.searches);
        char           shown[32];
        std::snprintf(shown, sizeof shown, "0x%016llXull", static_cast<unsigned long long>(digest));
        EXPECT_EQ(digest, c.digest) << c.name << " now gives " << shown << " (" << region_count()
                                    << " regions)";
    }
}

// The counters' total of region nodes is what the searches themselves report: on a map of one group every
// search runs forward once, so the total grows by each search's own count, and a benchmark reading the total
// reads the searches' work.
TEST(PathRegionChains, NodeTotalGrowsByEachForwardSearchsNodes) {
    PathTestMap map(64, 48);
    test_support::add_serpentine_walls(map, 39);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    const int32_t unit[4] = {-8, -8, 7, 7};
    // Corner to corner across the walls, along a wall's length, and back: each a search of a different size.
    const int32_t ways[][4] = {{40, 40, 64 * 32 - 40, 48 * 32 - 40},
                               {64 * 32 - 40, 40, 40, 48 * 32 - 40},
                               {40, 24 * 32, 64 * 32 - 40, 24 * 32},
                               {64 * 32 - 40, 48 * 32 - 40, 40, 40}};
    uint64_t      nodes     = 0;
    int           found     = 0;
    const auto    before    = path_search_counters;
    for (const auto& w : ways) {
        PathSearch s;
        init_search_for_points(&s, w[0], w[1], w[2], w[3], unit);
        s.source_region      = region_at(w[0], w[1]);
        s.destination_region = region_at(w[2], w[3]);
        ASSERT_NE(s.source_region, s.destination_region);
        if (region_search(&s)) {
            ++found;
        }
        nodes += s.region_nodes_used;
        EXPECT_GT(s.region_nodes_used, 1);
    }
    EXPECT_EQ(found, 4);
    EXPECT_EQ(path_search_counters.region_searches - before.region_searches, 4u);
    EXPECT_EQ(path_search_counters.region_nodes_total - before.region_nodes_total, nodes);
}

// A region cut out of its neighbours' lists in place, the later entries moving up (as a route's cut does
// between searches), each of those lists' walkable entries then turned round so that every place of it names
// another neighbour, and all put back again.
class ListCut {
public:
    // Cuts the walkable region with the most walkable neighbours.
    ListCut() {
        for (int i = 0; i < pathing_data->region_count; ++i) {
            if (pathing_data->regions[i].walkable_neighbor_count >
                pathing_data->regions[region_].walkable_neighbor_count) {
                region_ = static_cast<uint16_t>(i);
            }
        }
        const PathRegion&           cut = pathing_data->regions[region_];
        const std::vector<uint16_t> around(region_neighbors(cut), region_neighbors(cut) + cut.neighbor_count);
        for (uint16_t id : around) {
            PathRegion&     n     = pathing_data->regions[id];
            uint16_t* const list  = region_neighbors(n);
            uint16_t* const end   = list + n.neighbor_count;
            uint16_t* const found = std::find(list, end, region_);
            if (found == end) {
                continue;
            }
            kept_.push_back(
                {id, n.walkable_neighbor_count, n.neighbor_count, std::vector<uint16_t>(list, end)});
            if (found - list < n.walkable_neighbor_count) {
                --n.walkable_neighbor_count;
            }
            std::copy(found + 1, end, found);
            --n.neighbor_count;
            std::reverse(list, list + n.walkable_neighbor_count);
        }
    }
    void put_back() {
        for (const Kept& k : kept_) {
            PathRegion& n             = pathing_data->regions[k.region];
            n.walkable_neighbor_count = k.walkable;
            n.neighbor_count          = k.all;
            std::copy(k.list.begin(), k.list.end(), region_neighbors(n));
        }
    }
    size_t lists_cut() const { return kept_.size(); }

private:
    struct Kept {
        uint16_t              region;
        uint8_t               walkable;
        uint8_t               all;
        std::vector<uint16_t> list;
    };
    uint16_t          region_ = 0;
    std::vector<Kept> kept_;
};

// Lists changed in place between searches give the searches a fresh build of the map with the same change
// gives, and put back they give the first answers again: nothing the searches keep from a list outlives its
// change, nor anything from one build of the map the next.
TEST(PathRegionChains, ListsChangedInPlaceSearchAsAFreshBuildWithTheSameChange) {
    constexpr int kWidth    = 64;
    constexpr int kHeight   = 48;
    constexpr int kSearches = 300;
    PathTestMap   map(kWidth, kHeight);
    test_support::add_serpentine_walls(map, 39);
    uint64_t whole       = 0;
    uint64_t cut_between = 0;
    {
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built) << path_build_refusal();
        whole = digest_of_searches(kWidth, kHeight, kSearches);
        ListCut cut;
        ASSERT_GT(cut.lists_cut(), 2u);
        cut_between = digest_of_searches(kWidth, kHeight, kSearches);
        cut.put_back();
        EXPECT_EQ(digest_of_searches(kWidth, kHeight, kSearches), whole) << "the lists put back";
    }
    EXPECT_NE(cut_between, whole) << "the cut changes some searches";
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    ListCut cut;
    EXPECT_EQ(digest_of_searches(kWidth, kHeight, kSearches), cut_between) << "cut right after the build";
}

}  // namespace
