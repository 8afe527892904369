/*
 * Exercises the sprite engine through small scripted scenes: how sprites are allocated and linked
 * into map rows, how their images are stacked, in what order they are drawn, and what their
 * drawing reports to listeners. Most tests load a scene first, since that fills the data tables
 * and empties the sprite and image pools the counts are measured against. Draw order is read by
 * collecting visible sprites and then walking the sorted result to its null end. The determinism
 * tests run one seeded scene twice here and once in a child process, then compare the tables. View
 * masks, the drawing surface, looked sprites and event listeners are global, so several tests put
 * them back before they end.
 */
#include "engine/sprites/CSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/screen.h"
#include "engine/map/los.h"
#include "engine/motion/saved_objects.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/looked_sprites.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "tests/engine/sprites/image_scene.h"
#include "tests/support/event_watch.h"
#include "tests/support/temp_folder.h"

namespace {

// This test program's own path, for running one of its tests in a second process.
std::string program_path() {
    // The overload taking an error code does not throw: if the link cannot be read the path comes
    // back empty, and the child process then fails to start. /proc/self/exe is a Linux path.
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// Scripts 1 and 2 have no code of their own. Their Init points at the idle label in script 0's
// body, so labels are shared over the whole text.
const char* kIdleScript = R"(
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

// Follows the row's next links from its head and compares by address, so it finds the sprite
// wherever it stands in the row. An empty row has a null head and gives false.
bool row_holds(int row, const CSprite* sprite) {
    for (CSprite* s = sprite_row(row).head; s != nullptr; s = s->next) {
        if (s == sprite) {
            return true;
        }
    }
    return false;
}

TEST(SpriteTable, FreeListOrderRowsAndRefusals) {
    test_scene::Scene scene;
    // The two numbers are the capacities of the image and sprite tables. Images are plentiful
    // here, so the fifth creation below can fail only for want of a sprite.
    scene.load(kIdleScript, 5000, 4);
    std::vector<int>      order;
    std::vector<CSprite*> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(create_sprite(0, 10, 10, 0));
        order.push_back(made.back()->index);
    }
    // A fresh table hands out index 0 first and then goes from the highest index down: with four
    // sprites 0, 3, 2, 1. Other tests lean on this order for the indexes they expect.
    EXPECT_EQ(order, (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(create_sprite(0, 10, 10, 0), nullptr);
    // These are indexes 3 and 1, freed in that order while the free list is empty. They come back
    // in the same order, so a freed sprite joins the end of the list and the longest free one is
    // reused first.
    sprite_free(made[1]);
    sprite_free(made[3]);
    EXPECT_EQ(create_sprite(0, 10, 10, 0)->index, 3);
    EXPECT_EQ(create_sprite(0, 10, 10, 0)->index, 1);

    scene.load(kIdleScript);
    // Each call breaks one bound: a sprite id too low or too high, then x or y at 64 * 32 = 2048,
    // the first pixel past a map of 64 tiles. The free counts afterwards must equal the full
    // capacities, which shows that a refused creation keeps neither a sprite nor an image.
    EXPECT_EQ(create_sprite(-1, 10, 10, 0), nullptr);
    EXPECT_EQ(create_sprite(517, 10, 10, 0), nullptr);
    EXPECT_EQ(create_sprite(0, 64 * 32, 10, 0), nullptr);
    EXPECT_EQ(create_sprite(0, 10, 64 * 32, 0), nullptr);
    EXPECT_EQ(sprite_free_count(), engine_capacities.sprites);
    EXPECT_EQ(image_free_count(), engine_capacities.images);

    // The row is y / 32 held within 0 to 63. So 31 gives 0 and 32 gives 1, while -5 is raised to 0
    // and 5000, which would be row 156, is lowered to 63.
    struct Case {
        int y;
        int row;
    } cases[] = {{0, 0}, {31, 0}, {32, 1}, {-5, 0}, {64 * 32 - 1, 63}, {5000, 63}};
    for (const Case& c : cases) {
        EXPECT_EQ(sprite_row_of(c.y), c.row) << c.y;
    }
    CSprite* sprite = create_sprite(0, 10, 40, 0);
    EXPECT_TRUE(row_holds(1, sprite));
    CSprite* other = create_sprite(0, 12, 40, 0);
    EXPECT_EQ(sprite_row(1).head, sprite) << "a new sprite goes behind the row's head";
    // y 40 and y 63 are both in row 1, so the list is left alone and the sprite stays its head.
    // The next move to 64 crosses into row 2 and must unlink it, which makes the other sprite the
    // head of row 1.
    sprite_move(sprite, 20, 63);
    EXPECT_EQ(sprite_row(1).head, sprite) << "moving within the row does not relink";
    sprite_move(sprite, 20, 64);
    EXPECT_TRUE(row_holds(2, sprite));
    EXPECT_FALSE(row_holds(1, sprite));
    EXPECT_EQ(sprite_row(1).head, other);
    // Only the row is held to the map. The sprite keeps its own y of -3 while it is linked into
    // row 0.
    sprite_move(other, 20, -3);
    EXPECT_TRUE(row_holds(0, other));
    EXPECT_EQ(other->y, -3);

    CSprite* hidden = create_sprite(1, 10, 10, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_NE(hidden->flags & kSpriteHidden, 0);
    EXPECT_EQ(hidden->visibility, 0);
    EXPECT_EQ(sprite->elevation, 4);
    EXPECT_EQ(sprite->width, 8);
}

TEST(SpriteTable, UninterruptibleSpritesIgnoreUnforcedAnimations) {
    test_scene::Scene scene;
    scene.load(R"(
.script 0 12
.anim Init idle
.anim Walking walk
idle: playfram 0
      wait 1
      goto idle
walk: playfram 5
      wait 1
      goto walk
.script 1 0
.script 2 0
)");
    CSprite* sprite = create_sprite(0, 10, 10, 0);
    sprite->flags |= kSpriteUninterruptible;
    // The frame is read straight after each call with no step between, so a forced animation runs
    // up to its first wait at once. Unforced, the flag keeps the idle frame 0; forced, the walk's
    // frame 5 shows.
    sprite_play_animation(sprite, kAnimationWalking, false);
    EXPECT_EQ(sprite->primary->frame, 0);
    sprite_play_animation(sprite, kAnimationWalking, true);
    EXPECT_EQ(sprite->primary->frame, 5);
}

TEST(DrawOrder, ElevationRowSubunitThenTableOrder) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CSprite* a   = create_sprite(0, 10, 100, 0);  // index 0
    CSprite* b   = create_sprite(0, 50, 100, 0);  // index 2499
    CSprite* c   = create_sprite(0, 30, 100, 0);  // index 2498
    // This sprite gets index 2497, below b and c. Only the subunit flag can put it behind them, so
    // the test separates the flag's weight from the table order.
    CSprite* sub = create_sprite(0, 30, 100, 0);
    sub->flags |= kSpriteSubunit;
    CSprite* low       = create_sprite(0, 30, 20, 0);
    CSprite* high      = create_sprite(0, 30, 5, 0);
    high->elevation    = 12;  // above 4 the row does not count
    // Its index is 2494 and that of high is 2495, so table order draws air first. By rows it would
    // be the other way round, as high stands at y 5 and air at y 200; the pair therefore shows
    // that the row is ignored at elevation 12.
    CSprite* air       = create_sprite(0, 30, 200, 0);
    air->elevation     = 12;
    CSprite* unseen    = create_sprite(0, 30, 200, 0);
    // A sprite is collected when its visibility shares a bit with the view mask. 0x02 and the mask
    // 0x01 share none, so this one must be missing from the drawn list.
    unseen->visibility = 0x02;

    view_unseen_bits = 0x01;
    collect_visible_sprites(0, 63);
    std::vector<CSprite*> drawn;
    // The first call sorts what was collected and gives the first sprite; each later call gives
    // the following one, until null. A new collection is needed before the order can be walked for
    // other sprites.
    for (CSprite* s = draw_order_sorted(); s != nullptr; s = draw_order_next()) {
        drawn.push_back(s);
    }
    // Rows first; equal elevation and row: non-subunits in table order, then the subunit; elevation 12
    // sprites last, among themselves in table order whatever their row.
    std::vector<CSprite*> expected = {low, a, c, b, sub};
    std::vector<CSprite*> top      = {high, air};
    std::sort(top.begin(), top.end(), [](CSprite* x, CSprite* y) { return x->index < y->index; });
    expected.insert(expected.end(), top.begin(), top.end());
    EXPECT_EQ(drawn, expected);

    // All four sprites share elevation 4 and y 100, so only the subunit bit and the index tell
    // their keys apart. Both key forms must agree on that order.
    for (bool extended : {false, true}) {
        EXPECT_LT(draw_order_key(a, extended), draw_order_key(sub, extended));
        EXPECT_LT(draw_order_key(c, extended), draw_order_key(b, extended));
        EXPECT_LT(draw_order_key(b, extended), draw_order_key(sub, extended));
    }
    // The classic 32-bit key: ((((elevation << 13) | y) << 5) | subunit) << 9 | index.
    EXPECT_EQ(draw_order_key(sub, false),
              ((((4u << 13) | 100u) << 5 | 0x10u) << 9) | static_cast<uint32_t>(sub->index));
    // The extended form gives the index 16 bits where the classic one shifts by 9. There, index
    // 2497 runs past its nine bits: 2497 >> 9 is 4, which falls into the low part of the five-bit
    // field and stays under the subunit bit 0x10. Adding 32768 to y keeps slightly negative
    // positions from turning into huge unsigned values.
    EXPECT_EQ(draw_order_key(a, true), ((((4ull << 24) | (100ull + 32768)) << 5) << 16) | 0u);
}

TEST(DrawOrder, HeapSortsManyKeys) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    for (int i = 0; i < 300; ++i) {
        // Both products are taken modulo 2000, which spreads the sprites while keeping them inside
        // the map's 2048 pixels, so no creation is refused for its place.
        CSprite* s = create_sprite(0, (i * 37) % 2000, (i * 53) % 2000, 0);
        ASSERT_NE(s, nullptr);
        s->elevation = static_cast<uint8_t>(i % 7);
        if (i % 5 == 0) {
            s->flags |= kSpriteSubunit;
        }
    }
    view_unseen_bits = 0xFF;
    collect_visible_sprites(0, 63);
    std::vector<uint64_t> keys;
    for (CSprite* s = draw_order_sorted(); s != nullptr; s = draw_order_next()) {
        keys.push_back(draw_order_key(s, false));
    }
    // The count is checked beside the order, because a heap that dropped sprites could still give
    // sorted keys.
    ASSERT_EQ(keys.size(), 300u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(SpriteImages, AddingFindingCopyingAndSelectionCircles) {
    test_scene::Scene scene;
    // The fourth value picks the circle's size and the last one its offset. Size 2 gives selection
    // circle 561 + 2 = 563 and team circle 571 + 2 = 573, the two images prepared here, and 9
    // comes back below as the circle's y offset.
    scene.sprites[130] = fixture::SpriteDatEntry{0, 30, 1, 2, 9};
    scene.images[563]  = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.images[573]  = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.load(kIdleScript);
    CSprite* sprite = create_sprite(130, 100, 100, 3);
    ASSERT_NE(sprite, nullptr);
    // The list runs from the topmost image to the lowest. A plain add goes to the front, while the
    // other two go directly before and after the primary, so their places hold whatever else is
    // stacked.
    CImage*              top   = sprite_add_image(sprite, 1, 1, 1, 0);
    CImage*              above = sprite_add_image_above_primary(sprite, 2, 0, 0, 0);
    CImage*              below = sprite_add_image_below_primary(sprite, 2, 0, 0, 0);
    std::vector<CImage*> list;
    for (CImage* i = sprite->first_image; i != nullptr; i = i->next) {
        list.push_back(i);
    }
    EXPECT_EQ(list, (std::vector<CImage*>{top, above, sprite->primary, below}));
    // The two ids are the ends of an inclusive range, and the search starts at the front. Two
    // images have id 2 here, and the upper one is found.
    EXPECT_EQ(sprite_find_image(sprite, 2, 2), above);

    // Circles go to the end of the list, behind the rest of the sprite's images, and come from a
    // pool of their own with 80 places. The team circle added next goes behind this one, and
    // removing both must fill the pool again and leave the old last image last.
    sprite_show_selection_circle(sprite, 5);
    CImage* circle = sprite->last_image;
    EXPECT_EQ(circle->image_id, 563);
    EXPECT_EQ(circle->draw_function, 13);
    EXPECT_EQ(circle->y_offset, 9);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 79);
    sprite_team_circle_add(sprite, 1);
    EXPECT_EQ((sprite->flags & kSpriteTeamCircleMask) >> 1, 1);
    EXPECT_EQ(sprite->last_image->image_id, 573);
    sprite_team_circle_clear(sprite);
    sprite_hide_selection_circle(sprite);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 80);
    EXPECT_EQ(sprite->last_image, below);

    // The copy is made while a circle is shown. It must carry over the four ordinary images and
    // the player, but not the circle.
    sprite_show_selection_circle(sprite, 5);
    CSprite* copy = sprite_copy(sprite);
    ASSERT_NE(copy, nullptr);
    int images = 0;
    for (CImage* i = copy->first_image; i != nullptr; i = i->next) {
        EXPECT_NE(i->draw_function, 13);
        ++images;
    }
    EXPECT_EQ(images, 4);
    EXPECT_EQ(copy->primary->image_id, sprite->primary->image_id);
    EXPECT_EQ(copy->player, 3);
}

TEST(SpriteImages, DamageFireWalksTheUsablePoints) {
    test_scene::Scene scene;
    // Overlay numbers count from 1 into the string table, so 2 names the second string, pic.lod,
    // which is looked up under the unit folder.
    scene.images[0].overlays[kOverlayDamage] = 2;
    scene.files.by_name["arr\\images.tbl"]   = fixture::write_string_table({"pic.grp", "pic.lod"});
    // The pair 127, 127 marks an unused point. Of the 22 points only 4 and 10 are usable, and they
    // give a count of 4, the same as the number of fires it takes below until both burn large.
    std::vector<std::pair<int8_t, int8_t>> points(22, {127, 127});
    points[4]                            = {1, 2};
    points[10]                           = {3, 4};
    scene.files.by_name["unit\\pic.lod"] = fixture::write_overlay_file({points});
    // Small fires take images 450 to 471 and large ones 472 to 493, 22 of each, one for each
    // damage point.
    for (int id = 450; id < 494; ++id) {
        scene.images[static_cast<size_t>(id)] = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
    }
    scene.load(kIdleScript);
    EXPECT_EQ(image_damage_point_counts[0], 4);
    CSprite* sprite = create_sprite(0, 100, 100, 0);
    EXPECT_EQ(sprite_damage_point_count(sprite), 4);
    int draws = get_random_call_count(8);
    // The first call draws a random number to choose a point and starts a small fire there. The
    // second finds that fire and makes it large without a draw, so after the pair just one draw
    // has been made.
    sprite_add_damage_fire(sprite);
    sprite_add_damage_fire(sprite);
    EXPECT_EQ(get_random_call_count(8), draws + 1) << "a second fire grows the first instead of drawing";
    EXPECT_NE(sprite_find_image(sprite, 472, 493), nullptr);
    sprite_add_damage_fire(sprite);
    sprite_add_damage_fire(sprite);
    // A large fire's image is 472 plus its point, so points 4 and 10 give 476 and 482. Their
    // offsets are those of the overlay file, 1, 2 and 3, 4.
    CImage* at4  = sprite_find_image(sprite, 476, 476);
    CImage* at10 = sprite_find_image(sprite, 482, 482);
    ASSERT_NE(at4, nullptr);
    ASSERT_NE(at10, nullptr);
    EXPECT_EQ(at4->x_offset, 1);
    EXPECT_EQ(at10->y_offset, 4);
    // Every usable point burns large: nothing more is added, and nothing hangs.
    sprite_add_damage_fire(sprite);
    // With both points burning large, removing fire turns one back to small instead of putting it
    // out, so an image from the small range appears again.
    sprite_remove_damage_fire(sprite);
    EXPECT_NE(sprite_find_image(sprite, 450, 471), nullptr);
}

// One seeded scene: 20 sprites whose scripts wait, draw from the synced random, move and spawn overlays that
// end again, stepped for 120 frames.
void run_seeded_scene(test_scene::Scene& scene) {
    // The restart comes before the seed and the sprites, so each run begins with empty tables, the
    // same free lists and the same random state. Without it the second run would get other indexes
    // and could not match the first.
    scene.restart(400, 100);
    seed_game_random(12345);
    std::vector<CSprite*> sprites;
    for (int i = 0; i < 20; ++i) {
        sprites.push_back(create_sprite(0, 40 + 50 * i, 40 + 30 * i, i % 8));
    }
    // The sprites are stepped in creation order in every frame. They share one random sequence, so
    // another order would hand the same draws to other sprites and change the result.
    for (int frame = 0; frame < 120; ++frame) {
        for (CSprite* s : sprites) {
            if (s->first_image != nullptr) {
                sprite_step_images(s);
            }
        }
    }
}

// Both branches of script 0 lead back to start, so the primary image never ends. Script 1's
// overlay ends after its wait, so images are freed and reused throughout the run and the order of
// the free list becomes part of what is compared.
const char* kSeededScript = R"(
.script 0 12
.anim Init start
start: waitrand 1 4
       randcondjmp 100 left
       setpos 3 1
       imgol 1 0 0
       goto start
left:  setpos -3 -1
       playfram 2
       goto start
.script 1 0
.anim Init over
over:  wait 3
       end
.script 2 0
)";

// The tables in their saved form (links as table indexes), which is the same in every process.
std::vector<uint8_t> saved_tables() {
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    std::string error;
    EXPECT_TRUE(save_images(out, &error)) << error;
    EXPECT_TRUE(save_sprites(out, &error)) << error;
    // The position after both saves is the total length. It has to be read before the rewind,
    // which sets it back to zero.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(out)));
    std::rewind(out);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    return bytes;
}

TEST(SceneDeterminism, TwoRunsOfOneSeededSceneGiveIdenticalTables) {
    // The pictures are loaded once, as at engine start; each run is a new game on them.
    test_scene::Scene scene;
    scene.load(kSeededScript, 400, 100);
    // Gathers the raw records of both tables, images first, by walking the indexes from 1 until
    // null. The raw bytes include pointers, which can match between runs only because both happen
    // in one process on the same tables.
    auto run = [&scene](std::vector<uint8_t>* bytes, int* draws) {
        run_seeded_scene(scene);
        bytes->clear();
        for (int i = 1; image_from_index(i) != nullptr; ++i) {
            const auto* raw = reinterpret_cast<const uint8_t*>(image_from_index(i));
            bytes->insert(bytes->end(), raw, raw + sizeof(CImage));
        }
        for (int i = 1; sprite_from_index(i) != nullptr; ++i) {
            const auto* raw = reinterpret_cast<const uint8_t*>(sprite_from_index(i));
            bytes->insert(bytes->end(), raw, raw + sizeof(CSprite));
        }
        *draws = get_random_draw_count();
        // These bounds guard against an empty success: a scene that drew no random numbers or made
        // no images would also be identical twice.
        EXPECT_GT(*draws, 100);
        EXPECT_LT(image_free_count(), 400);
    };
    std::vector<uint8_t> first, second;
    int                  draws_first = 0, draws_second = 0;
    run(&first, &draws_first);
    // The saved form has to be taken here, since the second run restarts the tables and overwrites
    // this state.
    std::vector<uint8_t> saved_first = saved_tables();
    run(&second, &draws_second);
    EXPECT_EQ(draws_first, draws_second);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] != second[i]) {
            ADD_FAILURE() << "tables differ at byte " << i << " (image record " << i / sizeof(CImage)
                          << ", offset " << i % sizeof(CImage) << ")";
            break;
        }
    }
    EXPECT_EQ(saved_first, saved_tables());

    // A second process runs the same scene and writes its saved tables; they must equal these.
    test_support::TempFolder tmp;
    // The environment variable both tells the child where to write and keeps its test from being
    // skipped. If it did not arrive, the child would skip and still exit with 0, and the missing
    // file would then fail the read below.
    std::string              out = tmp / "scene.bin";
    std::string              command =
        "VANTRELL_SCENE_OUT='" + out + "' '" + std::string(program_path()) +
        "' --gtest_filter=SceneDeterminism.WritesTheSeededSceneForAnotherProcess > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(plat::read_file(out, theirs));
    EXPECT_EQ(theirs, saved_first);
    EXPECT_EQ(get_random_draw_count(), draws_second);
}

TEST(SceneDeterminism, WritesTheSeededSceneForAnotherProcess) {
    const char* out = std::getenv("VANTRELL_SCENE_OUT");
    // In an ordinary run of the whole program the variable is not set, so this test does nothing
    // and is reported as skipped.
    if (out == nullptr) {
        GTEST_SKIP() << "runs as the second process of TwoRunsOfOneSeededSceneGiveIdenticalTables";
    }
    test_scene::Scene scene;
    // The script and the capacities must stay the same as in the parent test, as any difference
    // would show up in the saved bytes.
    scene.load(kSeededScript, 400, 100);
    run_seeded_scene(scene);
    std::vector<uint8_t> bytes = saved_tables();
    ASSERT_TRUE(plat::write_file_atomic(out, bytes.data(), bytes.size()));
}

}  // namespace

namespace {

TEST(SpriteImages, BarsGhostsAndBoxesComeFromTheirPools) {
    test_scene::Scene scene;
    scene.sprites[140] = fixture::SpriteDatEntry{0, 32, 1, 1, 4};
    scene.images[562]  = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.images[560]  = fixture::ImageDatEntry{0, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.images[581]  = fixture::ImageDatEntry{0, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.images[583]  = fixture::ImageDatEntry{0, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.load(kIdleScript);
    CSprite* sprite = create_sprite(140, 300, 300, 1);
    ASSERT_NE(sprite, nullptr);
    // Showing the bars also shows the selection circle, so one call takes a place from each of two
    // pools. The bar's width of 32 is cut to 3 * 10 + 1 = 31.
    sprite_show_bars(sprite, nullptr, 3, 7);
    CImage* bar = sprite->first_image;
    EXPECT_EQ(bar->image_id, 560);
    EXPECT_EQ(bar->draw_function, 11);
    // 32 rounds down to 31 (3k + 1); 5 rows without shields or energy; below the circle of 2 rows.
    EXPECT_EQ(bar->grp->width, 31);
    EXPECT_EQ(bar->grp->height, 5);
    EXPECT_EQ(bar->y_offset, 1 + 4 + 8);
    EXPECT_NE(sprite->flags & kSpriteSelectionCircle, 0);
    EXPECT_EQ(image_pool_free_count(kPoolBars), 11);
    // Changing the id rebuilds the sprite's images with the bars and circle still shown. The
    // unchanged counts show that the old ones were given back and not taken twice.
    sprite_change_id(sprite, 140);
    EXPECT_EQ(image_pool_free_count(kPoolBars), 11);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 79);
    sprite_hide_bars(sprite);
    EXPECT_EQ(image_pool_free_count(kPoolBars), 12);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 80);
    EXPECT_EQ(sprite->flags & (kSpriteBars | kSpriteSelectionCircle), 0);

    // A ghost is two images at the front: 583 on top and 581 under it, whose picture is replaced
    // by that of the image asked for, here image 2.
    sprite_attach_ghost(sprite, 2, 0, 0, 0);
    EXPECT_EQ(sprite->first_image->image_id, 583);
    EXPECT_EQ(sprite->first_image->next->image_id, 581);
    EXPECT_EQ(sprite->first_image->next->grp, image_grps[2]);
    CSprite* other = create_sprite(0, 10, 10, 0);
    sprite_attach_ghost(other, 0, 0, 0, 0);
    EXPECT_EQ(image_pool_free_count(kPoolGhost), 62);
    sprite_detach_ghost(sprite);
    EXPECT_EQ(image_pool_free_count(kPoolGhost), 63);
    // Takes the ghosts off whatever sprites still have them, without being told which. The other
    // sprite was never detached by hand, yet its primary is its first image again afterwards.
    release_ghost_pools();
    EXPECT_EQ(image_pool_free_count(kPoolGhost), 64);
    EXPECT_EQ(image_pool_free_count(kPoolBox), 64);
    EXPECT_EQ(other->first_image, other->primary);
}

TEST(SpriteImages, ReturnToIdleAndNewPrimaryImages) {
    test_scene::Scene scene;
    scene.load(R"(
.script 0 12
.anim Init idle
.anim GndAttkInit attack
.anim GndAttkToIdle back
.anim CastSpell spell
.anim WalkingToIdle rest
idle:   playfram 0
        wait 9
        goto idle
attack: playfram 1
        wait 9
        goto idle
back:   playfram 2
        wait 9
        goto idle
spell:  playfram 3
        wait 9
        goto idle
rest:   playfram 4
        wait 9
        goto idle
.script 1 0
.anim Init idle
.script 2 0
.anim Init idle
)");
    CSprite* sprite = create_sprite(0, 300, 300, 1);
    // The way back depends on what is playing. The attack start goes through GndAttkToIdle and
    // shows frame 2, the spell goes through WalkingToIdle and shows frame 4, and a sprite already
    // in Init is left on frame 0.
    struct Case {
        int playing;
        int frame_after;
    } cases[] = {{kAnimationGndAttkInit, 2}, {kAnimationCastSpell, 4}, {kAnimationInit, 0}};
    for (const Case& c : cases) {
        image_play_animation(sprite->primary, c.playing);
        sprite_return_to_idle(sprite);
        EXPECT_EQ(sprite->primary->frame, c.frame_after) << c.playing;
    }
    sprite_show_selection_circle(sprite, 2);
    // The last argument is a direction on a circle of 256 steps, while the image keeps one of 32:
    // 64 / 8 = 8, a quarter turn.
    sprite_set_image(sprite, 2, 64);
    EXPECT_EQ(sprite->primary->image_id, 2);
    EXPECT_EQ(sprite->primary->direction, 8);
}

TEST(DrawOrder, ReplayViewersSeeTheirPlayersAndNeutrals) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CSprite* mine       = create_sprite(0, 10, 10, 0);
    CSprite* theirs     = create_sprite(0, 20, 10, 1);
    CSprite* neutral    = create_sprite(0, 30, 10, 11);
    mine->visibility    = 0x01;
    theirs->visibility  = 0x02;
    neutral->visibility = 0x04;
    auto drawn          = [] {
        std::vector<CSprite*> out;
        for (CSprite* s = draw_order_sorted(); s != nullptr; s = draw_order_next()) {
            out.push_back(s);
        }
        return out;
    };
    view_unseen_bits = 0x01;
    collect_visible_sprites(0, 0);
    EXPECT_EQ(drawn(), (std::vector<CSprite*>{mine}));
    replay_playing     = true;
    // During the replay this mask replaces the view mask, so the sprite with visibility 0x01 drops
    // out although the view mask is still 0x01. The neutral's 0x04 is in neither mask, so its
    // visibility is not what brings it in.
    replay_viewer_bits = 0x02;
    replay_reveal_all  = true;
    collect_visible_sprites(0, 0);
    auto seen = drawn();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), theirs), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), neutral), seen.end());
    // These are globals that the collection reads. Left set, they would change which sprites later
    // tests see.
    replay_playing     = false;
    replay_viewer_bits = 0;
    replay_reveal_all  = false;
}

}  // namespace

namespace {

TEST(DrawOrder, VisibilityDigestFoldsTheMarkedSpritesRows) {
    test_scene::Scene scene;
    scene.sprites[130] = fixture::SpriteDatEntry{0, 30, 1, 2, 9};
    scene.images[563]  = fixture::ImageDatEntry{1, 0, 0, 0, 0, 0, 0, 1, {}};
    scene.load(kIdleScript);
    clear_digest_marks();
    mark_digest_sprite(2);
    CSprite* a       = create_sprite(2, 10, 70, 0);   // row 2
    CSprite* b       = create_sprite(2, 40, 80, 0);   // row 2
    CSprite* c       = create_sprite(0, 40, 80, 0);   // not marked
    CSprite* d       = create_sprite(2, 40, 300, 0);  // row 9
    a->visibility    = 0x03;
    b->visibility    = 0x05;
    c->visibility    = 0xFF;
    d->visibility    = 0x81;
    view_unseen_bits = 0x01;
    VisibilityDigest digest{};
    // There is nothing to read until a digest has been requested and a collection has run after
    // the request, which is the order of the calls below.
    EXPECT_FALSE(read_visibility_digest(&digest));
    request_visibility_digest();
    collect_visible_sprites(1, 20);
    ASSERT_TRUE(read_visibility_digest(&digest));
    // A row holds the exclusive or of its marked sprites' visibility: 0x03 ^ 0x05 = 0x06. The
    // unmarked sprite's 0xFF in the same row must leave no trace.
    EXPECT_EQ(digest.rows[2], 0x03 ^ 0x05);
    EXPECT_EQ(digest.rows[9], 0x81);
    EXPECT_EQ(digest.first_row, 1);
    uint32_t v = 0;
    // The rotation makes a row's position count as well as its value. Row 2 puts in 0x06, which
    // has become 0x300 when row 9 adds 0x81, giving 0x381; after the remaining turns v is 0xE040.
    // Folding its four bytes together gives 0xE0 ^ 0x40 = 0xA0.
    for (int row = 1; row < 15; ++row) {
        v ^= digest.rows[row];
        v = (v << 1) | (v >> 31);
    }
    v ^= (v >> 16) ^ (v >> 24) ^ (v >> 8);
    EXPECT_EQ(digest.digest, static_cast<uint8_t>(v));
    EXPECT_NE(digest.digest, 0);
    clear_digest_marks();

    CSprite* selected = create_sprite(130, 50, 50, 0);
    sprite_show_selection_circle(selected, 1);
    sprite_team_circle_add(selected, 2);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 78);
    // Takes no sprite: it finds the circles itself, returns both images to the pool and clears the
    // flags, so that a later hide does not look for images that are gone.
    remove_selection_marks();
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 80);
    EXPECT_EQ(selected->flags & (kSpriteSelectionCircle | kSpriteTeamCircleMask), 0);
}

}  // namespace

namespace {

// A sprite's drawing tells the screen each frame that is due, once, with the image and its frame, and the
// screen paints it where the image stands; a hidden image, or one whose cells are clean and that asks no
// redraw, tells nothing.
TEST(SpriteDrawing, TheScreenPaintsEachDueFrameAsTheSpritesTellIt) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    image_view      = ImageView{0, 0, 640, 480};
    CSprite* sprite = create_sprite(0, 100, 50, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    ASSERT_NE(image, nullptr);
    struct Case {
        const char* name;
        bool        hidden;
        bool        redraw;
        bool        cells_dirty;
        bool        drawn;
    };
    const Case cases[] = {
        {"asks a redraw", false, true, false, true},
        {"under dirty cells", false, false, true, true},
        {"clean and not asking", false, false, false, false},
        {"hidden", true, true, true, false},
    };
    constexpr uint8_t    kFill = 0xEE;
    std::vector<uint8_t> pixels(640 * 480);
    CBitmap              surface{640, 480, pixels.data()};
    CBitmap* const       kept = current_surface;
    // Drawing goes to the global surface, so the test points it at its own pixels. The old pointer
    // is put back at the end, as the bitmap and its pixels live only as long as this test.
    current_surface           = &surface;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(pixels.begin(), pixels.end(), kFill);
        clear_screen_dirty();
        if (c.cells_dirty) {
            mark_screen_dirty(image->screen_x, image->screen_y, image->screen_x, image->screen_y);
        }
        // Both flags are written anew for each case, so nothing an earlier draw did to them
        // carries over into the next one.
        image->flags =
            static_cast<uint16_t>(c.hidden ? image->flags | kImageHidden : image->flags & ~kImageHidden);
        image->flags =
            static_cast<uint16_t>(c.redraw ? image->flags | kImageRedraw : image->flags & ~kImageRedraw);
        test_support::EventWatch<ImageFrameDrawn, ImageFrameDrawnPlace> drawn(image_frame_drawn);
        EXPECT_TRUE(drawn.filled(ImageFrameDrawnPlace::screen));
        test_support::EventWatch<ImageFrameDrawing, ImageFrameDrawingPlace> drawing(image_frame_drawing);
        EXPECT_TRUE(drawing.filled(ImageFrameDrawingPlace::scene)) << "the scene recorder names the draws";
        {
            // The looks hear a pass begin, a looked image end and a looked sprite's images done.
            test_support::EventWatch<SpriteDrawPass, SpriteDrawPassPlace>         pass(sprite_draw_pass);
            test_support::EventWatch<LookedImageDrawing, LookedImageDrawingPlace> image_due(
                looked_image_drawing);
            test_support::EventWatch<LookedImageDrawn, LookedImageDrawnPlace> image_done(looked_image_drawn);
            test_support::EventWatch<LookedSpriteDrawn, LookedSpriteDrawnPlace> sprite_done(
                looked_sprite_drawn);
            // These four watches only check that the looks are listening. They end with this
            // block, before the sprite is drawn.
            EXPECT_TRUE(pass.filled(SpriteDrawPassPlace::looks));
            EXPECT_TRUE(image_due.filled(LookedImageDrawingPlace::looks));
            EXPECT_TRUE(image_done.filled(LookedImageDrawnPlace::looks));
            EXPECT_TRUE(sprite_done.filled(LookedSpriteDrawnPlace::looks));
        }
        sprite_draw(sprite);
        ASSERT_EQ(drawn.heard.size(), c.drawn ? 1u : 0u);
        // The frame's draw is framed by its source: the image, the frame and the picture's size, then its
        // end.
        ASSERT_EQ(drawing.heard.size(), c.drawn ? 2u : 0u);
        if (c.drawn) {
            const ImageFrameDrawing& begins = drawing.heard[0].event;
            EXPECT_EQ(begins.stage, ImageFrameDrawing::Stage::begins);
            EXPECT_EQ(begins.image_id, image->image_id);
            EXPECT_EQ(begins.frame, image->frame);
            EXPECT_EQ(begins.grp_width, image->grp->width);
            EXPECT_EQ(begins.grp_height, image->grp->height);
            EXPECT_EQ(drawing.heard[1].event.stage, ImageFrameDrawing::Stage::ends);
        }
        // Row 1 of the frame starts with a solid pixel at the image's screen place.
        const uint8_t at = pixels[static_cast<size_t>(image->screen_y + 1) * 640 + image->screen_x];
        if (c.drawn) {
            EXPECT_EQ(drawn.heard[0].event.image, image);
            EXPECT_EQ(drawn.heard[0].event.frame, &grp_frames(image->grp)[image->frame]);
            EXPECT_NE(at, kFill);
        } else {
            EXPECT_EQ(at, kFill);
        }
    }
    current_surface = kept;
    clear_screen_dirty();
}

// A sprite among the pass's looked sprites tells the looks of each image it draws, before and after it, with
// its look word, and that its images are done; a hidden image tells nothing, and a sprite that is not looked
// tells nothing at all.
TEST(SpriteDrawing, ALookedSpriteTellsTheLooksOfEachImageItDraws) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    image_view      = ImageView{0, 0, 640, 480};
    CSprite* sprite = create_sprite(0, 100, 50, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    ASSERT_NE(image, nullptr);
    constexpr uint32_t kWord = 0x0405u * 256 + 3;  // the recolour look 3, the aura looks 5 and 4
    struct Case {
        const char* name;
        bool        looked;
        bool        hidden;
        size_t      images_told;
    };
    const Case cases[] = {
        {"looked", true, false, 1},
        {"looked, its image hidden", true, true, 0},
        {"not looked", false, false, 0},
    };
    std::vector<uint8_t> pixels(640 * 480);
    CBitmap              surface{640, 480, pixels.data()};
    CBitmap* const       kept = current_surface;
    current_surface           = &surface;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pass_looked_sprites.clear();
        if (c.looked) {
            // The look word is put together from this entry: 3 is the low byte and 0x0405 sits
            // above it, giving 0x040503. A sprite missing from the list has the word 0.
            pass_looked_sprites.push_back({sprite, 3, sprite->x, sprite->y, 0, 1, 0x0405, 0});
        }
        EXPECT_EQ(looked_sprite_word(sprite), c.looked ? kWord : 0u);
        // The redraw flag is set in every case, so an image that tells nothing does so because it
        // is hidden and not because it was not due.
        image->flags = static_cast<uint16_t>(
            (c.hidden ? image->flags | kImageHidden : image->flags & ~kImageHidden) | kImageRedraw);
        test_support::EventWatch<LookedImageDrawing, LookedImageDrawingPlace> due(looked_image_drawing);
        test_support::EventWatch<LookedImageDrawn, LookedImageDrawnPlace>     done(looked_image_drawn);
        test_support::EventWatch<LookedSpriteDrawn, LookedSpriteDrawnPlace> sprite_done(looked_sprite_drawn);
        sprite_draw(sprite);
        ASSERT_EQ(due.heard.size(), c.images_told);
        EXPECT_EQ(done.heard.size(), c.images_told);
        for (const auto& heard : due.heard) {
            EXPECT_EQ(heard.event.sprite, sprite);
            EXPECT_EQ(heard.event.look, kWord);
            EXPECT_EQ(heard.event.image_id, image->image_id);
        }
        // This report belongs to the sprite and not to its images: a looked sprite whose only
        // image is hidden still tells once that it is done.
        ASSERT_EQ(sprite_done.heard.size(), c.looked ? 1u : 0u);
        if (c.looked) {
            EXPECT_EQ(sprite_done.heard[0].event.sprite, sprite);
            EXPECT_EQ(sprite_done.heard[0].event.look, kWord);
        }
    }
    pass_looked_sprites.clear();
    current_surface = kept;
    clear_screen_dirty();
}

// The minimap reads a remembered resource's colour from the looked unit of its type at its place this pass:
// a remembered copy there gives none of its own, and a look without a minimap entry leaves the colour handed
// in.
TEST(LookedSprites, TheLookedUnitAtAPlaceGivesItsLooksMinimapColour) {
    CSprite unit_sprite{};
    CSprite copy_sprite{};
    CSprite plain_sprite{};
    pass_looked_sprites = {
        {&unit_sprite, 2, 40, 60, 176, 1, 0, 33},
        {&copy_sprite, 2, 80, 60, 188, 0, 0, 33},
        {&plain_sprite, 4, 120, 60, 176, 1, 0, 0},
    };
    // The entries are kept in order of sprite address. The addresses of three local sprites follow
    // no fixed order, so the list has to be sorted here.
    std::sort(pass_looked_sprites.begin(), pass_looked_sprites.end(),
              [](const LookedSprite& l, const LookedSprite& r) { return l.sprite < r.sprite; });
    constexpr int kHandedIn = 7;
    struct Case {
        const char* name;
        int32_t     x;
        int32_t     y;
        int         type;
        int         expected;
    };
    const Case cases[] = {
        {"the looked unit", 40, 60, 176, 33},
        {"a remembered copy only", 80, 60, 188, kHandedIn},
        {"a look without a minimap entry", 120, 60, 176, kHandedIn},
        {"another type there", 40, 60, 177, kHandedIn},
        {"nothing there", 40, 61, 176, kHandedIn},
    };
    // Place and type must match exactly: one pixel off in y, or type 177 in place of 176, already
    // falls back to the colour handed in.
    for (const Case& c : cases) {
        EXPECT_EQ(looked_unit_minimap_colour_at(c.x, c.y, c.type, kHandedIn), c.expected) << c.name;
    }
    // The remembered copy gives no minimap colour but keeps its look. With no aura looks its word
    // is just the recolour look, 2.
    EXPECT_EQ(looked_sprite_word(&copy_sprite), 2u);
    EXPECT_EQ(looked_sprite(&plain_sprite)->look, 4);
    pass_looked_sprites.clear();
}

// An image on a frame past its picture's count is never painted: its drawing tells the game's checks of the
// bad frame, with the image, the frame and the picture's count.
TEST(SpriteDrawing, AFramePastThePicturesCountIsToldAndNotPainted) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CSprite* sprite = create_sprite(0, 100, 50, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    ASSERT_NE(image, nullptr);
    const int count = grp_frame_count(image->grp);
    // Frames count from 0, so the count itself is the first frame past the end.
    image->frame    = static_cast<uint16_t>(count);
    // The game's report stands aside while the test listens: it writes to the error stream in check runs.
    // It is put back however the test ends, or a failed run would leave the checks deaf for the tests after.
    struct PutBack {
        EventList<BadFrameReached, BadFrameReachedPlace>::Listener report;
        ~PutBack() { bad_frame_reached.listen(BadFrameReachedPlace::checks, report); }
    };
    // Registering a listener returns the one it replaces, which is how the old report is kept.
    // This object is made before the watches and so destroyed after them, which puts the report
    // back once they are gone.
    const PutBack put_back{bad_frame_reached.listen(BadFrameReachedPlace::checks, nullptr)};
    const auto    report = put_back.report;
    EXPECT_NE(report, nullptr) << "the game's checks hear bad frames";
    test_support::EventWatch<BadFrameReached, BadFrameReachedPlace> bad(bad_frame_reached);
    test_support::EventWatch<ImageFrameDrawn, ImageFrameDrawnPlace> drawn(image_frame_drawn);
    image_draw(image);
    // The watch hears the event at each listener place, in their order.
    ASSERT_EQ(bad.heard.size(), static_cast<size_t>(BadFrameReachedPlace::count));
    for (const auto& heard : bad.heard) {
        EXPECT_EQ(heard.event.image_id, image->image_id);
        EXPECT_EQ(heard.event.frame, count);
        EXPECT_EQ(heard.event.frame_count, count);
    }
    EXPECT_EQ(bad.heard.front().place, BadFrameReachedPlace::memory_map);
    EXPECT_EQ(bad.heard.back().place, BadFrameReachedPlace::checks);
    EXPECT_TRUE(drawn.heard.empty());
}

}  // namespace
