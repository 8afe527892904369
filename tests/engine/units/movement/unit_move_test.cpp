#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "engine/motion/CFlingy.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/sprites/iscript.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitCollision.h"
#include "engine/units/movement/CUnitEscape.h"
#include "engine/units/movement/CUnitMove.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/movement/repulse.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

CUnit* put(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    if (u->sprite->x != x || u->sprite->y != y) {
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
    }
    unit_unhide(u);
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
    bool    has_path;
};

// Steps the units' movement for a number of frames, the frame counter running as in a game, and keeps the
// mover's trace.
std::vector<Sample> walk(CUnit* mover, const std::vector<CUnit*>& others, int frames) {
    std::vector<Sample> trace;
    for (int i = 0; i < frames; ++i) {
        ++frame_counter;
        unit_step_movement(mover);
        for (CUnit* o : others) {
            unit_step_movement(o);
        }
        trace.push_back({mover->sprite->x, mover->sprite->y, mover->current_speed, mover->facing,
                         mover->movement_state, mover->path != nullptr});
    }
    return trace;
}

bool boxes_overlap(const CUnit* a, int32_t ax, int32_t ay, const CUnit* b) {
    const UnitBounds& p = units_dat.bounds[a->unit_type];
    const UnitBounds& q = units_dat.bounds[b->unit_type];
    return ax - p.left <= b->sprite->x + q.right && ax + p.right >= b->sprite->x - q.left &&
           ay - p.up <= b->sprite->y + q.down && ay + p.down >= b->sprite->y - q.up;
}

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
    for (size_t i = 1; i <= static_cast<size_t>(at); ++i) {
        EXPECT_LE(std::abs(trace[i].y - 300), 1) << "frame " << i;
        EXPECT_GE(trace[i].x, trace[i - 1].x) << "frame " << i;
        EXPECT_EQ(trace[i].facing, 64) << "frame " << i;
    }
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

// A trained unit waits hidden in its producer, where the movement parks it, and is put on the map when it
// is complete: it must walk from there like any other unit, not stay parked as it was while hidden.
TEST(UnitMove, AUnitPutOnTheMapAfterWaitingHiddenWalks) {
    Scene scene;
    scene.start();
    frame_counter = 1000;
    CUnit* u      = create_unit(kWorker, 200, 300, 0);
    ASSERT_NE(u, nullptr);
    u->status &= ~kUnitCompleted;
    unit_hide(u);
    walk(u, {}, 3);
    ASSERT_EQ(u->movement_state, kMoveHidden);
    unit_mark_completed(u);
    ASSERT_FALSE(u->sprite->flags & kSpriteHidden);
    move_to_point(u, 420, 300);
    const std::vector<Sample> trace = walk(u, {}, 400);
    EXPECT_GE(first_frame_at(trace, 420, 300), 0) << "stuck at " << u->sprite->x << "," << u->sprite->y
                                                  << " in movement state " << int(u->movement_state);
}

TEST(UnitMove, OrderedWhereItStandsRestsAtOnce) {
    Scene scene;
    scene.start();
    frame_counter = 50;
    CUnit* u      = put(kWorker, 256, 256);
    ASSERT_NE(u, nullptr);
    move_to_point(u, 256, 256);
    const std::vector<Sample> trace = walk(u, {}, 3);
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
    CUnit* blocker = put(kTank, 320, 400, 1);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(blocker, nullptr);
    move_to_point(mover, 440, 400);
    const std::vector<Sample> trace = walk(mover, {blocker}, 600);
    ASSERT_GE(first_frame_at(trace, 440, 400), 0) << "never got past the blocker";
    bool left_the_line = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_FALSE(boxes_overlap(mover, trace[i].x, trace[i].y, blocker)) << "frame " << i;
        left_the_line |= trace[i].y != 400;
    }
    EXPECT_TRUE(left_the_line);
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
    unit_update_movement_layer(f);
    move_to_point(f, 5000, 300);  // past the right edge of the 2,048-pixel map
    const std::vector<Sample> trace = walk(f, {}, 600);
    for (const Sample& s : trace) {
        EXPECT_EQ(s.state, kMoveFlyer);
        EXPECT_FALSE(s.has_path);
        EXPECT_LE(std::abs(s.y - 300), 1);
        EXPECT_LT(s.x + units_dat.bounds[kFlyer].right, 2048);
    }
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

// --- the overlap escape

TEST(UnitEscape, WalksOutToTheNearestPointOfTheTouchRing) {
    Scene scene;
    scene.start();
    frame_counter = 5000;
    CUnit* b      = put(kWorker, 400, 400, 1);
    CUnit* a      = put(kWorker, 404, 400, 0);  // moved onto b by force, which flags b
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->status & kUnitOverlapCheck);
    a->status |= kUnitOverlapCheck;
    // b's touch ring for a runs at x 384 and 416, y 384 and 416; from (404, 400) the right side is nearest.
    const std::vector<Sample> trace = walk(a, {}, 60);
    EXPECT_EQ(trace[0].state, kMoveCheckOverlap);
    EXPECT_EQ(trace[1].state, kMoveEscape);
    EXPECT_TRUE(trace[1].has_path);
    EXPECT_EQ(a->sprite->x, 416);
    EXPECT_EQ(a->sprite->y, 400);
    EXPECT_FALSE(boxes_overlap(a, a->sprite->x, a->sprite->y, b));
    EXPECT_EQ(a->movement_state, kMoveAtRest);
    EXPECT_FALSE(a->path_flags & 0x6);
    EXPECT_FALSE(a->status & kUnitOverlapCheck);
    EXPECT_EQ(b->sprite->x, 400);
    // The ring search keeps only ring parts inside every neighbour's touch box: a third unit right of b
    // leaves a the side that its own touch box covers, and a never ends on any unit.
    CUnit* c = put(kWorker, 432, 400, 1);
    ASSERT_NE(c, nullptr);
    move_unit_to(a, 404, 400);
    a->status |= kUnitOverlapCheck;
    unit_update_movement_layer(a);
    walk(a, {}, 80);
    EXPECT_FALSE(boxes_overlap(a, a->sprite->x, a->sprite->y, b));
    EXPECT_FALSE(boxes_overlap(a, a->sprite->x, a->sprite->y, c));
    EXPECT_EQ(a->movement_state, kMoveAtRest);
}

TEST(UnitEscape, AMovingUnitIsUsuallyWaitedFor) {
    Scene scene;
    scene.start();
    CUnit* b = put(kWorker, 600, 600, 1);
    CUnit* a = put(kWorker, 606, 600, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->move_target_x = 900;  // on its way
    int stays        = 0;
    for (int i = 0; i < 640; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        escape_from_unit(a, b, &x, &y);
        stays += x == a->sprite->x && y == a->sprite->y;
    }
    // 24 in 32 stay put (480 expected; the bounds are about five standard deviations).
    EXPECT_GT(stays, 425);
    EXPECT_LT(stays, 535);
    EXPECT_GT(get_random_call_count(kRandomEscape), 640);
}

TEST(UnitEscape, HeldAnimationsWaitAndAHaltCancelsTheEscape) {
    Scene scene;
    scene.start();
    frame_counter = 100;
    CUnit* b      = put(kWorker, 700, 300, 1);
    CUnit* a      = put(kWorker, 704, 300, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // An animation that may not be interrupted: no escape now, but the check stays asked for.
    a->status |= kUnitUninterruptible;
    a->status &= ~kUnitOverlapCheck;
    EXPECT_FALSE(start_overlap_escape(a));
    EXPECT_TRUE(a->status & kUnitOverlapCheck);
    a->status &= ~kUnitUninterruptible;
    // Nothing overlapping: nothing to escape, nothing asked again.
    CUnit* lone = put(kWorker, 200, 200, 0);
    ASSERT_NE(lone, nullptr);
    lone->status &= ~kUnitOverlapCheck;
    EXPECT_FALSE(start_overlap_escape(lone));
    EXPECT_FALSE(lone->status & kUnitOverlapCheck);
    // Halting an escaping unit makes the escape state give it up and ask for a check again.
    walk(a, {}, 2);
    ASSERT_EQ(a->movement_state, kMoveEscape);
    stop_unit(a);
    EXPECT_TRUE(a->path_flags & 0x4);
    ++frame_counter;
    a->status &= ~kUnitOverlapCheck;
    unit_step_movement(a);
    EXPECT_FALSE(a->path_flags & 0x4);
    EXPECT_EQ(a->path, nullptr);
    EXPECT_EQ(a->movement_state, kMoveCheckOverlap);  // 13 -> 9, which sees the check asked for
}

TEST(UnitEscape, AUnitOnBlockedTerrainWalksOntoGroundItMayStandOn) {
    Scene scene;
    scene.start();
    scene.block_tiles(10, 10, 12, 12);  // pixels 320..415
    frame_counter = 200;
    CUnit* a      = put(kWorker, 200, 200, 0);
    ASSERT_NE(a, nullptr);
    move_unit_to(a, 368, 368);  // no free spot is there: only a force puts it there
    ASSERT_FALSE(terrain_allows_unit_at(kWorker, 368, 368));
    a->status |= kUnitOverlapCheck;
    walk(a, {}, 200);
    EXPECT_TRUE(terrain_allows_unit_at(kWorker, a->sprite->x, a->sprite->y))
        << a->sprite->x << ", " << a->sprite->y;
    EXPECT_EQ(a->movement_state, kMoveAtRest);
    // Out by the nearest way: at most two escapes of 64 pixels.
    EXPECT_LE(std::abs(a->sprite->x - 368) + std::abs(a->sprite->y - 368), 2 * 64 + 16);
}

// --- terrain in the way

TEST(UnitMove, WalksRoundAWallOfUnwalkableTiles) {
    Scene scene;
    scene.start();
    scene.block_tiles(12, 6, 12, 18);  // x 384..415, y 192..607
    frame_counter = 6000;
    CUnit* u      = put(kWorker, 250, 400, 0);
    ASSERT_NE(u, nullptr);
    move_to_point(u, 550, 400);
    const std::vector<Sample> trace = walk(u, {}, 1500);
    ASSERT_GE(first_frame_at(trace, 550, 400), 0) << "never got round the wall";
    int32_t furthest = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        EXPECT_TRUE(terrain_allows_unit_at(kWorker, trace[i].x, trace[i].y))
            << "frame " << i << " at " << trace[i].x << ", " << trace[i].y;
        furthest = std::max(furthest, std::abs(trace[i].y - 400));
    }
    EXPECT_GT(furthest, 200);  // round an end of the wall, not through it
    EXPECT_EQ(trace.back().state, kMoveAtRest);
    EXPECT_FALSE(u->status & kUnitMoveGaveUp);
}

TEST(UnitMove, TerrainStopsAPlannedStepThatTheContoursBlock) {
    Scene scene;
    scene.start();
    scene.block_tiles(12, 6, 12, 18);
    CUnit* u = put(kWorker, 376, 400, 0);  // its box's right edge is pixel 383, next to the wall
    ASSERT_NE(u, nullptr);
    struct Row {
        int32_t dx, dy;
        bool    blocked;
    };
    const Row rows[] = {{1, 0, true},  {0, 3, false},  {-4, 0, false},
                        {1, -1, true}, {-2, 2, false}, {0, 0, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(terrain_blocks_offset(u, r.dx, r.dy), r.blocked) << r.dx << ", " << r.dy;
        flingy_step_state.next_x = u->sprite->x + r.dx;
        flingy_step_state.next_y = u->sprite->y + r.dy;
        EXPECT_EQ(terrain_blocks_step(u), r.blocked) << r.dx << ", " << r.dy;
    }
    // The free rectangle is kept: it ends at the wall on the right.
    EXPECT_EQ(u->contour_bounds[2], 376);
    EXPECT_LT(u->contour_bounds[0], 376);
}

// --- the slide directions and the blocked decisions

TEST(UnitMove, SlideDirectionAlongTheBlocker) {
    Scene scene;
    scene.start();
    CUnit* b = put(kWorker, 330, 300, 1);
    CUnit* u = put(kWorker, 200, 200, 0);
    CUnit* d = put(kWorker, 600, 600, 1);  // moved in where a candidate must be occupied
    ASSERT_NE(b, nullptr);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(d, nullptr);
    struct Row {
        int32_t x, y;    // the unit
        int32_t wx, wy;  // its next waypoint
        bool    blocked_first;
        int     expected;
    };
    // b's box is x 322..337, y 292..307. Candidates: left x 314, right x 346, top y 284, bottom y 316.
    const Row rows[] = {
        {300, 300, 400, 300, false, 128},  // left of it, heading right (quarter 1): the bottom side first
        {300, 300, 400, 300, true, 0},     // ... the bottom candidate occupied: the top side
        {300, 300, 340, 200, false, 0},    // left of it, up and right (quarter 0): the top side
        {300, 300, 300, 400, false, -1},   // left of it, heading down (quarter 2): no side
        {360, 300, 300, 220, false, 0},    // right of it, up and left (quarter 3): the top side
        {330, 330, 400, 260, false, 64},   // below it, quarter 0: along the bottom to the right
        {330, 270, 300, 380, false, 192},  // above it, quarter 2: along the top to the left
    };
    for (const Row& r : rows) {
        move_unit_to(u, r.x, r.y);
        move_unit_to(d, r.blocked_first ? 314 : 600, r.blocked_first ? 316 : 600);
        u->next_waypoint_x = r.wx;
        u->next_waypoint_y = r.wy;
        u->facing_2        = direction_to_point(r.x, r.y, r.wx, r.wy);
        EXPECT_EQ(obstacle_slide_direction(u, b), r.expected)
            << r.x << ", " << r.y << " to " << r.wx << ", " << r.wy;
    }
    // A velocity heading 80 or more away from the waypoint gives no side.
    move_unit_to(u, 300, 300);
    move_unit_to(d, 600, 600);
    u->next_waypoint_x = 400;
    u->next_waypoint_y = 300;
    u->facing_2        = 64 + 80;
    EXPECT_EQ(obstacle_slide_direction(u, b), -1);
    u->facing_2 = 64 + 79;
    EXPECT_EQ(obstacle_slide_direction(u, b), 128);
}

TEST(UnitMove, TerrainSlideDirectionFromTheStepAndHeading) {
    Scene scene;
    scene.start();
    scene.block_tiles(12, 6, 12, 18);
    CUnit* u = put(kWorker, 300, 400, 0);
    ASSERT_NE(u, nullptr);
    struct Row {
        int32_t x, dx, dy;
        uint8_t heading;
        int     expected;
    };
    const Row rows[] = {
        {300, 0, -3, 10, 64},  {300, 0, -3, 200, 192}, {300, 0, -3, 100, -1},  // up
        {300, 0, 3, 100, 64},  {300, 0, 3, 150, 192},  {300, 0, 3, 10, -1},    // down
        {300, 3, 0, 10, 0},    {300, 3, 0, 100, 128},  {300, 3, 0, 150, -1},   // right
        {300, -3, 0, 200, 0},  {300, -3, 0, 150, 128}, {300, -3, 0, 100, -1},  // left
        {300, 3, 3, 100, 64},   // both change and x alone is free: vertical
        {376, 3, 3, 100, 128},  // x alone runs into the wall: horizontal
    };
    for (const Row& r : rows) {
        move_unit_to(u, r.x, 400);
        flingy_step_state.next_x = r.x + r.dx;
        flingy_step_state.next_y = 400 + r.dy;
        u->facing_2              = r.heading;
        EXPECT_EQ(terrain_slide_direction(u), r.expected)
            << r.x << " by " << r.dx << ", " << r.dy << " heading " << int(r.heading);
    }
}

TEST(UnitMove, BlockedDecisions) {
    Scene scene;
    scene.start();
    CUnit* u = put(kWorker, 300, 300, 0);
    CUnit* b = put(kWorker, 330, 300, 1);
    CUnit* c = put(kWorker, 900, 900, 0);  // a target unit, far away or moved next to u
    ASSERT_NE(u, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    struct Row {
        const char* what;
        bool        target_unit_touching;
        bool        target_unit_far;
        int32_t     tx, ty;  // u's move target
        int32_t     wx, wy;  // u's next waypoint
        bool        b_at_target;
        uint8_t     b_heading;
        uint8_t     b_counter;
        uint8_t     b_state;
        uint8_t     u_heading;
        int         expected;
    };
    // b's overlap box for u: x 315..345, y 285..315. u lies on b's left side, where heading 0..128 is away.
    const Row rows[] = {
        {"at its target unit", true, false, 600, 300, 400, 300, true, 192, 0, 10, 64, 1},
        {"target covered by a standing blocker", false, false, 335, 300, 335, 300, true, 192, 0, 10, 64, 2},
        {"target unit covered", false, true, 335, 300, 335, 300, true, 192, 0, 10, 64, 3},
        {"target covered by a blocker coming on", false, false, 335, 300, 335, 300, false, 192, 0, 25, 64, 4},
        {"target covered by a blocker going away", false, false, 335, 300, 335, 300, false, 64, 0, 25, 64, 6},
        {"target covered by a long-blocked blocker", false, false, 335, 300, 335, 300, false, 192, 30, 25, 64,
         2},
        {"waypoint covered, blocker long blocked", false, false, 600, 300, 335, 300, false, 192, 30, 25, 64,
         3},
        {"waypoint covered, blocker going away", false, false, 600, 300, 335, 300, false, 64, 0, 25, 64, 6},
        {"standing blocker, a side to slide along", false, false, 600, 300, 400, 300, true, 192, 0, 10, 64,
         7},
        {"standing blocker, no side", false, false, 600, 300, 400, 300, true, 192, 0, 10, 192, 5},
        {"standing blocker whose heading points away", false, false, 600, 300, 400, 300, true, 64, 0, 10, 64,
         7},
        {"blocker moving away from u's side", false, false, 600, 300, 400, 300, false, 64, 0, 25, 64, 6},
        {"blocker following its path", false, false, 600, 300, 400, 300, false, 192, 0, 25, 64, 6},
        {"blocker waiting", false, false, 600, 300, 400, 300, false, 192, 0, 29, 64, 7},
        {"blocker waiting, counted", false, false, 600, 300, 400, 300, false, 192, 3, 17, 64, 7},
        {"blocker starting a path", false, false, 600, 300, 400, 300, false, 192, 0, 17, 64, 4},
    };
    for (const Row& r : rows) {
        move_unit_to(c, r.target_unit_touching ? 300 : 900, r.target_unit_touching ? 312 : 900);
        move_unit_to(u, 300, 300);
        u->move_target_x           = r.tx;
        u->move_target_y           = r.ty;
        u->move_target_unit        = r.target_unit_touching || r.target_unit_far ? c : nullptr;
        u->next_waypoint_x         = r.wx;
        u->next_waypoint_y         = r.wy;
        u->facing_2                = r.u_heading;
        b->move_target_x           = r.b_at_target ? 330 : 700;
        b->move_target_y           = 300;
        b->velocity_direction      = r.b_heading;
        b->path_collision_interval = r.b_counter;
        b->movement_state          = r.b_state;
        if (r.b_at_target) {
            b->movement_flags &= static_cast<uint8_t>(~kFlingyMoving);
        } else {
            b->movement_flags |= kFlingyMoving;
        }
        EXPECT_EQ(blocked_move_decision(u, b), r.expected) << r.what;
    }
}

TEST(UnitMove, ScriptSpeedIsTheWalkAnimationsAverageStep) {
    Scene scene;
    scene.start();
    CUnit* u = put(kWorker, 300, 300, 0);
    ASSERT_NE(u, nullptr);
    CImage* image = u->sprite->primary;
    ASSERT_NE(image, nullptr);
    // Script 3 walks 4 and 8 pixels on alternate frames.
    image->script.header     = iscript_header_of(3);
    const IscriptState saved = image->script;
    struct Case {
        const char* what;
        uint8_t     movement_type;
        uint32_t    status;
        uint8_t     slow;
        int32_t     top_speed;
    };
    const Case cases[] = {
        {"plain", kMovementScriptSpeed, 0, 0, 6 * 256},
        {"speed upgrade: each step half as long again", kMovementScriptSpeed, kUnitSpeedUpgrade, 0, 9 * 256},
        {"slowed: half", kMovementScriptSpeed, 0, 20, 3 * 256},
        {"moved by the flingy layer: left alone", kMovementBraking, 0, 0, 777},
    };
    for (const Case& c : cases) {
        u->movement_type = c.movement_type;
        u->status        = (u->status & ~kUnitSpeedUpgrade) | c.status;
        u->slow_timer    = c.slow;
        u->top_speed     = 777;
        measure_script_speed(u);
        EXPECT_EQ(u->top_speed, c.top_speed) << c.what;
        EXPECT_EQ(image->script.pc, saved.pc) << "the image's own script runs on";
    }
    // Without a walk animation nothing is measured.
    image->script.header = iscript_header_of(0);
    u->movement_type     = kMovementScriptSpeed;
    u->top_speed         = 777;
    measure_script_speed(u);
    EXPECT_EQ(u->top_speed, 777);
}

TEST(UnitMove, StackedFlyersSpreadAndALoneOneStaysPut) {
    Scene scene;
    scene.start();
    frame_counter = 700;
    std::vector<CUnit*> flyers;
    for (int i = 0; i < 4; ++i) {
        CUnit* f = put(kFlyer, 800, 800);
        ASSERT_NE(f, nullptr);
        flyers.push_back(f);
    }
    CUnit* lone = put(kFlyer, 1500, 400);
    ASSERT_NE(lone, nullptr);
    flyers.push_back(lone);
    for (CUnit* f : flyers) {
        ASSERT_TRUE(f->status & kUnitInAir);
        f->sprite->elevation = 12;
        unit_update_movement_layer(f);
    }
    ASSERT_EQ(repulse_cell_count(800 / 48, 800 / 48), 4u);
    for (int i = 0; i < 60; ++i) {
        ++frame_counter;
        for (CUnit* f : flyers) {
            unit_step_movement(f);
            EXPECT_EQ(f->movement_state, kMoveFlyer);
        }
    }
    // The stack has come apart: no two flyers share a point any more, and the push moved each of them.
    std::set<std::pair<int32_t, int32_t>> points;
    for (int i = 0; i < 4; ++i) {
        points.insert({flyers[i]->sprite->x, flyers[i]->sprite->y});
        EXPECT_TRUE(flyers[i]->sprite->x != 800 || flyers[i]->sprite->y != 800) << i;
    }
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(lone->sprite->x, 1500);
    EXPECT_EQ(lone->sprite->y, 400);
}

TEST(UnitEscape, TargetPointsMoveToWhereTheUnitCanStandAndReach) {
    Scene scene;
    scene.start();
    scene.block_tiles(10, 10, 12, 12);  // a block, pixels 320..415
    scene.block_tiles(20, 20, 26, 20);  // the walls of an island, tiles 21..25 x 21..25 inside
    scene.block_tiles(20, 26, 26, 26);
    scene.block_tiles(20, 21, 20, 25);
    scene.block_tiles(26, 21, 26, 25);
    CUnit* u = put(kWorker, 200, 200, 0);
    ASSERT_NE(u, nullptr);
    // Allowed already: unchanged.
    int32_t x = 500;
    int32_t y = 200;
    EXPECT_EQ(move_point_to_reachable(u, &x, &y), 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 200);
    // Inside the block: to the nearest ground of a region the unit reaches.
    x = 368;
    y = 368;
    EXPECT_EQ(move_point_to_reachable(u, &x, &y), 1);
    EXPECT_TRUE(terrain_allows_unit_at(kWorker, x, y)) << x << ", " << y;
    EXPECT_TRUE(unit_region_group_matches(u, x, y));
    EXPECT_LE(std::abs(x - 368) + std::abs(y - 368), 3 * 32);
    // On the island's wall: not into the island, which the unit cannot reach, but outside it.
    x = 20 * 32 + 16;
    y = 23 * 32 + 16;
    EXPECT_EQ(move_point_to_reachable(u, &x, &y), 1);
    EXPECT_TRUE(terrain_allows_unit_at(kWorker, x, y)) << x << ", " << y;
    EXPECT_TRUE(unit_region_group_matches(u, x, y)) << x << ", " << y;
    EXPECT_FALSE(x > 20 * 32 + 31 && x < 26 * 32 && y > 20 * 32 + 31 && y < 26 * 32) << "inside the island";
    // A box reached from a point: the same rules for its size.
    x = 368;
    y = 368;
    EXPECT_EQ(move_box_point_to_reachable(&x, &y, 40, 40, 200, 200), 1);
    EXPECT_TRUE(terrain_allows_box_at(x, y, 40, 40)) << x << ", " << y;
    x = 600;
    y = 600;
    EXPECT_EQ(move_box_point_to_reachable(&x, &y, 40, 40, 200, 200), 0);
}

}  // namespace

namespace {

// Workers walk round the buildings of a town: a hall between a worker and its target point, and a mineral
// field, in each of the four directions.
TEST(UnitMove, WalksRoundABuildingToAPointBehindIt) {
    struct Row {
        int     building;
        int32_t from_x, from_y, to_x, to_y;
    };
    const Row rows[] = {
        {kHall, 160, 400, 480, 400}, {kHall, 480, 400, 160, 400},     {kHall, 320, 240, 320, 560},
        {kHall, 320, 560, 320, 240}, {kMinerals, 240, 400, 400, 400},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "building " << r.building << " from " << r.from_x << ", "
                                        << r.from_y << " to " << r.to_x << ", " << r.to_y);
        Scene scene;
        scene.start();
        frame_counter = 3000;
        CUnit* b      = put(r.building, 320, 400, 0);
        CUnit* mover  = put(kWorker, r.from_x, r.from_y, 0);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(mover, nullptr);
        move_to_point(mover, r.to_x, r.to_y);
        const std::vector<Sample> trace = walk(mover, {}, 900);
        ASSERT_GE(first_frame_at(trace, r.to_x, r.to_y), 0)
            << "stopped at " << trace.back().x << ", " << trace.back().y << " speed " << trace.back().speed
            << " state " << int(trace.back().state);
        for (size_t i = 0; i < trace.size(); ++i) {
            ASSERT_FALSE(boxes_overlap(mover, trace[i].x, trace[i].y, b)) << "frame " << i;
        }
        EXPECT_EQ(trace.back().state, kMoveAtRest);
    }
}

// A unit given a path round a building's corner follows its first point: it asks for its waypoint again
// in the frame the path is made and the next, still standing where the path began, and must not be sent on
// to the second point, whose straight line cuts the corner, where the building stops it.
TEST(UnitMove, AFreshPathRoundACornerIsWalkedFromItsFirstPoint) {
    struct Row {
        int     type;
        int32_t from_x, from_y, to_x, to_y;
    };
    const Row rows[] = {
        {kWorker, 250, 340, 420, 470},  {kWorker, 390, 340, 220, 470},  {kWorker, 250, 470, 420, 330},
        {kSoldier, 390, 470, 220, 330}, {kSoldier, 250, 340, 420, 470}, {kWorker, 240, 400, 410, 470},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " from " << r.from_x << ", " << r.from_y
                                        << " to " << r.to_x << ", " << r.to_y);
        Scene scene;
        scene.start();
        frame_counter = 3000;
        CUnit* hall   = put(kHall, 320, 400, 0);
        CUnit* mover  = put(r.type, r.from_x, r.from_y, 0);
        ASSERT_NE(hall, nullptr);
        ASSERT_NE(mover, nullptr);
        move_to_point(mover, r.to_x, r.to_y);
        std::vector<Sample> trace = walk(mover, {}, 1);
        ASSERT_NE(mover->path, nullptr);
        const PathRecord&     fresh = *mover->path;
        std::vector<uint32_t> points;
        for (int i = 0; i < fresh.point_count; ++i) {
            points.push_back(path_record_point(fresh, i));
        }
        ASSERT_GT(points.size(), 1u) << "the path goes round the hall";
        EXPECT_EQ(fresh.point_index, 0);
        EXPECT_EQ(fresh.waypoint, points[0]);
        const std::vector<Sample> rest = walk(mover, {}, 900);
        trace.insert(trace.end(), rest.begin(), rest.end());
        ASSERT_GE(first_frame_at(trace, r.to_x, r.to_y), 0)
            << "stopped at " << trace.back().x << ", " << trace.back().y << " state "
            << int(trace.back().state);
        for (size_t i = 0; i < trace.size(); ++i) {
            const uint8_t s = trace[i].state;
            ASSERT_TRUE(s != kMoveBlocked && s != kMoveTerrainBlocked && s != kMoveSlide &&
                        s != kMoveTerrainSlide && s != kMoveSlideBlocked && s != kMoveRepathAround)
                << "stopped by the hall at frame " << i << " (state " << int(s) << ") at " << trace[i].x
                << ", " << trace[i].y;
            ASSERT_FALSE(boxes_overlap(mover, trace[i].x, trace[i].y, hall)) << "frame " << i;
        }
    }
}

}  // namespace
