// The data panel's name line in a running game: the demo game played in this process, the local player's
// worker and then its town hall selected as the player selects them. The panel shows the selected unit's
// name, its type's own, in the line the console keeps for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The frame cap is set one above this number, because the names are gathered only when the
// callback is called with exactly this frame. A game that ends earlier leaves the list empty.
constexpr uint32_t kLookFrame = 12;

// A default record, with empty strings and a hidden line, stands for a unit that was not found.
struct NameShown {
    std::string what;
    std::string type_name;  // the name of the unit's type
    std::string line;       // what the panel's name line holds
    bool        visible = false;
};

// Selects one unit, brings the console up to date and reads the panel back. A null unit returns
// early with empty names, so the test reports it as a failed expectation instead of dereferencing
// it.
NameShown select_and_read(const char* what, CUnit* unit) {
    NameShown shown;
    shown.what = what;
    if (unit == nullptr) {
        return shown;
    }
    // The order matters: the selection is made first, then the console takes it over, then it
    // updates its panels. Reading the line before these calls would give the text of the earlier
    // selection.
    select_units(1, &unit, false, false);
    console_update_selection();
    console_update();
    shown.type_name          = unit_display_name(unit);
    DialogControl* panel     = data_panel_dialog();
    DialogControl* line      = panel != nullptr ? dialog_find_control(panel, kDataNameLine) : nullptr;
    // Zeroed so that a missing panel or line reads as an empty text.
    char           text[128] = {};
    if (line != nullptr) {
        control_get_text(line, text, sizeof text);
        shown.visible = (line->flags & kCtrlVisible) != 0;
    }
    shown.line = text;
    return shown;
}

TEST(SelectionNameGame, TheDataPanelNamesTheSelectedUnit) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    test_support::GameScreen screen;
    DemoInstallSession       session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    // Put back straight after the game and before the assertions, since a failed ASSERT leaves the
    // function at once and later tests would inherit the state 3.
    const int16_t kept_state = program_state;

    std::vector<NameShown> shown;
    DemoGameOptions        options;
    options.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = 5;
    options.frame_cap       = kLookFrame + 1;
    options.after_frame     = [&shown](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        shown.push_back(select_and_read("a worker", workers.empty() ? nullptr : workers.front()));
        CUnit* hall = nullptr;
        // The loop's condition ends the walk at the first depot of the local player.
        for (CUnit* u = first_visible_unit(); u != nullptr && hall == nullptr; u = u->next) {
            if (u->owner == local_player_slot && (units_dat.flags[u->unit_type] & kTypeResourceDepot) != 0) {
                hall = u;
            }
        }
        shown.push_back(select_and_read("the town hall", hall));
    };
    const DemoGameResult game = play_demo_game(options);
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    // Two entries are pushed even when a unit is missing, so this only proves that the callback
    // reached its frame.
    ASSERT_EQ(shown.size(), 2u);
    for (const NameShown& s : shown) {
        SCOPED_TRACE(s.what);
        // A missing unit is caught here: its two empty strings would pass the comparison below.
        EXPECT_FALSE(s.type_name.empty()) << "the demo names the unit's type";
        EXPECT_EQ(s.line, s.type_name);
        EXPECT_TRUE(s.visible) << "the name line is hidden";
    }
}

}  // namespace
