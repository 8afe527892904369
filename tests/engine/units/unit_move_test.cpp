/*
 * Runs unit movement frame by frame without the rest of the game loop and checks the route, the
 * final state and that units never overlap. Each test starts a scene, sets the frame counter to a
 * fixed value, places units with put() and gives a target with move_to_point(). Most then call
 * walk(), which steps the units and returns one sample of the mover for each frame, and the checks
 * run over that trace. The head-on test steps its two walkers itself, since both move and must be
 * compared in the same frame.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitInit.h"
#include "engine/units/CUnitMove.h"
#include "engine/units/CUnitShow.h"
#include "engine/units/CUnitStep.h"
#include "engine/units/UnitFinder.h"
#include "engine/units/UnitsDat.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Returns a shown unit, registered in the finder, at exactly the position asked for, or null after
// a recorded failure. It returns a value, so it cannot use a fatal assertion; callers have to
// check the pointer themselves.
CUnit* put(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    if (u->sprite->x != x || u->sprite->y != y) {
        // Taken out of the finder before the move, so that no entry stays behind for the old
        // position; it is registered again below.
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
    }
    unit_show_from_hidden(u);
    // Guarded so that a unit already in the finder is not entered twice.
    if (!finder_unit_registered(u)) {
        unit_add_to_finder(u);
    }
    return u;
}

struct Sample {
    int32_t x;
    int32_t y;
    int32_t speed;
    uint8_t facing;
    uint8_t state;
    // Only whether a path exists is kept, since the path itself may be gone by the time the trace
    // is checked.
    bool    has_path;
};

// Steps the units' movement for a number of frames, the frame counter running as in a game, and keeps the
// mover's trace.
std::vector<Sample> walk(CUnit* mover, const std::vector<CUnit*>& others, int frames) {
    std::vector<Sample> trace;
    for (int i = 0; i < frames; ++i) {
        // Advanced before the units step, so the first step already sees the starting value plus
        // one.
        ++frame_counter;
        unit_step_movement(mover);
        for (CUnit* o : others) {
            unit_step_movement(o);
        }
        // Taken after every unit has stepped, so trace[0] is the state after the first frame and
        // not the starting position.
        trace.push_back({mover->sprite->x, mover->sprite->y, mover->current_speed, mover->facing,
                         mover->movement_state, mover->path != nullptr});
    }
    return trace;
}

// Places a's box at the given point, which lets a recorded position be tested after the walk. The
// box of b is taken where it stands now, so checking a whole trace is valid only if b has not
// moved. Edges are included, so one shared pixel is an overlap.
bool boxes_overlap(const CUnit* a, int32_t ax, int32_t ay, const CUnit* b) {
    const UnitBounds& p = units_dat.bounds[a->unit_type];
    const UnitBounds& q = units_dat.bounds[b->unit_type];
    return ax - p.left <= b->sprite->x + q.right && ax + p.right >= b->sprite->x - q.left &&
           ay - p.up <= b->sprite->y + q.down && ay + p.down >= b->sprite->y - q.up;
}

// Needs an exact match on both axes and returns -1 if the trace never has one, so callers check
// the result before using it as an index.
int first_frame_at(const std::vector<Sample>& trace, int32_t x, int32_t y) {
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].x == x && trace[i].y == y) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(UnitMove, WalksOntoTheWaypointAndComesToRest) {
    Scene scene;
    scene.start();
    frame_counter = 1000;
    CUnit* u      = put(kWorker, 200, 300);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(u->status & kUnitCanMove);
    move_to_point(u, 420, 300);
    const std::vector<Sample> trace = walk(u, {}, 400);
    const int                 at    = first_frame_at(trace, 420, 300);
    ASSERT_GE(at, 0) << "never reached the waypoint";
    // It follows a path from the first frame, along the straight line (the first frame's turn may cost a
    // pixel), never going back, facing right once it has turned, and speeds up from 0.
    EXPECT_TRUE(trace[0].state == kMoveFollowPath || trace[0].state == kMoveCheckCrowd)
        << int(trace[0].state);
    EXPECT_TRUE(trace[0].has_path);
    // Starts at 1 because each frame is compared with the one before, and the first is excused for
    // the turn.
    for (size_t i = 1; i <= static_cast<size_t>(at); ++i) {
        EXPECT_LE(std::abs(trace[i].y - 300), 1) << "frame " << i;
        EXPECT_GE(trace[i].x, trace[i - 1].x) << "frame " << i;
        EXPECT_EQ(trace[i].facing, 64) << "frame " << i;
    }
    // Compares with the middle of the trip, well before the unit comes to rest.
    EXPECT_GT(trace[at / 2].speed, trace[0].speed);
    // Once there it rests: no path kept, no speed, nothing given up.
    const Sample& last = trace.back();
    EXPECT_EQ(last.x, 420);
    EXPECT_EQ(last.y, 300);
    EXPECT_EQ(last.state, kMoveAtRest);
    EXPECT_FALSE(last.has_path);
    EXPECT_EQ(last.speed, 0);
    EXPECT_FALSE(u->status & kUnitMoveGaveUp);
    EXPECT_FALSE(u->movement_flags & kFlingyMoving);
    // The finder follows the unit.
    int32_t edges[4];
    ASSERT_TRUE(finder_unit_positions(u, edges));
    EXPECT_EQ(u->position_x, 420);
}

TEST(UnitMove, OrderedWhereItStandsRestsAtOnce) {
    Scene scene;
    scene.start();
    frame_counter = 50;
    CUnit* u      = put(kWorker, 256, 256);
    ASSERT_NE(u, nullptr);
    move_to_point(u, 256, 256);
    const std::vector<Sample> trace = walk(u, {}, 3);
    // Covers the very first sample too: no frame may be spent on a path or a step.
    for (const Sample& s : trace) {
        EXPECT_EQ(s.x, 256);
        EXPECT_EQ(s.y, 256);
        EXPECT_EQ(s.state, kMoveAtRest);
        EXPECT_FALSE(s.has_path);
    }
}

TEST(UnitMove, WalksRoundAStandingUnit) {
    Scene scene;
    scene.start();
    frame_counter  = 2000;
    CUnit* mover   = put(kWorker, 200, 400, 0);
    // Placed on the straight line between start and target, so the direct way is closed.
    CUnit* blocker = put(kTank, 320, 400, 1);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(blocker, nullptr);
    move_to_point(mover, 440, 400);
    const std::vector<Sample> trace = walk(mover, {blocker}, 600);
    ASSERT_GE(first_frame_at(trace, 440, 400), 0) << "never got past the blocker";
    bool left_the_line = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_FALSE(boxes_overlap(mover, trace[i].x, trace[i].y, blocker)) << "frame " << i;
        // Together with the overlap check this shows a real detour: the walker left the row y =
        // 400 and never touched the blocker.
        left_the_line |= trace[i].y != 400;
    }
    EXPECT_TRUE(left_the_line);
    // The blocker was not pushed aside, which also makes the overlap checks above valid, as they
    // use its final position.
    EXPECT_EQ(blocker->sprite->x, 320);
    EXPECT_EQ(blocker->sprite->y, 400);
    EXPECT_EQ(trace.back().state, kMoveAtRest);
}

TEST(UnitMove, StopsShortOfATargetAnotherUnitStandsOn) {
    Scene scene;
    scene.start();
    frame_counter  = 3000;
    CUnit* mover   = put(kWorker, 200, 500, 0);
    CUnit* blocker = put(kTank, 330, 500, 1);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(blocker, nullptr);
    // The target is the blocker's own centre, so it cannot be reached without overlap.
    move_to_point(mover, 330, 500);
    const std::vector<Sample> trace = walk(mover, {blocker}, 600);
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_FALSE(boxes_overlap(mover, trace[i].x, trace[i].y, blocker)) << "frame " << i;
    }
    const Sample& last = trace.back();
    EXPECT_LT(last.x, 330);
    EXPECT_EQ(last.speed, 0);
    EXPECT_EQ(last.state, kMoveAtRest);
    EXPECT_FALSE(last.has_path);
    // It stands where it stopped, moving no further.
    EXPECT_EQ(trace[trace.size() - 50].x, last.x);
}

TEST(UnitMove, FlyersGoStraightAndStayOnTheMap) {
    Scene scene;
    scene.start();
    frame_counter = 10;
    CUnit* f      = put(kFlyer, 1800, 300);
    ASSERT_NE(f, nullptr);
    f->sprite->elevation = 12;  // the scene's types all stand on the ground layer
    // Called after the elevation changes, so that the unit's movement layer matches it before the
    // order is given.
    unit_update_movement_layer(f);
    move_to_point(f, 5000, 300);  // past the right edge of the 2,048-pixel map
    const std::vector<Sample> trace = walk(f, {}, 600);
    for (const Sample& s : trace) {
        // A flyer keeps this state even when it has stopped at the edge, where a ground unit would
        // change to kMoveAtRest.
        EXPECT_EQ(s.state, kMoveFlyer);
        EXPECT_FALSE(s.has_path);
        EXPECT_LE(std::abs(s.y - 300), 1);
        EXPECT_LT(s.x + units_dat.bounds[kFlyer].right, 2048);
    }
    // The box includes its right edge, so its last pixel column ends on 2047, the last one of the
    // map.
    EXPECT_EQ(trace.back().x, 2048 - units_dat.bounds[kFlyer].right - 1);
}

TEST(UnitMove, TwoWalkersMeetingHeadOnGetPastEachOther) {
    Scene scene;
    scene.start();
    frame_counter = 4000;
    CUnit* a      = put(kWorker, 200, 700, 0);
    CUnit* b      = put(kWorker, 400, 700, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    move_to_point(a, 400, 700);
    move_to_point(b, 200, 700);
    for (int i = 0; i < 900; ++i) {
        ++frame_counter;
        unit_step_movement(a);
        unit_step_movement(b);
        // Checked inside the loop because both units move; afterwards only their final positions
        // would be left to compare.
        EXPECT_FALSE(boxes_overlap(a, a->sprite->x, a->sprite->y, b)) << "frame " << i;
    }
    // Each target lay inside the other walker's box when the paths were made, so each path ends at the
    // nearest point it could reach: the walkers passed each other and rest short of the far ends.
    EXPECT_GT(a->sprite->x, b->sprite->x);
    EXPECT_LE(std::abs(a->sprite->x - 400) + std::abs(a->sprite->y - 700), 16);
    EXPECT_LE(std::abs(b->sprite->x - 200) + std::abs(b->sprite->y - 700), 16);
    EXPECT_EQ(a->movement_state, kMoveAtRest);
    EXPECT_EQ(b->movement_state, kMoveAtRest);
}

}  // namespace
