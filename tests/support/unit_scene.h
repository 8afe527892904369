// The unit scene for the unit tests (the data and the loading are in unit_scene_data.h, shared with the
// benchmarks): a fresh temporary folder for its archive, a data folder of its own for the start-up log's
// "not built yet" lines of the unit code's missing neighbours, and a new game per `start`.
#pragma once

#include <gtest/gtest.h>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"

namespace unit_scene {

class Scene {
public:
    Scene() : game_(tmp_.path()) { EXPECT_EQ(game_.error, ""); }
    void start(int units = 1700, uint32_t seed = 1, uint16_t map_side = 0) {
        game_.start(units, seed, map_side);
    }
    void block_tiles(int x1, int y1, int x2, int y2) {
        game_.block_tiles(x1, y1, x2, y2);
        EXPECT_EQ(game_.error, "");
    }

private:
    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    UnitGame                     game_;
};

// seen_unit: a new unit whose sprite every player sees, as selections and clicks need.
inline CUnit* seen_unit(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u != nullptr) {
        u->sprite->visibility = 0xFF;
    }
    return u;
}

// placed_unit: a new unit put exactly at the point (placement would move it off another unit).
inline CUnit* placed_unit(int type, int32_t x, int32_t y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    if (u->sprite->x != x || u->sprite->y != y) {
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
        unit_add_to_finder(u);
    }
    return u;
}

// standing_unit: a placed unit standing where it is (its move target is where it stands).
inline CUnit* standing_unit(int type, int32_t x, int32_t y, int player = 0) {
    CUnit* u = placed_unit(type, x, y, player);
    if (u != nullptr) {
        u->move_target_x = u->position_x;
        u->move_target_y = u->position_y;
    }
    return u;
}

}  // namespace unit_scene
