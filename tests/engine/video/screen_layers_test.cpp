#include "engine/video/vidblit.h"

#include "tests/support/screen_fade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ScreenLayers : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_faded_in();
        init_image_layer();
        set_screen_size(640, 480);
        pixels.assign(kMaxScreenWidth * kScreenHeight, 0);
        set_screen_buffer(pixels.data());
        clear_screen_dirty();
        calls.clear();
    }
    void TearDown() override {
        free_image_layer(0);
        set_screen_buffer(nullptr);
        // The layers these tests install draw with callbacks and data of their own (one of them a vector of
        // the test's frame): a later test's screen must not compose them.
        for (ScreenLayer& layer : screen_layers) {
            layer = {};
        }
        clear_screen_dirty();
    }
    std::vector<uint8_t>    pixels;
    static std::vector<int> calls;

    static void record(void* user, const LayerArea*) {
        calls.push_back(static_cast<int>(reinterpret_cast<intptr_t>(user)));
    }
    static void paint_cursor(void*, const LayerArea*) {
        // Draws the cursor square in colour 9 at the layer's place.
        const ScreenLayer& c = screen_layers[kCursorLayer];
        drawing_colour       = 9;
        for (int row = 0; row < c.height; ++row) {
            draw_hline(c.x, c.y + row, c.width);
        }
    }
};
std::vector<int> ScreenLayers::calls;

TEST_F(ScreenLayers, DirtyMarksClipToTheScreen) {
    mark_screen_dirty(-5, -5, 20, 20);
    EXPECT_TRUE(screen_area_dirty(0, 0, 1, 1));
    EXPECT_TRUE(screen_area_dirty(16, 16, 1, 1));
    EXPECT_FALSE(screen_area_dirty(32, 0, 16, 16));
    EXPECT_FALSE(screen_area_dirty(0, 32, 16, 16));
    clear_screen_dirty();
    mark_screen_dirty(700, 0, 800, 10);  // beyond the screen's right edge
    mark_screen_dirty(0, 0, -1, 10);
    EXPECT_FALSE(screen_area_dirty(0, 0, 640, 480));
    mark_screen_dirty(630, 470, 5000, 5000);
    EXPECT_TRUE(screen_area_dirty(639, 479, 1, 1));
}

TEST_F(ScreenLayers, CompositorDrawsOnlyLayersThatNeedIt) {
    // Layer 5 over a dirty cell, layer 4 with only "every pass", layer 3 with nothing to do, layer 2 with
    // an explicit request: drawn bottom first, and layer 3 never.
    const struct {
        int     layer;
        uint8_t flags;
        int16_t x;
    } setup[] = {{5, 0, 0}, {4, kLayerEveryPass, 200}, {3, 0, 300}, {2, kLayerRedraw, 400}};
    for (const auto& s : setup) {
        screen_layers[s.layer] = {
            1, s.flags, s.x, 0, 32, 32, &ScreenLayers::record, reinterpret_cast<void*>(intptr_t{s.layer})};
    }
    mark_screen_dirty(0, 0, 10, 10);
    compose_screen_layers();
    EXPECT_EQ(calls, (std::vector<int>{5, 4, 2}));
    for (const auto& s : setup) {
        EXPECT_EQ(screen_layers[s.layer].flags & (kLayerRedraw | kLayerEveryPass | kLayerDrawnNow), 0)
            << "layer " << s.layer;
    }
    EXPECT_EQ(current_surface, nullptr);

    calls.clear();
    clear_screen_dirty();  // the presenter's part once it has shown the pass
    invalidate_screen_layer(3);
    screen_layers[6] = {0, 0, 500, 0, 32, 32, &ScreenLayers::record, reinterpret_cast<void*>(intptr_t{6})};
    invalidate_screen_layer(6);  // off: neither asked nor marked
    EXPECT_FALSE(screen_area_dirty(500, 0, 32, 32));
    compose_screen_layers();
    EXPECT_EQ(calls, (std::vector<int>{3}));
}

TEST_F(ScreenLayers, CursorPixelsNeverStayInTheBuffer) {
    std::memset(pixels.data(), 4, pixels.size());
    screen_layers[kCursorLayer] = {1, kLayerRedraw, 100, 50, 20, 20, &ScreenLayers::paint_cursor, nullptr};
    std::vector<uint8_t> seen;
    screen_layers[1] = {1,
                        kLayerRedraw,
                        0,
                        0,
                        1,
                        1,
                        [](void* user, const LayerArea*) {
                            // Below the cursor: the screen still lacks it.
                            auto* out = static_cast<std::vector<uint8_t>*>(user);
                            out->push_back(screen_bitmap.data[60 * screen_bitmap.width + 110]);
                        },
                        &seen};
    compose_screen_layers();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), 0);
    EXPECT_FALSE(cursor_area_saved());
}

TEST_F(ScreenLayers, PrimitivesClipAndSkipTransparentPixels) {
    current_surface = &screen_bitmap;
    drawing_colour  = 7;
    draw_rect_outline(10, 10, 1, 1);
    EXPECT_EQ(pixels[10 * 640 + 10], 7);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7), 1);

    draw_hline(630, 0, 50);  // runs off the right edge
    EXPECT_EQ(std::count(pixels.begin(), pixels.begin() + 640, 7), 10);
    draw_vline(-3, 470, 100);
    EXPECT_EQ(pixels[479 * 640], 0);

    uint8_t sprite_pixels[] = {1, 0, 2, 0, 3, 0};  // 3 x 2
    CBitmap sprite          = {3, 2, sprite_pixels};
    draw_bitmap_transparent(&sprite, 200, 200);
    EXPECT_EQ(pixels[200 * 640 + 200], 1);
    EXPECT_EQ(pixels[200 * 640 + 201], 0);
    EXPECT_EQ(pixels[201 * 640 + 201], 3);
    draw_bitmap(&sprite, -1, 479);  // only the second and third columns of the first row are left
    EXPECT_EQ(pixels[479 * 640 + 0], 0);
    EXPECT_EQ(pixels[479 * 640 + 1], 2);
    draw_bitmap_rect(&sprite, 300, 300, {2, 0, 3, 2});
    EXPECT_EQ(pixels[300 * 640 + 300], 2);
    EXPECT_EQ(pixels[301 * 640 + 300], 0);
    draw_bitmap(&sprite, 640, 0);  // clips to nothing
    current_surface = nullptr;
}

TEST_F(ScreenLayers, OverlaysCutTheUncoveredScreen) {
    uint8_t        overlay_pixels[16 * 16] = {};
    CBitmap        panel                   = {16, 16, overlay_pixels};
    ScreenOverlay* overlay                 = add_screen_overlay(&panel, 100, 100);
    ASSERT_NE(overlay, nullptr);
    std::vector<KovelRect> open(uncovered_screen_rects(nullptr, 0));
    uncovered_screen_rects(open.data(), static_cast<uint32_t>(open.size()));
    long area = 0;
    for (const KovelRect& r : open) {
        area += long(r.right - r.left) * (r.bottom - r.top);
        EXPECT_FALSE(r.left < 116 && 100 < r.right && r.top < 116 && 100 < r.bottom);
    }
    EXPECT_EQ(area, 640L * 480 - 256);
    clear_screen_dirty();
    remove_screen_overlay(overlay);
    EXPECT_TRUE(screen_area_dirty(100, 100, 16, 16));
    EXPECT_EQ(uncovered_screen_rects(nullptr, 0), 1u);
}

TEST_F(ScreenLayers, CursorClipKeepsThePointerInside) {
    set_cursor_clip(true);
    set_mouse_position(900, -4);
    int x = 0, y = 0;
    get_mouse_position(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
    set_custom_cursor_rect({10, 10, 20, 20});
    set_mouse_position(0, 50);
    get_mouse_position(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 19);
    reset_screen_rect();
    set_cursor_clip(false);
    set_mouse_position(900, 900);
    get_mouse_position(&x, &y);
    EXPECT_EQ(x, 900);
}

TEST_F(ScreenLayers, TheFrameMaskOfAPassIsTheGameViewInsideItsRedrawnCells) {
    // A panel over the bottom 80 rows; the pass redraws one cell in the view and one across the panel's
    // top edge. Its frame mask is the game view in those two cells only.
    std::vector<uint8_t> panel(640 * 80, 7);
    clear_cover_shapes();
    const int shape = add_cover_shape(panel.data(), 640, 80, 0, 400);
    ASSERT_NE(shape, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(1 + i % 199);
    }
    clear_screen_dirty();
    mark_screen_dirty(32, 32, 47, 47);
    mark_screen_dirty(96, 392, 111, 407);
    compose_screen_layers();
    const PixelMask* mask = frame_mask();
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->width, 640);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool in_cells =
                (x >= 32 && x < 48 && y >= 32 && y < 48) || (x >= 96 && x < 112 && y >= 384 && y < 416);
            const uint8_t want = in_cells && y < 400 ? 1 : 0;
            wrong += pixel_mask_at(mask, x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    remove_cover_shape(shape);
    EXPECT_EQ(frame_mask(), nullptr);
}

}  // namespace
