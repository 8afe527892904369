// The countdown's frames drawn by the front end's GPU drawing on lavapipe over a game's picture: each digit's
// white flash covers the picture's middle while the veil darkens its edges, and past the animation nothing of
// it is left. The captures of the beats, the spread and the burst are kept for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_intro.h"
#include "port/front/port_motion.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kW = 480, kH = 300;
// The game's picture under the countdown: a mid grey, so that both the veil and the white show on it.
const PortColour kPicture{0.5f, 0.5f, 0.5f, 1};

uint64_t fake_ns = 1'000'000'000;
uint64_t fake_source() {
    return fake_ns;
}

class IntroGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        kept_launch_                     = intro_launch;
        kept_request_                    = motion_present_request;
        motion_present_request           = nullptr;
        intro_launch.skirmish_from_front = true;
        set_motion_tick_source(&fake_source);
        intro_reset();
        intro_arm();
        intro_frame();
        // The first drawn frame makes the pictures.
        ui_draw_begin(kW, kH);
        layer_intro_draw(kW, kH, 0, 0, kW, kH);
    }
    void TearDown() override {
        intro_reset();
        motion_reset();
        set_motion_tick_source(nullptr);
        motion_present_request = kept_request_;
        intro_launch           = kept_launch_;
        FrontGpuStage::TearDown();
    }

    // The frame's pixels: the picture, then the countdown's tracks at `frame`.
    std::vector<uint8_t> draw_frame(float frame) {
        ui_draw_begin(kW, kH);
        draw_fill_rect(0, 0, kW, kH, kPicture, 0);
        intro_draw_tracks(frame, kW, kH);
        int32_t                         n     = 0;
        const PortDrawItem*             first = draw_items(&n);
        const std::vector<PortDrawItem> items(first, first + n);
        return test_support::draw_front_items(items, kW, kH);
    }

    // A capture as a PNG through ImageMagick, for a person to look at.
    void keep(const std::vector<uint8_t>& pixels, const char* name) {
        const std::string raw = tmp_ / (std::string(name) + ".rgba");
        FILE*             f   = std::fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), f), pixels.size());
        std::fclose(f);
        const std::string png = tmp_ / (std::string(name) + ".png");
        const std::string cmd = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                                " -depth 8 rgba:'" + raw + "' '" + png + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    test_support::TempFolder tmp_;

private:
    IntroLaunch kept_launch_{};
    void (*kept_request_)() = nullptr;
};

int channel(const std::vector<uint8_t>& px, int x, int y, int c) {
    return px[(size_t(y) * kW + size_t(x)) * 4 + size_t(c)];
}

TEST_F(IntroGpu, EachBeatsDigitFlashesWhiteOverThePictureAndTheBurstFadesToThePictureAlone) {
    ASSERT_TRUE(intro_pictures_made());
    ASSERT_GT(intro_digit_scale(), 0.0f);
    // The digits stand at (960, 475) of the design space: here (240, 119) at a scale of 1/4.
    const int cx = 240, cy = 119;
    struct Beat {
        const char* name;
        float       frame;  // the digit's white flash
        float       veil;   // the veil's opacity then
    };
    for (const Beat& b : {Beat{"three", 17, 0.6728f}, Beat{"two", 47, 0.3546f}, Beat{"one", 76, 0.0979f}}) {
        SCOPED_TRACE(b.name);
        const std::vector<uint8_t> px = draw_frame(b.frame);
        ASSERT_EQ(px.size(), size_t(kW) * kH * 4);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(channel(px, cx, cy, c), 235) << "the digit's flash is white at the middle";
        }
        // The veil darkens the picture at its corner, where nothing else draws.
        EXPECT_NEAR(channel(px, 2, 2, 0), 128 * (1 - b.veil), 3);
        keep(px, b.name);
    }
    // The first digit blurred sideways as it goes, and the last beat's burst at the release.
    keep(draw_frame(40), "spread");
    keep(draw_frame(97), "burst");
    // Past frame 100 every track is faded out: the picture alone, as the game shows it.
    const std::vector<uint8_t> after = draw_frame(110);
    ASSERT_EQ(after.size(), size_t(kW) * kH * 4);
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{cx, cy}, std::pair{400, 250}}) {
        EXPECT_NEAR(channel(after, x, y, 0), 128, 2) << x << ", " << y;
    }
}

}  // namespace
