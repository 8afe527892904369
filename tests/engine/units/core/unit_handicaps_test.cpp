// A game in which player 1 plays at a handicap of 50: each place that reads a unit's maximum life or shields
// gives that player's units half, player 0's their type's full figures.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "engine/map/maphdr.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitMindSpells.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/core/CUnitStatus.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/base/port_handicaps.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

constexpr int kFullLife    = 80;  // the shielded caster's type: 80 life, 60 shields
constexpr int kFullShields = 60;

// Each test gets a new fixture and so its own scene, with player 1 alone at 50 before the body
// runs.
class UnitHandicaps : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        // The array starts with indeterminate values, so the fill has to cover every slot before
        // the one entry is lowered; the other players then stay at 100.
        std::array<uint8_t, kHandicapSlots> table;
        table.fill(100);
        table[1] = 50;
        set_game_handicaps(table);
    }
    // The handicaps live outside the fixture, so without this reset they would carry over into
    // later tests in the same process.
    void TearDown() override { reset_game_handicaps(); }

    Scene scene_;
};

TEST_F(UnitHandicaps, EachReadingOfAMaximumGivesTheHandicappedPlayerHalf) {
    // The type table holds life in 256ths of a point but shields in whole points, hence the factor
    // on this line only. A unit's own record holds both in 256ths.
    ASSERT_EQ(units_dat.hit_points[kShieldedCaster], kFullLife * 256);
    ASSERT_EQ(units_dat.shields[kShieldedCaster], kFullShields);
    struct Case {
        const char*                 what;
        std::function<int32_t(int)> reading;  // for a fresh caster of the player
        int32_t                     full;     // player 0's figure; player 1's is half
    };
    // Each reading places its own unit when called, so no row sees life or shields changed by
    // another.
    const Case cases[] = {
        {"a new unit's life", [](int p) { return put(kShieldedCaster, 640, 640, p)->hit_points / 256; },
         kFullLife},
        {"a new unit's shields", [](int p) { return put(kShieldedCaster, 640, 640, p)->shields / 256; },
         kFullShields},
        {"healing stops at the maximum",
         [](int p) {
             CUnit* u = put(kShieldedCaster, 640, 640, p);
             // Starts well below the cap: 20 of 80 points for player 0, 10 of 40 for player 1. The
             // 1000 points added next exceed either maximum, so the result shows only where
             // healing stops.
             u->hit_points /= 4;
             unit_add_hit_points(u, 1000 * 256);
             return u->hit_points / 256;
         },
         kFullLife},
        {"the shields regenerate up to the maximum",
         [](int p) {
             CUnit* u   = put(kShieldedCaster, 640, 640, p);
             u->shields = 0;
             // The bound is 15360 / 7 + 50 = 2244 steps. At 7 per step, 2194 steps reach 15358,
             // just short of full, and the extra 50 cover the rest; player 1 would be full after
             // 1098, so the remaining steps test the cap.
             for (int frame = 0; frame < 60 * 256 / 7 + 50; ++frame) {
                 step_unit_timers(u);
             }
             return u->shields / 256;
         },
         kFullShields},
        {"a map unit placed at 50% gets half of the maximum",
         [](int p) {
             CUnit*            u = put(kShieldedCaster, 640, 640, p);
             MapUnitProperties m{};
             m.valid_fields       = 0x2 | 0x4;
             m.hit_points_percent = 50;
             m.shields_percent    = 50;
             apply_map_unit_properties(u, m);
             // Player 0 reads 40 + 30 = 70, player 1 reads 20 + 15 = 35.
             return u->hit_points / 256 + u->shields / 256;
         },
         (kFullLife + kFullShields) / 2},
        {"the percentage rules' maximum",
         [](int p) { return unit_max_whole_hit_points(put(kShieldedCaster, 640, 640, p)); }, kFullLife},
        {"the total health of the targeting rules",
         [](int p) { return unit_max_total_health(put(kShieldedCaster, 640, 640, p)); },
         kFullLife + kFullShields},
        {"the damage rules' and overlays' maximum",
         [](int p) { return unit_max_hp(put(kShieldedCaster, 640, 640, p)); }, kFullLife},
        {"a hallucination's life",
         [](int p) {
             CUnit* u = put(kShieldedCaster, 640, 640, p);
             // Lowered first, so that a full reading can only come from the conversion setting
             // life anew.
             u->hit_points /= 4;
             make_hallucination(u);
             return u->hit_points / 256;
         },
         kFullLife},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reading(0), c.full) << "player 0 plays at 100";
        // Every full figure is even, so the halving is exact: 80 gives 40, 60 gives 30, 140 gives
        // 70 and 70 gives 35.
        EXPECT_EQ(c.reading(1), c.full / 2) << "player 1 plays at 50";
        EXPECT_EQ(c.reading(2), c.full) << "player 2 plays at 100";
    }
}

TEST_F(UnitHandicaps, AUnitGivenAwayKeepsItsShareOfTheNewOwnersMaximum) {
    CUnit* u = put(kShieldedCaster, 640, 640, 1);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->hit_points, kFullLife / 2 * 256);
    u->hit_points = kFullLife / 4 * 256;  // half of player 1's maximum
    u->shields    = kFullShields / 4 * 256;
    // Life goes from 20 of 40 to 40 of 80, shields from 15 of 30 to 30 of 60.
    give_unit_to_player(u, 0);
    EXPECT_EQ(u->hit_points, kFullLife / 2 * 256) << "half of player 0's maximum";
    EXPECT_EQ(u->shields, kFullShields / 2 * 256);
    give_unit_to_player(u, 2);
    EXPECT_EQ(u->hit_points, kFullLife / 2 * 256) << "between equal handicaps nothing changes";
    // The way back halves the figures again, to 20 and 15 points, so the round trip loses nothing.
    give_unit_to_player(u, 1);
    EXPECT_EQ(u->hit_points, kFullLife / 4 * 256);
    EXPECT_EQ(u->shields, kFullShields / 4 * 256);
}

TEST_F(UnitHandicaps, WithoutHandicapsEveryPlayerHasTheTypesFigures) {
    // Must come before the unit is placed, since a new unit takes its life and shields from the
    // handicap in force at that moment.
    reset_game_handicaps();
    CUnit* u = put(kShieldedCaster, 640, 640, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->hit_points, kFullLife * 256);
    EXPECT_EQ(u->shields, kFullShields * 256);
    // This reading takes a type and a player, needs no unit, and answers in 256ths.
    EXPECT_EQ(unit_type_max_hit_points(kShieldedCaster, 1), kFullLife * 256);
}

}  // namespace
