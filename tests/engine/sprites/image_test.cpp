/*
 * Checks how image records are handed out, initialised, turned, placed on the map and faded, on a
 * small scene built from fixture data. Each test loads the idle script first, then works on bare
 * records from alloc_image or on the primary image of a sprite made by create_sprite. Screen
 * geometry depends on the global image_view and the accepted ids on the global image_count, so a
 * test that changes one of them has to leave a usable value behind. Updates are driven by hand
 * with image_run_update where a fade has to advance.
 */
#include "engine/sprites/CImage.h"

#include <gtest/gtest.h>

#include "engine/motion/CFlingy.h"
#include "tests/engine/sprites/image_scene.h"

namespace {

// Labels reach across the .script blocks: scripts 1 and 2 name the idle loop written under script
// 0. The loop shows frame 0 for good, so a changed frame in these tests comes from a direction and
// not from the script.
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

TEST(ImageTable, FreeListsHandOutZeroThenDownwardsAndTakeFreedBehindTheHead) {
    test_scene::Scene scene;
    scene.load(kIdleScript, 5);
    std::vector<int>     order;
    std::vector<CImage*> taken;
    while (CImage* image = alloc_image()) {
        // image_index counts from 1 and leaves 0 for no image, hence the - 1 to get the record's
        // place in the table.
        order.push_back(image_index(image) - 1);
        image->grp = image_grps[0];
        taken.push_back(image);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 4, 3, 2, 1}));
    // Freed into an empty list it is the only element; the next freed one goes behind it.
    image_free(taken[2]);
    // taken holds records 0, 4, 3, 2, 1. Freeing 3 gives the list {3}, freeing 1 gives {3, 1}, and
    // freeing 0 puts it behind the head: {3, 0, 1}, the order the next three calls return.
    image_free(taken[4]);
    image_free(taken[0]);
    EXPECT_EQ(image_index(alloc_image()) - 1, 3);
    EXPECT_EQ(image_index(alloc_image()) - 1, 0);
    EXPECT_EQ(image_index(alloc_image()) - 1, 1);
    EXPECT_EQ(alloc_image(), nullptr);

    EXPECT_EQ(image_pool_free_count(kPoolBars), 12);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 80);
    // The pools follow the same rule: record 0, then the last, counting down.
    for (ImagePool pool : {kPoolBars, kPoolSelection, kPoolGhost, kPoolBox}) {
        // Read while the pool is still full, so size - 1 is its last record. After two are taken
        // the head is size - 2, and the freed record 0 waits behind it.
        int     size  = image_pool_free_count(pool);
        CImage* first = alloc_pool_image(pool);
        CImage* then  = alloc_pool_image(pool);
        EXPECT_EQ(first, image_pool_record(pool, 0));
        EXPECT_EQ(then, image_pool_record(pool, size - 1));
        free_pool_image(first);
        EXPECT_EQ(alloc_pool_image(pool), image_pool_record(pool, size - 2)) << "freed goes behind the head";
    }
    // The unit is null and the image table is used up at this point; the answer is null, not a
    // crash.
    EXPECT_EQ(unit_add_image(nullptr, 1, 0, 0, 0), nullptr);
    // With true the pools come back larger, bars 12 to 255 and selection 80 to 2120, while the
    // image table keeps its five records: index 5 is the last valid one.
    reset_images(true);
    EXPECT_EQ(image_pool_free_count(kPoolBars), 255);
    EXPECT_EQ(image_pool_free_count(kPoolSelection), 2120);
    EXPECT_EQ(image_from_index(0), nullptr);
    EXPECT_EQ(image_from_index(6), nullptr);
    EXPECT_NE(image_from_index(5), nullptr);
}

TEST(ImageTable, IdsOutsideTheTableBecomeImageZero) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CImage* image = alloc_image();
    for (int id : {999, -1, 5000}) {
        image_init(image, id, nullptr, 0, 0);
        EXPECT_EQ(image->image_id, 0) << id;
    }
    // The limit is the current image_count and not a fixed number, so the id 999 refused above is
    // now kept.
    image_count = 1200;
    image_init(image, 999, nullptr, 0, 0);
    EXPECT_EQ(image->image_id, 999);
    // image_count is a global; left at 1200 it would go on admitting ids past the classic table.
    image_count = kClassicImageCount;
}

TEST(ImageDirections, DirectionsAndFacingsOverATable) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CSprite* sprite = create_sprite(0, 100, 100, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    // Directions above 16 are mirrored as 32 - value: 20 shows 12 flipped. Facings of 0 to 255
    // round to the nearest of 32 steps first: 132 gives (132 + 4) / 8 = 17, which shows 15
    // flipped, while 131 still gives 16.
    struct Case {
        bool facing;
        int  value;
        int  direction;
        bool flipped;
    } cases[] = {
        {false, 0, 0, false}, {false, 16, 16, false}, {false, 17, 15, true},  {false, 20, 12, true},
        {false, 32, 0, true}, {true, 0, 0, false},    {true, 3, 0, false},    {true, 4, 1, false},
        {true, 64, 8, false}, {true, 128, 16, false}, {true, 131, 16, false}, {true, 132, 15, true},
        {true, 192, 8, true}, {true, 252, 0, true},   {true, 255, 0, true},   {true, 124, 16, false},
    };
    for (const Case& c : cases) {
        if (c.facing) {
            image_set_facing(image, c.value);
        } else {
            image_set_direction(image, c.value);
        }
        EXPECT_EQ(image->direction, c.direction) << c.facing << " " << c.value;
        EXPECT_EQ((image->flags & kImageFlipped) != 0, c.flipped) << c.facing << " " << c.value;
        EXPECT_EQ(image->frame, image->frameset + image->direction);
        // Render routines come in pairs, the plain one at twice the draw function and the mirrored
        // one right after it, so a turn has to update the routine as well as the flag.
        EXPECT_EQ(image->render_routine, image->draw_function * 2 + (c.flipped ? 1 : 0));
    }
    // An image without turns keeps its direction.
    CImage* plain = sprite_add_image(sprite, 1, 0, 0, 0);
    ASSERT_NE(plain, nullptr);
    image_set_direction(plain, 20);
    EXPECT_EQ(plain->direction, 0);
    // Copying does not ask whether the image has turns. The last case, facing 124, left the source
    // at 16, and plain takes that.
    image_copy_direction(plain, image);
    EXPECT_EQ(plain->direction, image->direction);
}

TEST(ImageGeometry, ScreenPositionHitTestAndOverlayPoints) {
    test_scene::Scene scene;
    // Entries in images.tbl are numbered from 1, so 2 names pic.lo. The tables must be filled
    // before scene.load, which reads them.
    scene.images[0].overlays[kOverlaySpecial] = 2;
    scene.files.by_name["arr\\images.tbl"]    = fixture::write_string_table({"pic.grp", "pic.lo"});
    scene.files.by_name["unit\\pic.lo"] =
        fixture::write_overlay_file({{{3, -4}, {127, 127}}, {{5, 6}, {1, 1}}});
    scene.images[2].grp = 1;
    scene.load(kIdleScript);
    image_view      = ImageView{0, 0, 640, 480};
    CSprite* sprite = create_sprite(0, 100, 50, 0);
    ASSERT_NE(sprite, nullptr);
    CImage* image = sprite->primary;
    // Picture 8 × 8, frame 4 × 2 at (2, 3): map x = 100 + 2 - 4, map y = 3 + 50 - 4.
    EXPECT_EQ(image->map_x, 98);
    EXPECT_EQ(image->map_y, 49);
    EXPECT_EQ(image->bounds_width, 4);
    EXPECT_EQ(image->bounds_height, 2);
    EXPECT_FALSE(image_hit_test(image, 0, 0));
    // Column 0 of the top row is a transparent pixel, which the hit tests miss at map x 98, but
    // sprite_rect_contains looks at the rectangle alone and accepts it.
    EXPECT_TRUE(image_hit_test(image, 1, 0));
    EXPECT_TRUE(image_hit_test(image, 3, 1));
    EXPECT_FALSE(image_hit_test(image, 4, 1));
    EXPECT_FALSE(image_hit_test(image, -1, 1));
    EXPECT_TRUE(sprite_hit_test(sprite, 99, 49));
    EXPECT_FALSE(sprite_hit_test(sprite, 98, 49));
    EXPECT_TRUE(sprite_rect_contains(sprite, 98, 49));
    MapRect rect = image_frame_rect(image);
    // The right and bottom edges are inclusive: 98 + 4 - 1 and 49 + 2 - 1.
    EXPECT_EQ(rect.right, 101);
    EXPECT_EQ(rect.bottom, 50);

    EXPECT_EQ(image_overlay_point(image, kOverlaySpecial, 0).x, 3);
    EXPECT_EQ(image_overlay_point(image, kOverlaySpecial, 0).y, -4);
    // 127 stands for no point, both for an index past the frame's two points and for an overlay
    // the image has no file for.
    EXPECT_EQ(image_overlay_point(image, kOverlaySpecial, 9).x, 127);
    EXPECT_EQ(image_overlay_point(image, kOverlayDamage, 0).x, 127);
    image_set_direction(image, 31);  // shows frame 1, flipped
    EXPECT_EQ(image->frame, 1);
    EXPECT_EQ(image_overlay_point(image, kOverlaySpecial, 0).x, -5);
    // Flipped: map x = 100 + 8 / 2 - 4 - 2 - 0.
    EXPECT_EQ(image->map_x, 98);
    EXPECT_TRUE(image_hit_test(image, 0, 1));
    EXPECT_FALSE(image_hit_test(image, 3, 0));

    // Partly off the view's left edge: the visible part starts inside the frame.
    image_view = ImageView{100, 0, 640, 480};
    // A new image_view takes effect on the image through this call. The frame covers map x 98 to
    // 101, so with the view starting at 100 two columns are cut and two stay.
    image_update_screen_position(image);
    EXPECT_EQ(image->screen_x, 0);
    EXPECT_EQ(image->bounds_left, 2);
    EXPECT_EQ(image->bounds_width, 2);
    image_view = ImageView{0, 0, 640, 480};

    // An image that follows the primary's special overlay takes point 0 as its offset.
    CImage* follower = sprite_add_image(sprite, 2, 0, 0, 0);
    ASSERT_NE(follower, nullptr);
    image_set_follow_overlay(follower, true);
    // The primary still shows frame 1 flipped, so its point (5, 6) arrives as (-5, 6).
    EXPECT_EQ(follower->x_offset, -5);
    EXPECT_EQ(follower->y_offset, 6);
}

TEST(ImageDrawFunctions, FadesStepEveryFourthFrameAndSettle) {
    test_scene::Scene scene;
    scene.load(kIdleScript);
    CSprite* sprite = create_sprite(0, 100, 100, 0);
    CImage*  image  = sprite->primary;
    // A draw function outside the table falls back to 0.
    image_set_draw_function(image, 40);
    EXPECT_EQ(image->draw_function, 0);
    image_set_draw_function(image, 17);
    EXPECT_EQ(image->colouring, 560u);

    sprite_begin_cloak(sprite, 1, 0);  // cloaking fade from 0
    EXPECT_EQ(image->draw_function, 2);
    int frames = 0;
    // The cap on frames makes a fade that never ends fail the test instead of hanging it.
    while (image->draw_function == 2 && frames < 100) {
        image_run_update(image);
        ++frames;
    }
    // Value 0 steps every fourth frame from the first; it leaves -1..6 after the step from 7.
    EXPECT_EQ(image->draw_function, 3);
    // Steps fall on updates 1, 5, 9 and so on; the eighth, which leaves 7, is update 29.
    EXPECT_EQ(frames, 7 * 4 + 1);
    sprite_cloak_settle(sprite);
    EXPECT_EQ(image->draw_function, 4);
    frames = 0;
    while (image->draw_function == 4 && frames < 200) {
        image_run_update(image);
        ++frames;
    }
    EXPECT_EQ(image->draw_function, 0);

    // The shifted functions lie 3 above the plain ones: 6 goes to 3 and 7 to 4. Two rows change
    // nothing, sprite_cloak_restart from 3 and sprite_uncloak from 1.
    struct Case {
        void (*operation)(CSprite*);
        int from;
        int to;
    } cases[] = {
        {sprite_cloak_shift_on, 0, 6},  {sprite_cloak_shift_on, 3, 6}, {sprite_cloak_shift_off, 6, 3},
        {sprite_cloak_shift_off, 7, 4}, {sprite_uncloak, 5, 0},        {sprite_cloak_restart, 7, 2},
        {sprite_cloak_restart, 3, 3},   {sprite_cloak_settle, 6, 7},   {sprite_uncloak, 1, 1},
    };
    for (const Case& c : cases) {
        image_set_draw_function(image, c.from);
        c.operation(sprite);
        EXPECT_EQ(image->draw_function, c.to) << c.from;
    }
    // A burrowed sprite does not follow the table: shifting on takes 5 to 0, and shifting off then
    // takes that 0 to 3.
    sprite->flags |= kSpriteBurrowed;
    image_set_draw_function(image, 5);
    sprite_cloak_shift_on(sprite);
    EXPECT_EQ(image->draw_function, 0);
    sprite_cloak_shift_off(sprite);
    EXPECT_EQ(image->draw_function, 3);
}

}  // namespace
