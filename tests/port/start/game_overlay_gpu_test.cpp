// The box over the game drawn by the GPU presenter on lavapipe, through the overlay source the program
// registers before its entry: over a grey game picture it darkens the view's top left, its digits show
// white, and the frame-rate switch makes it a line taller; with the timer off nothing is drawn over the game.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "port/front/port_ui_gpu.h"
#include "port/start/port_game_overlay.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"
#include "tests/support/data_folder.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/settings_store.h"

namespace {

namespace gpu = plat::gpu;

constexpr uint32_t kSide = 640;

class GameOverlayGpu : public ::testing::Test {
protected:
    void SetUp() override {
        kept_state_    = program_state;
        kept_frame_    = frame_counter;
        kept_speed_    = game_speed;
        kept_replay_   = replay_playing;
        program_state  = 3;
        frame_counter  = 1429;
        game_speed     = 6;
        replay_playing = false;
        ASSERT_TRUE(test_support::start_presenter_for_test());
    }
    void TearDown() override {
        stop_gpu_presenter();
        program_state  = kept_state_;
        frame_counter  = kept_frame_;
        game_speed     = kept_speed_;
        replay_playing = kept_replay_;
        reload_overlay_settings();
    }
    // The window picture of a uniformly grey 640 x 480 game frame, the overlay over it.
    std::vector<uint8_t> shown(bool timer, bool fps) {
        settings_set_number("vantrell", "gameTimer", timer ? 1 : 0);
        settings_set_number("vantrell", "fps", fps ? 1 : 0);
        reload_overlay_settings();
        std::vector<uint8_t> indexes(kSide * 480, 9);
        std::vector<uint8_t> palette(1024, 0);
        palette[9 * 4 + 0] = palette[9 * 4 + 1] = palette[9 * 4 + 2] = 128;
        EXPECT_TRUE(gpu_present(indexes.data(), nullptr, kSide, 480, palette.data(), true, false, false));
        PortGpuPresentView view;
        build_present_view(nullptr, kSide, 480, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = kSide;
        view.height = 480;
        return test_support::draw_into_new_texture(
            kSide, 480, [&](gpu::CommandBuffer* cb, gpu::Texture* target) {
                draw_window_picture(cb, target, kSide, 480, kSide, 480, view, false);
            });
    }
    static int red(const std::vector<uint8_t>& p, int x, int y) { return p[(size_t(y) * kSide + x) * 4]; }
    static int whites(const std::vector<uint8_t>& p, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 80; ++x) {
                const uint8_t* c = &p[(size_t(y) * kSide + x) * 4];
                n += c[0] > 230 && c[1] > 230 && c[2] > 230 ? 1 : 0;
            }
        }
        return n;
    }

    test_support::TestDataFolder    data_;
    test_support::TestSettingsStore settings_;
    int16_t                         kept_state_  = 0;
    uint32_t                        kept_frame_  = 0;
    int32_t                         kept_speed_  = 0;
    bool                            kept_replay_ = false;
};

TEST_F(GameOverlayGpu, TheTimerBoxDarkensTheViewsTopLeftWithWhiteDigits) {
    ASSERT_NE(ui_overlay_source(), nullptr) << "registered before the entry";
    const std::vector<uint8_t> off   = shown(false, false);
    const std::vector<uint8_t> timer = shown(true, false);
    const std::vector<uint8_t> both  = shown(true, true);
    ASSERT_EQ(off.size(), size_t(kSide) * 480 * 4);
    // u = 1: the box's corner at (6, 6); the timer's line 11 pixels, the frame rate's 8.
    EXPECT_EQ(red(off, 9, 9), 128) << "nothing over the game with the timer off";
    EXPECT_EQ(whites(off, 0, 60), 0);
    EXPECT_NEAR(red(timer, 9, 9), 128 * 0.45, 3) << "black at 0.55 over the grey";
    EXPECT_EQ(red(timer, 3, 3), 128) << "outside the box";
    EXPECT_EQ(red(timer, 100, 100), 128);
    EXPECT_GT(whites(timer, 6, 28), 10) << "the digits of 1:00 in white";
    const int below_timer = 6 + 4 + 13 + 4 + 2;  // under the box of one line
    EXPECT_EQ(red(timer, 9, below_timer), 128);
    EXPECT_NEAR(red(both, 9, below_timer), 128 * 0.45, 3) << "the frame rate's line makes the box taller";
}

}  // namespace
