// PATCH NOTES on lavapipe: the dialog over the built-in entries, and an entry of the test's own whose
// three-frame PNG strip plays into picture slot 24, laid out by the kit, drawn by the front end's GPU drawing
// and equal to the C++ model of their items (within 3/255), the strip's frame showing in the media box.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_notes.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/front_gpu_stage.h"
#include "tests/support/presenter_texture.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_item_model.h"

namespace {

constexpr int kW = 960, kH = 540;  // UI scale 0.5

std::string folder;
uint64_t    clock_now = 0;
uint64_t    clock_ms() {
       return clock_now;
}

class NotesGpu : public test_support::FrontGpuStage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrontGpuStage::SetUp());
        ui_frame_input() = {};
        ui_layout_reset();
        // The designed colours whatever an earlier test left in the palette: applying theme 0 again does
        // nothing when it is the theme applied, and the halo's glows sum differently in other colours. The
        // halo's colour is the kit's own, which the front end's frame reset takes from the palette: an
        // earlier test's frames in another theme leave that theme's glow in it.
        theme_apply(0, {});
        theme_palette() = theme_designed_palette();
        ui_set_halo_colour(theme_palette().glow);
        // Pictures of the notes folder come from the test's own folder, set as the program's folder.
        saved_ = start_folders();
        folder = tmp_.path() + "/";
        set_start_folders({folder, "Data/", saved_.data_folder, ""});
        set_notes_clock(&clock_ms);
        clock_now = 5000;
    }
    void TearDown() override {
        notes_reset();
        set_notes_clock(nullptr);
        set_start_folders(saved_);
        ui_layout_reset();
        FrontGpuStage::TearDown();
    }
    std::vector<PortDrawItem> draw_dialog() {
        for (int pass = 0; pass < 2; ++pass) {
            ui_frame_stores_reset();
            ui_draw_begin(kW, kH);
            ui_begin_frame(0, 0, false);
            PortUiElement root = ui_decl("root", 0);
            root.layout.width  = ui_grow();
            root.layout.height = ui_grow();
            ui_open(root);
            patch_notes_dialog();
            ui_close();
            EXPECT_EQ(ui_open_count(), 0);
            ui_end_layout();
        }
        int32_t             n     = 0;
        const PortDrawItem* first = draw_items(&n);
        return {first, first + n};
    }
    // The drawing on lavapipe against the model; the drawn pixels.
    // The entry's title stands over a halo: its glows add up in the 8-bit target one item at a time, a
    // little apart from the model's sum in floats (each glow's rounding adds up to half a step, and after
    // some earlier tests' drawing the sum came to 4.05/255), so that screen is held to 5/255.
    std::vector<uint8_t> drawn_as_modelled(const std::vector<PortDrawItem>& items, float within = 3.0f) {
        return test_support::expect_drawn_as_modelled(items, kW, kH, true, within);
    }

    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    StartFolders                    saved_;
};

TEST_F(NotesGpu, TheBuiltInEntriesDrawAsTheModelOfTheirItems) {
    notes_reset();
    patch_notes_open(0);
    const std::vector<PortDrawItem> items = draw_dialog();
    ASSERT_GT(items.size(), 200u);
    ASSERT_TRUE(ui_element_box(ui_id("ntrow", 3)).found);
    drawn_as_modelled(items, 5.0f);
}

TEST_F(NotesGpu, AStripsFramesShowInTheMediaBox) {
    ASSERT_TRUE(plat::create_directories(folder + "notes"));
    const int32_t        fw = 32, fh = 16;
    std::vector<uint8_t> rgba(size_t(3) * fw * fh * 4);
    for (int32_t y = 0; y < fh; ++y) {
        for (int32_t x = 0; x < 3 * fw; ++x) {
            uint8_t* p = &rgba[(size_t(y) * 3 * fw + x) * 4];
            p[0]       = static_cast<uint8_t>(60 * (x / fw + 1));
            p[1]       = 30;
            p[2]       = static_cast<uint8_t>(200 - 60 * (x / fw));
            p[3]       = 255;
        }
    }
    ASSERT_NE(stbi_write_png((folder + "notes/strip.png").c_str(), 3 * fw, fh, 4, rgba.data(), 3 * fw * 4),
              0);
    notes_reset(R"({"entries": [{"id": "s", "title": "Strip", "media": [
        {"kind": "frames", "file": "strip.png", "frames": 3, "fps": 2, "caption": "three frames"}]}]})");
    patch_notes_open(0);
    for (int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        clock_now                             = 5000 + 500 * uint64_t(frame);
        const std::vector<PortDrawItem> items = draw_dialog();
        ASSERT_EQ(notes_media().shown_frame, frame);
        const std::vector<uint8_t>  got = drawn_as_modelled(items);
        const PortLayoutElementData box = ui_element_box(ui_id("ntmedia", 0));
        ASSERT_TRUE(box.found);
        const int      cx = int(box.box.x + box.box.w / 2), cy = int(box.box.y + box.box.h / 2);
        const uint8_t* p = &got[(size_t(cy) * kW + cx) * 4];
        EXPECT_NEAR(p[0], 60 * (frame + 1), 3);
        EXPECT_NEAR(p[1], 30, 3);
        EXPECT_NEAR(p[2], 200 - 60 * frame, 3);
    }
}

}  // namespace
