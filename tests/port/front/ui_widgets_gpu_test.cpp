// The widgets on lavapipe: the button looks (secondary, hovered primary, disabled, small), the check box's
// states, a focused field with its caret, a slider at 0.3, a pill and a card, laid out by the kit in the
// designed theme and in "Purple and green", drawn by the front end's GPU drawing, equal the C++ model of
// their items (within 3/255), and the themed picture differs from the designed one where the looks are.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int kW = 960, kH = 540;  // UI scale 0.5

uint64_t caret_on_ms() {
    return 0;  // the caret's first half period: shown
}

PortUiElement at(const char* name, uint32_t index, float x, float y, float w, float h) {
    PortUiElement d     = ui_decl(name, index);
    d.layout.width      = ui_fixed(ui_scaled(w));
    d.layout.height     = ui_fixed(ui_scaled(h));
    d.floating.attachTo = kUiAttachRoot;
    d.floating.offsetX  = ui_scaled(x);
    d.floating.offsetY  = ui_scaled(y);
    return d;
}

void painted(const char* name, float x, float y, float w, float h, PortUiPainter painter, float value,
             uint32_t flags) {
    PortUiElement d = at(name, 0, x, y, w, h);
    d.customData    = ui_custom_paint(painter, PortUiStyle{}, value, flags);
    ui_open(d);
    ui_close();
}

std::string field_text = "Fen";

void widgets_screen() {
    ui_button(at("gbtn", 0, 60, 60, 300, 62), "Load Game", 'G', false, true);
    ui_button(at("gbtn", 1, 400, 60, 300, 62), "Start", 'S', true, true);  // hovered
    ui_button(at("gbtn", 2, 740, 60, 300, 62), "Locked", 'L', false, false);
    ui_small_button(at("gsmall", 0, 1080, 60, 200, 40), "Refresh", 'R', true);
    ui_checkbox(at("gcheck", 0, 60, 200, 260, 36), "Fog", 'F', false, true);
    ui_checkbox(at("gcheck", 1, 360, 200, 260, 36), "Reveal", 'R', true, true);
    ui_checkbox(at("gcheck", 2, 660, 200, 260, 36), "Cheats", 'C', true, false);
    ui_text_field(at("gfield", 0, 60, 300, 400, 48), field_text, 32, "Name", true);
    painted("gslider", 520, 300, 400, 40, &paint_slider, 0.3f, 0);
    painted("gpill", 980, 300, 90, 40, &paint_pill, 0, 1);
    PortUiElement card = at("gcard", 0, 60, 420, 600, 300);
    card.customData    = ui_custom_paint(&paint_card, PortUiStyle{}, 0, 0);
    ui_open(card);
    ui_close();
}

class UiWidgetsGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        set_ui_click_clock(&caret_on_ms);
        ui_frame_input() = {};
        ui_layout_reset();
    }
    void TearDown() override {
        set_ui_click_clock(nullptr);
        ui_layout_reset();
        theme_apply(0, {});
        FrontGpuStage::TearDown();
    }
    // Two passes with the pointer on the primary button (hover reads the pass before); the second's items.
    std::vector<PortDrawItem> draw_screen() {
        const float px = ui_scaled(550), py = ui_scaled(90);
        for (int pass = 0; pass < 2; ++pass) {
            ui_frame_stores_reset();
            ui_draw_begin(kW, kH);
            ui_begin_frame(px, py, false);
            widgets_screen();
            EXPECT_EQ(ui_open_count(), 0);
            ui_end_layout();
        }
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        return {first, first + n};
    }
};

TEST_F(UiWidgetsGpu, TheWidgetsDrawAsTheModelOfTheirItemsInTwoThemes) {
    std::vector<uint8_t> pictures_by_theme[2];
    const int32_t        themes[2] = {0, 2};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("theme " + std::to_string(themes[k]));
        theme_apply(themes[k], {});
        const std::vector<PortDrawItem> items = draw_screen();
        ASSERT_GT(items.size(), 60u);
        const std::vector<uint8_t> got = test_support::expect_drawn_as_modelled(items, kW, kH, false, 3.0f);
        ASSERT_EQ(got.size(), size_t(kW) * kH * 4);
        pictures_by_theme[k] = got;
    }
    // The primary button's face: gold in the designed theme, green under "Purple and green".
    const auto pixel = [&](const std::vector<uint8_t>& p, float x, float y) {
        const size_t i = (size_t(ui_scaled(y)) * kW + size_t(ui_scaled(x))) * 4;
        return std::vector<int>{p[i], p[i + 1], p[i + 2]};
    };
    const std::vector<int> gold  = pixel(pictures_by_theme[0], 420, 110);
    const std::vector<int> green = pixel(pictures_by_theme[1], 420, 110);
    EXPECT_GT(gold[0], gold[2]) << "the designed primary face is warm";
    EXPECT_GT(green[1], green[0]) << "the purple-and-green theme turns the golds green";
    // The secondary button's face: blue designed, purple themed.
    const std::vector<int> blue   = pixel(pictures_by_theme[0], 80, 110);
    const std::vector<int> purple = pixel(pictures_by_theme[1], 80, 110);
    EXPECT_GT(blue[2], blue[0]);
    EXPECT_GT(purple[0], blue[0]) << "blue moves towards purple";
}

}  // namespace
