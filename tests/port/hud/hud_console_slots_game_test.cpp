// The selection slot's grid over a loaded console and real selections: one unit leaves the slot to the
// panel picture, two or more draw a cell each with its button frame and wireframe from the selection
// picture, and a page of more units than the selection picture holds draws nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/console/minimap_panel.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/units/CUnitSelect.h"
#include "port/console/port_console_controls.h"
#include "port/hud/port_hud_state.h"
#include "tests/port/hud/hud_selection_probe.h"
#include "tests/support/console_stage.h"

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
    // The console's icon picture gives the button frames; each unit's group wireframe sits in its frame.
    ASSERT_TRUE(two.frame_art) << "frame 13 of the command icons";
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

}  // namespace
