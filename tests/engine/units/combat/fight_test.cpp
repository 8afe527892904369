/*
 * Steps scripted fights on the shared unit scene and checks that a given seed yields the same
 * per-frame hashes each time, and that single orders lead to the expected targets and order ids.
 * run_fight builds two armies, hashes each frame with frame_hash and returns the sequence, which
 * the Fight cases compare between runs, between index settings and between processes. The
 * cross-process case starts this same test program again and reads the hashes it wrote to a file.
 * The OrderScene cases prepare the same global tables but place their units by hand. In both,
 * units step before bullets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/iscript.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitAttackOrders.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitRefIndex.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "tests/support/fight_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::kGuard;
using fight_scene::load_fight_data;
using fight_scene::place;

// Folds size bytes into h by FNV-1a: xor the byte in, then multiply by the 64-bit prime and let
// the product wrap. The running hash goes in and comes back out, so chained calls act as one
// stream and their order matters.
uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ p[i]) * 0x100000001B3ull;
    }
    return h;
}

// The frame's hash over what the fight decides: every unit's health, place, order, target and cooldowns in
// table order, every bullet's state and place, and the synchronised random state. Pointers enter as table
// numbers, which are the same in every process.
uint64_t frame_hash() {
    // The standard 64-bit FNV starting value. Both processes must begin from the same one for
    // their hashes to compare.
    uint64_t h = 0xCBF29CE484222325ull;
    // Unit numbers start at 1, so the capacity itself is included; the bullet loop below counts
    // from 0.
    for (int32_t i = 1; i <= unit_table.capacity; ++i) {
        const CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (u == nullptr || u->sprite == nullptr) {
            continue;
        }
        // An array of plain int32_t has no padding, so hashing its raw bytes covers nothing but
        // the ten values. The slot number goes in first, so the same unit in another slot gives
        // another hash.
        const int32_t fields[] = {i,
                                  u->hit_points,
                                  u->shields,
                                  u->sprite->x,
                                  u->sprite->y,
                                  u->order_id,
                                  static_cast<int32_t>(unit_index(u->order_target_unit)),
                                  static_cast<int32_t>(unit_index(u->auto_target)),
                                  u->ground_cooldown,
                                  u->kill_count};
        h                      = fnv(h, fields, sizeof(fields));
    }
    for (int32_t i = 0; i < bullet_table.capacity; ++i) {
        const CBullet& b = bullet_table.records[i];
        if (b.sprite == nullptr) {
            continue;
        }
        const int32_t fields[] = {i,   b.state,     b.x,
                                  b.y, b.time_left, static_cast<int32_t>(unit_index(b.target_unit))};
        h                      = fnv(h, fields, sizeof(fields));
    }
    // The random state goes in last: a run that drew one number more shows up at once, even while
    // units and bullets still agree.
    const uint32_t random = get_random_state();
    return fnv(h, &random, sizeof(random));
}

// One hash per stepped frame, and the living units of players 0 and 1 after the last of those
// frames.
struct FightResult {
    std::vector<uint64_t> hashes;
    int                   survivors[2] = {0, 0};
};

// Two blocks of eight soldiers, every one within reach of every enemy, guard; the run ends when one side is
// gone (or after 3,000 frames).
FightResult run_fight(Scene& scene, uint32_t seed, bool indexed = true) {
    scene.start(1700, seed);
    // A global switch, set before any unit is placed so that the whole fight runs under one
    // setting.
    unit_reference_index_enabled = indexed;
    // A set bit hides a tile from a player, so all zeroes let both sides see the whole map.
    map_tile_flags.assign(64 * 64, 0);
    reset_bullets();
    reset_shared_vision();
    EXPECT_TRUE(load_fight_data());
    // i / 4 picks the column and i % 4 the row. Soldier 5 of player 0 stands at (630, 430) and its
    // counterpart of player 1 at (750, 435). The order of placing decides the table slots, so
    // changing it changes the hashes.
    for (int i = 0; i < 8; ++i) {
        order_unit(place(kSoldier, 600 + 30 * (i / 4), 400 + 30 * (i % 4), 0), kGuard);
        order_unit(place(kSoldier, 720 + 30 * (i / 4), 405 + 30 * (i % 4), 1), kGuard);
    }
    FightResult result;
    for (int frame = 0; frame < 3000; ++frame) {
        step_units();
        step_bullets();
        // Hashed after both steps, so a hit that lands in this frame belongs to this frame's hash.
        result.hashes.push_back(frame_hash());
        int alive[2] = {0, 0};
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            // The owner test also guards the index into alive, which has room for players 0 and 1
            // alone.
            if (!unit_is_dying(u) && u->owner < 2) {
                ++alive[u->owner];
            }
        }
        result.survivors[0] = alive[0];
        result.survivors[1] = alive[1];
        if (alive[0] == 0 || alive[1] == 0) {
            break;
        }
    }
    release_bullet_table();
    // Switched back on whatever the caller passed, so a run with the index off does not affect
    // later tests in this process.
    unit_reference_index_enabled = true;
    return result;
}

// Follows the Linux link to the running executable. The error_code overload makes a failure return
// an empty path instead of throwing.
std::string program_path() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

TEST(Fight, TwoSmallArmiesFightToTheEndWithTheSameFramesInTwoProcesses) {
    Scene             scene;
    const FightResult first = run_fight(scene, 7);
    // Either side may win, and both may fall in the same frame; what fails is a fight that hits
    // the frame limit with both sides alive.
    EXPECT_TRUE(first.survivors[0] == 0 || first.survivors[1] == 0)
        << first.survivors[0] << " and " << first.survivors[1] << " left after " << first.hashes.size();
    // A fight that ended almost at once would make equal hashes prove little.
    EXPECT_GT(first.hashes.size(), 30u);
    // Runs on the same Scene object, so anything the first fight left behind that influences the
    // second shows as a difference.
    const FightResult again = run_fight(scene, 7);
    EXPECT_EQ(first.hashes, again.hashes);

    test_support::TempFolder tmp;
    const std::string        out     = tmp.path() + "fight.bin";
    // The filter limits the child to the writing test. Without it the child would run this test
    // too and start yet another process.
    const std::string        command = "VANTRELL_FIGHT_OUT='" + out + "' '" + program_path() +
                                "' --gtest_filter=Fight.WritesTheFightForAnotherProcess > /dev/null 2>&1";
    // A failed assertion in the child gives a nonzero exit status, which stops the test here
    // before a file is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> theirs;
    ASSERT_TRUE(plat::read_file(out, theirs));
    // Equal sizes mean equal frame counts at eight bytes a hash, and they also guarantee that the
    // memcpy below fits.
    ASSERT_EQ(theirs.size(), first.hashes.size() * sizeof(uint64_t));
    std::vector<uint64_t> their_hashes(first.hashes.size());
    std::memcpy(their_hashes.data(), theirs.data(), theirs.size());
    for (size_t i = 0; i < first.hashes.size(); ++i) {
        // Stops at the first difference, the frame where the cause has to be looked for.
        if (their_hashes[i] != first.hashes[i]) {
            ADD_FAILURE() << "the processes part at frame " << i;
            break;
        }
    }
}

TEST(Fight, RemovalsThroughTheReferenceIndexChangeNoFrame) {
    Scene             scene;
    const FightResult walked  = run_fight(scene, 11, false);
    // Seed and scene match the run above and the index setting alone differs, so a differing hash
    // points to the index.
    const FightResult indexed = run_fight(scene, 11, true);
    EXPECT_GT(walked.hashes.size(), 30u);
    EXPECT_EQ(walked.hashes, indexed.hashes);
}

TEST(Fight, WritesTheFightForAnotherProcess) {
    const char* out = std::getenv("VANTRELL_FIGHT_OUT");
    if (out == nullptr) {
        GTEST_SKIP()
            << "runs as the second process of TwoSmallArmiesFightToTheEndWithTheSameFramesInTwoProcesses";
    }
    Scene             scene;
    // The seed must stay the one the parent test uses, or the two processes play different fights.
    const FightResult result = run_fight(scene, 7);
    ASSERT_TRUE(plat::write_file_atomic(out, result.hashes.data(), result.hashes.size() * sizeof(uint64_t)));
}

struct OrderScene : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        reset_shared_vision();
        ASSERT_TRUE(load_fight_data());
    }
    void TearDown() override { release_bullet_table(); }
    // Keeps run_fight's order within a frame, units first and then bullets.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            step_units();
            step_bullets();
        }
    }
};

TEST_F(OrderScene, GuardsAttackEnemiesInSeekRangeOnlyAndOnTheirOwn) {
    CUnit* guard = place(kSoldier, 600, 400, 0);
    order_unit(guard, kGuard);
    // At x = 860, 260 pixels from the guard; the near enemy placed later is at 716, 116 pixels
    // away.
    CUnit* far = place(kSoldier, 600 + 16 + 7 * 32 + 20, 400, 1);  // beyond the seek range
    steps(20);
    EXPECT_EQ(guard->order_id, kGuard);
    CUnit* near = place(kSoldier, 600 + 16 + 100, 400, 1);
    steps(20);
    EXPECT_EQ(guard->order_id, 10);
    EXPECT_EQ(guard->order_target_unit, near);
    EXPECT_TRUE(guard->status & kUnitSelfStarted);
    (void)far;
}

TEST_F(OrderScene, AnAttackerInRangeReplacesAnAutoTargetOutOfRangeButNotTheOtherWay) {
    CUnit* unit       = place(kSoldier, 600, 400, 0);
    CUnit* in_range   = place(kSoldier, 700, 400, 1);
    CUnit* beyond     = place(kSoldier, 900, 400, 1);
    unit->auto_target = in_range;
    // The last two arguments name the attacker and its player; they are what changes between the
    // hits in this test.
    unit_take_weapon_damage(unit, 256, 0, 1, 0, beyond, 1);
    EXPECT_EQ(unit->auto_target, in_range) << "an attacker out of range does not replace one in range";
    EXPECT_EQ(unit->last_attacking_player, 1);
    unit->auto_target = beyond;
    unit_take_weapon_damage(unit, 256, 0, 1, 0, in_range, 1);
    EXPECT_EQ(unit->auto_target, in_range);
    // Its own side's hits teach it nothing.
    CUnit* friendly   = place(kSoldier, 620, 420, 0);
    // Cleared first, so a target learned from the friendly hit could not hide behind the old one.
    unit->auto_target = nullptr;
    unit_take_weapon_damage(unit, 256, 0, 1, 0, friendly, 0);
    EXPECT_EQ(unit->auto_target, nullptr);
    // A neighbour of the same side that can fight rallies to the attacker.
    CUnit* neighbour = place(kSoldier, 640, 400, 0);
    unit_take_weapon_damage(unit, 256, 0, 1, 0, in_range, 1);
    EXPECT_EQ(neighbour->auto_target, in_range);
}

TEST_F(OrderScene, PatrolKeepsBothEndsQueued) {
    CUnit* unit = place(kSoldier, 600, 400, 0);
    order_unit_at_point(unit, 152, 900, 400);
    steps(12);
    EXPECT_EQ(unit->order_id, 152);
    ASSERT_NE(unit->order_queue_head, nullptr);
    EXPECT_EQ(unit->order_queue_head->order_id, 152);
    EXPECT_EQ(unit->order_queue_head->target_x, 600);
    EXPECT_EQ(unit->order_target_x, 900);
}

TEST_F(OrderScene, HoldPositionFiresWithoutMovingAndAttackMoveStopsToFight) {
    CUnit* holder = place(kSoldier, 600, 400, 0);
    order_unit(holder, 107);
    CUnit* enemy      = place(kSoldier, 700, 400, 1);
    // Hit points are 8.8 fixed point, so this is 2000 whole points, enough to outlast the 60
    // frames.
    enemy->hit_points = 2000 * 256;
    steps(60);
    EXPECT_EQ(holder->order_id, 107);
    EXPECT_EQ(holder->sprite->x, 600);
    EXPECT_LT(enemy->hit_points, 2000 * 256) << "the holder shot at the enemy";

    CUnit* mover = place(kSoldier, 600, 600, 0);
    place(kSoldier, 700, 600, 1);
    order_unit_at_point(mover, 14, 1200, 600);
    steps(40);
    EXPECT_EQ(mover->order_id, 10) << "an attack-move stops for an enemy in range";
    ASSERT_NE(mover->order_queue_head, nullptr);
    EXPECT_EQ(mover->order_queue_head->order_id, 14) << "and resumes the move afterwards";
}

TEST_F(OrderScene, AttacksBetweenUnitsThatBecameAlliesEnd) {
    orders_dat.subunit_inheritance[10] = 1;
    CUnit* a                           = place(kSoldier, 600, 400, 0);
    CUnit* b                           = place(kSoldier, 700, 400, 1);
    order_unit_at_unit(a, 10, b);
    order_unit_at_unit(b, 10, a);
    steps(2);
    ASSERT_EQ(a->order_target_unit, b);
    ASSERT_EQ(b->order_target_unit, a);
    // The second unit changes sides: both attacks end, and only these.
    CUnit* c = place(kSoldier, 650, 500, 2);
    // Player 2 stays hostile to the unit that changes sides, so this attack shows that the drop is
    // selective.
    order_unit_at_unit(c, 10, b);
    steps(1);
    // Writing the owner directly ends no attack by itself; the call below has to do it.
    b->owner = 0;
    unit_drop_allied_targets(b);
    EXPECT_EQ(b->order_target_unit, nullptr);
    EXPECT_EQ(a->order_target_unit, nullptr);
    EXPECT_EQ(c->order_target_unit, b);
}

TEST_F(OrderScene, ClampedPointsKeepOutOfTheBottomStrip) {
    int32_t x = -5;
    int32_t y = map_size.height_pixels;
    clamp_point_for_type(kSoldier, &x, &y);
    EXPECT_EQ(x, units_dat.bounds[kSoldier].left);
    // The strip takes 33 pixels beyond the type's lower extent: on a map 2048 pixels high with an
    // extent of 11, the largest y is 2048 - 11 - 33 = 2004.
    EXPECT_EQ(y, map_size.height_pixels - units_dat.bounds[kSoldier].down - 33);
}

}  // namespace
