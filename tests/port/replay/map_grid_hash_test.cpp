// The map domain's hash of the map's grids (the tile flags, the tile values and the creep layer's replaced
// tiles): their blocks' digests are read again only where a writer marked, so after every writer the hash
// must be what a fresh read of the whole grids gives, and differ from the hash before the write.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/eud/port_eud.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

// Three blocks across, two down, the last ones short of a whole block each way.
constexpr int      kWidth = 80, kHeight = 40;
constexpr int32_t  kSet       = 34;
// The address at which the tile flags appear to a memory-address write; tile n answers at this
// base plus 4 * n.
constexpr uint32_t kEudFlags  = 0x20000000;
constexpr int      kBuilding  = 106;
constexpr uint32_t kSomeFlags = 0x00080000;

// Runs the map domain alone from its own seed. Blocks nobody marked are answered from their kept
// digests, so the result is only right if every writer before it marked what it touched.
uint64_t map_hash() {
    StateHasher hasher;
    hasher.seed = state_domain_seed(kDomainMap);
    hash_map_domain(&hasher);
    return hasher_finish(&hasher);
}

// The hash as a walk that kept no digest would give it: every block read again.
uint64_t fresh_map_hash() {
    // Marks every block, so a kept hash that is to be compared must be taken before this call.
    // Afterwards a forgotten mark no longer shows.
    note_map_grids_rewritten();
    return map_hash();
}

// The centre of a tile in pixels, 32 to a tile: tile 20 gives 656. Taking 16 off again gives the
// tile's first pixel.
int pixel(int tile_coordinate) {
    return tile_coordinate * 32 + 16;
}

class MapGridHash : public ::testing::Test {
protected:
    void SetUp() override {
        set_map_size(kWidth, kHeight);
        // The grids have room for the largest map, not just the 80 by 40 in play, so the swapped
        // size some tests set stays inside them.
        map_tile_flags.assign(kMapTilesMax, 0xFFFF);
        map_megatile_grid.assign(kMapTilesMax, 1);
        map_tile_grid.assign(kMapTilesMax, 0);
        for (size_t i = 0; i < map_tile_grid.size(); ++i) {
            // Neighbouring tiles differ, and 80 is no multiple of 7, so a row does not repeat the
            // one above: tile 0 holds 0x20, tile 80 holds 0x23. A digest read from the wrong place
            // would show.
            map_tile_grid[i] = static_cast<uint16_t>(0x20 + i % 7);
        }
        // The vectors were filled directly, which marks nothing; digests kept from an earlier test
        // must not answer for them.
        note_map_grids_rewritten();
        // Sixteen minitile flags for each of three megatiles, so megatile 1, which fills the whole
        // grid, has its entries.
        tileset.minitile_flags.assign(16 * 3, 0);
        tileset.megatile_count = 3;
        init_fog_data();
        init_creep_layer(map_tile_grid.data(), kWidth, kHeight, nullptr);
        engine_capacities.sprites = 50;
        engine_capacities.units   = 100;
        reset_sprites();
        reset_unit_table();
        // The placement box belongs to a table shared by the whole program, so TearDown puts the
        // old one back. The new one is 3 by 2 tiles at 32 pixels a tile.
        saved_box                          = units_dat_placement_box[kBuilding];
        units_dat_placement_box[kBuilding] = {96, 64};
    }
    void TearDown() override {
        units_dat_placement_box[kBuilding] = saved_box;
        drop_all_snapshots();
        // The item made by eud_write_tile points into map_tile_flags, so it goes before that
        // vector is emptied.
        eud_clear_items();
        free_creep_layer();
        free_fog_data();
        map_tile_flags.clear();
        map_megatile_grid.clear();
        map_tile_grid.clear();
        tileset.minitile_flags.clear();
        tileset.megatile_count = 0;
        set_map_size(0, 0);
        release_unit_table();
        reset_engine_capacities();
    }

    UnitPlacementBox saved_box{};
};

// Writes one tile's flags through the memory-address path instead of the vector, so that the path
// itself has to mark the block.
void eud_write_tile(int tile, uint32_t value) {
    // Each call registers the range afresh; a second call would otherwise add the same addresses
    // again.
    eud_clear_items();
    eud_add_item(eud_make_item(kEudFlags, reinterpret_cast<uint8_t*>(map_tile_flags.data()),
                               static_cast<uint32_t>(4 * kWidth * kHeight), "tile flags", false));
    eud_sort_items();
    // The item spans 4 * 80 * 40 = 12800 bytes, so the last tile, 3199, is its last dword at
    // offset 12796.
    EXPECT_TRUE(eud_write_dword(kEudFlags + 4 * static_cast<uint32_t>(tile), value, 0));
}

TEST_F(MapGridHash, EveryWriterOfTheGridsLeavesTheHashAFreshReadGives) {
    struct Case {
        const char*           name;
        std::function<void()> write;
    };
    // The places sit on block borders, where too small a mark would show: tile (32, 32) starts a
    // block both ways, so a sight there reaches four blocks, and columns 62 to 65 cross the border
    // at 64. The rectangle at (-2, -2) covers only tile (0, 0) of the map.
    const Case cases[] = {
        {"a unit's sight on the ground", [] { apply_unit_sight(pixel(40), pixel(20), false, 1u << 2, 5); }},
        {"a unit's sight in the air", [] { apply_unit_sight(pixel(20), pixel(30), true, 1u << 3, 4); }},
        {"a sight across a block's corner",
         [] { apply_unit_sight(pixel(32), pixel(32), false, 1u << 4, 3); }},
        {"a sight clipped at the map's last corner",
         [] { apply_unit_sight(pixel(kWidth - 1), pixel(kHeight - 1), false, 1u << 5, 6); }},
        {"a sight clipped at the first corner",
         [] { apply_unit_sight(pixel(0), pixel(0), true, 1u << 6, 6); }},
        {"the vision frame's fog", [] { refresh_reveal_flags(); }},
        {"a new map's fog", [] { init_fog_data(); }},
        {"flags set over a rectangle", [] { set_tile_flags_rect(62, 33, 4, 3, kSomeFlags); }},
        {"flags set past the map's edge", [] { set_tile_flags_rect(-2, -2, 3, 3, kSomeFlags); }},
        {"a building's footprint",
         [] { mark_building_footprint_at(unit_by_index(3), pixel(33) - 16, pixel(31) - 16); }},
        {"creep added", [] { add_creep_at(70, 35); }},
        {"creep added on a block's first tile", [] { add_creep_at(64, 32); }},
        {"a memory-address write of the last tile", [] { eud_write_tile(kWidth * kHeight - 1, 0x1234); }},
        {"a memory-address write inside a block", [] { eud_write_tile(33 * kWidth + 45, 0x00450000); }},
    };
    // The footprint cases take their size from this type's placement box, the one SetUp replaced.
    unit_by_index(3)->unit_type = kBuilding;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grids as a vision frame leaves them, with some sight on them, and a hash that kept its digests.
        refresh_reveal_flags();
        // Gives the vision frame's case something to change, since it calls refresh_reveal_flags
        // again right after this. Its bit differs from those of the cases' own sights.
        apply_unit_sight(pixel(10), pixel(10), false, 1u << 1, 7);
        // Also brings the digests up to date, so the next hash depends on the marks of the case's
        // writer alone.
        const uint64_t before = map_hash();
        c.write();
        const uint64_t kept = map_hash();
        EXPECT_NE(kept, before) << "the write changed tiles the hash did not see";
        // A writer that marks nothing fails the check above; one that marks only some of the
        // blocks it changed passes that and fails here.
        EXPECT_EQ(kept, fresh_map_hash());
        EXPECT_EQ(map_hash(), kept) << "a second read with nothing written";
    }
}

TEST_F(MapGridHash, TheWritersThatTakeSomethingAwayAreSeenToo) {
    struct Case {
        const char*           name;
        std::function<void()> put;
        std::function<void()> take;
        bool                  restores;  // the tiles come back as they were (creep leaves its ground's flags)
    };
    const Case cases[] = {
        {"creep removed", [] { add_creep_at(5, 36); }, [] { remove_creep_at(5, 36); }, false},
        {"flags cleared", [] { set_tile_flags_rect(30, 0, 5, 5, kSomeFlags); },
         [] { clear_tile_flags_rect(30, 0, 5, 5, kSomeFlags); }, true},
        {"a building's footprint cleared",
         [] { mark_building_footprint_at(unit_by_index(3), pixel(70), pixel(20)); },
         [] { clear_building_footprint_at(unit_by_index(3), pixel(70), pixel(20)); }, true},
    };
    unit_by_index(3)->unit_type = kBuilding;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state the previous case left, not a bare map: removed creep leaves its flags behind,
        // so each case measures its own starting point.
        const uint64_t empty = map_hash();
        c.put();
        const uint64_t put = map_hash();
        EXPECT_NE(put, empty);
        EXPECT_EQ(put, fresh_map_hash());
        c.take();
        const uint64_t taken = map_hash();
        EXPECT_NE(taken, put);
        EXPECT_EQ(taken, fresh_map_hash());
        if (c.restores) {
            EXPECT_EQ(taken, empty) << "the grids as they were hash as they did";
        }
    }
}

TEST_F(MapGridHash, GridsThatDifferInOneTileHashDifferently) {
    struct Case {
        const char* name;
        int32_t     grid;
        int         column;
        int         row;
    };
    const Case cases[] = {{"flags, first tile", kMapGridFlags, 0, 0},
                          {"flags, a block's last column", kMapGridFlags, 31, 5},
                          {"flags, the map's last tile", kMapGridFlags, kWidth - 1, kHeight - 1},
                          {"tiles, a short block", kMapGridTiles, 70, 39},
                          {"tiles, a block's first row", kMapGridTiles, 40, 32},
                          {"creep, the middle", kMapGridCreep, 40, 20},
                          {"creep, the last tile", kMapGridCreep, kWidth - 1, kHeight - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t whole       = map_hash();
        // Row by row over the map's width: column 31 of row 5 is tile 5 * 80 + 31 = 431.
        const size_t   tile        = static_cast<size_t>(c.row) * kWidth + static_cast<size_t>(c.column);
        size_t         creep_bytes = 0;
        uint16_t*      creep       = get_creep_tile_grid(&creep_bytes);
        // Two bytes a tile for the map in play, 6400 in all. The test stops here otherwise,
        // because flip indexes this grid by tile.
        ASSERT_EQ(creep_bytes, 2u * kWidth * kHeight);
        // An exclusive or undoes itself, so the second call puts the tile back exactly. The flag
        // bit used is not the display bit, which the hash leaves out.
        const auto flip = [&] {
            if (c.grid == kMapGridFlags) {
                map_tile_flags[tile] ^= 0x01000000;
            } else if (c.grid == kMapGridTiles) {
                map_tile_grid[tile] ^= 0x0100;
            } else {
                creep[tile] ^= 0x0100;
            }
            // These writes go straight to the memory, so the mark is made by hand. Both corners
            // are inclusive: the same tile twice marks its one block.
            note_map_rect_written(c.grid, c.column, c.row, c.column, c.row);
        };
        flip();
        EXPECT_NE(map_hash(), whole);
        flip();
        EXPECT_EQ(map_hash(), whole) << "the same tiles again hash as before";
    }
}

// The hash of a read that kept nothing at all: another map size has every digest made again from the
// grids, and the bytes they were made from taken anew.
uint64_t renewed_map_hash() {
    set_map_size(kHeight, kWidth);
    // The result is not needed, but the hash must run at the swapped size; otherwise the old size
    // would return before anything was read under the other.
    map_hash();
    set_map_size(kWidth, kHeight);
    return map_hash();
}

// A marked block whose bytes are those its digest was made from keeps its digest; one whose bytes differ is
// read again, and so is one put back as it was. At the first tile, a block's last column, the second block
// and the short last block, in the tile flags and the tile values.
TEST_F(MapGridHash, AMarkedBlockIsDigestedAgainOnlyWhereItsBytesDiffer) {
    struct Grid {
        const char* name;
        int32_t     grid;
        // An exclusive or despite its name, so adding the same value twice restores the tile.
        void (*add)(size_t tile, uint32_t value);
    };
    const Grid grids[] = {
        {"tile flags", kMapGridFlags, [](size_t t, uint32_t v) { map_tile_flags[t] ^= v << 8; }},
        {"tiles", kMapGridTiles,
         [](size_t t, uint32_t v) { map_tile_grid[t] = static_cast<uint16_t>(map_tile_grid[t] ^ v); }},
    };
    // Tile 432 is column 32 of row 5, in the second block; tile 3199 is column 79 of row 39, in
    // the short corner block.
    const size_t tiles[] = {0, 31, 32 + 5 * kWidth, static_cast<size_t>(kWidth * kHeight - 1)};
    for (const Grid& g : grids) {
        for (const size_t tile : tiles) {
            SCOPED_TRACE(testing::Message() << g.name << ", tile " << tile);
            const uint64_t whole = map_hash();
            note_map_tile_written(g.grid, tile);
            EXPECT_EQ(map_hash(), whole) << "written back as it was";
            g.add(tile, 0x11);
            note_map_tile_written(g.grid, tile);
            const uint64_t changed = map_hash();
            EXPECT_NE(changed, whole);
            g.add(tile, 0x11);
            note_map_tile_written(g.grid, tile);
            // The bytes are again those of the first digest, but the kept digest is of the changed
            // ones. Had the reading in between not renewed the bytes compared against, the block
            // would look unchanged and keep the wrong digest.
            EXPECT_EQ(map_hash(), whole) << "put back";
            g.add(tile, 0x11);
            note_map_tile_written(g.grid, tile);
            EXPECT_EQ(map_hash(), changed) << "changed again";
            EXPECT_EQ(renewed_map_hash(), changed);
            g.add(tile, 0x11);
            note_map_tile_written(g.grid, tile);
            EXPECT_EQ(map_hash(), whole) << "put back again";
            EXPECT_EQ(renewed_map_hash(), whole);
        }
    }
}

TEST_F(MapGridHash, OnlyTheDisplayBitOfTheFlagsIsLeftOut) {
    const uint64_t whole = map_hash();
    map_tile_flags[7] |= 0x40000000;
    // Without the mark the block would not be read, and the equality below would say nothing about
    // the bit.
    note_map_tile_written(kMapGridFlags, 7);
    EXPECT_EQ(map_hash(), whole);
    map_tile_flags[7] |= 0x80000000;
    note_map_tile_written(kMapGridFlags, 7);
    EXPECT_NE(map_hash(), whole);
}

TEST_F(MapGridHash, ALineOfTilesMarksEveryBlockItCrosses) {
    // Tiles 30 .. 90 run from the first block across the second and onto the next row.
    const uint64_t whole = map_hash();
    for (size_t tile = 30; tile < 90; ++tile) {
        map_tile_flags[tile] ^= 0x00100000;
    }
    // The end is exclusive, as in the loop. Tile 89 is column 9 of row 1, so the line passes
    // through all three blocks of row 0 and returns to the first; marking only between the end
    // tiles' columns would miss the rest.
    note_map_tiles_written(kMapGridFlags, 30, 90);
    EXPECT_EQ(map_hash(), fresh_map_hash());
    EXPECT_NE(map_hash(), whole);
}

TEST_F(MapGridHash, AnotherMapSizeReadsTheGridsAgain) {
    const uint64_t wide = map_hash();
    // The same 3200 tiles, now two blocks across and three down: tile 40 moves from column 40 of
    // row 0 to column 0 of row 1. Nothing is marked by hand here; the change of size has to be
    // enough.
    set_map_size(kHeight, kWidth);
    const uint64_t tall = map_hash();
    EXPECT_NE(tall, wide);
    EXPECT_EQ(tall, fresh_map_hash());
    set_map_size(kWidth, kHeight);
    EXPECT_EQ(map_hash(), wide);
}

TEST_F(MapGridHash, ARewindLaysTheGridsDownAndTheHashFollows) {
    apply_unit_sight(pixel(20), pixel(20), false, 1u << 2, 6);
    add_creep_at(10, 10);
    const uint64_t at_take = map_hash();
    take_snapshot(kSet, 0);
    ASSERT_TRUE(has_snapshot(kSet, 0));
    apply_unit_sight(pixel(60), pixel(30), false, 1u << 3, 6);
    add_creep_at(50, 30);
    remove_creep_at(10, 10);
    set_tile_flags_rect(0, 35, 10, 5, kSomeFlags);
    // The rewind proves something only if the writes since the snapshot changed the hash.
    ASSERT_NE(map_hash(), at_take);
    ASSERT_EQ(restore_snapshot(kSet, 0, false), 0);
    // Asked before the fresh read, which marks everything: this shows the restore marked what it
    // laid down, the next that the grids themselves are back.
    EXPECT_EQ(map_hash(), at_take);
    EXPECT_EQ(fresh_map_hash(), at_take);
}

}  // namespace
