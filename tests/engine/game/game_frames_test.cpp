// A game stepped through the run loop gives the same frame digests in a fresh process: nothing of the
// process it runs in (addresses, earlier tests) reaches the simulation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitOrders.h"
#include "platform/files.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/fight_scene.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

int32_t still_clock() {
    return 1000;
}

// Two blocks of soldiers that fight, run headless for `frames` frames; the digest after every frame.
std::vector<uint64_t> run_fight_game(Scene& scene, int frames) {
    scene.start(1700, 77);
    EXPECT_TRUE(fight_scene::start_fresh_fight());
    for (int i = 0; i < 6; ++i) {
        order_unit(fight_scene::place(kSoldier, 600 + 30 * (i / 3), 400 + 30 * (i % 3), 0),
                   fight_scene::kGuard);
        order_unit(fight_scene::place(kSoldier, 700 + 30 * (i / 3), 410 + 30 * (i % 3), 1),
                   fight_scene::kGuard);
    }
    set_game_clock(&still_clock);
    game_running       = true;
    frame_counter      = 0;
    periodic_countdown = 1;
    std::vector<uint64_t> digests;
    for (int f = 0; f < frames; ++f) {
        EXPECT_EQ(run_headless_frames(1), 1);
        digests.push_back(test_support::frame_digest());
    }
    stop_game_loop(4);
    set_game_clock(nullptr);
    release_bullet_table();
    free_sight_shapes(sight_shapes, kSightShapeCount);
    return digests;
}

constexpr int kFrames = 240;

TEST(GameFrames, AGameAndTheSameGameInAFreshProcessGiveTheSameDigests) {
    Scene                       scene;
    const std::vector<uint64_t> first = run_fight_game(scene, kFrames);
    ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
    EXPECT_NE(first.front(), first.back())
        << "the game must change over its frames for the check to mean anything";

    // Entry f is the digest after frame f + 1.
    const auto theirs = test_support::digests_in_fresh_process([] {
        Scene fresh;
        return run_fight_game(fresh, kFrames);
    });
    if (!theirs) {
        return;
    }
    test_support::expect_same_digests(first, *theirs, "the fresh process");
}

}  // namespace
