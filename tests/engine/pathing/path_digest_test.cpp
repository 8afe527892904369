/*
 * Builds the pathing block for a table of generated maps, reduces each block to one 64-bit hash
 * and compares it with a stored value. Terrain goes into a fresh map first, the build then fills
 * the global pathing_data, and digest_of_block walks that block in a fixed order. The hash depends
 * on the order and width of what is fed in, so reordering the walk or the terrain calls changes
 * the digests as surely as a change in the build does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/pathing/sai_PathCreate.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

// FNV-1a over every value of the block that a game reads, field by field so that padding and pointer values
// never enter it: a neighbour list is hashed as its ids and its place in the pool.
class BlockDigest {
public:
    // Takes the low bytes of the value, lowest first, whatever the host's byte order: add(0x1234,
    // 2) mixes in 0x34, then 0x12. Higher bytes are dropped.
    void add(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            hash_ ^= (value >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    void     add16(uint32_t value) { add(value, 2); }
    // The 64-bit parameter takes pointer differences as well as int32_t fields; -1 goes in as four
    // 0xFF bytes.
    void     add32(int64_t value) { add(static_cast<uint64_t>(value), 4); }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

uint64_t digest_of_block(int width, int height) {
    BlockDigest        d;
    const PathingData& p = *pathing_data;
    d.add16(static_cast<uint16_t>(p.region_count));
    // The cursors are hashed as distances from the start of their arrays, that is, as the number
    // of entries in use.
    d.add32(p.neighbor_cursor - p.neighbor_pool);
    d.add32(p.split_cursor - p.splits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows lie stride entries apart, which need not equal the map's width; only the map's
            // own columns are hashed.
            d.add16(p.tile_map[y * pathing_limits.stride + x]);
        }
    }
    for (const SplitTile* s = p.splits; s != p.split_cursor; ++s) {
        d.add16(s->mask);
        d.add16(s->walkable_region);
        d.add16(s->blocked_region);
    }
    // Runs over the whole region table and not just region_count entries, so a value left in an
    // unused record changes the digest too.
    for (int i = 0; i < kRegionRoom; ++i) {
        const PathRegion& r = p.regions[i];
        d.add16(r.kind);
        d.add16(r.group);
        d.add16(r.tile_count);
        d.add(r.walkable_neighbor_count, 1);
        d.add(r.neighbor_count, 1);
        // Only whether the link is set counts, as its address may differ from run to run.
        d.add(r.search_link != nullptr, 1);
        // -1 marks a region without a list and keeps it apart from a list at the pool's first
        // entry, which gives 0.
        d.add32(r.neighbors != nullptr ? r.neighbors - p.neighbor_pool : -1);
        for (int32_t v : {r.center_x, r.center_y, r.left, r.top, r.right, r.bottom}) {
            d.add32(v);
        }
        d.add(r.obstacle_groups, 1);
        d.add(static_cast<uint8_t>(r.region0_neighbors), 1);
        for (uint16_t n : r.inline_neighbors) {
            d.add16(n);
        }
        const uint16_t* list = region_neighbors(r);
        for (int k = 0; k < r.neighbor_count; ++k) {
            d.add16(list[k]);
        }
    }
    for (const uint16_t* n = p.neighbor_pool; n != p.neighbor_cursor; ++n) {
        d.add16(*n);
    }
    const ContourSet* set = p.contours;
    d.add(set != nullptr, 1);
    if (set != nullptr) {
        for (int k = 0; k < 4; ++k) {
            // The count precedes its segments, so a segment moving from the end of one list to the
            // start of the next changes the digest.
            d.add32(set->counts[k]);
            d.add16(static_cast<uint16_t>(set->size_offsets[k]));
            d.add16(static_cast<uint16_t>(set->unit_steps[k]));
            d.add16(static_cast<uint16_t>(set->wide_offsets[k]));
            for (int i = 0; i < set->counts[k]; ++i) {
                const ContourSegment& s = set->lists[k][i];
                d.add32(s.line);
                d.add32(s.low);
                d.add32(s.high);
                d.add(s.direction, 1);
                d.add(s.corners, 1);
            }
        }
    }
    return d.value();
}

// A small deterministic sequence, so that the maps need no random source.
struct Steps {
    uint32_t state;
    uint32_t next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat after short periods in a generator
        // modulo 2^32. The result is 0 to below - 1, so below must not be 0.
        return (state >> 8) % below;
    }
};

// Blocks of every size with ragged mini-tile edges, raised ground and partly walkable crumbs.
void add_mixed_terrain(PathTestMap& m, int blocks, uint32_t seed) {
    Steps s{seed};
    int   w = m.width();
    int   h = m.height();
    m.set_ground(w / 8, h / 8, w / 3, h / 2, 0x02000000);
    m.set_ground(w / 2, h / 4, w - w / 8, h / 3, 0x04000000);
    for (int k = 0; k < blocks; ++k) {
        // Both sides of the map must exceed 6 tiles. A block starts at w - 7 at most and is at
        // most 5 wide, so it ends by w - 2; downwards it ends by h - 3. Each draw advances the
        // shared state, so an added or moved draw changes all the terrain after it.
        int tx = static_cast<int>(s.next(static_cast<uint32_t>(w - 6)));
        int ty = static_cast<int>(s.next(static_cast<uint32_t>(h - 6)));
        int bw = 1 + static_cast<int>(s.next(5));
        int bh = 1 + static_cast<int>(s.next(4));
        m.set_tiles(tx, ty, tx + bw, ty + bh, false);
        // The crumb starts anywhere from the block's first mini-tile to one past the first beyond
        // its edge, so it can notch the block or roughen its outside. Every third crumb is
        // walkable, the others blocked.
        int mx = tx * 4 + static_cast<int>(s.next(static_cast<uint32_t>(bw * 4 + 2)));
        int my = ty * 4 + static_cast<int>(s.next(static_cast<uint32_t>(bh * 4 + 2)));
        m.set_minis(mx, my, mx + 1 + static_cast<int>(s.next(3)), my + 1 + static_cast<int>(s.next(3)),
                    k % 3 == 0);
    }
}

struct DigestCase {
    const char*                       name;
    int                               width;
    int                               height;
    std::function<void(PathTestMap&)> terrain;
    uint64_t                          digest;
};

// Each map's whole pathing block, as the region build made it when these digests were taken. A change that
// only makes the build faster must leave every one of them as it is: saved games and replays depend on the
// exact ids, lists and outlines.
TEST(PathDigest, BuiltBlocksMatchTheirStoredDigests) {
    const DigestCase cases[] = {
        {"open", 64, 48, [](PathTestMap&) {}, 0xB34532E04407A4BAull},
        {"scatter", 96, 80,
         [](PathTestMap& m) {
             for (int k = 0; k < 30; ++k) {
                 // For k = 3 this gives tx = 111 % 90 = 21 and ty = 159 % 74 = 11, a block 4 tiles
                 // wide and 1 high.
                 int tx = (k * 37) % 90;
                 int ty = (k * 53) % 74;
                 m.set_tiles(tx, ty, tx + 1 + k % 4, ty + 1 + k % 3, false);
                 m.set_minis(tx * 4 + 5, ty * 4 + 2, tx * 4 + 7, ty * 4 + 3, false);
             }
         },
         0x71568D00404669FBull},
        {"serpentine", 48, 48, [](PathTestMap& m) { test_support::add_serpentine_walls(m, 39); },
         0xCCCEF38A3C85BAA3ull},
        {"mixed classic", 200, 176, [](PathTestMap& m) { add_mixed_terrain(m, 900, 7); },
         0x0EA8B256C906A7EBull},
        {"pockets", 256, 256,
         [](PathTestMap& m) {
             m.set_tiles(0, 0, 256, 256, false);
             // Opens 51 x 50 single tiles in solid ground, with four blocked tiles between
             // neighbours, so that no pocket touches another.
             for (int ty = 2; ty < 250; ty += 5) {
                 for (int tx = 2; tx < 256; tx += 5) {
                     m.set_tiles(tx, ty, tx + 1, ty + 1, true);
                 }
             }
         },
         0xED80A5C2AC9B9033ull},
        {"dense classic", 256, 256, [](PathTestMap& m) { add_mixed_terrain(m, 2600, 11); },
         0x405ABC0D811320AFull},
        {"wide", 257, 64,
         [](PathTestMap& m) {
             m.set_tiles(100, 0, 102, 60, false);
             // Opens a three-row gap in the wall. The mixed terrain comes afterwards and may block
             // parts of it again.
             m.set_tiles(100, 30, 102, 33, true);
             add_mixed_terrain(m, 150, 3);
         },
         0x50206DAA23EAC34Cull},
        {"tall mixed", 300, 700, [](PathTestMap& m) { add_mixed_terrain(m, 2000, 5); },
         0xEA56EEE5F39D4236ull},
        {"large mixed", 1024, 768, [](PathTestMap& m) { add_mixed_terrain(m, 2200, 13); },
         0xF9CB93E8FC1CC578ull},
        {"largest", 1024, 1024, [](PathTestMap& m) { test_support::add_large_map_terrain(m); },
         0x5DA2BBAB3E99AF42ull},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathTestMap map(c.width, c.height);
        c.terrain(map);
        BuiltPathMap built(map);
        // A failed build ends the whole test here, before the digest reads the block. A wrong
        // digest below only fails its own case, and the others still run.
        ASSERT_TRUE(built.built) << path_build_refusal();
        uint64_t digest = digest_of_block(c.width, c.height);
        char     shown[32];
        // Prints the digest in the form the table uses.
        std::snprintf(shown, sizeof shown, "0x%016llXull", static_cast<unsigned long long>(digest));
        EXPECT_EQ(digest, c.digest) << c.name << " now gives " << shown << " (" << region_count()
                                    << " regions)";
    }
}

}  // namespace
