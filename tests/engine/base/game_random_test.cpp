/*
 * Checks the game's random generator against exact values: its step, its counts per caller, its on
 * and off switch and its scaled ranges. A draw turns the state into state * 22695477 + 1 and gives
 * bits 16 to 30 of the result. State, counts and switch are shared by the whole program, so each
 * generator test holds a RandomOn that switches draws on and seeds them first. The last test
 * covers the engine's capacity defaults and how stored coordinates are read under two mask and
 * shift pairs.
 */
#include "engine/base/game_random.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/engine_capacities.h"

namespace {

// The member initialiser switches draws on and keeps the earlier setting, then the body seeds. The
// destructor puts back only the switch; the state and the counts stay as the test left them.
struct RandomOn {
    bool previous;
    explicit RandomOn(uint32_t seed) : previous(enable_game_random(true)) { seed_game_random(seed); }
    ~RandomOn() { enable_game_random(previous); }
};

TEST(GameRandom, StepsTheClassicSequenceAndCountsEachCaller) {
    RandomOn on(0);
    // From seed 0 the state becomes 0 * 22695477 + 1 = 1, whose upper bits are 0. The next step
    // gives 22695478, and 22695478 >> 16 is 346.
    EXPECT_EQ(game_random(3), 0);
    EXPECT_EQ(get_random_state(), 1u);
    EXPECT_EQ(game_random(3), 346);
    EXPECT_EQ(get_random_state(), 22695478u);
    EXPECT_EQ(game_random(240), static_cast<int>(((22695478u * 22695477u + 1u) >> 16) & 0x7FFF));
    EXPECT_EQ(get_random_draw_count(), 3);
    EXPECT_EQ(get_random_call_count(3), 2);
    EXPECT_EQ(get_random_call_count(240), 1);
    EXPECT_EQ(get_random_call_count(4), 0);

    // Seeding also clears the total and the counts per caller.
    seed_game_random(7);
    EXPECT_EQ(get_random_draw_count(), 0);
    EXPECT_EQ(get_random_call_count(3), 0);
    EXPECT_EQ(get_random_state(), 7u);
}

TEST(GameRandom, SwitchedOffDrawsChangeNothing) {
    RandomOn on(1234);
    enable_game_random(false);
    // With draws off a plain draw gives 0 and a range gives its lower bound, and neither moves the
    // state or the counts.
    EXPECT_EQ(game_random(1), 0);
    EXPECT_EQ(game_random_range(5, 9, 1), 5);
    EXPECT_EQ(get_random_state(), 1234u);
    EXPECT_EQ(get_random_draw_count(), 0);
    // The switch returns the setting it replaces: false after the switch-off above, then true.
    EXPECT_FALSE(enable_game_random(true));
    EXPECT_TRUE(enable_game_random(true));
}

TEST(GameRandom, RangeScalesTheDrawAndStillStepsForOneValue) {
    RandomOn on(99);
    for (int i = 0; i < 200; ++i) {
        uint32_t before = get_random_state();
        uint32_t after  = before * 22695477u + 1u;
        int      r      = static_cast<int>((after >> 16) & 0x7FFF);
        int      v      = game_random_range(-3, 12, 9);
        // The range holds 16 values and r is at most 32767. So r = 2048 gives 1 and the value -2,
        // while r = 32767 gives 15 and the value 12, the upper bound.
        EXPECT_EQ(v, -3 + ((r * 16) >> 15));
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 12);
    }
    uint32_t before = get_random_state();
    EXPECT_EQ(game_random_range(0, 0, 9), 0);
    EXPECT_NE(get_random_state(), before);
    // The 200 draws of the loop and the one for the single-value range, which counts and steps
    // like the others.
    EXPECT_EQ(get_random_call_count(9), 201);
}

TEST(GameRandom, SameSeedSameSequenceWhateverTheIds) {
    std::vector<int> first, second;
    {
        RandomOn on(0xDEADBEEF);
        for (int i = 0; i < 50; ++i) {
            first.push_back(game_random(static_cast<uint8_t>(i)));
        }
    }
    {
        RandomOn on(0xDEADBEEF);
        for (int i = 0; i < 50; ++i) {
            // The ids run from 255 down to 206 here and from 0 to 49 above, so no id is shared;
            // they may change only the counts.
            second.push_back(game_random(static_cast<uint8_t>(255 - i)));
        }
    }
    EXPECT_EQ(first, second);
}

TEST(EngineCapacities, ClassicDefaultsAndCoordinateForms) {
    reset_engine_capacities();
    EXPECT_EQ(engine_capacities.images, 5000);
    EXPECT_EQ(engine_capacities.sprites, 2500);
    EXPECT_EQ(engine_capacities.units, 1700);
    EXPECT_EQ(engine_capacities.unit_finder_entries, 3400);

    struct Case {
        int32_t  stored;
        uint32_t mask;
        int32_t  shift;
        int32_t  read;
    } cases[] = {
        {0x00001234, 0xFFFF, 16, 0x1234},
        {0x0000FFFF, 0xFFFF, 16, -1},
        {0x12348000, 0xFFFF, 16, -32768},
        {-5, 0xFFFF, 16, -5},
        {0x00012345, 0x7FFFFFFF, 1, 0x12345},
        {0x7FFFFFFF, 0x7FFFFFFF, 1, -1},
        {static_cast<int32_t>(0x80000010), 0x7FFFFFFF, 1, 16},
    };
    // The expected values follow from masking and then extending the sign over the shift. With 16,
    // 0xFFFF reads as -1 and the upper half of 0x12348000 is dropped; with 1, bit 30 is the sign,
    // so 0x7FFFFFFF reads as -1 and 0x80000010 as 16.
    for (const Case& c : cases) {
        engine_capacities.position_mask  = c.mask;
        engine_capacities.position_shift = c.shift;
        EXPECT_EQ(normalise_coordinate(c.stored), c.read) << std::hex << c.stored;
    }
    // The capacities are global, so the last case's mask and shift must not stay behind for other
    // tests.
    reset_engine_capacities();
}

}  // namespace
