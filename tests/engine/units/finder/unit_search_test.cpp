#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/motion/approx_distance.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/finder/UnitSearch.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

CUnit* put(int type, int x, int y) {
    CUnit* u = create_unit(type, x, y, 0);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    // Placement moves a unit made on another one to a free spot; these tests want it where they say, and
    // registered by insertion there.
    if (!(units_dat.flags[type] & kTypeBuilding) && (u->sprite->x != x || u->sprite->y != y)) {
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
    }
    u->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
    if (!finder_unit_registered(u)) {
        finder_insert(u);
    }
    return u;
}

bool accept_all(CUnit*, void*) {
    return true;
}

// Counts its calls and refuses the one unit it is given.
struct Refusing {
    CUnit* refused;
    int    calls;
};

bool refuse_one(CUnit* u, void* data) {
    auto* r = static_cast<Refusing*>(data);
    ++r->calls;
    return u != r->refused;
}

TEST(UnitSearch, NearestSearchesMatchABruteForceScanOfEqualBoxes) {
    Scene scene;
    scene.start();
    std::mt19937        rng(3);
    std::vector<CUnit*> units;
    for (int i = 0; i < 300; ++i) {
        units.push_back(
            put(kSoldier, 40 + static_cast<int>(rng() % 1900), 40 + static_cast<int>(rng() % 1900)));
    }
    // With equal boxes the edges sort as the centres do, so the walks see every unit of the box.
    for (int q = 0; q < 200; ++q) {
        CUnit*        centre = units[rng() % units.size()];
        const int32_t radius = 20 + static_cast<int32_t>(rng() % 400);
        const int32_t cx     = centre->sprite->x;
        const int32_t cy     = centre->sprite->y;
        int32_t       best   = approx_distance(radius, 0, radius, 0);
        for (CUnit* u : units) {
            const int32_t x = u->sprite->x;
            const int32_t y = u->sprite->y;
            if (u != centre && x >= cx - radius && x < cx + radius && y >= cy - radius && y < cy + radius) {
                best = std::min(best, approx_distance(x, cx, y, cy));
            }
        }
        CUnit* found = find_nearest_unit_in_radius(centre, radius, accept_all, nullptr);
        if (best == approx_distance(radius, 0, radius, 0)) {
            EXPECT_EQ(found, nullptr) << q;
        } else {
            ASSERT_NE(found, nullptr) << q;
            EXPECT_NE(found, centre);
            EXPECT_EQ(approx_distance(found->sprite->x, cx, found->sprite->y, cy), best) << q;
        }
    }
}

TEST(UnitSearch, TiesGoToTheUnitVisitedFirstAndTheCentreUnitIsNeverReturned) {
    Scene scene;
    scene.start();
    CUnit* centre = put(kSoldier, 500, 500);
    // Two units at the same distance: the one left of the centre is reached by the first walk (x
    // downward) of the first pass, the one right of it only by the second.
    CUnit* left  = put(kSoldier, 460, 500);
    CUnit* right = put(kSoldier, 540, 500);
    EXPECT_EQ(find_nearest_unit_in_radius(centre, 100, accept_all, nullptr), left);
    Refusing r{left, 0};
    EXPECT_EQ(find_nearest_unit_in_radius(centre, 100, refuse_one, &r), right);
    EXPECT_GT(r.calls, 0);
    // A point search may return any unit, the one at the point too.
    EXPECT_EQ(find_nearest_unit_to_point(500, 500, 100, accept_all, nullptr), centre);
    // A unit exactly at the box's farthest corner is not taken; one step inside it is.
    CUnit* corner = put(kSoldier, 260, 260);
    EXPECT_EQ(find_nearest_unit_to_point(300, 300, 40, accept_all, nullptr), nullptr);
    EXPECT_EQ(find_nearest_unit_to_point(299, 299, 40, accept_all, nullptr), corner);
}

TEST(UnitSearch, FirstMatchSearchesAndFilters) {
    Scene scene;
    scene.start();
    EXPECT_EQ(find_unit_near_point(500, 500, 50, nullptr, nullptr), nullptr) << "an empty square";
    CUnit* a = put(kSoldier, 500, 500);  // box 492 .. 507
    CUnit* b = put(kSoldier, 520, 500);  // 512 .. 527
    EXPECT_EQ(find_unit_near_point(500, 500, 50, nullptr, nullptr), a);
    Refusing r{a, 0};
    EXPECT_EQ(find_unit_near_point(500, 500, 50, refuse_one, &r), b);
    EXPECT_EQ(get_unit_in_rect({480, 480, 540, 540}, refuse_one, &r), b);
    EXPECT_EQ(find_unit_in_rect({480, 480, 540, 540}, nullptr, nullptr), a);

    struct Case {
        int32_t x;
        int32_t y;
        CUnit*  expected;
    };
    // The right and bottom edges are outside the box for units_containing_point.
    for (const Case& c : {Case{492, 492, a}, Case{506, 506, a}, Case{507, 500, nullptr},
                          Case{500, 507, nullptr}, Case{512, 500, b}, Case{491, 500, nullptr}}) {
        CUnit** list = units_containing_point(c.x, c.y);
        EXPECT_EQ(list[0], c.expected) << c.x << "," << c.y;
        if (c.expected != nullptr) {
            EXPECT_EQ(list[1], nullptr);
        }
        finder_pop_result();
    }
    CUnit** kept = get_units_in_rect_filtered(480, 480, 540, 540, refuse_one, &r);
    EXPECT_EQ(kept[0], b);
    EXPECT_EQ(kept[1], nullptr);
    finder_pop_result();
    // The touch test grows the mover's box by one pixel: at x = 524 a soldier's box (516 .. 531) would
    // overlap b and touch nothing of a; at 525 it is one pixel clear of a's right edge plus one.
    CUnit** touching = units_touching_box_at(a, 524, 500);
    EXPECT_EQ(touching[0], b);
    EXPECT_EQ(touching[1], nullptr);
    finder_pop_result();
}

TEST(UnitSearch, DistancesBetweenBoxesAndPoints) {
    Scene scene;
    scene.start();
    CUnit* a = put(kSoldier, 500, 500);  // 492 .. 507
    struct BoxCase {
        int32_t x;
        int32_t y;
        int32_t distance;
    };
    // Boxes whose edges touch are 0 apart, one pixel apart 1.
    for (const BoxCase& c :
         {BoxCase{515, 500, 0}, BoxCase{516, 500, 1}, BoxCase{500, 516, 1}, BoxCase{485, 500, 0},
          BoxCase{484, 500, 1}, BoxCase{600, 500, 85}, BoxCase{600, 600, approx_distance(85, 0, 85, 0)}}) {
        CUnit* b = put(kSoldier, c.x, c.y);
        EXPECT_EQ(unit_box_distance(a, b), c.distance) << c.x << "," << c.y;
        EXPECT_EQ(unit_box_distance(b, a), c.distance);
        EXPECT_EQ(unit_in_range_of_unit(a, static_cast<uint32_t>(c.distance), b), true);
        unit_remove_from_finder(b);
        remove_unit_silently(b);
    }
    struct PointCase {
        int32_t x;
        int32_t y;
        int32_t distance;
    };
    // The right and bottom edges count one pixel further out for a point.
    for (const PointCase& c : {PointCase{508, 500, 0}, PointCase{509, 500, 1}, PointCase{491, 500, 1},
                               PointCase{500, 508, 0}, PointCase{500, 400, 92}}) {
        EXPECT_EQ(unit_point_distance(a, c.x, c.y), c.distance) << c.x << "," << c.y;
    }
}

}  // namespace
