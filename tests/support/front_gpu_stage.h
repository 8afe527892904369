// The front end's drawing on lavapipe: the stage its GPU tests start from (the presenter headless, the
// front end's own glyph and picture atlases, a data folder of the test's own), a list of items drawn into a
// new texture, and the drawn pixels held to the model of the same items.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/data_folder.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/ui_item_model.h"

namespace test_support {

// A fixture that adds its own set-up calls FrontGpuStage::SetUp first (under ASSERT_NO_FATAL_FAILURE) and
// FrontGpuStage::TearDown last.
class FrontGpuStage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_presenter_for_test());
        set_ui_atlas_layer(nullptr);  // the front end's own glyph and picture atlases
        // In the designed colours, whatever theme a test before chose: the drawing's rounding against the
        // model, which the tests' bounds allow for, is that of the colours drawn.
        theme_palette() = theme_designed_palette();
        // The halo colour is the kit's, taken from the palette by the shell's frame: a frame of another
        // theme drawn by an earlier test leaves its own.
        ui_set_halo_colour(theme_palette().glow);
    }
    void TearDown() override { stop_gpu_presenter(); }

private:
    TestDataFolder data_;
};

// draw_front_items: the items drawn by the front end's GPU drawing into a new w x h RGBA8 texture; its bytes.
inline std::vector<uint8_t> draw_front_items(const std::vector<PortDrawItem>& items, uint32_t w, uint32_t h) {
    return draw_into_new_texture(w, h, [&](plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target) {
        EXPECT_TRUE(draw_ui_items_into(cb, target, w, h, items.data(), int32_t(items.size())))
            << front_gpu_status();
    });
}

// The model's atlases: the front end's glyph atlas and picture atlas as they stand, and a blank one for a
// frame that draws no glyphs or no pictures.
inline UiModelAtlas front_glyph_model_atlas() {
    int32_t        w = 0, h = 0;
    const uint8_t* pixels = glyph_atlas_pixels(&w, &h);
    return UiModelAtlas{w, h, 1, std::vector<uint8_t>(pixels, pixels + size_t(w) * h), 0, 0};
}
inline UiModelAtlas front_picture_model_atlas() {
    int32_t        w = 0, h = 0;
    const uint8_t* pixels = picture_atlas_pixels(&w, &h);
    return UiModelAtlas{w, h, 4, std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4), 0, 0};
}
inline UiModelAtlas blank_model_atlas() {
    return UiModelAtlas{1, 1, 4, std::vector<uint8_t>(4, 0), 0, 0};
}

// expect_like_model: the drawn pixels of a frame `w` wide within `within` 255ths of the model everywhere,
// the worst pixel named when not.
inline void expect_like_model(const std::vector<uint8_t>& got, const std::vector<float>& want, uint32_t w,
                              float within) {
    ASSERT_EQ(got.size(), want.size());
    int         at    = 0;
    const float worst = worst_against(got, want, &at);
    EXPECT_LE(worst, within) << "at pixel " << (uint32_t(at) / 4) % w << ", " << uint32_t(at) / 4 / w
                             << " channel " << at % 4 << ": " << int(got[size_t(at)]) << " against "
                             << want[size_t(at)] * 255;
}

// expect_drawn_as_modelled: the items drawn into a new w x h texture, held to their model over a black
// target within `within` 255ths (on the front end's glyph atlas, and its picture atlas where `pictures`,
// else a blank one); the drawn pixels.
inline std::vector<uint8_t> expect_drawn_as_modelled(const std::vector<PortDrawItem>& items, uint32_t w,
                                                     uint32_t h, bool pictures, float within = 3.0f) {
    std::vector<uint8_t> got = draw_front_items(items, w, h);
    EXPECT_EQ(got.size(), size_t(w) * h * 4);
    if (got.size() != size_t(w) * h * 4) {
        return got;
    }
    const std::vector<float> want = ui_model(items, front_glyph_model_atlas(),
                                             pictures ? front_picture_model_atlas() : blank_model_atlas(),
                                             int32_t(w), int32_t(h), {0, 0, 0, 0});
    expect_like_model(got, want, w, within);
    return got;
}

}  // namespace test_support
