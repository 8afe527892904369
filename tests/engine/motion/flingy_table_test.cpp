// Stand-alone flingies with real sprites: flingy.dat, creation, and the frame step to their death.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/sprites/iscript.h"
#include "tests/engine/sprites/image_scene.h"

namespace {

// Script 0's Init loops for good, so its sprite goes away only through Death, which waits one
// frame and then ends.
const char* kFlingyScripts = R"(
.script 0 0
.anim Init idle
.anim Death die
idle: playfram 0
      wait 1
      goto idle
die:  wait 1
      end
.script 1 0
.anim Init idle
.script 2 0
.anim Init idle
)";

// A flingy.dat of the classic size whose row 3 uses sprite 0 and moves without braking.
std::vector<uint8_t> flingy_dat_bytes() {
    std::vector<uint8_t> b(kFlingyDatFileSize, 0);
    constexpr int        n   = kClassicFlingyCount;
    // Writes the low byte first: 512 in four bytes becomes 00 02 00 00.
    auto                 put = [&](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    // The file is stored by columns, each holding one entry for all 209 rows, so a field sits at
    // the widths before it times n, plus its own width times the row. The top speed of row 3 is at
    // 2 * 209 + 4 * 3 = 430.
    const int row = 3;
    put(2 * row, 0, 2);                          // sprite
    put(2 * n + 4 * row, 512, 4);                // top speed
    put(6 * n + 2 * row, 256, 2);                // acceleration
    put(8 * n + 4 * row, 777, 4);                // halt distance
    put(12 * n + row, 40, 1);                    // turn radius
    put(14 * n + row, kMovementNoBraking, 1);    // movement control
    put(14 * n + 208, kMovementScriptSpeed, 1);  // the last row, to check the columns' order
    return b;
}

class FlingyTable : public testing::Test {
protected:
    void SetUp() override {
        scene.load(kFlingyScripts);
        std::memset(&flingy_dat, 0, sizeof(flingy_dat));
        const std::vector<uint8_t> dat = flingy_dat_bytes();
        std::string                error;
        ASSERT_TRUE(load_flingy_dat(dat.data(), dat.size(), &error)) << error;
    }
    test_scene::Scene scene;
};

TEST_F(FlingyTable, FlingyDatIsReadColumnByColumnAndAWrongSizeIsRefused) {
    EXPECT_EQ(flingy_dat.top_speed[3], 512);
    EXPECT_EQ(flingy_dat.acceleration[3], 256);
    EXPECT_EQ(flingy_dat.halt_distance[3], 777);
    EXPECT_EQ(flingy_dat.turn_radius[3], 40);
    EXPECT_EQ(flingy_dat.movement_control[3], kMovementNoBraking);
    EXPECT_EQ(flingy_dat.movement_control[208], kMovementScriptSpeed);
    // One byte less than 15 bytes for each of 209 rows, 3135 in all; the message must give the
    // size it was handed.
    const std::vector<uint8_t> short_file(kFlingyDatFileSize - 1, 0);
    std::string                error;
    EXPECT_FALSE(load_flingy_dat(short_file.data(), short_file.size(), &error));
    EXPECT_NE(error.find("3134 bytes"), std::string::npos) << error;
    // A refused file leaves the table loaded before it as it was.
    EXPECT_EQ(flingy_dat.top_speed[3], 512);
}

TEST_F(FlingyTable, CreateTakesTheOneRecordAndRefusesBadIds) {
    EXPECT_EQ(create_flingy(209, 100, 100, 0), nullptr);
    EXPECT_EQ(create_flingy(-1, 100, 100, 0), nullptr);
    EXPECT_EQ(create_flingy(3, 5000, 100, 0), nullptr);  // its sprite cannot be made off the map
    // The refused calls above gave back or never took the only record, so it still heads the free
    // list.
    EXPECT_EQ(flingy_table.free_list.head, &flingy_table.records[0]);

    CFlingy* f = create_flingy(3, 100, 120, 4);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(flingy_table.active_list.head, f);
    EXPECT_EQ(f->hit_points, 1);
    EXPECT_EQ(f->top_speed, 512);
    EXPECT_EQ(f->turn_rate, 40);
    // The exact position counts 256ths of a pixel, while the sprite holds whole pixels.
    EXPECT_EQ(f->exact_x, 100 * 256);
    EXPECT_EQ(f->sprite->x, 100);
    EXPECT_EQ(f->sprite->y, 120);
    EXPECT_EQ(f->sprite->player, 4);
    EXPECT_EQ(f->facing, 0);
    EXPECT_EQ(create_flingy(3, 100, 100, 0), nullptr);  // the table has one record
}

TEST_F(FlingyTable, AFlingyDiesOnItsTargetAndItsRecordIsFreedWhenTheDeathEnds) {
    CFlingy* f = create_flingy(3, 100, 100, 0);
    ASSERT_NE(f, nullptr);
    // The target lies ten pixels towards smaller y, so x must not change on the way.
    flingy_set_move_target(f, 100, 90);
    int frames = 0;
    // The limit of 20 frames turns a flingy that never arrives into a failed check, not an endless
    // loop.
    while (f->sprite != nullptr && f->sprite->primary->script.animation != kAnimationDeath && frames < 20) {
        step_flingies();
        ++frames;
    }
    // Death waits before it ends, so the sprite is still there when the loop sees the animation
    // change.
    ASSERT_NE(f->sprite, nullptr);
    EXPECT_EQ(f->y, 90);
    EXPECT_EQ(f->x, 100);
    for (int i = 0; i < 5 && flingy_table.active_list.head != nullptr; ++i) {
        step_flingies();
    }
    EXPECT_EQ(flingy_table.active_list.head, nullptr);
    EXPECT_EQ(flingy_table.free_list.head, f);
    // The record belongs to the table, so f can still be read after the flingy is gone.
    EXPECT_EQ(f->sprite, nullptr);
}

TEST_F(FlingyTable, AFlingyLeavingTheMapDies) {
    CFlingy* f = create_flingy(3, 10, 100, 0);
    ASSERT_NE(f, nullptr);
    flingy_set_move_target(f, -40, 100);
    for (int i = 0; i < 20 && f->sprite != nullptr && f->sprite->primary->script.animation != kAnimationDeath;
         ++i) {
        step_flingies();
    }
    ASSERT_NE(f->sprite, nullptr);
    EXPECT_EQ(f->sprite->primary->script.animation, kAnimationDeath);
    // Between the edge at 0 and the target at -40: leaving the map ended it, not arriving.
    EXPECT_LT(f->x, 0);
    EXPECT_GT(f->x, -40);
}

}  // namespace
