// The screen into the frame while the GPU presenter runs (lavapipe, no window): the compositor copies what a
// pass redrew through the masks, the game view's pixels through the frame mask and the console's through
// the cover shapes' own, so the frame takes exactly the redrawn cells, console and view alike; on SDL's
// renderer the whole screen goes over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/video/vidblit.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/screen_fade.h"

namespace {

constexpr uint8_t kStale = 0xEE;  // what the frame held before the pass; the screen never uses it

class MaskedFrameCopy : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_faded_in();
        init_image_layer();
        set_screen_size(640, 480);
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        for (size_t i = 0; i < screen_.size(); ++i) {
            screen_[i] = static_cast<uint8_t>(1 + i % 199);
        }
        set_screen_buffer(screen_.data());
        clear_cover_shapes();
        // The console's place: opaque over the bottom 80 rows.
        const std::vector<uint8_t> panel(640 * 80, 7);
        shape_ = add_cover_shape(panel.data(), 640, 80, 0, 400);
        ASSERT_NE(shape_, 0);
        set_frame_width(640);
        std::memset(paletted_frame().pixels, kStale, sizeof paletted_frame().pixels);
        frame_changed();  // whatever the last copy left, this frame is drawn afresh
    }
    void TearDown() override {
        remove_cover_shape(shape_);
        if (gpu_presenter_running()) {
            stop_gpu_presenter();
        }
        free_image_layer(0);
        set_screen_buffer(nullptr);
        clear_screen_dirty();
        std::memset(paletted_frame().pixels, 0, sizeof paletted_frame().pixels);
    }

    // One pass that redrew a cell in the view, one across the console's top edge and one in the console.
    static void compose_three_cells() {
        clear_screen_dirty();
        mark_screen_dirty(32, 32, 47, 47);
        mark_screen_dirty(96, 392, 111, 407);
        mark_screen_dirty(208, 448, 223, 463);
        compose_screen_layers();
    }
    static bool in_redrawn_cell(int x, int y) {
        return (x >= 32 && x < 48 && y >= 32 && y < 48) || (x >= 96 && x < 112 && y >= 384 && y < 416) ||
               (x >= 208 && x < 224 && y >= 448 && y < 464);
    }

    test_support::TestDataFolder data_;  // the presenter's render log goes here
    std::vector<uint8_t>         screen_;
    int                          shape_ = 0;
};

TEST_F(MaskedFrameCopy, WithTheGpuPresenterOnlyTheRedrawnCellsReachTheFrameConsoleAndViewAlike) {
    test_support::pin_lavapipe();
    ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
    ASSERT_TRUE(gpu_presenter_active());
    // The first pass after another width (and after someone else drew) takes the whole screen.
    compose_three_cells();
    EXPECT_EQ(std::memcmp(paletted_frame().pixels, screen_.data(), 640 * 480), 0);
    // Left as it was since (the frame's own pixels changed behind the compositor's back, as a picture the
    // GPU stands in for would be), the next pass copies only what it redrew.
    std::memset(paletted_frame().pixels, kStale, sizeof paletted_frame().pixels);
    compose_three_cells();
    const uint8_t* frame = paletted_frame().pixels;
    int            wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t want = in_redrawn_cell(x, y) ? screen_[static_cast<size_t>(y) * 640 + x] : kStale;
            wrong += frame[static_cast<size_t>(y) * 640 + x] != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Someone else drew into the frame (it counts its changes): the next pass puts the whole screen back.
    frame_changed();
    compose_three_cells();
    EXPECT_EQ(std::memcmp(paletted_frame().pixels, screen_.data(), 640 * 480), 0);
}

TEST_F(MaskedFrameCopy, OnSdlsRendererTheWholeScreenGoesToTheFrame) {
    ASSERT_FALSE(gpu_presenter_active());
    compose_three_cells();
    EXPECT_EQ(std::memcmp(paletted_frame().pixels, screen_.data(), 640 * 480), 0);
}

}  // namespace
