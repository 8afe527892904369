// The data panel: which controls each layout shows, the layout a selection gets by its unit's type and
// state, the hit-point line's colours, and the group boxes with their clicks.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "engine/console/statdata.h"
#include "engine/dialogs/dlg.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/base/port_handicaps.h"
#include "tests/support/console_stage.h"

namespace {

using DataPanel = console_stage::ConsoleStage;

std::set<int> shown_ids() {
    std::set<int> out;
    for (DialogControl* c = data_panel_dialog()->dialog.first_child; c != nullptr; c = c->next) {
        if ((c->flags & kCtrlVisible) != 0) {
            out.insert(c->id);
        }
    }
    return out;
}

std::string text_of(int16_t id) {
    DialogControl* c = dialog_find_control(data_panel_dialog(), id);
    return c != nullptr && c->text != nullptr ? c->text : "";
}

void show_only(CUnit* unit) {
    CUnit** list = console_selection();
    for (int i = 0; i < kSelectionRoom; ++i) {
        list[i] = nullptr;
    }
    list[0] = unit;
    set_console_shown_unit(unit);
    data_panel_mark_dirty();
    data_panel_update();
}

TEST_F(DataPanel, EachLayoutShowsItsRun) {
    ASSERT_NE(data_panel_dialog(), nullptr);
    struct Case {
        uint8_t       mode;
        std::set<int> shown;
    };
    const std::set<int> unit_run = {-20, -21, 9, 10, 11, 12};
    const Case          cases[]  = {
                  {kDataName, {-5}},
                  {kDataGroup, {}},
                  {kDataUnit, unit_run},
                  {kDataArmed, {9, 10, 11, 12}},
                  {kDataBase, {}},
                  {kDataQueue, {-15, 2, 3, 4, 5, 6, 7, 8}},
                  {kDataResearch, {-35, 14, 15}},
                  {kDataUpgrade, {-35, 14, 15}},
                  {kDataMakes, {-40, 16, 17}},
                  {kDataShell, {-40, 16, 17}},
                  {kDataCargo, {}},
                  {kDataSupply, {-10, -11, -12, -13}},
                  {kDataMissile, {2, 7, -15}},
                  {kDataPlain, {-5, -7, -8, 9, 10, 11, 12, -20, -21}},
                  {kDataResource, {-10, -11, -12, -13}},
    };
    for (const Case& c : cases) {
        // From a layout that shows everything after the base lines, so the hiding shows too.
        set_data_panel_mode(kDataName);
        for (DialogControl* k = data_panel_dialog()->dialog.first_child; k != nullptr; k = k->next) {
            control_show(k);
        }
        set_data_panel_mode(c.mode);
        EXPECT_EQ(data_panel_mode(), c.mode);
        std::set<int> shown = shown_ids();
        if (c.mode != kDataName && c.mode != kDataGroup && c.mode != kDataPlain) {
            // These layouts keep the wireframe, the name and the hit points; the energy line is after them
            // and waits for the base lines.
            for (int keep : {1, -5, -7}) {
                EXPECT_EQ(shown.erase(keep), 1u) << int(c.mode) << " " << keep;
            }
        }
        EXPECT_EQ(shown, c.shown) << "mode " << int(c.mode);
    }
}

TEST_F(DataPanel, ConstructionShowsOnlyItsBarAndCaptionWhenNew) {
    set_data_panel_mode(kDataUnit);
    set_data_panel_mode(kDataConstruction);
    std::set<int> shown = shown_ids();
    EXPECT_EQ(shown.count(13), 0u);
    EXPECT_EQ(shown.count(-20), 0u);
    // Staying in construction shows its run.
    set_data_panel_mode(kDataConstruction);
    shown = shown_ids();
    EXPECT_EQ(shown.count(-30), 1u);
    EXPECT_EQ(shown.count(13), 1u);
}

TEST_F(DataPanel, ASelectionGetsTheLayoutOfItsType) {
    struct Case {
        int     type;
        int     owner;
        bool    completed;
        uint8_t mode;
    };
    const Case cases[] = {
        {unit_scene::kSoldier, 0, true, kDataUnit},
        {unit_scene::kWorker, 0, true, kDataUnit},
        {unit_scene::kHall, 1, true, kDataBase},           // another player's building
        {unit_scene::kHall, 0, false, kDataConstruction},  // not finished
        {4, 0, true, kDataName},                           // a type that shows its name only
        {230, 0, true, kDataPlain},                        // a type past the table
    };
    int x = 200;
    for (const Case& c : cases) {
        x += 300;
        // Types the scene has no data for are given to a soldier after it is made.
        const bool made =
            c.type == unit_scene::kSoldier || c.type == unit_scene::kWorker || c.type == unit_scene::kHall;
        CUnit* u = unit_scene::seen_unit(made ? c.type : unit_scene::kSoldier, x, 1200, c.owner);
        ASSERT_NE(u, nullptr) << c.type;
        u->unit_type = static_cast<uint16_t>(c.type);
        if (!c.completed) {
            u->status &= ~kUnitCompleted;
        }
        show_only(u);
        EXPECT_EQ(data_panel_mode(), c.mode) << "type " << c.type;
        u->unit_type = unit_scene::kSoldier;
        show_only(nullptr);
    }
}

TEST_F(DataPanel, TheHitPointLineColourFollowsTheShareLeft) {
    CUnit* u = unit_scene::seen_unit(unit_scene::kSoldier, 600, 600, 0);
    ASSERT_NE(u, nullptr);
    const int32_t max = (unit_max_hit_points(u) + 255) / 256;
    ASSERT_GE(max, 3);
    struct Case {
        int32_t hp;
        char    colour;
    };
    // 34 percent is the first yellow one, 33 is red.
    const int32_t at34    = (34 * max + 99) / 100;
    const Case    cases[] = {{max, 7}, {at34, 3}, {at34 - 1, 6}};
    for (const Case& c : cases) {
        u->hit_points = c.hp * 256;
        show_only(u);
        const std::string line = text_of(kDataHitPoints);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line[0], c.colour) << c.hp << "/" << max;
        EXPECT_EQ(line.substr(1), std::to_string(c.hp) + "/" + std::to_string(max));
    }
    show_only(nullptr);
}

// The life line gives a handicapped player's unit its own maximum: a soldier of a player at 50 is full at
// half its type's life.
TEST_F(DataPanel, TheHitPointLineOfAHandicappedUnitShowsItsOwnMaximum) {
    std::array<uint8_t, kHandicapSlots> table;
    table.fill(100);
    table[1] = 50;
    set_game_handicaps(table);
    // The handicaps go back however the test ends: the next test's units are nobody's handicapped ones.
    struct HandicapsBack {
        ~HandicapsBack() { reset_game_handicaps(); }
    } back;
    const int32_t type_max = units_dat.hit_points[unit_scene::kSoldier] / 256;
    ASSERT_GE(type_max, 2);
    const struct {
        int     owner;
        int32_t max;
    } cases[] = {{0, type_max}, {1, type_max / 2}};
    int x     = 600;
    for (const auto& c : cases) {
        CUnit* u = unit_scene::seen_unit(unit_scene::kSoldier, x += 200, 600, c.owner);
        ASSERT_NE(u, nullptr);
        show_only(u);
        EXPECT_EQ(text_of(kDataHitPoints), "\x07" + std::to_string(c.max) + "/" + std::to_string(c.max))
            << "player " << c.owner;
    }
    show_only(nullptr);
}

TEST_F(DataPanel, GroupBoxesAndTheirClicks) {
    CUnit* a = unit_scene::seen_unit(unit_scene::kSoldier, 600, 600, 0);
    CUnit* b = unit_scene::seen_unit(unit_scene::kWorker, 640, 600, 0);
    CUnit* c = unit_scene::seen_unit(unit_scene::kSoldier, 680, 600, 0);
    ASSERT_TRUE(a && b && c);
    CUnit** list = console_selection();
    for (int i = 0; i < kSelectionRoom; ++i) {
        list[i] = nullptr;
    }
    list[0] = a;
    list[1] = b;
    list[2] = c;
    set_console_shown_unit(a);
    data_panel_mark_dirty();
    data_panel_update();
    EXPECT_EQ(data_panel_mode(), kDataGroup);
    EXPECT_EQ(shown_ids(), (std::set<int>{33, 34, 35}));
    DialogControl* first = dialog_find_control(data_panel_dialog(), 33);
    EXPECT_EQ(static_cast<DataBox*>(first->user)->unit, a);
    EXPECT_EQ(unit_box_frame(a), 13);
    EXPECT_EQ(unit_box_frame(a, 2), 17);
    // A unit that is hit rebuilds the boxes; nothing changed leaves them.
    control_hide(first);
    data_panel_update();
    EXPECT_EQ(shown_ids().count(33), 0u);
    a->hit_points -= 256;
    data_panel_update();
    EXPECT_EQ(shown_ids().count(33), 1u);

    struct Click {
        bool             shift;
        bool             control;
        std::set<CUnit*> selected;
    };
    const Click clicks[] = {
        {false, false, {a}},
        {true, false, {b, c}},
        {false, true, {a, c}},
        {true, true, {b, c}},  // shift first
    };
    for (const Click& k : clicks) {
        list[0] = a;
        list[1] = b;
        list[2] = c;
        data_panel_mark_dirty();
        data_panel_update();
        data_group_box_click(first, k.shift, k.control);
        std::set<CUnit*> now;
        for (int i = 0; i < local_selection_count(); ++i) {
            now.insert(local_selection_unit(i));
        }
        EXPECT_EQ(now, k.selected) << k.shift << k.control;
    }
    for (int i = 0; i < kSelectionRoom; ++i) {
        list[i] = nullptr;
    }
    set_console_shown_unit(nullptr);
}

}  // namespace
