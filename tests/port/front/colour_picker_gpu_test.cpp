// The colour picker in front-end frames on lavapipe, driven by the frame's input as the window's messages
// fill it: a press in the field, a drag and a release, a press on the hue strip, a click on the Hex entry,
// Backspaces, "#3fa9ff" typed and Tab. The colours follow the pointer and the keys, the drawn frame equals
// the C++ model of its items (within 3/255), and the field's texels in the picture atlas are the shades of
// their place at the chosen hue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "port/front/port_colour_picker.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/port/front/colour_picker_stage.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int kW = 960, kH = 540;  // UI scale 0.5

uint64_t caret_on_ms() {
    return 0;  // the caret's first half period: shown
}

class ColourPickerGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        colour_picker_stage::start(&caret_on_ms);
    }
    void TearDown() override {
        colour_picker_stage::put_away();
        FrontGpuStage::TearDown();
    }

    // One frame: the input record as the message handling leaves it, the own-colour panel laid out and
    // drawn into the list, the key pass's question, and the input cleared as the frame loop clears it.
    bool frame(float px, float py, bool pressed, bool down, bool released, std::vector<int32_t> keys = {},
               std::string typed = {}) {
        colour_picker_stage::begin_frame(px, py, pressed, down, released, std::move(keys), std::move(typed),
                                         kW, kH);
        PortUiElement root    = ui_decl("root", 0);
        root.layout.width     = ui_grow();
        root.layout.height    = ui_grow();
        root.layout.padding   = ui_padding(80, 0, 60, 0);
        root.layout.direction = kUiTopToBottom;
        ui_open(root);
        PortUiElement panel    = ui_decl("colpanel", 0);
        panel.layout.width     = ui_fixed(ui_scaled(900));
        panel.layout.padding   = ui_padding(30, 30, 30, 30);
        panel.layout.childGap  = uint16_t(ui_scaled(24));
        panel.layout.direction = kUiTopToBottom;
        panel.backgroundColour = ui_colour({0.02f, 0.05f, 0.1f, 1});
        ui_open(panel);
        colour_picker_field(colour_, true);
        colour_picker_entries(colour_, true);
        ui_close();
        ui_close();
        return colour_picker_stage::end_frame();
    }
    PortLayoutBox box(const char* name, uint32_t index) {
        const PortLayoutElementData data = ui_element_box(ui_id(name, index));
        EXPECT_TRUE(data.found) << name;
        return data.box;
    }

    uint32_t colour_ = 0xC03020;
};

TEST_F(ColourPickerGpu, APressDragTypingAndTabGiveTheColoursAndTheFrameDrawsAsItsModel) {
    frame(0, 0, false, false, false);
    const PortLayoutBox field = box("colfield", 0);
    const PortLayoutBox strip = box("colhue", 0);
    const PortLayoutBox hex   = box("colentry", kColourFocusHex);
    ASSERT_GT(field.w, 100);
    ASSERT_GT(strip.h, 50);
    ASSERT_GT(strip.x, field.x + field.w) << "the strip stands right of the field";
    ASSERT_GT(hex.y, field.y + field.h) << "the entries stand below";
    ColourPickerState& st = colour_picker_state();

    // The strip first: a press a quarter down is hue 90.
    frame(strip.x + strip.w / 2, strip.y + strip.h / 4, true, true, false);
    frame(strip.x + strip.w / 2, strip.y + strip.h / 4, false, false, true);
    EXPECT_NEAR(st.hue, 90.0f, 0.01f);
    // Press, drag, release in the field.
    frame(field.x + 10, field.y + 10, true, true, false);
    frame(field.x + field.w * 0.6f, field.y + field.h * 0.3f, false, true, false);
    frame(field.x + field.w * 0.6f, field.y + field.h * 0.3f, false, false, true);
    EXPECT_EQ(st.focus, kColourFocusField);
    EXPECT_NEAR(st.saturation, 0.6f, 1e-4f);
    EXPECT_NEAR(st.value, 0.7f, 1e-4f);
    EXPECT_EQ(colour_, theme_shade(st.hue, st.saturation, st.value));
    const uint32_t dragged = colour_;
    // The Hex entry clicked: it holds the whole value and takes the keyboard.
    frame(hex.x + hex.w / 2, hex.y + hex.h / 2, true, true, false);
    EXPECT_TRUE(frame(hex.x + hex.w / 2, hex.y + hex.h / 2, false, false, true));
    EXPECT_EQ(st.focus, kColourFocusHex);
    EXPECT_EQ(st.entryText, format_colour_entry(kColourFocusHex, dragged));
    EXPECT_TRUE(frame(0, 0, false, false, false, {}, "#3fa9ff"));
    EXPECT_EQ(colour_, dragged) << "a full entry takes nothing";
    EXPECT_TRUE(frame(0, 0, false, false, false, std::vector<int32_t>(7, int32_t(plat::kKeyBack))));
    EXPECT_EQ(st.entryText, "");
    EXPECT_TRUE(frame(0, 0, false, false, false, {}, "#3fa9ff"));
    EXPECT_EQ(colour_, 0x3FA9FFu);
    float h = 0, s = 0, v = 0;
    rgb_to_hsv(0x3FA9FF, &h, &s, &v);
    EXPECT_EQ(st.hue, h);
    EXPECT_EQ(st.saturation, s);
    EXPECT_EQ(st.value, v);
    // Tab leaves the entry; the caret is drawn no more and the keys are the caller's again.
    EXPECT_FALSE(frame(0, 0, false, false, false, {int32_t(plat::kKeyTab)}));
    EXPECT_EQ(st.focus, kColourFocusNone);
    EXPECT_EQ(colour_, 0x3FA9FFu);

    // Once more with the Hex entry focused, so the frame shows the caret and a focused border.
    frame(hex.x + hex.w / 2, hex.y + hex.h / 2, true, true, false);
    frame(hex.x + hex.w / 2, hex.y + hex.h / 2, false, false, true);
    ASSERT_EQ(st.focus, kColourFocusHex);
    int32_t                         n     = 0;
    const PortDrawItem*             first = draw_items(&n);
    const std::vector<PortDrawItem> items(first, first + n);
    ASSERT_GT(items.size(), 20u);
    const std::vector<uint8_t> got = test_support::expect_drawn_as_modelled(items, kW, kH, true, 3.0f);
    ASSERT_EQ(got.size(), size_t(kW) * kH * 4);

    // The field's middle on screen shows the colour of its place at the hue of #3FA9FF.
    const auto screen = [&](float x, float y) {
        const size_t i = (size_t(y) * kW + size_t(x)) * 4;
        return uint32_t(got[i]) << 16 | uint32_t(got[i + 1]) << 8 | got[i + 2];
    };
    const uint32_t shown = screen(field.x + field.w * 0.1f, field.y + field.h * 0.9f);
    const uint32_t shade = theme_shade(st.hue, 0.1f, 0.1f);
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(int((shown >> shift) & 0xFF), int((shade >> shift) & 0xFF), 6) << shift;
    }
    // Every texel of the field's slot is the shade of its place.
    int32_t        pw = 0, ph = 0;
    const uint8_t* picture_pixels = picture_atlas_pixels(&pw, &ph);
    const int32_t  x0             = (kColourFieldSlot % kPictureSlotsAcross) * kPictureSlotSide;
    const int32_t  y0             = (kColourFieldSlot / kPictureSlotsAcross) * kPictureSlotSide;
    int            wrong          = 0;
    for (int32_t r = 0; r < kColourFieldHeight; ++r) {
        for (int32_t i = 0; i < kColourFieldWidth; ++i) {
            const uint8_t* p = picture_pixels + (size_t(y0 + r) * size_t(pw) + size_t(x0 + i)) * 4;
            const uint32_t c = theme_shade(st.hue, float(i) / 191.0f, 1.0f - float(r) / 119.0f);
            wrong += (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) != c || p[3] != 255 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(st.pictureHue, st.hue);
}

}  // namespace
