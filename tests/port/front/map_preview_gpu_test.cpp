// A map preview box on lavapipe: a picture of its own in a slot, four start markers (two coloured, one
// numbered), mineral fields, a geyser, a neutral unit and a hidden one, and four overlay shapes (a filled
// circle, a dashed ring, a dashed rectangle and a filled polygon), laid out by the kit, drawn by the front
// end's GPU drawing, equal the C++ model of their items (within 3/255).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int     kW = 960, kH = 540;  // UI scale 0.5
constexpr int32_t kSlot = 9;

PortPreviewShape shape(int32_t kind, uint32_t colour, float fill, float edge, float dash) {
    PortPreviewShape s;
    s.kind       = kind;
    s.colour     = colour;
    s.fillAlpha  = fill;
    s.edgeAlpha  = edge;
    s.edgeWidth  = 24;
    s.dashLength = dash;
    return s;
}

// Whether the pixel centre lies within half a pixel of the edge of a turned item.
bool on_turned_edge(const std::vector<PortDrawItem>& items, float px, float py) {
    for (const PortDrawItem& it : items) {
        if (it.shape[2] == kUiGlyph || it.shape[2] == kUiPicture || it.uv[0] == 0) {
            continue;
        }
        const float c = std::cos(it.uv[0]), s = std::sin(it.uv[0]);
        const float dx = px - it.uv[1], dy = py - it.uv[2];
        const float lx    = it.uv[1] + c * dx + s * dy - it.rect[0],
                    ly    = it.uv[2] - s * dx + c * dy - it.rect[1];
        const bool near_x = std::fabs(lx) < 0.5f || std::fabs(lx - it.rect[2]) < 0.5f;
        const bool near_y = std::fabs(ly) < 0.5f || std::fabs(ly - it.rect[3]) < 0.5f;
        const bool inside_x =
            lx > -0.5f && lx<it.rect[2] + 0.5f, inside_y = ly> - 0.5f && ly < it.rect[3] + 0.5f;
        if ((near_x && inside_y) || (near_y && inside_x)) {
            return true;
        }
    }
    return false;
}

class MapPreviewGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        ui_frame_input() = {};
        ui_layout_reset();
        theme_apply(0, {});
        clear_map_preview_queue();
    }
    void TearDown() override {
        clear_map_preview_queue();
        ui_layout_reset();
        FrontGpuStage::TearDown();
    }
};

TEST_F(MapPreviewGpu, ABoxWithMarksResourcesUnitsAndShapesDrawsAsTheModelOfItsItems) {
    // A 64 x 48 map's picture: a gradient, so that smooth sampling shows.
    std::vector<uint8_t> picture;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            picture.insert(picture.end(), {uint8_t(x * 4), uint8_t(y * 5), uint8_t(128 + x - y), 255});
        }
    }
    picture_slot_set(kSlot, picture.data(), 64, 48);
    PortMapPreview preview;
    preview.name         = "gradient";
    preview.picture_slot = kSlot;
    preview.picture_made = true;
    preview.width        = 64;
    preview.height       = 48;
    preview.starts       = {{0, 200, 200}, {1, 1800, 200}, {2, 200, 1300}, {7, 1800, 1300}};
    preview.resources    = {
           {176, 320, 260, false, 1500}, {177, 352, 260, false, 1500}, {188, 1000, 700, true, 5000}};
    preview.units                            = {{600, 900, 64, 64, 11}, {1400, 900, 64, 64, 2}};
    const std::vector<PortPreviewMark> marks = {{1, 0xFCFC38, 0}, {1, 0x0C48CC, 12}, {0, 0, 0}, {0, 0, 5}};

    std::vector<PortPreviewShape> shapes;
    shapes.push_back(shape(0, 0xE04040, 0.35f, 0.9f, 0));
    shapes.back().x = 1024, shapes.back().y = 768, shapes.back().r = 200;
    shapes.push_back(shape(1, 0x40E0E0, 0, 1, 40));
    shapes.back().x = 1024, shapes.back().y = 768, shapes.back().r = 420;
    shapes.push_back(shape(2, 0xF0F040, 0.15f, 1, 60));
    shapes.back().x = 120, shapes.back().y = 120, shapes.back().w = 600, shapes.back().h = 400;
    shapes.push_back(shape(3, 0x8040F0, 0.5f, 1, 0));
    shapes.back().points = {1300, 1000, 1900, 1100, 1600, 1450};

    for (int pass = 0; pass < 2; ++pass) {
        ui_frame_stores_reset();
        ui_draw_begin(kW, kH);
        ui_begin_frame(0, 0, false);
        clear_map_preview_queue();
        map_preview_box("gpreview", &preview, 0, "Gradient", 64, 48, 1200, 900, 3, false, false, &marks,
                        &shapes);
        EXPECT_EQ(ui_open_count(), 0);
        ui_end_layout();
    }
    int32_t                         n     = 0;
    const PortDrawItem*             first = draw_items(&n);
    const std::vector<PortDrawItem> items(first, first + n);
    ASSERT_GT(items.size(), 40u);
    int pictures = 0, glyphs = 0;
    for (const PortDrawItem& item : items) {
        pictures += item.shape[2] == kUiPicture;
        glyphs += item.shape[2] == kUiGlyph;
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(glyphs, 1 + 2 + 1 + 1) << "labels 1, 12, 3 and 5";

    const std::vector<uint8_t> got = test_support::draw_front_items(items, kW, kH);
    ASSERT_EQ(got.size(), size_t(kW) * kH * 4);
    const std::vector<float> want =
        test_support::ui_model(items, test_support::front_glyph_model_atlas(),
                               test_support::front_picture_model_atlas(), kW, kH, {0, 0, 0, 0});
    // The drawing and the model agree within 3/255 everywhere but where a pixel centre lies on the edge of a
    // turned item (the dashes of the ring), which the rasterizer and the model may each give either side.
    int   where_worst = -1, edge_pixels = 0;
    float worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const float d = std::fabs(got[i] - want[i] * 255.0f);
        if (d <= 3) {
            continue;
        }
        const float px = float((i / 4) % kW) + 0.5f, py = float(i / 4 / kW) + 0.5f;
        if (on_turned_edge(items, px, py)) {
            ++edge_pixels;
        } else if (d > worst) {
            worst       = d;
            where_worst = int(i);
        }
    }
    EXPECT_LE(edge_pixels, 4 * 16) << "a few edge pixels of the dashes at most";
    EXPECT_EQ(where_worst, -1) << "at pixel " << (where_worst / 4) % kW << ", " << where_worst / 4 / kW
                               << " channel " << where_worst % 4 << ": " << int(got[size_t(where_worst)])
                               << " against " << want[size_t(where_worst)] * 255;
}

}  // namespace
