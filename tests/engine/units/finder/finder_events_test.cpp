// The finder tells the movement above it when a unit enters or leaves it; the movement's listeners keep the
// overlap checks and the flyers' push cells. A listener missing from its place would still build, yet lose
// a behaviour without a failure nearby (a flyer never pushed apart, or counted in a cell it left).
#include "engine/units/finder/finder_events.h"

#include <gtest/gtest.h>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/repulse.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/event_watch.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A unit of the type at (x, y), out of the finder, standing at its move target; a flyer when `air`.
CUnit* unit_outside_finder(int type, int32_t x, int32_t y, bool air) {
    CUnit* u = create_unit(type, x, y, 0);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    unit_remove_from_finder(u);
    u->sprite->x = u->position_x = u->move_target_x = x;
    u->sprite->y = u->position_y = u->move_target_y = y;
    if (air) {
        u->status |= kUnitCanMove | kUnitInAir;
    } else {
        u->status &= ~kUnitInAir;
    }
    u->repulse_a = 0;
    return u;
}

TEST(FinderEvents, EnteringAndLeavingAreHeardInOrderAndOnlyFlyersTakePushCells) {
    Scene scene;
    scene.start();
    struct Case {
        const char* what;
        int         type;
        bool        air;
        uint32_t    counted;  // in the push cell while in the finder
    };
    const Case cases[] = {
        {"a flyer", kFlyer, true, 1},
        {"a ground unit", kSoldier, false, 0},
    };
    int32_t x = 500;
    for (const Case& c : cases) {
        CUnit* u = unit_outside_finder(c.type, x, 500, c.air);
        ASSERT_NE(u, nullptr) << c.what;
        const int32_t column = x / kRepulseCell;
        const int32_t row    = 500 / kRepulseCell;
        ASSERT_EQ(repulse_cell_count(column, row), 0u) << c.what;

        test_support::EventWatch<UnitEnteredFinder, UnitEnteredFinderPlace> entered(unit_entered_finder);
        test_support::EventWatch<UnitLeftFinder, UnitLeftFinderPlace>       left(unit_left_finder);
        EXPECT_TRUE(entered.filled(UnitEnteredFinderPlace::overlap_checks)) << c.what;
        EXPECT_TRUE(entered.filled(UnitEnteredFinderPlace::air_push)) << c.what;
        EXPECT_TRUE(left.filled(UnitLeftFinderPlace::air_push)) << c.what;

        unit_add_to_finder(u);
        ASSERT_EQ(entered.heard.size(), 2u) << c.what;
        EXPECT_EQ(entered.heard[0].place, UnitEnteredFinderPlace::overlap_checks) << c.what;
        EXPECT_EQ(entered.heard[1].place, UnitEnteredFinderPlace::air_push) << c.what;
        EXPECT_EQ(entered.heard[0].event.unit, u) << c.what;
        EXPECT_EQ(repulse_cell_count(column, row), c.counted) << c.what;
        EXPECT_TRUE(left.heard.empty()) << c.what;

        unit_remove_from_finder(u);
        ASSERT_EQ(left.heard.size(), 1u) << c.what;
        EXPECT_EQ(left.heard[0].event.unit, u) << c.what;
        EXPECT_EQ(repulse_cell_count(column, row), 0u) << c.what << ": out of the cell it left";
        EXPECT_EQ(entered.heard.size(), 2u) << c.what;
        x += 4 * kRepulseCell;
    }
}

}  // namespace
