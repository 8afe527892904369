#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/units/CUnit.h"
#include "engine/units/CUnitSelect.h"
#include "engine/units/UnitsDat.h"
#include "port/base/port_json.h"
#include "port/units/port_big_selection.h"

namespace {

// Hand-made unit records: regrouping reads only their types.
class BigSelection : public ::testing::Test {
protected:
    void SetUp() override {
        reset_selections();
        set_selection_maximum(255);
        std::memset(units_, 0, sizeof units_);
        units_dat.rank[1] = 5;
        units_dat.rank[2] = 9;
        units_dat.rank[3] = 9;
    }
    void TearDown() override {
        reset_selections();
        units_dat.rank[1] = units_dat.rank[2] = units_dat.rank[3] = 0;
    }
    std::vector<CUnit*> units(std::vector<int> types) {
        std::vector<CUnit*> out;
        for (int t : types) {
            CUnit* u     = &units_[used_++];
            u->unit_type = static_cast<uint16_t>(t);
            out.push_back(u);
        }
        return out;
    }
    std::vector<int> console_types() {
        std::vector<int> out;
        for (int i = 0; i < console_selection_count(); ++i) {
            out.push_back(console_selection()[i]->unit_type);
        }
        return out;
    }
    CUnit units_[64];
    int   used_ = 0;
};

TEST_F(BigSelection, RegroupsByRankKeepingFirstAppearanceAndFocus) {
    std::vector<CUnit*> list = units({1, 2, 1, 3, 2, 3});
    select_units(static_cast<int>(list.size()), list.data(), false, false);
    EXPECT_EQ(console_types(), (std::vector<int>{2, 2, 3, 3, 1, 1}));
    EXPECT_EQ(selection_subgroup_count(), 3);
    EXPECT_EQ(selection_focused_type(), 2);
    EXPECT_TRUE(selection_has_mixed_types());

    cycle_selection_subgroup(+1);
    EXPECT_EQ(selection_focused_type(), 3);
    EXPECT_EQ(console_shown_unit()->unit_type, 3);
    cycle_selection_subgroup(-1);
    cycle_selection_subgroup(-1);
    EXPECT_EQ(selection_focused_type(), 1) << "cycling wraps";

    // Losing units keeps the focus; a new unit moves it to the first type.
    std::vector<CUnit*> fewer(console_selection(), console_selection() + 5);
    select_units(5, fewer.data(), false, false);
    EXPECT_EQ(selection_focused_type(), 1);
    fewer.push_back(units({3})[0]);
    select_units(6, fewer.data(), false, false);
    EXPECT_EQ(selection_focused_type(), 2);
}

TEST_F(BigSelection, FocusingALaterTypeTurnsThePage) {
    std::vector<int> types(20, 2);
    types.insert(types.end(), 5, 1);
    std::vector<CUnit*> list = units(types);
    select_units(25, list.data(), false, false);
    EXPECT_EQ(selection_page_start(), 0);
    cycle_selection_subgroup(+1);
    EXPECT_EQ(selection_page_start(), 12) << "the type's first unit stands at 20";

    set_selection_maximum(12);
    EXPECT_EQ(selection_page_start(), 0);
    EXPECT_EQ(selection_subgroup_count(), 1);
}

TEST(SelectionDisplay, SwitchesComeFromBooleansOnly) {
    PortJson object;
    ASSERT_TRUE(json_parse(R"({"healthBars": false, "circles": 0})", object));
    std::string log;
    read_selection_display_settings(object, &log);
    EXPECT_EQ(log, "selection: circles is true or false\n");
    EXPECT_TRUE(selection_display().circles);
    EXPECT_FALSE(selection_display().health_bars);
    EXPECT_FALSE(may_draw_selection_image(900, 11, 0)) << "bars are drawn with function 11";
    EXPECT_TRUE(may_draw_selection_image(561, 0, 0));
    EXPECT_TRUE(may_draw_selection_image(100, 0, 3));
    read_selection_display_settings(PortJson{}, nullptr);
    EXPECT_TRUE(may_draw_selection_image(900, 11, 0));
}

}  // namespace
