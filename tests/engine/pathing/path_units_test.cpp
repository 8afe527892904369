// The pathfinder among the units of a game: standing units are walked around and a target unit ends the
// path at its edge, read from the unit records and the finder as a game has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/path_events.h"
#include "engine/pathing/path_units.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Stands in for the movement's place, keeping what it hears and passing it on to the movement.
class EndedShortWatch {
public:
    EndedShortWatch()
        : kept_(path_ended_short.listener_at(PathEndedShortPlace::move_target)),
          kept_context_(path_ended_short.context_at(PathEndedShortPlace::move_target)) {
        path_ended_short.listen(PathEndedShortPlace::move_target, heard, this);
    }
    ~EndedShortWatch() { path_ended_short.listen(PathEndedShortPlace::move_target, kept_, kept_context_); }
    EndedShortWatch(const EndedShortWatch&)            = delete;
    EndedShortWatch& operator=(const EndedShortWatch&) = delete;

    std::vector<PathEndedShort> heard_events;

private:
    static void heard(const PathEndedShort& event, void* context) {
        auto* watch = static_cast<EndedShortWatch*>(context);
        watch->heard_events.push_back(event);
        if (watch->kept_ != nullptr) {
            watch->kept_(event, watch->kept_context_);
        }
    }
    EventList<PathEndedShort, PathEndedShortPlace>::Listener kept_;
    void*                                                    kept_context_;
};

PathSearch search_for(CUnit* mover, int32_t x, int32_t y) {
    PathSearch s;
    init_search_for_points(&s, mover->position_x, mover->position_y, x, y, nullptr);
    s.unit = mover;
    return s;
}

TEST(PathUnitsInTheWay, StandingUnitIsWalkedAround) {
    Scene scene;
    scene.start();
    CUnit* mover   = standing_unit(kWorker, 100, 300);
    CUnit* blocker = standing_unit(kSoldier, 150, 300);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(blocker, nullptr);
    PathSearch s = search_for(mover, 200, 300);
    ASSERT_TRUE(start_path_search(&s));
    ASSERT_GT(s.point_count, 1);
    EXPECT_EQ(s.points[s.point_count - 1], pack_point(200, 300));
    // No step's sweep meets the blocker's box (8, 8, 7, 7) widened by the mover's (the same).
    const int32_t wide[4] = {150 - 8 - 7, 300 - 8 - 7, 150 + 7 + 8, 300 + 7 + 8};
    int32_t       x       = mover->position_x;
    int32_t       y       = mover->position_y;
    for (int i = 0; i < s.point_count; ++i) {
        int32_t px = point_x(s.points[i]);
        int32_t py = point_y(s.points[i]);
        bool meets = std::min(x, px) <= wide[2] && std::max(x, px) >= wide[0] && std::min(y, py) <= wide[3] &&
                     std::max(y, py) >= wide[1];
        EXPECT_FALSE(meets) << "step " << i << " to " << px << "," << py;
        x = px;
        y = py;
    }
}

TEST(PathUnitsInTheWay, TargetUnitEndsThePathAtItsEdge) {
    Scene scene;
    scene.start();
    CUnit* target = standing_unit(kSoldier, 250, 300);
    CUnit* mover  = standing_unit(kWorker, 100, 300);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(mover, nullptr);
    mover->move_target_unit = target;
    PathSearch s            = search_for(mover, 250, 300);
    ASSERT_TRUE(start_path_search(&s));
    EXPECT_TRUE(s.take_path_end);
    // The target box: its box grown by the mover's extents and a pixel; the path stops on its left side.
    uint32_t end = s.points[s.point_count - 1];
    EXPECT_EQ(point_x(end), 250 - 8 - 7 - 1);
    EXPECT_GE(point_y(end), 300 - 8 - 7 - 1);
    EXPECT_LE(point_y(end), 300 + 7 + 8 + 1);
    // Already touching it: the path is the mover's own position.
    mover->position_x = 250 - 8 - 7 - 1;
    s                 = search_for(mover, 250, 300);
    ASSERT_TRUE(start_path_search(&s));
    ASSERT_EQ(s.point_count, 1);
    EXPECT_EQ(s.points[0], pack_point(mover->position_x, mover->position_y));
    EXPECT_TRUE(s.take_path_end);
}

// Asked for a point a unit stands on, the pathfinder ends the path short at that unit's edge, and the
// movement takes the path's end as the unit's move target: the two agree on where the unit goes.
TEST(PathUnitsInTheWay, APathEndedShortBecomesTheMoveTarget) {
    Scene scene;
    scene.start();
    CUnit* standing = standing_unit(kSoldier, 250, 300);
    CUnit* mover    = standing_unit(kWorker, 100, 300);
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(init_path_records());  // as a game's start makes them
    mover->status |= kUnitGroundCollision;
    set_move_target_point(mover, 250, 300);
    EndedShortWatch watch;
    int32_t         wx = 0;
    int32_t         wy = 0;
    ASSERT_TRUE(unit_path_update(mover, &wx, &wy, 250, 300));
    ASSERT_EQ(watch.heard_events.size(), 1u);
    EXPECT_EQ(watch.heard_events[0].unit, mover);
    EXPECT_EQ(watch.heard_events[0].x, mover->move_target_x);
    EXPECT_EQ(watch.heard_events[0].y, mover->move_target_y);
    EXPECT_EQ(mover->move_target_x, 250 - 8 - 7 - 1);
    EXPECT_GE(mover->move_target_y, 300 - 8 - 7 - 1);
    EXPECT_LE(mover->move_target_y, 300 + 7 + 8 + 1);
    const PathRecord* r = path_record_at(unit_path_record_number(mover));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->destination_x, mover->move_target_x);
    EXPECT_EQ(r->destination_y, mover->move_target_y);
    EXPECT_FALSE(mover->status & kUnitMoveGaveUp) << "the unit's own target is reachable";
    release_path_record(mover);
    free_path_records();
}

}  // namespace
