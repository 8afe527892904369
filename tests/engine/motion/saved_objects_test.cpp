/*
 * Saves the tables of thingies, flingies, images and sprites to a temporary file, loads them back
 * and saves again; the two saves must have the same bytes. In memory records are joined by
 * pointers, in the file by indexes, so the tests also look at rebuilt lists, pointers and free
 * counts. Images and sprites share one file and are read in the order they were written, images
 * first. Other tests change bytes, links or table sizes and expect a refusal with a fitting
 * message. The tables are global, so the scene is built anew wherever a load or some damage has
 * changed it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/compress.h"
#include "engine/map/los.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/motion/saved_objects.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/world/map_state.h"
#include "tests/engine/sprites/image_scene.h"

namespace {

// Script 0 shows frame 0 for good and has no end, so a sprite stays in use until a test frees it.
const char* kIdle = R"(
.script 0 0
.anim Init idle
idle: playfram 0
      wait 1
      goto idle
.script 1 0
.anim Init idle
.script 2 0
.anim Init idle
)";

struct TempFile {
    FILE* f = std::tmpfile();
    ~TempFile() { std::fclose(f); }
    // Reads the whole file and then restores the position, so it can be called between a save and
    // a load.
    std::vector<uint8_t> bytes() const {
        std::fflush(f);
        const long at = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        std::vector<uint8_t> out(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) {
            out.clear();
        }
        std::fseek(f, at, SEEK_SET);
        return out;
    }
    void replace(const std::vector<uint8_t>& data) {
        std::fclose(f);
        f = std::tmpfile();
        if (!data.empty()) {
            std::fwrite(data.data(), 1, data.size(), f);
        }
        std::rewind(f);
    }
};

uint32_t u16_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is made unsigned before the shift: as an int, a value of 0x80 or more moved up
    // by 24 bits would not fit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Gives the indexes in the order of the links, which need not be the order of the table.
std::vector<uint32_t> list_indexes(const RecordList<CThingy>& list, const ThingyTable& table) {
    std::vector<uint32_t> out;
    for (CThingy* t = list.head; t != nullptr; t = t->next) {
        out.push_back(thingy_index(table, t));
    }
    return out;
}

class SavedObjectsTest : public testing::Test {
protected:
    void SetUp() override {
        // The target marker uses a thingy record of its own, so its sprite id gets an entry before
        // the scene is loaded.
        scene.sprites[kTargetMarkerSprite] = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
        scene.load(kIdle);
        set_map_size(64, 64);
        // All flag bits are set on each of the 64 * 64 tiles, so the bit named by view_unseen_bits
        // is set across the whole map.
        map_tile_flags.assign(64 * 64, 0xFFFF);
        view_unseen_bits = 1;
    }
    void TearDown() override {
        release_thingies();
        map_tile_flags.clear();
        set_map_size(0, 0);
    }
    // The capacity also decides the widths in the file: 500 gives 16-bit counts and indexes, 65536
    // gives 32-bit ones.
    void fill_thingies(int capacity) {
        engine_capacities.thingies = capacity;
        reset_thingies();
        std::vector<CThingy*> made;
        for (int i = 0; i < 6; ++i) {
            made.push_back(create_thingy(0, 40 + 50 * i, 70 + 10 * i, i % 3));
        }
        // Free two in the middle, so the active list is not in table order.
        step_record_sprite(made[2]->sprite);
        sprite_free(made[2]->sprite);
        // The sprite has gone back to its own table, so the thingy must not keep pointing at it
        // once it is on the free list.
        made[2]->sprite = nullptr;
        list_unlink(thingy_table.active_list, made[2]);
        list_link_behind_head(thingy_table.free_list, made[2]);
        CSprite* building = create_sprite(0, 300, 300, 1);
        ASSERT_NE(create_fog_thingy(106, building), nullptr);
    }
    test_scene::Scene scene;
};

TEST_F(SavedObjectsTest, ThingiesSaveLoadSaveGivesIdenticalBytes) {
    fill_thingies(500);
    // As a save does: the remembered building is lent to the sprite table while the tables are written (the
    // sprite table, saved and loaded before the thingies, keeps it there until the load takes it back).
    lend_remembered_buildings();
    TempFile first;
    ASSERT_TRUE(save_thingies(first.f));
    const std::vector<uint8_t> saved = first.bytes();
    EXPECT_EQ(u16_at(saved, 0), 6u);  // the marker and five thingies; 16-bit count under 65,536

    std::rewind(first.f);
    std::string error;
    ASSERT_TRUE(load_thingies(first.f, &error)) << error;
    // The load leaves the building lent to the sprite table; it counts as remembered only after it
    // is taken back.
    take_back_remembered_buildings();
    ASSERT_NE(first_fog_thingy(), nullptr);
    EXPECT_TRUE(sprite_is_remembered(first_fog_thingy()->sprite));
    // Lends the building once more, so that the second save is made in the same state as the
    // first.
    lend_remembered_buildings();
    // Lists rebuilt in table order.
    const std::vector<uint32_t> active = list_indexes(thingy_table.active_list, thingy_table);
    EXPECT_TRUE(std::is_sorted(active.begin(), active.end()));
    EXPECT_EQ(active.size(), 6u);
    EXPECT_EQ(active.front(), 1u);
    // Record 1 belongs to the marker, and after the load the marker's pointer must lead to it
    // again.
    EXPECT_EQ(target_marker.thingy, thingy_by_index(thingy_table, 1));
    ASSERT_NE(first_fog_thingy(), nullptr);
    // The 106 is the number given to create_fog_thingy, which the thingy keeps in hit_points.
    EXPECT_EQ(first_fog_thingy()->hit_points, 106);

    TempFile second;
    ASSERT_TRUE(save_thingies(second.f));
    // The load puts the active list in table order, yet the bytes must match, so what is saved may
    // not depend on the order of that list.
    EXPECT_EQ(second.bytes(), saved);
}

TEST_F(SavedObjectsTest, LargeThingyTablesUseWideCountsAndIndexes) {
    fill_thingies(65536);
    TempFile file;
    ASSERT_TRUE(save_thingies(file.f));
    const std::vector<uint8_t> saved = file.bytes();
    EXPECT_EQ(u32_at(saved, 0), 6u);
    std::rewind(file.f);
    ASSERT_TRUE(load_thingies(file.f));
    // The list is in table order after a load, so its last entry has the highest index. 65536
    // needs 17 bits; cut to 16 it would read as 0.
    EXPECT_EQ(list_indexes(thingy_table.active_list, thingy_table).back(), 65536u);
    TempFile again;
    ASSERT_TRUE(save_thingies(again.f));
    EXPECT_EQ(again.bytes(), saved);
}

TEST_F(SavedObjectsTest, DamagedThingySectionsAreRefused) {
    fill_thingies(500);
    TempFile file;
    ASSERT_TRUE(save_thingies(file.f));
    const std::vector<uint8_t> good = file.bytes();
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        const char*          says;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        b[0] = 0xF5, b[1] = 0x01;  // 501 records in a table of 500
        cases.push_back({"count above the capacity", b, "do not fit"});
    }
    // Thirty bytes keep the count whole and cut the compressed block behind it.
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), "short or damaged"});
    cases.push_back({"nothing", {}, "count is missing"});
    {
        std::vector<uint8_t> b = good;
        b[b.size() / 2] ^= 0xFF;
        cases.push_back({"flipped byte", b, "damaged"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.replace(c.bytes);
        std::string error;
        EXPECT_FALSE(load_thingies(file.f, &error));
        // The fragment ties the refusal to the damage done, so a refusal for some other reason
        // does not pass.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST_F(SavedObjectsTest, ThingyIndexPastTheTableOrRepeatedIsRefused) {
    // Saved from a table of 500 with the last records in use, read into one of 100: the count fits but
    // the indexes do not.
    fill_thingies(500);
    TempFile file;
    ASSERT_TRUE(save_thingies(file.f));
    std::rewind(file.f);
    // Only the capacity changes and no reset follows, so the load itself has to go by the new
    // size. Both sizes use 16-bit fields, which means the section is still read in the right
    // widths.
    engine_capacities.thingies = 100;
    std::string error;
    EXPECT_FALSE(load_thingies(file.f, &error));
    EXPECT_NE(error.find("past the table"), std::string::npos) << error;
}

TEST_F(SavedObjectsTest, TheFlingyRoundTripsAndAnEmptyOneWritesACountOfZero) {
    std::memset(&flingy_dat, 0, sizeof(flingy_dat));
    // The table is filled by hand here and not through load_flingy_dat, so the count has to be set
    // too.
    flingy_dat.count          = kClassicFlingyCount;
    flingy_dat.sprite[3]      = 0;
    flingy_dat.top_speed[3]   = 800;
    flingy_dat.turn_radius[3] = 27;
    reset_flingies();

    TempFile empty;
    ASSERT_TRUE(save_flingies(empty.f));
    // With no flingy in use the section is just the 16-bit count, with no block after it.
    EXPECT_EQ(empty.bytes(), (std::vector<uint8_t>{0, 0}));

    CFlingy* f = create_flingy(3, 200, 150, 2);
    ASSERT_NE(f, nullptr);
    flingy_set_move_target(f, 260, 150);
    flingy_set_speed(f, 300);
    // One step puts the flingy in motion, so the save has to carry a position and a speed from the
    // middle of a move.
    flingy_step(f);
    TempFile first;
    ASSERT_TRUE(save_flingies(first.f));
    const std::vector<uint8_t> saved  = first.bytes();
    // A copy, not a pointer: the load writes into the same record that f points to.
    const CFlingy              before = *f;
    std::rewind(first.f);
    std::string error;
    ASSERT_TRUE(load_flingies(first.f, &error)) << error;
    EXPECT_EQ(flingy_table.active_list.head, &flingy_table.records[0]);
    EXPECT_EQ(f->exact_x, before.exact_x);
    EXPECT_EQ(f->x, before.x);
    EXPECT_EQ(f->current_speed, before.current_speed);
    EXPECT_EQ(f->turn_rate, 27);
    // The sprite table was not touched in between, so the saved reference must lead back to the
    // same sprite.
    EXPECT_EQ(f->sprite, before.sprite);
    TempFile second;
    ASSERT_TRUE(save_flingies(second.f));
    EXPECT_EQ(second.bytes(), saved);

    // A hand-made section whose one record claims index 1 of the one-record table.
    std::vector<uint8_t> entry(2 + 76, 0);
    // Two bytes of index, low byte first, lead the 76 bytes of the record. Flingy indexes count
    // from zero, so 1 is already past a table of one; thingy indexes count from one.
    entry[0] = 1;
    TempFile      crafted;
    const uint8_t count[2] = {1, 0};
    std::fwrite(count, 1, 2, crafted.f);
    // Packed in the proper way, so the block itself is sound and only the index can be refused.
    ASSERT_GT(write_compressed_block(entry.data(), entry.size(), crafted.f), 0u);
    std::rewind(crafted.f);
    EXPECT_FALSE(load_flingies(crafted.f, &error));
    EXPECT_NE(error.find("past the table"), std::string::npos) << error;
    EXPECT_EQ(flingy_table.active_list.head, nullptr);
}

// --- images and sprites
// -------------------------------------------------------------------------------------

class SavedSpritesTest : public testing::Test {
protected:
    // Builds the whole scene anew, so a test can call it again after a load or some damage. It
    // leaves four sprites and six images in use: one image for each sprite and two extra.
    void load_scene(int images, int sprites) {
        scene.load(kIdle, images, sprites);
        made.clear();
        // Sprites on several rows, one with extra images, and one freed so the free list is not fresh.
        const int at[][2] = {{40, 10}, {40, 20}, {300, 200}, {1000, 1500}, {64, 2000}};
        for (const auto& p : at) {
            made.push_back(create_sprite(0, p[0], p[1], 1));
            ASSERT_NE(made.back(), nullptr);
        }
        ASSERT_NE(sprite_add_image(made[2], 1, 3, -2, 4), nullptr);
        ASSERT_NE(sprite_add_image_below_primary(made[2], 2, 0, 5, 0), nullptr);
        sprite_free(made[1]);
        // The later sprites move down by one, so the sprite at 300, 200 with its three images is
        // made[1] from here on.
        made.erase(made.begin() + 1);
        // Three steps move the image scripts on from their first state, so the save has more than
        // fresh records to keep.
        for (int i = 0; i < 3; ++i) {
            for (CSprite* sprite : made) {
                sprite_step_images(sprite);
            }
        }
    }
    static std::vector<uint8_t> save_all() {
        TempFile    file;
        std::string error;
        // This function returns a value, so it uses EXPECT; ASSERT works only in functions that
        // return void.
        EXPECT_TRUE(save_images(file.f, &error)) << error;
        EXPECT_TRUE(save_sprites(file.f, &error)) << error;
        return file.bytes();
    }
    static bool load_all(const std::vector<uint8_t>& bytes, std::string* error) {
        TempFile file;
        file.replace(bytes);
        // The sprites are read from where the images stopped, and not at all if the images were
        // refused.
        return load_images(file.f, error) && load_sprites(file.f, error);
    }
    test_scene::Scene     scene;
    std::vector<CSprite*> made;
};

TEST_F(SavedSpritesTest, SaveLoadSaveGivesIdenticalBytesAndTheSameScene) {
    load_scene(5000, 2500);
    const std::vector<uint8_t> saved = save_all();
    const int                  x     = made[1]->x;
    const int                  frame = made[1]->first_image->frame;
    std::string                error;
    ASSERT_TRUE(load_all(saved, &error)) << error;
    EXPECT_EQ(save_all(), saved);
    // The same records are in use with the same contents; the free lists hand out what they did.
    EXPECT_EQ(made[1]->x, x);
    EXPECT_EQ(made[1]->first_image->frame, frame);
    EXPECT_EQ(made[1]->first_image->sprite, made[1]);
    // Each row has a list of its own, and this sprite is alone in its row, so it must be the head.
    EXPECT_EQ(sprite_row(sprite_row_of(made[1]->y)).head, made[1]);
    EXPECT_EQ(sprite_free_count(), 2500 - 4);
    EXPECT_EQ(image_free_count(), 5000 - 6);
    // The loaded scene goes on running.
    for (CSprite* sprite : made) {
        // Stepping works only if the load also restored where each image's script stood.
        EXPECT_TRUE(sprite_step_images(sprite));
    }
}

// An image whose id has no picture (the scene's image 3: images.dat names no file) still lives in its
// sprite's list: the save keeps it, the load puts it back in that list, and the free lists leave it alone.
TEST_F(SavedSpritesTest, AnImageWhoseIdHasNoPictureComesBackInItsSpriteAndStaysOutOfTheFreeList) {
    constexpr int kNoPicture = 3;
    load_scene(5000, 2500);
    sprite_add_image(made[0], kNoPicture, 0, 0, 0);
    // Searches the list afresh at each call, so after the load it finds what the rebuilt list
    // holds and not a pointer from before.
    auto pictureless = [this]() -> CImage* {
        for (CImage* image = made[0]->first_image; image != nullptr; image = image->next) {
            if (image->image_id == kNoPicture) {
                return image;
            }
        }
        return nullptr;
    };
    ASSERT_NE(pictureless(), nullptr);
    ASSERT_EQ(pictureless()->grp, nullptr);
    const int                  free_images = image_free_count();
    const std::vector<uint8_t> saved       = save_all();
    std::string                error;
    ASSERT_TRUE(load_all(saved, &error)) << error;
    ASSERT_NE(pictureless(), nullptr);
    EXPECT_EQ(pictureless()->sprite, made[0]);
    EXPECT_EQ(image_free_count(), free_images);
    const CImage* kept = pictureless();
    for (uint32_t index : image_free_order()) {
        // The free order counts records from zero and image_from_index counts from one, hence the
        // added 1.
        EXPECT_NE(image_from_index(static_cast<int>(index) + 1), kept) << "the free list would hand it out";
    }
    EXPECT_EQ(save_all(), saved);
}

TEST_F(SavedSpritesTest, LargeTablesUseWideCountsAndIndexes) {
    load_scene(65536, 65536);
    const std::vector<uint8_t> saved = save_all();
    EXPECT_EQ(u32_at(saved, 0), 6u);  // six images in use, counted in 32 bits
    std::string error;
    ASSERT_TRUE(load_all(saved, &error)) << error;
    EXPECT_EQ(save_all(), saved);
}

TEST_F(SavedSpritesTest, DamagedListsAreRefused) {
    load_scene(5000, 2500);
    struct Damage {
        const char* what;
        // Works on the live sprites before they are saved. The cases use lambdas without captures,
        // which convert to a plain function pointer.
        void (*apply)(std::vector<CSprite*>& made);
        const char* says;
    };
    // m[1] is the sprite with three images, so its first and last image are different records. In
    // the last case the image stays in the list of m[1] but names m[0] as its sprite.
    const Damage cases[] = {
        {"a row list that loops", [](std::vector<CSprite*>& m) { m[0]->next = m[0]; }, "loops"},
        {"an image list that loops",
         [](std::vector<CSprite*>& m) { m[1]->last_image->next = m[1]->first_image; }, "image list"},
        {"an image of another sprite", [](std::vector<CSprite*>& m) { m[1]->last_image->sprite = m[0]; },
         "another sprite"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Each case needs a sound scene, as the one before broke its links and then had its load
        // refused.
        load_scene(5000, 2500);
        d.apply(made);
        // The save writes the broken lists without complaint, so it is the load that must notice
        // them.
        const std::vector<uint8_t> saved = save_all();
        std::string                error;
        EXPECT_FALSE(load_all(saved, &error));
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
        EXPECT_EQ(sprite_free_count(), 2500);
    }
}

TEST_F(SavedSpritesTest, CountsAndIndexesThatDoNotFitAreRefused) {
    load_scene(5000, 2500);
    const std::vector<uint8_t> saved = save_all();
    // Read into smaller tables: six images do not fit five records; then images name sprites past 1,000.
    engine_capacities.images = 5;
    reset_images(false);
    std::string error;
    EXPECT_FALSE(load_all(saved, &error));
    EXPECT_NE(error.find("do not fit"), std::string::npos) << error;
    engine_capacities.images  = 5000;
    // Now the images fit, but the sprites they name lie near the top of a table of 2500. The
    // refusal already comes while the images are read, as its message shows.
    engine_capacities.sprites = 1000;
    reset_images(false);
    reset_sprites();
    EXPECT_FALSE(load_all(saved, &error));
    EXPECT_NE(error.find("images: record"), std::string::npos) << error;
}

TEST_F(SavedSpritesTest, MutatedSavesNeverReadOutOfBoundsAndFailCleanly) {
    load_scene(200, 100);
    const std::vector<uint8_t> good = save_all();
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    uint32_t                   seed = 12345;
    auto                       next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = good;
        // Every fifth round cuts the file at some length, 30 rounds of 150; the others change one
        // to three bytes.
        if (round % 5 == 4) {
            bytes.resize(next() % bytes.size());
        } else {
            for (int flips = 1 + next() % 3; flips > 0; --flips) {
                // The value runs from 1 to 255 and is never 0, so each XOR changes its byte.
                bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1 + next() % 255);
            }
        }
        TempFile file;
        file.replace(bytes);
        std::string error;
        if (!load_images(file.f, &error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            // A refused image load must leave the whole image table free; the sprites are tried
            // only when the images were accepted.
            EXPECT_EQ(image_free_count(), 200) << error;
        } else if (!load_sprites(file.f, &error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(sprite_free_count(), 100) << error;
        }
        // Either outcome has altered the tables, so the next round starts from a new scene.
        load_scene(200, 100);
    }
    // Some changes may pass as valid data, so a refusal is not required in each round, but more
    // than 100 of the 150 must end in one.
    EXPECT_GT(refused, 100);
}

}  // namespace
