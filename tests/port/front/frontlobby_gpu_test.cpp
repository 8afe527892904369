// The shared widgets on lavapipe: a modal box over its scrim holding a segmented choice and a drop-down at
// its right edge, the drop-down open with the pointer on an item whose tooltip shows near the window's right
// edge, laid out by the kit, drawn by the front end's GPU drawing, equal the C++ model of their items
// (within 3/255).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int kW = 960, kH = 540;  // UI scale 0.5

const std::vector<PortDropdownItem> kSeats = {
    {"Open", "", "", "", ""},
    {"Closed", "", "Needs a host", "", ""},
    {"Computer", "easy", "", "Plays by itself, at the level chosen beside it", "Computer seat"},
};
const char* const kSpeeds[] = {"Slow", "Normal", "Fast"};

void lobby_screen() {
    front_layout_begin(nullptr);
    ui_modal_box("gmodal", 2000, 700, 120, 50);
    ui_segmented_choice("gspeed", kSpeeds, 3, 1, 0x4, "Locked by the host", 36);
    PortUiElement row;
    ui_row_decl(row, 40);
    ui_open(row);
    ui_spacer();
    ui_dropdown_rich("gseat", 0, 300, kSeats, 0, kDropdownNormal, 0);
    ui_close();
    ui_close();
    front_layout_end();
}

class FrontLobbyGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        ui_frame_input() = {};
        ui_layout_reset();
        theme_apply(0, {});
        front_open_dropdown()   = "gseat#0";
        front_tooltip_request() = {};
    }
    void TearDown() override {
        ui_layout_reset();
        front_open_dropdown()   = {};
        front_tooltip_request() = {};
        FrontGpuStage::TearDown();
    }
    // Passes until the pointer rests on the third item (boxes and hover read the pass before); the last
    // pass's items.
    std::vector<PortDrawItem> draw_screen() {
        float px = 0, py = 0;
        for (int pass = 0; pass < 3; ++pass) {
            ui_frame_stores_reset();
            ui_draw_begin(kW, kH);
            ui_frame_input().pointerX = px;
            ui_frame_input().pointerY = py;
            ui_begin_frame(px, py, false);
            lobby_screen();
            EXPECT_EQ(ui_open_count(), 0);
            ui_end_layout();
            const PortLayoutElementData item = ui_element_box(ui_id("gseat_item", 2));
            if (item.found) {
                px = item.box.x + 10;
                py = item.box.y + item.box.h / 2;
            }
        }
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        return {first, first + n};
    }
};

TEST_F(FrontLobbyGpu, ModalDropdownTooltipAndSegmentsDrawAsTheModelOfTheirItems) {
    const std::vector<PortDrawItem> items = draw_screen();
    ASSERT_GT(items.size(), 60u);
    // The pieces the picture must hold: the scrim, the open list and the tooltip near the right edge.
    ASSERT_TRUE(ui_element_box(ui_id("gmodal_scrim", 0)).found);
    ASSERT_TRUE(ui_element_box(ui_id("gseat_list", 0)).found);
    ASSERT_TRUE(ui_element_box(ui_id("gspeed", 99)).found);
    float tip_right = 0;
    for (const PortDrawItem& item : items) {
        const PortColour& t = theme_palette().tooltipText;
        if (item.shape[2] == kUiGlyph && item.color[0] == t.r && item.color[1] == t.g &&
            item.color[2] == t.b) {
            tip_right = std::max(tip_right, item.rect[0] + item.rect[2]);
        }
    }
    EXPECT_GT(tip_right, kW * 0.75f) << "the tooltip shows near the right edge";
    EXPECT_LE(tip_right, float(kW));

    const std::vector<uint8_t> got = test_support::expect_drawn_as_modelled(items, kW, kH, false, 3.0f);
    ASSERT_EQ(got.size(), size_t(kW) * kH * 4);
}

}  // namespace
