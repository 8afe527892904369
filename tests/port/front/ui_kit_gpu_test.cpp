// A UI kit frame on lavapipe: a panel, a haloed title, a bordered box, a float over the panel and a
// scrolled list cut at its box, laid out by the kit and drawn by the front end's GPU drawing, equals the
// C++ model of its items pixel for pixel (within 3/255), and the drawn picture shows each box where the
// layout put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int kW = 480, kH = 270;  // UI scale 0.25

const PortColour kPanel{0.1f, 0.2f, 0.5f, 1};
const PortColour kBoxFill{0.8f, 0.3f, 0.1f, 1};
const PortColour kBorder{1, 0.9f, 0.2f, 1};
const PortColour kFloat{0.2f, 0.9f, 0.3f, 0.75f};
const PortColour kRow{0.9f, 0.9f, 0.9f, 1};

PortUiElement fixed_box(const char* name, uint32_t index, float w, float h, const PortColour& fill) {
    PortUiElement d    = ui_decl(name, index);
    d.layout.width     = ui_fixed(ui_scaled(w));
    d.layout.height    = ui_fixed(ui_scaled(h));
    d.backgroundColour = ui_colour(fill);
    return d;
}

// The screen, in design sizes at a quarter's scale: a panel at (20, 10) of 75 x 120 pixels holding a title,
// a bordered box and a list of four rows scrolled up by 10 inside 50 x 30; a float of 60 x 40 pixels over
// the panel's right-bottom corner.
void kit_screen() {
    PortUiElement panel        = fixed_box("gpupanel", 0, 300, 480, kPanel);
    panel.layout.padding       = ui_padding(40, 40, 40, 40);  // 10 pixels at this scale
    panel.layout.childGap      = 6;
    panel.layout.direction     = kUiTopToBottom;
    panel.cornerRadius.topLeft = 12;
    panel.floating.attachTo    = kUiAttachRoot;
    panel.floating.offsetX     = 20;
    panel.floating.offsetY     = 10;
    ui_open(panel);
    ui_text_halo("Vantrell", kFontBold, 64, 0.02f, {1, 1, 1, 1}, 1, 0, kUiWrapNever);
    PortUiElement framed        = fixed_box("gpuframed", 0, 120, 48, kBoxFill);
    framed.cornerRadius.topLeft = 6;
    framed.border               = ui_border(kBorder, 12, 12, 12, 12);  // 3 pixels
    ui_open(framed);
    ui_close();
    PortUiElement list     = fixed_box("gpulist", 0, 200, 120, {0, 0, 0, 0});
    list.layout.direction  = kUiTopToBottom;
    list.layout.childGap   = 4;
    list.clip.vertical     = true;
    list.clip.childOffsetY = -10;
    ui_open(list);
    for (uint32_t i = 0; i < 4; ++i) {
        ui_open(fixed_box("gpurow", i, 200, 64, kRow));
        ui_close();
    }
    ui_close();
    PortUiElement tip    = ui_floating_decl("gputip", 0, -10, -10, 3, 8, 8);
    tip.layout.width     = ui_fixed(60);
    tip.layout.height    = ui_fixed(40);
    tip.backgroundColour = ui_colour(kFloat);
    ui_open(tip);
    ui_close();
    ui_close();
}

using UiKitGpu = test_support::FrontGpuStage;

TEST_F(UiKitGpu, AKitFrameDrawsAsTheModelOfItsItemsWithTheBoxesWhereTheLayoutPutThem) {
    ui_frame_stores_reset();
    ui_draw_begin(kW, kH);
    ui_begin_frame(0, 0, false);
    kit_screen();
    ui_layout_leak_check("gpu screen");
    ASSERT_EQ(ui_open_count(), 0);
    ui_end_layout();
    int32_t                         n     = 0;
    const PortDrawItem*             first = draw_items(&n);
    const std::vector<PortDrawItem> items(first, first + n);
    ASSERT_GT(n, 20) << "panel, thirteen copies of each glyph, box, border, rows, float";

    // The model reads the glyph atlas as it stands; the frame draws no pictures. The model blends in floats;
    // the target rounds to 8 bits after every item, and up to thirteen halo copies stack on one pixel, so a
    // few 255ths of rounding add up there.
    const std::vector<uint8_t> got = test_support::expect_drawn_as_modelled(items, kW, kH, false, 3.0f);
    ASSERT_EQ(got.size(), size_t(kW) * kH * 4);

    // Probes where the layout put the boxes: the panel at (20, 10), its padding 10, the title's line, then
    // the box (a 3-pixel border), then the list cut at its box.
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &got[(size_t(y) * kW + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::vector<int>& p, const PortColour& c) {
        return std::abs(p[0] - int(std::lround(c.r * 255))) <= 3 &&
               std::abs(p[1] - int(std::lround(c.g * 255))) <= 3 &&
               std::abs(p[2] - int(std::lround(c.b * 255))) <= 3;
    };
    const PortLayoutElementData panel = ui_element_box(ui_id("gpupanel", 0));
    const PortLayoutElementData box   = ui_element_box(ui_id("gpuframed", 0));
    const PortLayoutElementData list  = ui_element_box(ui_id("gpulist", 0));
    const PortLayoutElementData row0  = ui_element_box(ui_id("gpurow", 0));
    const PortLayoutElementData tip   = ui_element_box(ui_id("gputip", 0));
    ASSERT_TRUE(panel.found && box.found && list.found && row0.found && tip.found);
    EXPECT_EQ(panel.box.x, 20);
    EXPECT_EQ(panel.box.w, 75);
    EXPECT_EQ(box.box.x, 30) << "inside the panel's padding";
    EXPECT_EQ(row0.box.y, list.box.y - 10) << "scrolled up by 10";
    EXPECT_EQ(tip.box.x + tip.box.w, panel.box.x + panel.box.w - 10)
        << "the float's right edge, moved in by 10";
    const int bx = int(box.box.x), by = int(box.box.y);
    EXPECT_TRUE(near(pixel(bx + 1, by + int(box.box.h) / 2), kBorder)) << "the box's border";
    EXPECT_TRUE(near(pixel(bx + int(box.box.w) / 2, by + int(box.box.h) / 2), kBoxFill)) << "its face";
    EXPECT_TRUE(near(pixel(int(list.box.x) + 5, int(list.box.y) + 2), kRow))
        << "the scrolled row's visible part";
    EXPECT_TRUE(near(pixel(int(list.box.x) + 5, int(list.box.y) - 2), kPanel)) << "above the list: cut away";
    EXPECT_TRUE(near(pixel(int(panel.box.x) + 3, int(panel.box.y) + 40), kPanel)) << "the panel's padding";
    const std::vector<int> over = pixel(int(tip.box.x + tip.box.w) - 3, int(tip.box.y) + 3);
    EXPECT_GT(over[1], 150) << "the float over the panel is green";
    EXPECT_TRUE(near(pixel(int(panel.box.x + panel.box.w) + 20, 100), {0, 0, 0, 0})) << "outside: nothing";
}

}  // namespace
