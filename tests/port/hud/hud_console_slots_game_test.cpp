// The selection slot's grid over a loaded console and real selections: one unit leaves the slot to the
// panel picture, two or more draw a cell each with its button frame and wireframe from the selection
// picture (the frames the data panel's group boxes show, a wireframe over 32 pixels left out), and a page
// of more units than the selection picture holds draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/console/minimap_panel.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/units/core/CUnitSelect.h"
#include "port/console/port_console_controls.h"
#include "port/hud/port_hud_state.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_selection_probe.h"
#include "tests/support/console_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_grp.h"

namespace {

using namespace unit_scene;

class HudSelectionSlot : public console_stage::ConsoleStage {
protected:
    void TearDown() override {
        set_selection_maximum(12);
        reset_hud_state();
        ConsoleStage::TearDown();
    }
    static void select(std::vector<CUnit*> units) {
        select_units(static_cast<int>(units.size()), units.data(), false, false);
        console_update();
    }
};

TEST_F(HudSelectionSlot, OneUnitDrawsNoGridAndTwoDrawACellEach) {
    CUnit* a = seen_unit(kWorker, 100, 600);
    CUnit* b = seen_unit(kWorker, 140, 600);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const char* grid = R"({"grid":{"cell":[40,40],"rows":2,"tabs":"none"}})";
    select({a});
    const hud_test::DrawnGrid one = hud_test::draw_grid(grid);
    EXPECT_FALSE(one.drew) << "one unit: the panel picture shows instead";
    EXPECT_EQ(one.items, 0);

    select({a, b});
    const hud_test::DrawnGrid two = hud_test::draw_grid(grid);
    ASSERT_TRUE(two.drew);
    // The console's button frames picture gives the frames; each unit's group wireframe sits in its frame.
    ASSERT_TRUE(two.frame_art) << "frame 13 of the button frames";
    EXPECT_EQ(two.pictures, 2 + two.wires) << "a frame for each unit, and its wireframe when it has one";
    // The two frames stand in neighbouring cells of the first row: 40 units apart.
    ASSERT_GE(two.frame_lefts.size(), 2u);
    EXPECT_NEAR(two.frame_lefts[1] - two.frame_lefts[0], 40, 1e-3);
}

TEST_F(HudSelectionSlot, APageOfMoreThan192UnitsDrawsNothing) {
    set_selection_maximum(250);
    std::vector<CUnit*> units;
    for (int i = 0; i < 193; ++i) {
        CUnit* u = seen_unit(kWorker, 100 + (i % 20) * 30, 300 + (i / 20) * 30);
        ASSERT_NE(u, nullptr) << i;
        units.push_back(u);
    }
    select(units);
    ASSERT_EQ(console_selection_count(), 193);
    // 193 cells a page: 193 columns of one row.
    const hud_test::DrawnGrid over =
        hud_test::draw_grid(R"({"grid":{"cell":[3,40],"cols":[193,193],"rows":1,"tabs":"none"}})");
    EXPECT_FALSE(over.drew);
    EXPECT_EQ(over.items, 0);
    // 192 a page draws its first page.
    const hud_test::DrawnGrid most =
        hud_test::draw_grid(R"({"grid":{"cell":[3,40],"cols":[192,192],"rows":1,"tabs":"none"}})");
    EXPECT_TRUE(most.drew);
    EXPECT_GT(most.items, 0);
}

TEST_F(HudSelectionSlot, TheMenuLabelsAreTheClassicControlsTexts) {
    // Label 0 is the menu panel's first control; 1, 2, 3 the minimap panel's controls 2, 4 and 3.
    ASSERT_NE(minimap_panel, nullptr);
    ASSERT_NE(console_menu_button_dialog(), nullptr);
    const DialogControl* controls[4] = {
        console_menu_button_dialog()->dialog.first_child, dialog_find_control(minimap_panel, 2),
        dialog_find_control(minimap_panel, 4), dialog_find_control(minimap_panel, 3)};
    int with_text = 0;
    for (int label = 0; label < 4; ++label) {
        ASSERT_NE(controls[label], nullptr) << label;
        char want[64], got[64];
        control_label_text(controls[label]->text, controls[label]->flags, want, sizeof want);
        EXPECT_EQ(console_button_label(label, got, sizeof got), int32_t(std::strlen(want))) << label;
        EXPECT_STREQ(got, want) << label;
        with_text += want[0] != 0 ? 1 : 0;
    }
    EXPECT_GT(with_text, 0) << "the fixture's console names its buttons";
    char none[8] = "#";
    EXPECT_EQ(console_button_label(4, none, sizeof none), 0);
    EXPECT_STREQ(none, "");
}

TEST_F(HudSelectionSlot, TheFramesAreTheGroupBoxesButtonFramesPlainAndBrightened) {
    CUnit* a = seen_unit(kWorker, 100, 600);
    CUnit* b = seen_unit(kWorker, 140, 600);
    ASSERT_TRUE(a && b);
    select({a, b});
    ASSERT_TRUE(hud_test::draw_grid(R"({"grid":{"cell":[40,40],"rows":2,"tabs":"none"}})").drew);
    uint8_t rgb[768];
    get_palette_rgb(rgb);
    // Frame kind k is button frame 13, 19, 25 or 31: a ring in its colour, see-through inside, cut to 34.
    static constexpr int kFrames[4] = {13, 19, 25, 31};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::array<int, 2> size = hud_test::selection_frame_size(k);
        EXPECT_EQ(size[0], std::min(fixture::kButtonFrameSide, 34));
        EXPECT_EQ(size[1], std::min(fixture::kButtonFrameSide, 34));
        const uint8_t n         = fixture::button_frame_colour(kFrames[k]);
        uint8_t       bright[3] = {rgb[n * 3], rgb[n * 3 + 1], rgb[n * 3 + 2]};
        brighten_colour(&bright[0], &bright[1], &bright[2]);
        const std::array<uint8_t, 4> plain = hud_test::selection_picture_pixel(2 * k * 34 + 1, 1);
        const std::array<uint8_t, 4> lit   = hud_test::selection_picture_pixel((2 * k + 1) * 34 + 1, 1);
        EXPECT_EQ(plain, (std::array<uint8_t, 4>{rgb[n * 3], rgb[n * 3 + 1], rgb[n * 3 + 2], 255}));
        EXPECT_EQ(lit, (std::array<uint8_t, 4>{bright[0], bright[1], bright[2], 255}));
        EXPECT_EQ(hud_test::selection_picture_pixel(2 * k * 34 + 17, 17)[3], 0) << "inside the ring";
    }
}

// A group wireframe picture whose worker frame is 40 pixels square, the others as the fixture draws them.
class HudSelectionBigWireframe : public HudSelectionSlot {
protected:
    std::vector<fixture::ArchiveFile> archive_files() const override {
        std::vector<fixture::ArchiveFile>   files = fixture::console_files();
        std::vector<fixture::GrpFrameImage> frames;
        for (int n = 0; n < fixture::kWireframeFrames; ++n) {
            fixture::GrpFrameImage f;
            f.width = f.height = n == kWorker ? 40 : fixture::kWireframeSide;
            f.pixels.assign(size_t(f.width) * size_t(f.height), int16_t(1 + n % 100));
            frames.push_back(f);
        }
        for (fixture::ArchiveFile& file : files) {
            if (file.name == "unit\\wirefram\\grpwire.grp") {
                file.data = fixture::write_grp(40, 40, frames);
            }
        }
        return files;
    }
};

TEST_F(HudSelectionBigWireframe, AWireframeOver32PixelsIsLeftOutAndItsFrameStillShows) {
    CUnit* worker  = seen_unit(kWorker, 100, 600);
    CUnit* soldier = seen_unit(kSoldier, 140, 600);
    ASSERT_TRUE(worker && soldier);
    select({worker, soldier});
    const hud_test::DrawnGrid grid =
        hud_test::draw_grid(R"({"grid":{"cell":[40,40],"rows":2,"tabs":"none"}})");
    ASSERT_TRUE(grid.drew);
    EXPECT_EQ(grid.wires, 1) << "only the soldier's 12-pixel wireframe";
    EXPECT_EQ(grid.pictures, 3) << "two frames and one wireframe";
}

}  // namespace
