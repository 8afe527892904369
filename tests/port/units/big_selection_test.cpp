/*
 * Checks selections larger than the classic 12 units: how they are regrouped, focused and paged,
 * which selection marks are drawn, and how they pass through a saved game. The first tests select
 * zeroed records that carry nothing but a type. The saving tests create real units, write the
 * selection and hotkey tables to a temporary file, change the running game and load the file back.
 * The selection tables, the maximum, the unit data and the display switches are shared by the
 * whole program, so the tests put back what they change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/base/port_json.h"
#include "port/units/port_big_selection.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

// Hand-made unit records: regrouping reads only their types.
class BigSelection : public ::testing::Test {
protected:
    void SetUp() override {
        reset_selections();
        set_selection_maximum(255);
        std::memset(static_cast<void*>(units_), 0, sizeof units_);
        // Types 2 and 3 share a rank above type 1's, so that only the order of first appearance
        // can decide between them.
        units_dat.rank[1] = 5;
        units_dat.rank[2] = 9;
        units_dat.rank[3] = 9;
    }
    void TearDown() override {
        // The selection can still point into units_, which goes away with the fixture, so it is
        // emptied here.
        reset_selections();
        units_dat.rank[1] = units_dat.rank[2] = units_dat.rank[3] = 0;
    }
    // Takes the next unused records of units_, so pointers from earlier calls stay valid. One test
    // can take 64 in all.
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

// Types 2 and 3 tie at rank 9 and type 2 comes first in the list, so its units lead; type 1 with
// rank 5 goes last. The focus starts on the first group.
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
    // From type 3 the first step back reaches type 2, and the second wraps round to type 1 at the
    // end.
    cycle_selection_subgroup(-1);
    EXPECT_EQ(selection_focused_type(), 1) << "cycling wraps";

    // Losing units keeps the focus; a new unit moves it to the first type.
    std::vector<CUnit*> fewer(console_selection(), console_selection() + 5);
    select_units(5, fewer.data(), false, false);
    EXPECT_EQ(selection_focused_type(), 1);
    // Type 3 is already in the selection, but this record is not: a new unit is enough to move the
    // focus, even without a new type.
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
    // With pages of 12, place 20 lies on the page of places 12 to 23.
    EXPECT_EQ(selection_page_start(), 12) << "the type's first unit stands at 20";

    set_selection_maximum(12);
    // At a maximum of 12 there are neither pages nor subgroups, although two types were selected.
    EXPECT_EQ(selection_page_start(), 0);
    EXPECT_EQ(selection_subgroup_count(), 1);
}

TEST(SelectionDisplay, SwitchesComeFromBooleansOnly) {
    PortJson object;
    ASSERT_TRUE(json_parse(R"({"healthBars": false, "circles": 0})", object));
    std::string log;
    read_selection_display_settings(object, &log);
    // The number 0 is not taken as false: it is reported and the circles stay on.
    EXPECT_EQ(log, "selection: circles is true or false\n");
    EXPECT_TRUE(selection_display().circles);
    EXPECT_FALSE(selection_display().health_bars);
    EXPECT_FALSE(may_draw_selection_image(900, 11, 0)) << "bars are drawn with function 11";
    EXPECT_TRUE(may_draw_selection_image(561, 0, 0));
    EXPECT_TRUE(may_draw_selection_image(100, 0, 3));
    // A value without members turns every switch on again, which later tests rely on; the log may
    // be null.
    read_selection_display_settings(PortJson{}, nullptr);
    EXPECT_TRUE(may_draw_selection_image(900, 11, 0));
}

}  // namespace

// --- saved games: real units, so that ids resolve (and stop resolving once a unit is gone)

namespace {

using namespace unit_scene;

class BigSelectionSaves : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        set_selection_maximum(255);
        reset_selections();
        // Set once more after the reset, so that the test starts at 255 whatever the reset leaves.
        set_selection_maximum(255);
        clear_hotkey_groups();
        path_ = (std::filesystem::path(tmp_.path()) / "selections.bin").string();
    }
    void TearDown() override {
        set_selection_maximum(12);
        clear_acting_player();
        reset_selections();
    }
    // Stops at the first empty place, so a gap left in the row would shorten the result and show
    // up in a comparison.
    std::vector<CUnit*> row(int r) {
        std::vector<CUnit*> out;
        for (int i = 0; i < selection_maximum() && player_selection_unit(r, i) != nullptr; ++i) {
            out.push_back(player_selection_unit(r, i));
        }
        return out;
    }
    bool save() {
        FILE* f = std::fopen(path_.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::string error;
        const bool  ok = save_big_selections(f, &error);
        std::fclose(f);
        EXPECT_EQ(error, "");
        return ok;
    }
    // The error is left to the caller, since some tests expect the load to fail.
    bool load(std::string* error) {
        FILE* f = std::fopen(path_.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        const bool ok = load_big_selections(f, error);
        std::fclose(f);
        return ok;
    }
    Scene                    scene_;
    test_support::TempFolder tmp_;
    std::string              path_;
};

}  // namespace

TEST_F(BigSelectionSaves, RowsAndGroupsComeBackAndGoneUnitsDropOut) {
    std::vector<CUnit*> army;
    for (int i = 0; i < 40; ++i) {
        army.push_back(create_unit(kSoldier, 100 + (i % 10) * 20, 100 + (i / 10) * 20, 0));
        ASSERT_NE(army.back(), nullptr);
    }
    set_acting_player(0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(put_in_selection(army[i], 0, i), 1);
    }
    assign_hotkey_group_command(4, true);
    hotkey_group(7, 17)[254] = 12345;  // the last entry of the last group of the last classic row
    ASSERT_TRUE(save());
    // The good bytes are kept in memory because the damaged variants below overwrite the same
    // file.
    const std::vector<uint8_t> saved = [&] {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();

    clear_player_selection(0);
    clear_hotkey_groups();
    kill_unit(army[5]);
    // The unit must be gone before the load, so that its saved id no longer resolves.
    step_units();
    std::string error;
    ASSERT_TRUE(load(&error)) << error;
    const std::vector<CUnit*> back  = row(0);
    std::vector<CUnit*>       alive = army;
    alive.erase(alive.begin() + 5);
    EXPECT_EQ(back, alive) << "the dead unit is left out and the units behind it move up";
    // Unlike the selection, a hotkey group does not close up: the last soldier keeps place 39
    // although the one at place 5 is dead.
    EXPECT_EQ(hotkey_group(0, 4)[39], unit_to_id(army[39]));
    EXPECT_EQ(hotkey_group(7, 17)[254], 12345u);

    // A damaged or short block refuses the file and leaves the running tables as they were.
    clear_player_selection(0);
    clear_hotkey_groups();
    for (size_t cut : {saved.size() - 1, saved.size() / 2, size_t{4}}) {
        std::vector<uint8_t> bad(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
        error.clear();
        EXPECT_FALSE(load(&error)) << cut;
        EXPECT_NE(error, "");
        EXPECT_EQ(player_selection_unit(0, 0), nullptr) << cut;
        EXPECT_EQ(hotkey_group(0, 4)[0], 0u) << cut;
    }
    std::vector<uint8_t> flipped = saved;
    // The length stays right, so only a check of the contents can refuse this file. An exclusive
    // or with a value other than zero is sure to change the byte.
    flipped[flipped.size() - 3] ^= 0x5A;
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(flipped.data()), static_cast<std::streamsize>(flipped.size()));
    EXPECT_FALSE(load(&error));
    EXPECT_EQ(player_selection_unit(0, 0), nullptr);
}

// At the classic maximum, saving succeeds without adding a byte, and loading accepts the empty
// file instead of taking it for a short block.
TEST_F(BigSelectionSaves, ClassicGamesWriteAndReadNothing) {
    set_selection_maximum(12);
    ASSERT_TRUE(save());
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
    std::string error;
    EXPECT_TRUE(load(&error));
}
