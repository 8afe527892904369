// Motion of bare mover records (no sprite): the rules of each movement control kind frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/world/map_state.h"

namespace {

struct Frame {
    int32_t x;
    int32_t y;
    int32_t speed;
    uint8_t facing;
};

bool operator==(const Frame& a, const Frame& b) {
    return a.x == b.x && a.y == b.y && a.speed == b.speed && a.facing == b.facing;
}

std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "(" << f.x << ", " << f.y << " speed " << f.speed << " facing " << int(f.facing) << ")";
}

class FlingyMotion : public testing::Test {
protected:
    void SetUp() override {
        reset_engine_capacities();
        set_map_size(64, 64);
        std::memset(&flingy_dat, 0, sizeof(flingy_dat));
        flingy_dat.count = kClassicFlingyCount;
    }
    void TearDown() override {
        reset_engine_capacities();
        set_map_size(0, 0);
    }

    // A mover standing at (x, y) facing `facing`, with flingy row 0 (all zero, so the halt distance comes
    // from the formula, never from the table).
    static CFlingy mover(uint8_t control, int32_t top, uint16_t accel, uint8_t turn, int32_t x, int32_t y,
                         uint8_t facing) {
        CFlingy f{};
        f.movement_control   = control;
        f.top_speed          = top;
        f.acceleration       = accel;
        f.turn_rate          = turn;
        f.facing             = facing;
        f.movement_direction = facing;
        f.velocity_direction = facing;
        f.hit_points         = 1;
        flingy_place(&f, x, y);
        f.move_target_x     = x;
        f.move_target_y     = y;
        f.next_waypoint_x   = x;
        f.next_waypoint_y   = y;
        f.target_waypoint_x = x;
        f.target_waypoint_y = y;
        return f;
    }

    static std::vector<Frame> run(CFlingy& f, int frames) {
        std::vector<Frame> trace;
        for (int i = 0; i < frames; ++i) {
            flingy_step(&f);
            trace.push_back({f.x, f.y, f.current_speed, f.facing});
        }
        return trace;
    }
};

TEST_F(FlingyMotion, WithoutBrakingAcceleratesToTopSpeedAndLandsOnTheTarget) {
    CFlingy f = mover(kMovementNoBraking, 512, 256, 20, 100, 100, 64);
    flingy_set_move_target(&f, 110, 100);
    const std::vector<Frame> expected = {
        {101, 100, 256, 64}, {103, 100, 512, 64}, {105, 100, 512, 64},
        {107, 100, 512, 64}, {109, 100, 512, 64}, {110, 100, 512, 64},  // the step is cut to the waypoint
        {110, 100, 0, 64},                                              // on the target: stopped
    };
    EXPECT_EQ(run(f, 7), expected);
    EXPECT_EQ(f.exact_x, 110 * 256);
    EXPECT_EQ(f.movement_flags & kFlingyMoving, 0);
}

TEST_F(FlingyMotion, WithBrakingSlowsByTheHaltDistanceBeforeTheTarget) {
    CFlingy f = mover(kMovementBraking, 512, 256, 20, 100, 100, 64);
    flingy_set_move_target(&f, 110, 100);
    // The halt distance is wanted speed squared over twice the acceleration: at 512 it is 512 (2 pixels),
    // so the mover brakes in the frame that starts 1 pixel short.
    const std::vector<Frame> expected = {
        {101, 100, 256, 64}, {103, 100, 512, 64}, {105, 100, 512, 64}, {107, 100, 512, 64},
        {109, 100, 512, 64}, {110, 100, 256, 64}, {110, 100, 0, 64},   {110, 100, 0, 64},
    };
    EXPECT_EQ(run(f, 8), expected);
}

TEST_F(FlingyMotion, ScriptSpeedMoverStandsStillInFramesWithoutMove) {
    CFlingy f = mover(kMovementScriptSpeed, 0, 0, 20, 100, 100, 64);
    flingy_set_move_target(&f, 120, 100);
    std::vector<Frame> trace;
    const bool         script_moves[] = {true, false, true, false, false, true};
    for (bool moves : script_moves) {
        if (moves) {
            flingy_set_speed(&f, 300);  // what the script's `move` does
        }
        flingy_step(&f);
        trace.push_back({f.x, f.y, f.current_speed, f.facing});
    }
    // 300/256 pixel per moving frame from x = 100.0: 101.17, 102.34, 103.52; the speed is spent each frame.
    const std::vector<Frame> expected = {
        {101, 100, 0, 64}, {101, 100, 0, 64}, {102, 100, 0, 64},
        {102, 100, 0, 64}, {102, 100, 0, 64}, {103, 100, 0, 64},
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(f.exact_x, 100 * 256 + 900);
}

TEST_F(FlingyMotion, ScriptSpeedMoverDoesNotWalkWhileFacingFarOff) {
    // Facing up, target to the right. The velocity direction turns by the whole rate (20 per frame).
    CFlingy f = mover(kMovementScriptSpeed, 0, 0, 20, 100, 100, 0);
    flingy_set_move_target(&f, 200, 100);
    std::vector<Frame> trace;
    for (int i = 0; i < 4; ++i) {
        flingy_set_speed(&f, 512);
        flingy_step(&f);
        trace.push_back({f.x, f.y, f.current_speed, f.facing});
    }
    const std::vector<Frame> expected = {
        {100, 98, 0, 20},  // not moving yet: the first step goes out along direction 20
        {100, 98, 0, 40},  // moving, turning and 44 off: stopped
        {102, 98, 0, 60},  // 24 off: walks again, along direction 60
        {104, 98, 0, 64},
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(FlingyMotion, VelocityTurnsAtHalfAndFacingAtTheWholeTurnRate) {
    CFlingy f = mover(kMovementNoBraking, 256, 256, 40, 100, 100, 0);
    flingy_set_move_target(&f, 200, 100);  // wanted direction 64
    flingy_step(&f);
    EXPECT_EQ(f.velocity_direction, 20);
    EXPECT_EQ(f.movement_direction, 20);
    EXPECT_EQ(f.facing, 40);
    flingy_step(&f);
    EXPECT_EQ(f.velocity_direction, 40);
    EXPECT_EQ(f.facing, 64);
    // Facing arrived but the movement direction has not: still turning.
    EXPECT_NE(f.movement_flags & kFlingyTurning, 0);
    flingy_step(&f);
    flingy_step(&f);
    EXPECT_EQ(f.velocity_direction, 64);
    EXPECT_EQ(f.movement_flags & kFlingyTurning, 0);
}

TEST_F(FlingyMotion, ASpeedAboveTheRemainingDistanceLandsExactlyOnTheWaypoint) {
    CFlingy f = mover(kMovementNoBraking, 5000, 5000, 127, 100, 100, 96);
    flingy_set_move_target(&f, 107, 105);
    flingy_step(&f);
    EXPECT_EQ(f.x, 107);
    EXPECT_EQ(f.y, 105);
    EXPECT_EQ(f.exact_x, 107 * 256);
    EXPECT_EQ(f.exact_y, 105 * 256);
    EXPECT_EQ(flingy_step_state.step_length, 2147);  // approx distance of (1792, 1280), not the speed
}

TEST_F(FlingyMotion, TurnsByEighthsAndThirtyTwoIsAFullCircle) {
    CFlingy f       = mover(kMovementNoBraking, 256, 0, 0, 100, 100, 0);
    f.current_speed = 256;
    flingy_turn(&f, 32, false);
    EXPECT_EQ(f.facing, 0);
    EXPECT_EQ(f.velocity_y, -256);
    flingy_turn(&f, 1, true);
    EXPECT_EQ(f.facing, 248);
    EXPECT_EQ(f.movement_direction, 248);
    EXPECT_EQ(f.velocity_direction, 248);
    EXPECT_EQ(f.velocity_x, -50);
    flingy_turn(&f, 9, false);
    EXPECT_EQ(f.facing, 64);
    EXPECT_EQ(f.velocity_x, 256);
}

TEST_F(FlingyMotion, GrowingTurnRateStopsAtItsTop) {
    CFlingy f          = mover(kMovementNoBraking, 0, 0, 254, 100, 100, 0);
    f.flingy_id        = 141;
    f.wanted_direction = 128;
    f.movement_flags   = kFlingyTurning;
    flingy_turn_facing(&f);
    EXPECT_EQ(f.turn_rate, 255);
    flingy_turn_facing(&f);
    EXPECT_EQ(f.turn_rate, 255);  // never wraps to 0
    // And a rate of 0 does not divide by zero in the braking test.
    CFlingy g = mover(kMovementBraking, 512, 64, 0, 100, 100, 0);
    flingy_set_move_target(&g, 110, 100);
    g.wanted_speed = 512;
    flingy_step(&g);
    EXPECT_EQ(g.facing, 0);
}

TEST_F(FlingyMotion, HaltDistanceFromTheTableOrTheFormula) {
    flingy_dat.top_speed[7]     = 1000;
    flingy_dat.acceleration[7]  = 50;
    flingy_dat.halt_distance[7] = 12345;
    CFlingy f                   = mover(kMovementBraking, 1000, 50, 10, 0, 0, 0);
    f.flingy_id                 = 7;
    EXPECT_EQ(flingy_halt_distance(&f), 0);  // wanted speed 0
    f.wanted_speed = 1000;
    EXPECT_EQ(flingy_halt_distance(&f), 12345);
    f.wanted_speed = 999;
    EXPECT_EQ(flingy_halt_distance(&f), 999 * 999 / 100);
    f.acceleration = 0;
    EXPECT_EQ(flingy_halt_distance(&f), 0);
    f.movement_control = kMovementNoBraking;
    f.acceleration     = 50;
    EXPECT_EQ(flingy_halt_distance(&f), 0);
}

TEST_F(FlingyMotion, StopUnderBrakingRunsOutTheHaltDistance) {
    CFlingy f = mover(kMovementBraking, 1024, 256, 20, 100, 100, 64);
    flingy_set_move_target(&f, 300, 100);
    for (int i = 0; i < 5; ++i) {
        flingy_step(&f);
    }
    ASSERT_EQ(f.wanted_speed, 1024);
    const int32_t x = f.x;
    flingy_stop(&f);
    // 1024^2 / 512 = 2048 = 8 pixels ahead along the movement direction.
    EXPECT_EQ(f.move_target_x, (f.exact_x + 2048) >> 8);
    EXPECT_EQ(f.move_target_y, 100);
    EXPECT_NE(f.movement_flags & kFlingyOvershootPending, 0);
    const int32_t halt_x = f.move_target_x;
    flingy_stop(&f);  // a second stop while the first runs out changes nothing
    EXPECT_EQ(f.move_target_x, halt_x);
    for (int i = 0; i < 10; ++i) {
        flingy_step(&f);
    }
    EXPECT_EQ(f.x, halt_x);
    EXPECT_GT(f.x, x);
    EXPECT_EQ(f.current_speed, 0);
    EXPECT_EQ(f.movement_flags & kFlingyOvershootPending, 0);
}

TEST_F(FlingyMotion, StopWithoutMovingStandsWhereItIs) {
    CFlingy f        = mover(kMovementBraking, 1024, 256, 20, 100, 100, 64);
    f.move_target_x  = 200;
    f.movement_flags = kFlingyApproachBits;
    flingy_stop(&f);
    EXPECT_EQ(f.move_target_x, 100);
    EXPECT_EQ(f.next_waypoint_x, 100);
    EXPECT_EQ(f.movement_flags, 0);
}

TEST_F(FlingyMotion, WideCoordinatesDoNotWrapPastThirtyTwoThousand) {
    CFlingy f = mover(kMovementNoBraking, 2560, 2560, 20, 32760, 100, 64);
    flingy_set_move_target(&f, 32790, 100);

    // Classic mask: the position is a signed 16-bit value, and a waypoint past 32,767 names the far side.
    EXPECT_EQ(f.move_target_x, -32746);

    engine_capacities.position_mask  = 0x7FFFFFFF;
    engine_capacities.position_shift = 1;
    set_map_size(1024, 1024);
    f = mover(kMovementNoBraking, 2560, 2560, 20, 32760, 100, 64);
    flingy_set_move_target(&f, 32790, 100);
    EXPECT_EQ(f.move_target_x, 32790);
    flingy_step(&f);
    EXPECT_EQ(f.x, 32770);
    flingy_step(&f);
    flingy_step(&f);
    EXPECT_EQ(f.x, 32790);
    // The halt point ahead of a braking mover does not wrap either.
    CFlingy g        = mover(kMovementBraking, 2560, 256, 20, 32765, 100, 64);
    g.movement_flags = kFlingyMoving;
    g.wanted_speed   = 2560;
    flingy_stop(&g);
    EXPECT_EQ(g.move_target_x, 32765 + 2560 * 2560 / 512 / 256);
}

TEST_F(FlingyMotion, ClampToMapAndRangeOfPoint) {
    CFlingy f = mover(kMovementNoBraking, 0, 0, 0, 10, 10, 0);
    flingy_place(&f, -5, 2100);
    flingy_clamp_to_map(&f);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 2047);
    EXPECT_EQ(f.exact_x, 0);
    EXPECT_EQ(f.exact_y, 2047 * 256);
    flingy_place(&f, 100, 100);
    EXPECT_TRUE(flingy_in_range_of_point(&f, 10, 110, 100));
    EXPECT_FALSE(flingy_in_range_of_point(&f, 9, 110, 100));
    EXPECT_TRUE(flingy_in_range_of_point(&f, 0, 100, 100));
}

TEST_F(FlingyMotion, FaceDirectionPointIsSixteenPixelsAhead) {
    CFlingy f = mover(kMovementNoBraking, 0, 0, 0, 100, 100, 0);
    flingy_face_direction_point(&f, 64);
    EXPECT_EQ(f.target_waypoint_x, 116);
    EXPECT_EQ(f.target_waypoint_y, 100);
    flingy_face_direction_point(&f, 160);  // down-left
    EXPECT_EQ(f.target_waypoint_x, (100 * 256 - 181 * 16) >> 8);
    EXPECT_EQ(f.target_waypoint_y, (100 * 256 + 181 * 16) >> 8);
}

TEST_F(FlingyMotion, InterceptLeadsAMovingTarget) {
    // Sprites as plain records: interception only reads their positions.
    CSprite mover_sprite{};
    CSprite target_sprite{};
    CFlingy m       = mover(kMovementNoBraking, 1280, 100, 20, 0, 0, 64);
    CFlingy t       = mover(kMovementNoBraking, 512, 100, 20, 100, 0, 64);
    m.sprite        = &mover_sprite;
    t.sprite        = &target_sprite;
    target_sprite.x = 100;
    t.move_target_x = 300;
    t.wanted_speed  = 512;

    // t = approx_distance_high (103) / (1280 * 2 / 256) = 10 frames; the target runs 10 * 512 / 256 = 20
    // pixels in them.
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 120);
    EXPECT_EQ(m.move_target_y, 0);

    // A target still accelerating is led by what it can reach: 0 + 10 * 10 / 2 = 50 -> 10 * 50 / 256 = 1.
    t.wanted_speed = 0;
    t.acceleration = 10;
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 101);

    // A target running out a stop is aimed at where it will stand.
    t.movement_flags = kFlingyOvershootPending;
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 300);
    t.movement_flags = 0;

    // Too slow to lead, or a standing target: the target itself.
    m.top_speed = 127;
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 100);
    m.top_speed     = 1280;
    t.move_target_x = 100;
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 100);

    // The lead stays on the map.
    target_sprite.x = 2040;
    t.x             = 2040;
    t.move_target_x = 2047;
    t.wanted_speed  = 512;
    t.acceleration  = 100;
    mover_sprite.x  = 1940;
    flingy_intercept(&m, &t);
    EXPECT_EQ(m.move_target_x, 2047);
}

TEST_F(FlingyMotion, RandomDirectionUsesTheSyncedRandom) {
    seed_game_random(12345);
    const bool was = enable_game_random(true);
    CSprite    sprite{};
    sprite.x  = 500;
    sprite.y  = 600;
    CFlingy f = mover(kMovementNoBraking, 0, 0, 0, 500, 600, 0);
    f.sprite  = &sprite;
    flingy_random_direction(&f);
    enable_game_random(was);
    EXPECT_EQ(get_random_call_count(2), 1);
    EXPECT_EQ(f.facing, f.movement_direction);
    EXPECT_EQ(f.move_target_x, 500 + kDirectionTable[f.facing].x);
    EXPECT_EQ(f.move_target_y, 600 + kDirectionTable[f.facing].y);
}

}  // namespace
