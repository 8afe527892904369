/*
 * Checks what the display code derives from a unit: overlay and shield steps, the command card,
 * sound pan, the view and what an owner can see. The fixture shows a fixed view of 640 x 480
 * pixels with its corner at tile (10, 10), and the pan, edge and centring numbers rest on it.
 * Table cases sit on both sides of each limit, so a rounding change shows up as a failed row. View
 * and map flags are global, so they are cleared again after use.
 */
#include <gtest/gtest.h>

#include "engine/map/view_services.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitDisplay.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/plain_view.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Holds the scene and the fixed view that the tests share. Each test gets a new instance, so units
// do not carry over through it.
class UnitDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        // A view of 640 x 480 pixels whose top left corner is tile (10, 10).
        plain_view::show(320, 320, 480);
    }
    void   TearDown() override { plain_view::hide(); }
    // Places a worker of player 0 on the middle of a tile, 16 pixels in from its edge. The check
    // is an EXPECT because a fatal one cannot be used in a function that returns a value, so null
    // can still come back.
    CUnit* at_tile(int tx, int ty) {
        CUnit* u = create_unit(kWorker, tx * 32 + 16, ty * 32 + 16, 0);
        EXPECT_NE(u, nullptr);
        return u;
    }
    Scene scene_;
};

TEST_F(UnitDisplay, DamageOverlayLevels) {
    struct Case {
        uint32_t max;  // 8.8
        int32_t  hp;
        uint32_t k;
        int32_t  level;
    };
    // In numbers: a is 76800, a third is 25600, the rest is 51200 and one step is 12800. 12800
    // above the third is still level 0, 12801 is level 1 and 25601 is level 2, so a level begins
    // one unit past its step. With a maximum of 2 the step comes out as 0, and the level is 0 as
    // well.
    const uint32_t a       = 300 * 256;  // t = a third, u = two thirds, s = u / 4 with three overlays
    const Case     cases[] = {
            {a, static_cast<int32_t>(a), 3, 3},      // full: every overlay out
            {a, static_cast<int32_t>(a / 3), 3, 0},  // a third: all burning
            {a, static_cast<int32_t>(a / 3) - 1, 3, 0},
            {a, 1, 3, 0},
            {a, static_cast<int32_t>(a / 3) + 12800, 3, 0},  // exactly one step above a third
            {a, static_cast<int32_t>(a / 3) + 12801, 3, 1},
            {a, static_cast<int32_t>(a / 3) + 2 * 12800 + 1, 3, 2},
            {a, static_cast<int32_t>(a), 0, 0},  // no overlays: one level only
            {2, 2, 3, 0},                        // too few hit points for levels
    };
    for (const Case& c : cases) {
        EXPECT_EQ(damage_overlay_level(c.max, c.hp, c.k), c.level) << c.hp << " of " << c.max << ", " << c.k;
    }
}

TEST_F(UnitDisplay, ShieldHitStepsFollowTheDirection) {
    // Each step covers 8 of the 256 directions, counted from 124 and wrapping round: 124 to 131
    // give 0, 132 gives 1 and 123 falls back to 31. Directions 252 to 255 and 0 all land in step
    // 16.
    const std::pair<int, int> cases[] = {{124, 0}, {131, 0},  {132, 1}, {123, 31},
                                         {0, 16},  {255, 16}, {252, 16}};
    for (auto [direction, step] : cases) {
        EXPECT_EQ(shield_hit_step(direction), step) << direction;
    }
}

TEST_F(UnitDisplay, ADisabledUnitKeepsItsCommandCard) {
    CUnit* worker = at_tile(20, 20);
    CUnit* hall   = create_unit(kHall, 800, 800, 0);
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(hall, nullptr);
    struct Case {
        CUnit*   unit;
        uint32_t status;
        uint8_t  stun;
        int      set;
        int      expected;
    };
    const Case cases[] = {
        {worker, 0, 0, 40, 40},
        {worker, kUnitDisabled, 0, 40, 7},  // disabled: the card stays
        {worker, 0, 3, 40, 7},              // stunned likewise
        {worker, kUnitDisabled, 0, kNoButtonSet, kNoButtonSet},
        {hall, kUnitDisabled, 0, 40, 40},  // a building takes the new card
    };
    for (const Case& c : cases) {
        // Starts each case from card 7, so an expected 7 means the call changed nothing.
        c.unit->button_set = 7;
        // Only the disabled bit is replaced. The units are used again, and their other status bits
        // must survive.
        c.unit->status     = (c.unit->status & ~kUnitDisabled) | c.status;
        c.unit->stun_timer = c.stun;
        unit_set_button_set(c.unit, c.set);
        EXPECT_EQ(c.unit->button_set, c.expected)
            << c.unit->unit_type << " " << c.status << " " << int(c.stun);
    }
}

TEST_F(UnitDisplay, SoundPanFromTheScreenCentre) {
    // Offsets are in tiles and the sign carries over to the pan. The limits belong to the quieter
    // side: 2, 5, 10, 20, 40 and 80 still give the smaller value, and anything past 80 stays at
    // 10000.
    const std::pair<int32_t, int32_t> offsets[] = {
        {0, 0},     {2, 0},     {-2, 0},     {3, 100},    {-4, -100},   {5, 100},
        {6, 300},   {10, 300},  {11, 600},   {20, 600},   {21, 1000},   {40, 1000},
        {41, 5000}, {80, 5000}, {81, 10000}, {90, 10000}, {-90, -10000}};
    for (auto [d, pan] : offsets) {
        EXPECT_EQ(sound_pan_for_offset(d), pan) << d;
    }
    // The screen's centre column is 10 + 640 / 64 = 20: a unit on tile 16 is 4 left of it, one on 62 is 42
    // right.
    CUnit* left  = at_tile(16, 20);
    CUnit* right = at_tile(62, 20);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(unit_sound_pan(left), -100);
    EXPECT_EQ(unit_sound_pan(right), 5000);
}

TEST_F(UnitDisplay, OutsideTheViewMeansMoreThanTwoTilesOff) {
    // The view shows tiles 10..29 across and 10..24 down.
    struct Case {
        int  tx, ty;
        bool outside;
    };
    // On the left and top the last tile inside is 10 - 2 = 8. On the right and bottom the count
    // starts from the first tile past the view, 30 and 25, so 32 and 27 are still inside.
    const Case cases[] = {{8, 15, false},  {7, 15, true},  {15, 8, false},  {15, 7, true},
                          {32, 15, false}, {33, 15, true}, {15, 27, false}, {15, 28, true}};
    for (const Case& c : cases) {
        CUnit* u = at_tile(c.tx, c.ty);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(unit_is_outside_view(u), c.outside) << c.tx << ", " << c.ty;
    }
}

TEST_F(UnitDisplay, TheViewCentresOnTheUnitsTile) {
    CUnit* u = create_unit(kWorker, 1000, 700, 0);
    ASSERT_NE(u, nullptr);
    center_view_on_unit(u);
    // Read from the sprite, since the unit's place need not be the one asked for. For x 1000 this
    // gives 31 * 32 + 16 = 1008, and the view starts at 1008 - 320 = 688, rounded down to a
    // multiple of 8.
    const int32_t cx = (u->sprite->x / 32) * 32 + 16;
    const int32_t cy = (u->sprite->y / 32) * 32 + 16;
    EXPECT_EQ(static_cast<int32_t>(screen_position_x), (cx - 320) & ~7);
    EXPECT_EQ(static_cast<int32_t>(screen_position_y), (cy - 240) & ~7);
}

TEST_F(UnitDisplay, ImagesOfTheUnitOrItsSubunit) {
    CUnit* tank = create_unit_with_subunit(kTank, 600, 600, 0);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(tank->subunit, nullptr);
    // Read before anything is removed, as the primary image is itself what the first removal takes
    // away.
    const int image = tank->sprite->primary->image_id;
    EXPECT_TRUE(unit_has_image(tank, image));
    EXPECT_FALSE(unit_has_image(tank, image + 1));
    // The family is taken from the unit's own sprite first, then from its subunit's.
    unit_remove_image(tank, image, image);
    EXPECT_EQ(sprite_find_image(tank->sprite, image, image), nullptr);
    EXPECT_TRUE(unit_has_image(tank, image));  // the subunit's
    unit_remove_image(tank, image, image);
    EXPECT_FALSE(unit_has_image(tank, image));
    unit_remove_image(tank, image, image);  // nothing left: nothing happens
}

}  // namespace

// A target is seen by the owner when its sprite is visible to him and, cloaked, once he detects it; a
// position when its tile's not-visible bit of the owner is clear.
TEST_F(UnitDisplay, SeeingATargetUnitOrAnOrderPosition) {
    CUnit* viewer = at_tile(4, 4);
    CUnit* target = at_tile(8, 4);
    // Changed in the field alone, which is enough for the viewer's owner, player 0, to be looking
    // at another player's unit.
    target->owner = 1;
    struct Case {
        const char* what;
        uint8_t     sprite_bits;
        uint16_t    cloak;
        uint32_t    detected;
        bool        seen;
    };
    // Bit 0 belongs to player 0, the viewer's owner, in both masks. The last row shows that
    // detection does not make up for a hidden sprite: a cloaked target needs both bits.
    const Case cases[] = {
        {"visible", 0x01, 0, 0, true},
        {"another player's bit only", 0x02, 0, 0, false},
        {"cloaked and undetected", 0x01, kUnitCloaked, 0x02, false},
        {"cloaked and detected", 0x01, kUnitCloaked, 0x03, true},
        {"detected but its sprite hidden", 0x00, kUnitCloaked, 0x01, false},
    };
    const uint32_t status = target->status;
    for (const Case& c : cases) {
        target->sprite->visibility = c.sprite_bits;
        // Swaps the cloak bits only and keeps the rest of the status saved above.
        target->status             = (status & ~kUnitCloakBits) | c.cloak;
        target->visibility         = c.detected;
        EXPECT_EQ(unit_sees_target(viewer, target), c.seen) << c.what;
        viewer->order_target_unit = target;
        EXPECT_EQ(unit_sees_order_target(viewer), c.seen) << c.what;
    }
    target->status            = status;
    // With no target unit the order's position decides instead.
    viewer->order_target_unit = nullptr;
    viewer->order_target_x    = 5 * 32 + 5;
    viewer->order_target_y    = 6 * 32 + 5;
    const int tile            = 6 * map_size.width_tiles + 5;
    // Every tile starts as not visible and one is then opened for player 0, so looking up a wrong
    // tile would fail. The position (165, 197) lies in tile (5, 6).
    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0xFFu);
    map_tile_flags[tile] &= ~1u;
    EXPECT_TRUE(unit_sees_order_target(viewer));
    map_tile_flags[tile] |= 1u;
    EXPECT_FALSE(unit_sees_order_target(viewer)) << "the owner's not-visible bit is set";
    viewer->order_target_x = -1;
    EXPECT_FALSE(unit_sees_order_target(viewer)) << "a position off the map";
    map_tile_flags.clear();
}
