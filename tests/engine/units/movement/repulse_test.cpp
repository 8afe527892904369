/*
 * Checks how flyers sharing a 48-pixel cell are pushed apart, and how the flyers in a cell are
 * counted. The tests set a flyer's position fields by hand and count it with repulse_add_unit.
 * Then they pass repulse_push a step that goes nowhere, so any change in the step is the push
 * itself. The direction and its countdown live in the unit and carry over from call to call, while
 * the cell counts depend on the map size set before units are added.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/repulse.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A flyer counted in the cell of (x, y), standing at its move target.
CUnit* flyer_at(int32_t x, int32_t y) {
    CUnit* u = create_unit(kFlyer, x, y, 0);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    // The position is written straight into the fields below, so the unit leaves the finder first
    // and is not put back.
    unit_remove_from_finder(u);
    u->sprite->x = u->position_x = u->move_target_x = x;
    u->sprite->y = u->position_y = u->move_target_y = y;
    u->status |= kUnitCanMove | kUnitInAir;
    // The low three bits hold the direction's countdown; at 0 the next push takes a new direction.
    u->repulse_a = 0;
    repulse_add_unit(u);
    return u;
}

// The exact fields count 1/256 pixel: position 600 gives 153600 beside the whole pixel 600.
RepulseStep step_of(const CUnit* u) {
    return RepulseStep{u->position_x * 256, u->position_y * 256, u->position_x, u->position_y};
}

TEST(Repulse, ALoneFlyerIsNeverPushed) {
    Scene scene;
    scene.start();
    CUnit* u = flyer_at(500, 500);
    EXPECT_EQ(repulse_cell_count(500 / 48, 500 / 48), 1u);
    for (int frame = 0; frame < 20; ++frame) {
        RepulseStep s = step_of(u);
        EXPECT_FALSE(repulse_push(u, &s));
        EXPECT_EQ(s.x, 500);
        EXPECT_EQ(u->repulse_a & 0x7, 0) << "the countdown stays 0";
    }
}

TEST(Repulse, AStackSpreadsEachInItsOwnDirectionRenewedEveryEightFrames) {
    Scene scene;
    scene.start();
    std::vector<CUnit*> stack;
    for (int i = 0; i < 4; ++i) {
        stack.push_back(flyer_at(600, 600));
    }
    EXPECT_EQ(repulse_cell_count(600 / 48, 600 / 48), 4u);
    std::set<std::pair<int32_t, int32_t>> pushes;
    for (CUnit* u : stack) {
        std::vector<uint8_t> directions;
        for (int frame = 0; frame < 16; ++frame) {
            RepulseStep s = step_of(u);
            ASSERT_TRUE(repulse_push(u, &s));
            EXPECT_TRUE(s.exact_x != 600 * 256 || s.exact_y != 600 * 256) << "pushed somewhere";
            // Later frames may bring a renewed direction, which would let one flyer pass for
            // several.
            if (frame == 0) {
                pushes.insert({s.exact_x, s.exact_y});
            }
            directions.push_back(u->repulse_direction);
        }
        // A direction is kept for eight frames and then renewed.
        for (int frame = 1; frame < 8; ++frame) {
            EXPECT_EQ(directions[static_cast<size_t>(frame)], directions[0]);
        }
    }
    EXPECT_GT(pushes.size(), 1u) << "the flyers go their own ways";
}

TEST(Repulse, APushNearTheLeftEdgeTurnsRight) {
    Scene scene;
    scene.start();
    CUnit* a = flyer_at(30, 600);
    CUnit* b = flyer_at(30, 600);
    for (CUnit* u : {a, b}) {
        // Whatever the direction drawn, toward the left edge or not, the push never points left.
        for (uint8_t d : {uint8_t{160}, uint8_t{192}, uint8_t{224}, uint8_t{64}}) {
            u->repulse_direction = d;
            u->repulse_a         = static_cast<uint8_t>(u->repulse_a & 0xF0);  // a new direction now
            u->move_target_x     = 30;
            RepulseStep s        = step_of(u);
            ASSERT_TRUE(repulse_push(u, &s));
            // Directions run clockwise from 0 at the top, so 1 to 127 point right and 192 points
            // straight left.
            EXPECT_LT(u->repulse_direction, 128) << static_cast<int>(d);
            EXPECT_GE(s.exact_x, 30 * 256);
        }
    }
}

TEST(Repulse, RowsFollowTheMapWidthAndCountsDoNotWrap) {
    Scene scene;
    scene.start();
    struct Case {
        uint16_t width;
        uint16_t height;
        int32_t  stride;
    };
    // The stride is the width in 48-pixel cells, rounded up, for a map of 256 or 1024 tiles: 256 *
    // 32 / 48 gives 171, 1024 * 32 / 48 gives 683. Width 257 already takes the larger one, and
    // height has no effect.
    for (const Case& c :
         {Case{256, 256, 171}, Case{257, 256, 683}, Case{1024, 256, 683}, Case{256, 1024, 171}}) {
        set_map_size(c.width, c.height);
        EXPECT_EQ(repulse_row_stride(), c.stride) << c.width << " x " << c.height;
    }
    set_map_size(64, 64);
    std::vector<CUnit*> crowd;
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(flyer_at(700, 700));
    }
    // An 8-bit count would read 44 here. The removals alone would not show it, since 44 less 299
    // wraps back to 1.
    EXPECT_EQ(repulse_cell_count(700 / 48, 700 / 48), 300u);
    for (int i = 0; i < 299; ++i) {
        repulse_remove_unit(crowd[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(repulse_cell_count(700 / 48, 700 / 48), 1u) << "one flyer remains";
    // A unit that moves to another cell is counted there.
    CUnit* last     = crowd.back();
    // Only the sprite moves; position_x and the step stay at 700. The count going from column 14
    // to column 16 shows that the sprite's place decides the cell.
    last->sprite->x = 800;
    repulse_update_cell(last, false, step_of(last));
    EXPECT_EQ(repulse_cell_count(700 / 48, 700 / 48), 0u);
    EXPECT_EQ(repulse_cell_count(800 / 48, 700 / 48), 1u);
}

}  // namespace
