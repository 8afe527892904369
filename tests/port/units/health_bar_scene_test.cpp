// The health bars of selected units in a frame the GPU composes: what the bars draw must be recorded, since
// that frame shows only the recorded draws. The recorded lines, put onto the screen as the GPU puts them,
// give the very pixels the processor draws for the same bar.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/console/statbars.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/video/vidblit.h"
#include "port/scene/port_scene_recorder.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/console_stage.h"

namespace {

using namespace unit_scene;

constexpr int kX = 100, kY = 100, kWidth = 22;

class HealthBarScene : public console_stage::ConsoleStage {
protected:
    void prepare() override {
        units_dat.hit_points[kSoldier]   = 100 * 256;
        units_dat.hit_points[kTank]      = 100 * 256;
        units_dat.shields_enabled[kTank] = 1;
        units_dat.shields[kTank]         = 40;
        units_dat.hit_points[kFlyer]     = 100 * 256;
        units_dat.flags[kFlyer] |= kTypeSpellcaster;
    }
};

CUnit hand_unit(int type, int hit_points) {
    CUnit u{};
    u.unit_type  = static_cast<uint16_t>(type);
    u.owner      = 0;
    u.status     = kUnitCompleted;
    u.hit_points = hit_points * 256;
    u.shields    = 20 * 256;
    u.energy     = 100 * 256;
    return u;
}

// The screen as the GPU makes it from the published list: every recorded line in its colour.
std::vector<uint8_t> composed(std::vector<uint8_t> screen, const PortSceneList& list) {
    for (uint32_t i = 0; i < list.primCount; ++i) {
        const PortScenePrim& p = list.prims[i];
        if ((p.kind & 0xFF) != kScenePrimLine) {
            continue;
        }
        for (int k = 0; k < p.y; ++k) {
            const size_t at = static_cast<size_t>(p.x) + static_cast<size_t>(k) * p.clip0;
            if (at < screen.size()) {
                screen[at] = static_cast<uint8_t>(p.table);
            }
        }
    }
    return screen;
}

TEST_F(HealthBarScene, TheComposedFrameShowsTheBarsTheProcessorDraws) {
    const struct {
        const char* what;
        int         type, hit_points, height;
        FrameRect   rect;  // the bar image's visible part
    } cases[] = {
        {"a full plain bar", kSoldier, 100, 5, {0, 0, kWidth, 5}},
        {"a plain bar at a third", kSoldier, 30, 5, {0, 0, kWidth, 5}},
        {"a shielded bar", kTank, 60, 7, {0, 0, kWidth, 7}},
        {"a bar with the energy bar below it", kFlyer, 80, 11, {0, 0, kWidth, 11}},
        {"a bar cut by the view's left edge", kTank, 60, 7, {5, 0, kWidth - 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene_test::Stage          stage(kSceneModeScreen, true);
        const std::vector<uint8_t> screen = stage.pixels();
        const CUnit                unit   = hand_unit(c.type, c.hit_points);
        // No frame begun: the processor draws.
        draw_status_bars(kX, kY, &c.rect, &unit, kWidth);
        const std::vector<uint8_t> drawn = stage.pixels();
        ASSERT_NE(drawn, screen) << "the processor draws the bar";
        std::copy(screen.begin(), screen.end(), stage.pixels().begin());
        ASSERT_TRUE(begin_scene());
        draw_status_bars(kX, kY, &c.rect, &unit, kWidth);
        std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->primCount, static_cast<uint32_t>(c.height)) << "a line at least for every row";
        const std::vector<uint8_t> shown = composed(screen, *list);
        int                        wrong = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            wrong += shown[i] != drawn[i] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "pixels the composed frame shows otherwise than the processor draws";
    }
}

}  // namespace
