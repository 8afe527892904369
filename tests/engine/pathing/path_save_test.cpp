/*
 * Checks that pathing data and path records come back unchanged from a saved chunk, and that
 * chunks which do not fit the map are refused. Tests build a map, save it with save_now, reload or
 * alter the bytes, then compare a second save or a path search with the first. They share global
 * state, pathing_data and path_records, so the record table is set up before the map and a load
 * must succeed before the next search or save. Offsets follow one layout: an 8-byte header, the
 * pathing data, contours if flagged, then 128 bytes per path record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/pathing/sai_LoadSave.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

// Left, top, right and bottom reach of the unit's box around its position; counting both edges it
// is 16 pixels wide and high.
const int32_t kSmallUnit[4] = {-8, -8, 7, 7};

// The buffer is sized by pathing_save_size, so the chunk has no spare bytes and tests can find the
// records by counting back from its end. A failed save is reported but the buffer is still
// returned.
std::vector<uint8_t> save_now() {
    std::vector<uint8_t> chunk(pathing_save_size());
    EXPECT_TRUE(save_pathing(chunk.data(), chunk.size())) << pathing_save_error();
    return chunk;
}

// Returns the points followed by the region chain in one list, so a single comparison covers both.
// A failed search gives an empty list, which is why callers check for that first: two failures
// would compare equal.
std::vector<uint32_t> path_points(int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
    PathSearch s;
    init_search_for_points(&s, sx, sy, dx, dy, kSmallUnit);
    std::vector<uint32_t> out;
    if (start_path_search(&s)) {
        out.assign(s.points, s.points + s.point_count);
        out.insert(out.end(), s.regions, s.regions + s.region_count);
    }
    return out;
}

// The wall fills tile columns 10 and 11, rows 2 to 17, or x 320 to 383 in pixels, so a path from x
// 200 to x 460 has to go round it. The two mini-tile patches block only part of tiles (15, 5) and
// (14, 6), which makes the map hold partly blocked tiles too.
void shape_obstacles(PathTestMap& map) {
    map.set_tiles(10, 2, 12, 18, false);
    map.set_minis(60, 20, 63, 23, false);
    map.set_minis(14 * 4, 6 * 4, 14 * 4 + 2, 7 * 4, false);
}

// Declared first in each test, so it is destroyed last, after the map objects, and the records are
// freed even when an ASSERT leaves the test early.
struct PathRecordTable {
    PathRecordTable() { EXPECT_TRUE(init_path_records()); }
    ~PathRecordTable() { free_path_records(); }
};

TEST(PathSave, SaveLoadSaveIsIdenticalAndPathsStayTheSame) {
    struct Case {
        int      width;
        int      height;
        uint16_t format;
    } cases[] = {{48, 32, kPathingFormatClassic}, {257, 64, kPathingFormatLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PathRecordTable records;
        PathTestMap     map(c.width, c.height);
        shape_obstacles(map);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built);
        int     r = 3, p = 5;
        int32_t used                       = take_path_record(&r, &p);
        // Record numbers start at 1, with 0 meaning none was available, so the array index is the
        // number less one. The count set here is a mark to look for after the load.
        path_records[used - 1].point_count = 5;
        std::vector<uint32_t> before       = path_points(200, 300, 460, 150);
        ASSERT_FALSE(before.empty());
        std::vector<uint8_t> first = save_now();
        ASSERT_GE(first.size(), 8u);
        EXPECT_EQ(first[0] | (first[1] << 8), c.format);
        EXPECT_EQ(first[2], 1);
        int16_t regions = pathing_data->region_count;
        // Drops the live pathing data and sets the records up anew, so that the checks below see
        // what the load restored.
        free_pathing_data();
        ASSERT_TRUE(init_path_records());
        ASSERT_TRUE(load_pathing(first.data(), first.size())) << pathing_save_error();
        EXPECT_EQ(pathing_data->region_count, regions);
        // Record 1 was taken before the save, so the restored free list has to start at record 2.
        EXPECT_EQ(path_free_head, 2);
        EXPECT_EQ(path_records[used - 1].point_count, 5);
        for (int i = 0; i < pathing_data->region_count; ++i) {
            // A short neighbour list lives inside the region itself, and its pool pointer has to
            // stay null after a load.
            if (pathing_data->regions[i].neighbor_count <= kInlineNeighbors) {
                EXPECT_EQ(pathing_data->regions[i].neighbors, nullptr) << "region " << i;
            }
        }
        EXPECT_EQ(save_now(), first);
        EXPECT_EQ(path_points(200, 300, 460, 150), before);
    }
}

TEST(PathSave, ChunkWithoutContoursLoadsAndSearchesInTheOpen) {
    PathRecordTable records;
    PathTestMap     map(32, 24);
    BuiltPathMap    built(map);
    ASSERT_TRUE(built.built);
    std::vector<uint8_t> chunk = save_now();
    // Drop the contours: clear the flag and cut the contour bytes out.
    uint32_t             data_end = 8 + kPathingClassicDataSize;
    std::vector<uint8_t> bare(chunk.begin(), chunk.begin() + data_end);
    // The records are the last part of the chunk, so they are copied by counting back from the
    // end: capacity times 128 bytes.
    bare.insert(bare.end(), chunk.end() - static_cast<long>(path_record_capacity) * 128, chunk.end());
    bare[2] = 0;
    ASSERT_TRUE(load_pathing(bare.data(), bare.size())) << pathing_save_error();
    EXPECT_EQ(pathing_data->contours, nullptr);
    // The size to save depends on whether contours are present, so it must now match the shortened
    // chunk.
    EXPECT_EQ(pathing_save_size(), bare.size());
    std::vector<uint32_t> points = path_points(100, 100, 140, 120);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points[0], pack_point(140, 120));
}

TEST(PathSave, CraftedChunksAreRefused) {
    PathRecordTable records;
    PathTestMap     map(48, 32);
    shape_obstacles(map);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const std::vector<uint8_t> good = save_now();
    ASSERT_TRUE(load_pathing(good.data(), good.size()));
    // Tile entries are 16-bit and start after the header and 12 bytes of counts and cursors, so
    // tile 40 sits at 20 + 2 * 40 = 100.
    const size_t tiles    = 8 + 12;
    const size_t regions  = 8 + 281084;
    const size_t contours = 8 + kPathingClassicDataSize;
    // Writes the low byte first, as the chunk stores it: 5001 is 0x1389 and becomes 0x89, 0x13.
    auto         put16    = [](std::vector<uint8_t>& c, size_t at, uint16_t v) {
        c[at]     = static_cast<uint8_t>(v);
        c[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](std::vector<uint8_t>& c, size_t at, uint32_t v) {
        put16(c, at, static_cast<uint16_t>(v));
        put16(c, at + 2, static_cast<uint16_t>(v >> 16));
    };
    struct Case {
        const char*                                name;
        std::function<void(std::vector<uint8_t>&)> craft;
    } cases[] = {
        {"too short", [](std::vector<uint8_t>& c) { c.resize(7); }},
        {"cut in the data", [](std::vector<uint8_t>& c) { c.resize(4000); }},
        {"cut in the records", [](std::vector<uint8_t>& c) { c.pop_back(); }},
        {"unknown format", [&](std::vector<uint8_t>& c) { put16(c, 0, 15); }},
        {"large form on a classic map", [&](std::vector<uint8_t>& c) { put16(c, 0, kPathingFormatLarge); }},
        {"free record past the table", [&](std::vector<uint8_t>& c) { put32(c, 4, 1025); }},
        {"no regions", [&](std::vector<uint8_t>& c) { put16(c, 8, 0); }},
        {"more regions than the classic capacity", [&](std::vector<uint8_t>& c) { put16(c, 8, 5001); }},
        {"pool cursor past the pool", [&](std::vector<uint8_t>& c) { put32(c, 12, 10001); }},
        {"split cursor past the records", [&](std::vector<uint8_t>& c) { put32(c, 16, 25001); }},
        {"tile naming a missing region", [&](std::vector<uint8_t>& c) { put16(c, tiles + 2 * 40, 4000); }},
        {"tile naming a missing split",
         [&](std::vector<uint8_t>& c) { put16(c, tiles + 2 * 40, 0x2000 + 9000); }},
        {"neighbour list outside the pool",
         [&](std::vector<uint8_t>& c) { put32(c, regions + 64 + 12, 79999); }},
        {"neighbour naming a missing region",
         [&](std::vector<uint8_t>& c) { put16(c, regions + 64 + 44, 4999); }},
        {"inline list too long",
         [&](std::vector<uint8_t>& c) {
             // An all-ones pool offset means the list is inline. Inline ids start at byte 44 of a
             // 64-byte region, leaving room for at most ten 16-bit ids, so a count of 40 would run
             // into the regions after it.
             put32(c, regions + 64 + 12, 0xFFFFFFFF);
             c[regions + 64 + 7] = 40;
         }},
        {"contour count beyond the bytes", [&](std::vector<uint8_t>& c) { put16(c, contours + 16, 0xFFFF); }},
        {"contour of the wrong direction", [&](std::vector<uint8_t>& c) { c[contours + 56 + 6] = 3; }},
        {"free list that loops",
         [&](std::vector<uint8_t>& c) {
             size_t records = c.size() - 1024 * 128;
             // The list starts at record 1 and record 1 names itself as the next, so following it
             // would never end.
             put32(c, 4, 1);
             put32(c, records, 1);
         }},
        {"record holding too much",
         [&](std::vector<uint8_t>& c) {
             size_t records = c.size() - 1024 * 128;
             // Starting the free list at 2 leaves record 1 counted as in use, so its two list
             // lengths matter; together they need more than a record can hold.
             put32(c, 4, 2);
             c[records + 28] = 40;
             c[records + 30] = 20;
         }},
    };
    // A mark in the live records: a refused chunk drops the pathing data but must leave these as
    // they were.
    path_records[5].delay = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> chunk = good;
        c.craft(chunk);
        EXPECT_FALSE(load_pathing(chunk.data(), chunk.size()));
        EXPECT_STRNE(pathing_save_error(), "");
        EXPECT_EQ(pathing_data, nullptr);
        EXPECT_EQ(path_records[5].delay, 77) << "the running records were touched";
    }
    EXPECT_FALSE(load_pathing(nullptr, 100));
    // A run of refusals must not stop a good chunk from loading afterwards.
    ASSERT_TRUE(load_pathing(good.data(), good.size()));
}

// A classic map may split more tiles than the classic form keeps; saving part of them would restore another
// map, so the save is refused instead.
TEST(PathSave, ClassicFormThatCannotHoldTheMapIsNotWritten) {
    PathRecordTable records;
    PathTestMap     map(200, 160);
    for (int ty = 0; ty < 150; ++ty) {
        for (int tx = 0; tx < 200; ++tx) {
            // One blocked mini-tile inside each tile makes it partly blocked, so 150 rows of 200
            // give 30,000 split tiles, over the 25,000 the classic form keeps.
            map.set_minis(tx * 4 + 1, ty * 4 + 1, tx * 4 + 2, ty * 4 + 2, false);
        }
    }
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    ASSERT_GT(pathing_data->split_cursor - pathing_data->splits, 25000);
    std::vector<uint8_t> chunk(pathing_save_size());
    EXPECT_FALSE(save_pathing(chunk.data(), chunk.size()));
    EXPECT_STREQ(pathing_save_error(), "the pathing data does not fit the classic saved form");
    EXPECT_FALSE(save_pathing(chunk.data(), 100));
}

// Damaged chunks: whatever a load accepts must then be safe to search in.
TEST(PathSave, DamagedChunksNeverReadOutsideTheirTables) {
    PathRecordTable records;
    PathTestMap     map(48, 32);
    shape_obstacles(map);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const std::vector<uint8_t> good  = save_now();
    uint32_t                   state = 12345;
    // A fixed seed makes every run damage the same bits. The shift drops the low bits, which
    // repeat after very few steps in a generator of this kind.
    auto                       next  = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // Bytes that matter most: the header, the first tiles, the first regions and the contour header.
    const size_t hot[]    = {0, 8, 20, 8 + 281084, 8 + 281084 + 64, 8 + kPathingClassicDataSize};
    int          accepted = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> chunk = good;
        for (int k = 0; k < 4; ++k) {
            size_t base = hot[next() % 6];
            // The remainder keeps the offset inside the chunk, since 96 bytes past a base could
            // otherwise run over the end.
            size_t at   = (base + next() % 96) % chunk.size();
            chunk[at] ^= static_cast<uint8_t>(1u << (next() % 8));
        }
        if (!load_pathing(chunk.data(), chunk.size())) {
            continue;
        }
        ++accepted;
        PathSearch s;
        init_search_for_points(&s, 200, 300, 460, 150, kSmallUnit);
        start_path_search(&s);
        EXPECT_LE(s.point_count, kPathPointsMax);
        EXPECT_LE(s.region_count, kPathChainMax);
    }
    // Without at least one accepted chunk the search checks above would never have run.
    EXPECT_GT(accepted, 0);
}

// The large form keeps a square of 1,024 tiles a side: a map of 257 by 64 has its tiles at the start of
// each of its first 64 rows, and what the square holds past them is never the map's.
TEST(PathSave, OnlyTheMapsTilesOfTheLargeSquareAreRead) {
    PathRecordTable records;
    PathTestMap     map(257, 64);
    shape_obstacles(map);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const std::vector<uint8_t> good = save_now();
    ASSERT_EQ(good[0] | (good[1] << 8), kPathingFormatLarge);
    const size_t tiles = 8 + 12;
    const size_t row   = 2 * 1024;
    struct Case {
        const char* name;
        size_t      x, y;
        bool        taken;
    } cases[] = {
        {"the map's first tile", 0, 0, false},        {"the last tile of the map's first row", 256, 0, false},
        {"the map's last tile", 256, 63, false},      {"past the map's right edge", 257, 0, true},
        {"the square's last column", 1023, 10, true}, {"below the map's last row", 0, 64, true},
        {"the square's last tile", 1023, 1023, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> chunk = good;
        // Rows are 1,024 entries apart whatever the map's width: tile (256, 63) is at 20 + 63 *
        // 2048 + 512 = 129556.
        const size_t         at    = tiles + c.y * row + 2 * c.x;
        chunk[at]                  = 0xA0;  // a region far past the map's count
        chunk[at + 1]              = 0x0F;
        ASSERT_EQ(load_pathing(chunk.data(), chunk.size()), c.taken) << pathing_save_error();
        if (c.taken) {
            // Bytes outside the map are not carried along either: saving again gives the undamaged
            // chunk.
            EXPECT_EQ(save_now(), good);
        }
        // A refused load leaves no pathing data, so the good chunk is put back before the next
        // case.
        ASSERT_TRUE(load_pathing(good.data(), good.size())) << pathing_save_error();
    }
}

TEST(PathSave, ChunkOfAClassicMapIsRefusedOnALargeOne) {
    PathRecordTable      records;
    std::vector<uint8_t> classic;
    {
        PathTestMap  map(32, 24);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built);
        classic = save_now();
    }
    PathTestMap  large(257, 64);
    BuiltPathMap built(large);
    ASSERT_TRUE(built.built);
    EXPECT_FALSE(load_pathing(classic.data(), classic.size()));
}

}  // namespace
