// Comparing two dumps of one game: one changed record of each domain is named by its domain, table and
// slot; the same state agrees; damaged or missing dumps are errors, never differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/replay/port_state_dumps.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/temp_folder.h"

namespace {

// Starts a fight game, runs ten frames, then writes the live state to dump files and checks what
// they hold. One test changes single records and expects compare_state_dumps to name each; two set
// a record's fields by hand, build the expected bytes separately and look for them in the dumped
// words; the last damages files on disk. A dump's path is a prefix to which each domain adds a
// suffix such as ".U" or ".O". The tests edit the game's own tables in place, so a changed record
// has to be put back before the game is torn down.
class StateDumpGame : public fight_game::FightGame {
protected:
    // The base fixture comes first, then the map and random numbers, then start_game. Its result
    // is kept because end_game takes it; gtest runs TearDown even when the assertion here fails.
    void SetUp() override {
        fight_game::FightGame::SetUp();
        choose_map();
        enable_game_random(true);
        ready_ = start_game();
        ASSERT_EQ(ready_, 1);
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        for (int f = 0; f < 10; ++f) {
            run_headless_frames(1);
        }
    }
    void TearDown() override {
        stop_game_loop(4);
        set_game_clock(nullptr);
        enable_game_random(false);
        end_game(ready_);
        fight_game::FightGame::TearDown();
    }

    int ready_ = 0;
};

// Takes one dump as the base, then changes, dumps and undoes one record at a time, comparing each
// dump with that same base.
TEST_F(StateDumpGame, OneChangedRecordIsNamedByDomainTableAndSlot) {
    test_support::TempFolder folder;
    const std::string        before = folder / "before";
    ASSERT_TRUE(dump_state_words(before.c_str()));

    CUnit* unit = first_visible_unit();
    ASSERT_NE(unit, nullptr);
    const auto unit_slot   = static_cast<uint32_t>(unit - unit_table.records);
    int32_t    free_bullet = -1;
    // Searches from the top slot down for a bullet without a sprite. free_bullet stays -1 past
    // bullets that have one, and the first free slot ends the loop.
    for (int32_t i = bullet_table.capacity - 1; i >= 0 && free_bullet < 0; --i) {
        free_bullet = bullet_table.records[i].sprite == nullptr ? i : -1;
    }
    ASSERT_GE(free_bullet, 0);
    const int32_t last_node = order_pool.capacity - 1;
    // The map's grids are hashed by blocks of tiles: a tile in the second block of the first row is named by
    // that block's number. Their writers mark what they wrote, as the game's do.
    ASSERT_GE(map_size.width_tiles, 2 * kMapBlockSide);
    // Tile kMapBlockSide + 3 lies in row 0, three columns into the second block, so the slot
    // expected is 1. The width check above keeps it from wrapping into the next row.
    const size_t tile      = kMapBlockSide + 3;
    // Flipping a bit twice restores it, so one lambda serves as both change and undo, and the undo
    // marks the tile as written too.
    const auto   flip_flag = [tile] {
        map_tile_flags[tile] ^= 1u;
        note_map_tile_written(kMapGridFlags, tile);
    };
    const auto flip_tile = [tile] {
        map_tile_grid[tile] ^= 1u;
        note_map_tile_written(kMapGridTiles, tile);
    };

    // The undo must reverse the change exactly: the following cases and the last comparison all
    // use the first dump, so a leftover change would show up there.
    struct Case {
        const char*           what;
        std::function<void()> change;
        std::function<void()> undo;
        int32_t               domain;
        uint32_t              table;
        uint32_t              slot;
    };
    // The slot is not always the changed element's index. Player 1's minerals are expected under
    // slot 0, which stands for the table, and a sprite or image is expected under the slot of the
    // unit that owns it.
    const Case cases[] = {
        {"a unit's hit points", [&] { unit->hit_points += 1; }, [&] { unit->hit_points -= 1; }, kDomainUnits,
         kWalkUnits, unit_slot},
        {"a free bullet's speed", [&] { bullet_table.records[free_bullet].current_speed += 1; },
         [&] { bullet_table.records[free_bullet].current_speed -= 1; }, kDomainObjects, kWalkBullets,
         static_cast<uint32_t>(free_bullet)},
        {"a free order node", [&] { order_pool.records[last_node].target_x += 1; },
         [&] { order_pool.records[last_node].target_x -= 1; }, kDomainObjects, kWalkOrderNodes,
         static_cast<uint32_t>(last_node)},
        {"a tile's flags", flip_flag, flip_flag, kDomainMap, kWalkTileFlags, 1},
        {"a tile of the grid", flip_tile, flip_tile, kDomainMap, kWalkTiles, 1},
        {"a player's minerals, the first players' table", [] { player_minerals[1] += 1; },
         [] { player_minerals[1] -= 1; }, kDomainPlayers, kWalkPlayerTables, 0},
        {"a unit's sprite", [&] { unit->sprite->elevation += 1; }, [&] { unit->sprite->elevation -= 1; },
         kDomainSprites, kWalkUnitSprites, unit_slot},
        {"an image of a unit's sprite", [&] { unit->sprite->primary->frame += 1; },
         [&] { unit->sprite->primary->frame -= 1; }, kDomainSprites, kWalkUnitSprites, unit_slot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string after = folder / "after";
        c.change();
        ASSERT_TRUE(dump_state_words(after.c_str()));
        // The comparison works from the files alone, so the record can be restored before it runs.
        c.undo();
        const StateDumpDifference difference = compare_state_dumps(before, after);
        ASSERT_TRUE(difference.read) << difference.error;
        EXPECT_TRUE(difference.differs);
        EXPECT_EQ(difference.domain, c.domain);
        EXPECT_EQ(difference.table, c.table) << difference.text;
        EXPECT_EQ(difference.slot, c.slot) << difference.text;
        EXPECT_NE(difference.text.find(state_domain_name(c.domain)), std::string::npos) << difference.text;
        EXPECT_NE(difference.text.find(state_walk_table_name(c.table)), std::string::npos) << difference.text;
    }

    // A fresh dump after all the undos must match the first. This shows that the cases left
    // nothing behind and that taking dumps does not itself change the state.
    const std::string again = folder / "again";
    ASSERT_TRUE(dump_state_words(again.c_str()));
    const StateDumpDifference same = compare_state_dumps(before, again);
    EXPECT_TRUE(same.read) << same.error;
    EXPECT_FALSE(same.differs) << same.text;
}

// An order node is hashed as its 25-byte form: the links, order, reserved byte, type, target point and
// unit, little-endian at their widths, fed as a byte block (its length, then its words). Every byte of the
// form differs here, so a field at the wrong place or width shows.
TEST_F(StateDumpGame, AnOrderNodeIsHashedAsItsFieldsLittleEndianAtTheirWidths) {
    // Three nodes are the least that give this one two different neighbours, node - 1 and node -
    // 2.
    ASSERT_GE(order_pool.capacity, 3);
    const int32_t node = order_pool.capacity - 1;
    COrder&       o    = order_pool.records[node];
    const COrder  kept = o;
    o.prev             = &order_pool.records[node - 1];
    o.next             = &order_pool.records[node - 2];
    o.order_id         = 0xBEEF;
    o.reserved         = 0xA5;
    o.unit_type        = 0x1234;
    o.target_x         = static_cast<int32_t>(0x89ABCDEFu);
    o.target_y         = 0x7654321F;
    o.target_unit      = first_visible_unit();
    ASSERT_NE(o.target_unit, nullptr);
    // The 25 bytes are rounded up to four whole words, so the last 7 bytes stay zero, as the
    // padding of a block's final word does.
    uint8_t form[32] = {};
    // Links are hashed as the record's index plus one, not as addresses. With a capacity of 100,
    // node is 99: prev points at record 98 and is written as 99, next at record 97 and is written
    // as 98.
    plat::write_le32(form, static_cast<uint32_t>(node));
    plat::write_le32(form + 4, static_cast<uint32_t>(node - 1));
    plat::write_le16(form + 8, 0xBEEF);
    form[10] = 0xA5;
    // The fields are packed without alignment gaps, so this one starts at the odd offset 11: 4 + 4
    // + 2 + 1 bytes come before it.
    plat::write_le16(form + 11, 0x1234);
    plat::write_le32(form + 13, 0x89ABCDEFu);
    plat::write_le32(form + 17, 0x7654321Fu);
    plat::write_le32(form + 21, unit_index(o.target_unit));
    // The node's own slot comes first, then the block's length, then its four words: six in all.
    std::vector<uint64_t> expected = {static_cast<uint64_t>(node), 25};
    for (int w = 0; w < 4; ++w) {
        expected.push_back(plat::read_le64(form + 8 * w));
    }

    test_support::TempFolder folder;
    const std::string        dump = folder / "node";
    // The result is held until the node is restored. Asserting at once would leave the test on
    // failure with the made-up links still in the pool.
    const bool               made = dump_state_words(dump.c_str());
    o                             = kept;
    ASSERT_TRUE(made);
    std::vector<uint8_t> words, index;
    ASSERT_TRUE(plat::read_file(dump + ".O", words));
    ASSERT_TRUE(plat::read_file(dump + ".O" + kDumpIndexSuffix, index));
    bool found = false;
    // The index is a run of fixed-size marks, each with the table at byte 0, the slot at 4 and the
    // number of the record's first word at 8.
    for (size_t at = 0; at + kDumpMarkBytes <= index.size(); at += kDumpMarkBytes) {
        if (plat::read_le32(&index[at]) != kWalkOrderNodes ||
            plat::read_le32(&index[at + 4]) != static_cast<uint32_t>(node)) {
            continue;
        }
        // This counts words, not bytes: a record whose first word is 10 starts at byte 80. The
        // check below stops a wrong mark from causing a read past the end of the file.
        const uint64_t first = plat::read_le64(&index[at + 8]);
        ASSERT_LE((first + expected.size()) * 8, words.size());
        for (size_t w = 0; w < expected.size(); ++w) {
            EXPECT_EQ(plat::read_le64(&words[(first + w) * 8]), expected[w]) << "word " << w;
        }
        found = true;
    }
    // Without this, an index with no mark for the node would pass, since the loop would have
    // compared nothing.
    EXPECT_TRUE(found);
}

// An image of a unit's sprite is hashed as its 41-byte form, the fields little-endian at their widths and
// fed as a byte block: neighbours, id, draw function, direction, flags less the redraw mark, offsets, the
// script's header, position, return, animation and wait, frame set and frame, whether it has frames, the
// render and update routines and its sprite. Every byte of the form differs here.
TEST_F(StateDumpGame, AnImageIsHashedAsItsFieldsLittleEndianAtTheirWidths) {
    CUnit* unit = first_visible_unit();
    ASSERT_TRUE(unit != nullptr && unit->sprite != nullptr && unit->sprite->primary != nullptr);
    CImage&      image   = *unit->sprite->primary;
    const CImage kept    = image;
    image.image_id       = 0x0123;
    image.draw_function  = 9;  // drawn alike on every copy
    image.direction      = 0x1E;
    // The redraw mark is set in the live image but left out of the expected form, so the test
    // fails if the mark reaches the hash.
    image.flags          = static_cast<uint16_t>(0x4A50 | kImageRedraw);
    image.x_offset       = -3;
    image.y_offset       = -7;
    image.script         = IscriptState{0x11223344, 0x55667788, 0x99AABBCC, 0xDD, 0xEE};
    image.frameset       = 0xF00D;
    image.frame          = 0x0B0E;
    image.render_routine = 19;
    image.update_routine = 0x2C;
    // Passes over neighbours whose image_index is 0 and gives the first other index, or 0 at the
    // end of the list. If the next image has index 0 and the one after has 12, the result is 12.
    auto neighbour       = [&](bool forward) {
        for (const CImage* i = forward ? image.next : image.prev; i != nullptr;
             i               = forward ? i->next : i->prev) {
            if (image_index(i) != 0) {
                return static_cast<uint32_t>(image_index(i));
            }
        }
        return 0u;
    };
    uint8_t form[48] = {};
    plat::write_le32(form, neighbour(false));
    plat::write_le32(form + 4, neighbour(true));
    plat::write_le16(form + 8, 0x0123);
    form[10] = 9;
    form[11] = 0x1E;
    plat::write_le16(form + 12, 0x4A50);
    // The offsets take one byte each in two's complement: -3 is 256 - 3 = 0xFD and -7 is 256 - 7 =
    // 0xF9.
    form[14] = 0xFD;
    form[15] = 0xF9;
    plat::write_le32(form + 16, 0x11223344);
    plat::write_le32(form + 20, 0x55667788);
    plat::write_le32(form + 24, 0x99AABBCC);
    form[28] = 0xDD;
    form[29] = 0xEE;
    plat::write_le16(form + 30, 0xF00D);
    plat::write_le16(form + 32, 0x0B0E);
    // Only whether the pointer is set goes into the form, because an address may differ between
    // runs of the same game.
    form[34] = image.grp != nullptr ? 1 : 0;
    form[35] = 19;
    form[36] = 0x2C;
    plat::write_le32(form + 37, static_cast<uint32_t>(sprite_index(image.sprite)));
    // No slot leads here, unlike the order node: the length 41 comes first, then six words, the
    // last holding one byte of the form and seven zeros.
    std::vector<uint64_t> expected = {41};
    for (int w = 0; w < 6; ++w) {
        expected.push_back(plat::read_le64(form + 8 * w));
    }

    test_support::TempFolder folder;
    const std::string        dump = folder / "image";
    const bool               made = dump_state_words(dump.c_str());
    image                         = kept;
    ASSERT_TRUE(made);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::read_file(dump + ".S", bytes));
    std::vector<uint64_t> words(bytes.size() / 8);
    for (size_t w = 0; w < words.size(); ++w) {
        words[w] = plat::read_le64(&bytes[8 * w]);
    }
    // The seven words may stand anywhere in the sprites' dump, so this checks the image's form and
    // not its position.
    EXPECT_NE(std::search(words.begin(), words.end(), expected.begin(), expected.end()), words.end());
}

TEST_F(StateDumpGame, ADumpWithMoreWordsAndBrokenFilesAreToldApart) {
    test_support::TempFolder folder;
    const std::string        a = folder / "a";
    const std::string        b = folder / "b";
    ASSERT_TRUE(dump_state_words(a.c_str()));
    ASSERT_TRUE(dump_state_words(b.c_str()));

    // One more word at the end of the map's dump: the difference is where the shorter one ends.
    std::vector<uint8_t> map_words;
    ASSERT_TRUE(plat::read_file(b + ".M", map_words));
    // Counted before the extra word is added, so it is also that word's number counting from zero:
    // after 1000 words, the new one is word 1000.
    const uint64_t words = map_words.size() / 8;
    // The added word is zero, so only the file's length gives it away; treating the end of the
    // shorter dump as zeros would miss it.
    map_words.insert(map_words.end(), 8, 0);
    ASSERT_TRUE(plat::write_file_atomic(b + ".M", map_words.data(), map_words.size()));
    StateDumpDifference longer = compare_state_dumps(a, b);
    ASSERT_TRUE(longer.read) << longer.error;
    EXPECT_EQ(longer.domain, kDomainMap);
    EXPECT_EQ(longer.word, words);

    // A torn word, a torn index and a missing file are errors that name the file.
    struct Broken {
        const char* suffix;
        size_t      keep;
    };
    // 13 bytes are one whole word and five bytes of the next; 5 bytes are less than a single index
    // mark.
    for (const Broken& broken : {Broken{".U", 13}, Broken{".O.index", 5}}) {
        // Writes the dump afresh each round, clearing the damage done before, so that just one
        // file is broken when the two are compared.
        ASSERT_TRUE(dump_state_words(b.c_str()));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(plat::read_file(b + broken.suffix, bytes));
        // Makes sure that resize cuts the file and does not lengthen it.
        ASSERT_GE(bytes.size(), broken.keep);
        bytes.resize(broken.keep);
        ASSERT_TRUE(plat::write_file_atomic(b + broken.suffix, bytes.data(), bytes.size()));
        const StateDumpDifference torn = compare_state_dumps(a, b);
        EXPECT_FALSE(torn.read);
        EXPECT_FALSE(torn.differs);
        EXPECT_NE(torn.error.find(broken.suffix), std::string::npos) << torn.error;
    }
    // The dump is whole again before one index is removed. The players' words are still there, so
    // the lack of the index alone must be reported as an error.
    ASSERT_TRUE(dump_state_words(b.c_str()));
    std::remove((b + ".P.index").c_str());
    const StateDumpDifference missing = compare_state_dumps(a, b);
    EXPECT_FALSE(missing.read);
    EXPECT_NE(missing.error.find(".P.index"), std::string::npos) << missing.error;
}

}  // namespace
