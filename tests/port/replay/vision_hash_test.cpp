// The map domain's hash of the extended players' vision: the grids' block digests are read again only where
// something wrote, so every writer must leave the hash what a fresh read of the whole grids gives; the units'
// masks are read only inside their extent, so the hash depends on the masks alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/game/port_vision.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/svc/svc_modes.h"
#include "tests/support/temp_folder.h"

namespace {

// Wide enough that a row spans more than one block of the grids' digests.
constexpr int     kWidth = 96, kHeight = 64;
constexpr int32_t kSet = 33;

// A new hasher with the same domain seed for every call, so two results differ only when what the
// map domain feeds in differs. Besides giving a number, the call leaves the kept block digests up
// to date, which the tests use to set a starting point.
uint64_t map_hash() {
    StateHasher hasher;
    hasher.seed = state_domain_seed(kDomainMap);
    hash_map_domain(&hasher);
    return hasher_finish(&hasher);
}

// The hash as a walk that kept no digest would give it: every block read again.
uint64_t fresh_map_hash() {
    // Marking comes first, or the kept digests would be used again. Afterwards the digests are
    // new, so a writer that forgot to note its change can no longer be caught: compare a plain
    // map_hash() before calling this.
    mark_extended_grids_changed();
    return map_hash();
}

// The middle of a 32-pixel tile, as the sight functions are given pixels here and not tiles: tile
// 40 gives 40 * 32 + 16 = 1296.
int pixel(int tile_coordinate) {
    return tile_coordinate * 32 + 16;
}

class VisionHash : public ::testing::Test {
protected:
    void SetUp() override {
        extended_players_enabled = true;
        set_map_size(kWidth, kHeight);
        map_tile_flags.assign(kMapTilesMax, 0xFFFF);
        map_megatile_grid.assign(kMapTilesMax, 1);
        map_tile_grid.assign(kMapTilesMax, 0);
        // Sixteen flags for each of the three megatiles. The map above uses megatile 1 throughout,
        // so its entries 16 to 31 lie inside the table.
        tileset.minitile_flags.assign(16 * 3, 0);
        tileset.megatile_count = 3;
        init_fog_data();
        // The capacities are set before the tables are reset, so that the resets run under them.
        // 400 units makes index 400, used below, the last one.
        engine_capacities.sprites = 50;
        engine_capacities.units   = 400;
        reset_sprites();
        reset_unit_table();
        reset_extended_vision();
        for (int p = 0; p < kVisionPlayerCount; ++p) {
            reset_shared_vision(p);
        }
    }
    // Undoes the set-up's global state, since the next test in the process shares it. The unit
    // table is released while the capacities it was set up under still stand.
    void TearDown() override {
        drop_all_snapshots();
        extended_players_enabled = false;
        reset_extended_vision();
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
};

TEST_F(VisionHash, EveryWriterOfTheGridsLeavesTheHashAFreshReadGives) {
    struct Case {
        const char*           name;
        std::function<void()> write;
    };
    // Each case is a way of changing the grids. The first five go through functions that must note
    // their own changes; the last two write the tiles directly and so have to call the note
    // themselves.
    const Case cases[] = {
        {"a unit's sight on the ground",
         [] { apply_unit_sight_extended(pixel(40), pixel(30), false, vision_bit(20), 5); }},
        {"a unit's sight in the air",
         [] { apply_unit_sight_extended(pixel(90), pixel(60), true, vision_bit(64), 3); }},
        {"the vision frame's reset", [] { reset_extended_visibility(); }},
        {"the reveal of what is visible", [] { reveal_extended_grids(false); }},
        {"the reveal of the explored too", [] { reveal_extended_grids(true); }},
        {"a noted write of one tile of each grid",
         [] {
             // Row 50, column 70: tile 50 * 96 + 70 = 4870. The note takes a half-open range, so
             // 4870 to 4871 covers this one tile in both grids.
             const int tile = 50 * kWidth + 70;
             extended_fog_grid()[tile].low &= ~vision_bit(33).low;
             extended_unexplored_grid()[tile].low &= ~vision_bit(34).low;
             note_extended_grid_change(tile, tile + 1);
         }},
        {"a noted write of the last tile",
         [] {
             // Tile 96 * 64 - 1 = 6143, where the range's end equals the tile count, the largest
             // end a note on this map can have.
             const int tile                 = kWidth * kHeight - 1;
             extended_fog_grid()[tile].high = 0;
             note_extended_grid_change(tile, tile + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grids as a vision frame leaves them, with some sight on them, and a hash that kept its digests.
        reset_extended_visibility();
        apply_unit_sight_extended(pixel(10), pixel(10), false, vision_bit(9) | vision_bit(40), 7);
        // This read brings the digests up to date, so whatever the case writes next is the one
        // change outstanding. Without it, blocks still marked from the set-up would be read again
        // anyway and hide a missing note.
        const uint64_t before = map_hash();
        c.write();
        const uint64_t kept = map_hash();
        // Guards the comparison below: had the write changed nothing, a stale digest and a fresh
        // one would agree and the case would prove nothing.
        EXPECT_NE(kept, before) << "the write changed tiles the hash did not see";
        // The kept hash was taken before this call, because the fresh read marks every block as
        // changed.
        EXPECT_EQ(kept, fresh_map_hash());
        EXPECT_EQ(map_hash(), kept) << "a second read with nothing written";
    }
}

TEST_F(VisionHash, TwoGridsThatDifferInOneTileHashDifferently) {
    struct Case {
        const char* name;
        int         grid;
        int         tile;
        int         player;
    };
    // The tiles lie on both sides of the first block boundary and at both ends of the map, where a
    // range rounded wrongly to blocks would miss the write.
    const Case cases[] = {{"not visible, first tile", 0, 0, 8},
                          {"not visible, a block's last tile", 0, kGridBlockTiles - 1, 64},
                          {"not explored, a block's first tile", 1, kGridBlockTiles, 12},
                          {"not explored, the map's last tile", 1, kWidth * kHeight - 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same reset grids, in which the player's bit is set; clearing
        // it is therefore a real change.
        reset_extended_vision();
        const uint64_t whole = map_hash();
        VisionMask128* grid  = c.grid == 0 ? extended_fog_grid() : extended_unexplored_grid();
        grid[c.tile]         = grid[c.tile] & ~vision_bit(c.player);
        note_extended_grid_change(c.tile, c.tile + 1);
        const uint64_t cleared = map_hash();
        EXPECT_NE(cleared, whole);
        // Putting the bit back needs a note as well, or the digest of the cleared tile would
        // remain. Equality with the first hash shows that it depends on the contents and not on
        // how many writes led there.
        grid[c.tile] = grid[c.tile] | vision_bit(c.player);
        note_extended_grid_change(c.tile, c.tile + 1);
        EXPECT_EQ(map_hash(), whole) << "the same tiles again hash as before";
    }
}

TEST_F(VisionHash, ARewindLaysTheGridsAndMasksDownAndTheHashFollows) {
    apply_unit_sight_extended(pixel(20), pixel(20), false, vision_bit(30), 6);
    set_unit_blind_bit(unit_by_index(5), 44);
    const uint64_t at_take = map_hash();
    take_snapshot(kSet, 0);
    ASSERT_TRUE(has_snapshot(kSet, 0));
    // Changes after the snapshot touch both grids and a unit far from the first one, 390 against
    // 5, so the rewind has to take back tiles and masks alike.
    apply_unit_sight_extended(pixel(80), pixel(50), false, vision_bit(31), 6);
    reveal_extended_grids(true);
    set_unit_parasite_bit(unit_by_index(390), 50);
    ASSERT_NE(map_hash(), at_take);
    ASSERT_EQ(restore_snapshot(kSet, 0, false), 0);
    // The plain hash is checked first: it fails if the restore put the tiles back without marking
    // their blocks. The fresh read after it then checks the tiles themselves.
    EXPECT_EQ(map_hash(), at_take);
    EXPECT_EQ(fresh_map_hash(), at_take);
}

TEST_F(VisionHash, UnitMasksHashByTheirBitsWhereverTheyLie) {
    struct Case {
        const char* name;
        int         unit;
    };
    // Units sit at both ends of the table, and one far from either.
    const Case cases[] = {
        {"the first unit", 1}, {"a low unit", 30}, {"the middle", 200}, {"the last unit", 400}};
    // The hash with no unit mask written, the value each unit must return to once its masks are
    // cleared.
    const uint64_t none = map_hash();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = unit_by_index(c.unit);
        ASSERT_NE(unit, nullptr);
        struct Write {
            const char*                 what;
            std::function<void(CUnit*)> set;
        };
        const Write writes[] = {
            {"watcher", [](CUnit* u) { set_unit_parasite_bit(u, 70); }},
            {"blind", [](CUnit* u) { set_unit_blind_bit(u, 9); }},
            {"detection", [](CUnit* u) { set_unit_visibility_mask(u, vision_bit(40)); }},
        };
        // The three writes build up on one unit, and each hash is compared with the one before it,
        // so a mask kind left out of the hash fails at its own step.
        uint64_t previous = none;
        for (const Write& w : writes) {
            SCOPED_TRACE(w.what);
            w.set(unit);
            const uint64_t now = map_hash();
            EXPECT_NE(now, previous);
            previous = now;
        }
        // Cleared, the masks hash as masks never written, however far the extent reached.
        clear_unit_vision_marks(unit);
        // The detection mask is emptied through its own setter, next to the call that clears the
        // marks; the hash must then be back at the starting value before the next unit is tried.
        set_unit_visibility_mask(unit, {});
        EXPECT_EQ(map_hash(), none);
    }
    // The same bit on another unit is another state.
    set_unit_blind_bit(unit_by_index(3), 20);
    // Unit 3 is cleared before unit 4 gets the bit, so both states hold exactly one set bit and
    // differ just in whose it is.
    const uint64_t on_three = map_hash();
    clear_unit_vision_marks(unit_by_index(3));
    set_unit_blind_bit(unit_by_index(4), 20);
    EXPECT_NE(map_hash(), on_three);
}

TEST_F(VisionHash, ASavedAndLoadedVisionHashesAsTheOneSaved) {
    apply_unit_sight_extended(pixel(60), pixel(12), false, vision_bit(15) | vision_bit(64), 8);
    // Masks on units 2, 150 and 398 spread the saved data over nearly the whole table, with a
    // different kind of mask on each.
    set_unit_blind_bit(unit_by_index(2), 12);
    set_unit_parasite_bit(unit_by_index(398), 65);
    set_unit_visibility_mask(unit_by_index(150), vision_bit(3) | vision_bit(50));
    const uint64_t           saved = map_hash();
    test_support::TempFolder folder;
    const std::string        path = folder.path() + "/vision.bin";
    std::FILE*               file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(save_extended_vision(file), 1);
    // Closing flushes the buffered bytes, so the file is complete before it is opened again for
    // reading.
    std::fclose(file);
    // Another game's vision in between: the load must bring back every block and mask, the extent too.
    reset_extended_vision();
    apply_unit_sight_extended(pixel(5), pixel(60), false, vision_bit(22), 4);
    // Makes sure the hash has really moved away, so that the match after loading can come from
    // nothing but the load.
    ASSERT_NE(map_hash(), saved);
    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_EQ(load_extended_vision(file, &error), 1) << error;
    std::fclose(file);
    // Kept digests first, fresh read second: the first would show blocks the load filled without
    // marking, the second wrong contents.
    EXPECT_EQ(map_hash(), saved);
    EXPECT_EQ(fresh_map_hash(), saved);
}

}  // namespace
