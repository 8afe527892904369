// The game-mode panel's layout helpers: the row breaks of a line of chips, an empty element of a fixed
// font-scaled height, and a text's width in font-scaled units as the kit lays it out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_mode.h"
#include "port/front/port_ui_kit.h"
#include "tests/support/data_folder.h"

namespace {

// One kit frame over an area of the given size, nothing pressed.
void kit_frame(const std::function<void()>& build, int32_t width = 1920, int32_t height = 1080) {
    ui_frame_input() = {};
    ui_frame_stores_reset();
    ui_draw_begin(width, height);
    ui_begin_frame(0, 0, false);
    build();
    ui_end_layout();
}

class ModePanelHelpers : public ::testing::Test {
protected:
    void SetUp() override { ui_layout_reset(); }
    void TearDown() override {
        ui_frame_input() = {};
        ui_layout_reset();
    }

private:
    test_support::TestDataFolder data_;
};

TEST(ModePanelFlow, ChipsBreakIntoRowsNoWiderThanTheGreatestWidth) {
    struct Case {
        const char*          what;
        std::vector<float>   widths;
        float                greatest, gap;
        std::vector<int32_t> starts;
    };
    const Case cases[] = {
        {"no chips: no rows", {}, 371, 6, {}},
        {"one chip: one row", {100}, 371, 6, {0}},
        {"three fit with their gaps", {120, 120, 119}, 371, 6, {0}},
        {"the gaps push the third over", {120, 120, 120}, 371, 6, {0, 2}},
        {"exactly the greatest width still fits", {180, 185}, 371, 6, {0}},
        {"a chip wider than 371 stands alone", {50, 400, 50}, 371, 6, {0, 1, 2}},
        {"a wide first chip: its own row", {400, 30, 30}, 371, 6, {0, 1}},
        {"every chip too wide: a row each", {500, 600}, 371, 6, {0, 1}},
        {"no gap", {100, 100, 100, 100}, 300, 0, {0, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flow_into_rows(c.widths, c.greatest, c.gap), c.starts) << c.what;
    }
}

TEST_F(ModePanelHelpers, TheGapIsAFixedFontScaledHeight) {
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1920, 1080}, {3840, 2160}}) {
        kit_frame(
            [] {
                PortUiElement column    = ui_decl("gapcol", 0);
                column.layout.direction = kUiTopToBottom;
                ui_open(column);
                ui_gap(10);
                PortUiElement after = ui_decl("gapafter", 0);
                after.layout.height = ui_fixed(4);
                after.layout.width  = ui_fixed(4);
                ui_open(after);
                ui_close();
                ui_close();
            },
            w, h);
        const PortLayoutElementData column = ui_element_box(ui_id("gapcol", 0));
        const PortLayoutElementData after  = ui_element_box(ui_id("gapafter", 0));
        ASSERT_TRUE(column.found && after.found);
        EXPECT_FLOAT_EQ(after.box.y - column.box.y, ui_font_size(10)) << w << " wide";
    }
}

TEST_F(ModePanelHelpers, ATextsWidthIsItsLaidOutWidthInFontScaledUnits) {
    struct Case {
        int32_t     font;
        float       size, spacing;
        const char* text;
    };
    const Case cases[] = {
        {kFontBold, 14, 0, "Supply"},
        {kFontText, 14, 0, " 2 minutes"},
        {kFontWide, 12, 0.04f, "FROM ASHEN MOD"},
        {kFontText, 13, 0, "Crème brûlée"},
    };
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1920, 1080}, {2560, 1440}}) {
        for (const Case& c : cases) {
            kit_frame(
                [&] {
                    PortUiElement holder = ui_decl("textholder", 0);
                    ui_open(holder);
                    ui_text(c.text, c.font, ui_font_size(c.size), c.spacing, {1, 1, 1, 1}, -1, 0,
                            kUiWrapNever);
                    ui_close();
                },
                w, h);
            const PortLayoutElementData holder = ui_element_box(ui_id("textholder", 0));
            ASSERT_TRUE(holder.found);
            const float measured = ui_text_width(c.font, c.size, c.text, c.spacing);
            EXPECT_GT(measured, 0) << c.text;
            EXPECT_NEAR(measured * ui_font_size(1), holder.box.w, 1.0f) << c.text << " at " << w;
        }
    }
    EXPECT_EQ(ui_text_width(kFontText, 14, nullptr, 0), 0);
    EXPECT_EQ(ui_text_width(kFontText, 0, "x", 0), 0);
    EXPECT_LT(ui_text_width(kFontText, 14, "ab", 0), ui_text_width(kFontText, 14, "abcd", 0));
}

}  // namespace
