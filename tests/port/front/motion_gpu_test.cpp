// The motion layer's letterbox bars and black fade drawn by the front end's GPU drawing on lavapipe, over a
// coloured picture, equal the C++ model of their items (within 2/255): the bars are black, the picture
// between them shows through the fade darkened by its opacity, and outside the area nothing changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_motion.h"
#include "port/front/port_ui_gpu.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

// The target is larger than the area on all sides, so the test can also read pixels outside the
// area.
constexpr int kW = 320, kH = 200;
// The game's area inside the target.
constexpr float  kX = 40, kY = 20, kAreaW = 240, kAreaH = 160;
const PortColour kPicture{0.9f, 0.6f, 0.3f, 1};

uint64_t fake_ns = 0;
uint64_t fake_source() {
    return fake_ns;
}

class MotionLayerGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        // The request hook and the tick source are global to the program, so the old hook is kept
        // here and put back in TearDown; otherwise this fixture's settings would reach the tests
        // after it.
        kept_request_          = motion_present_request;
        motion_present_request = nullptr;
        motion_reset();
        fake_ns = 1'000'000'000ULL;
        set_motion_tick_source(&fake_source);
        // The clock's first tick only takes the time. Without it the first case's 20 ms would give
        // no step and its tweens would still read their old values.
        motion_tick();
    }
    void TearDown() override {
        set_motion_tick_source(nullptr);
        motion_reset();
        motion_present_request = kept_request_;
        FrontGpuStage::TearDown();
    }

private:
    void (*kept_request_)() = nullptr;
};

TEST_F(MotionLayerGpu, TheBarsAndTheFadeDrawAsTheModelOfTheirItems) {
    struct Case {
        float letterbox, black;
    };
    // The cases give a bar and a fade together, bars that meet in the middle, and a full fade with
    // no bar.
    for (const Case c : {Case{0.2f, 0.6f}, Case{0.8f, 0.0f}, Case{0.0f, 1.0f}}) {
        tween_start(kMotionLetterbox, c.letterbox, 0, 0, kEaseLinear);
        tween_start(kMotionBlack, c.black, 0, 0, kEaseLinear);
        // A tween of no duration shows its end value only once the clock has passed its start, so
        // the clock must move before the layer is drawn.
        fake_ns += 20'000'000ULL;
        motion_tick();
        ui_draw_begin(kW, kH);
        // The picture goes into the list first, so that the bars and the fade lie over it.
        draw_fill_rect(kX, kY, kAreaW, kAreaH, kPicture, 0);
        ASSERT_TRUE(motion_layer_draw(kW, kH, kX, kY, kAreaW, kAreaH));
        int32_t                         n     = 0;
        const PortDrawItem*             first = draw_items(&n);
        const std::vector<PortDrawItem> items(first, first + n);

        SCOPED_TRACE(testing::Message() << "letterbox " << c.letterbox << ", black " << c.black);
        const std::vector<uint8_t> got = test_support::draw_front_items(items, kW, kH);
        ASSERT_EQ(got.size(), size_t(kW) * kH * 4);
        const test_support::UiModelAtlas none = test_support::blank_model_atlas();
        test_support::expect_like_model(got, test_support::ui_model(items, none, none, kW, kH, {0, 0, 0, 0}),
                                        kW, 2.0f);

        const auto  red = [&](int x, int y) { return int(got[(size_t(y) * kW + size_t(x)) * 4]); };
        // The letterbox is a share of the area's height for each bar, cut at one half: 0.2 gives
        // 32 pixels, and 0.8 gives 80, where the two bars meet.
        const float bar = std::min(c.letterbox, 0.5f) * kAreaH;
        const int   mid = int(kY + kAreaH / 2);
        if (bar > 2) {
            EXPECT_LE(red(int(kX) + 10, int(kY) + 1), 1) << "the top bar is black";
            EXPECT_LE(red(int(kX) + 10, int(kY + kAreaH) - 2), 1) << "the bottom bar is black";
        }
        // With bars of 80 pixels no picture is left at the middle row, so this check is passed
        // over for that case.
        if (bar < kAreaH / 2) {
            // A fade of 0.6 leaves 0.9 * 0.4 * 255 = 91.8, so a red of 92 is expected; a fade of 1
            // leaves 0.
            const int shown = int(std::lround(kPicture.r * (1 - c.black) * 255));
            EXPECT_NEAR(red(int(kX) + 10, mid), shown, 2) << "the picture under a fade of " << c.black;
        }
        EXPECT_EQ(red(int(kX) - 5, mid), 0) << "left of the area nothing is drawn";
        EXPECT_EQ(red(int(kX + kAreaW) + 5, mid), 0);
    }
}

}  // namespace
