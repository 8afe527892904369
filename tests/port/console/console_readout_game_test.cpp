// A mod readout's tooltips in the data panel of a running game: the demo game played in this process, the
// local player's worker selected, and the mouse moved over the panel as the player moves it. With a
// readout of the test's own the icon row's tooltip gets the readout's line after the classic text (or in
// its place), a readout area shows its own tooltip and a group box leads with the readout's title and
// lines, which a script and a readout of the test's own give; without one the panel shows the classic
// tooltips. Under a HUD design the panel takes the move the HUD hands on to it, and only that one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/CtxtHelp.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/readout_play.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/data/port_readout.h"
#include "port/start/port_demo_game.h"
#include "tests/port/console/console_readout_forward.h"
#include "tests/support/console_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/script_table.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kLookFrame = 12;

// The readout of the selected worker: a script of the test's own gives it a plain line, a tooltip for each
// stat slot and one for the speed (the name line's area), with a readout in use of the test's own; its slots
// lead with the readout's own template when `templated`.
constexpr const char* kWatchScript =
    "function readout(u) return {lines = {{text = \"Marsh watch\"}}, tooltips = {armor = \"Keen\", "
    "shields = \"Keen\", damage = \"Keen\", speed = \"Readout area\"}} end\n";
constexpr const char* kWatchArea = "Marsh watch\nReadout area";
void                  use_watch_readout(bool templated) {
                     PortReadout r;
                     r.defined = true;
                     if (templated) {
                         r.slots_tooltip = {"Readout line {stat}"};
    }
                     use_readout(std::move(r));
                     reset_readout_state();
}
// line_text: what the readout gives for the worker's icon-row control, and whether it replaces the classic
// text; empty for none.
std::string line_text(const CUnit* unit, int control, bool* replace) {
    std::string text;
    return readout_line_tooltip_text(unit, control - kDataIconFirst, &text, replace) ? text : std::string();
}

// The readout of the group boxes' units: a script of the test's own names every unit and gives it a rank of
// a readout in use of the test's own.
constexpr const char* kLookoutScript =
    "function readout(u) return {name = \"Marsh Lookout\", rank = \"watch\"} end\n";
constexpr const char* kLookoutReadout =
    R"({"readout": {"ranks": {"watch": {"colour": "#40c0ff", "name": "Keeps watch."}}}})";

// The mouse moved to a point of a control of the data panel, as the game's input hands it on.
void move_to(const DialogControl* c, int dx, int dy) {
    const DialogControl* panel = data_panel_dialog();
    DialogEvent          e{};
    e.type = kEventMouseMove;
    e.x    = int16_t(panel->rect.left + c->rect.left + dx);
    e.y    = int16_t(panel->rect.top + c->rect.top + dy);
    dialogs_dispatch_input(&e);
}

// What the panel showed.
struct Seen {
    bool        looked = false;
    int         line   = -1;  // the icon-row control looked at
    CUnit*      worker = nullptr;
    std::string classic, classic_area, joined, replaced, area, after_area, classic_box, box, own, templated;
    bool        own_replaces = false, templated_replaces = false;
    bool        area_shown = false;
    int         area_x = 0, mouse_x = 0;
};

TEST(ConsoleReadoutGame, TheDataPanelsTooltipsAreTheReadoutsWithOneAndTheClassicOnesWithout) {
    test_support::TestDataFolder data;
    test_support::TempFolder     tmp;
    const std::string            install = tmp / "install";
    std::string                  error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    const int16_t kept_state = program_state;

    Seen            seen;
    DemoGameOptions options;
    options.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.seed            = 5;
    options.frame_cap       = kLookFrame + 1;
    options.after_frame     = [&seen](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.empty() || data_panel_dialog() == nullptr) {
            return;
        }
        seen.worker = workers.front();
        select_units(1, &seen.worker, false, false);
        console_update_selection();
        console_update();
        const DialogControl* line = nullptr;
        for (int16_t id = kDataIconFirst; id < kDataIconFirst + 4 && line == nullptr; ++id) {
            const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
            line                   = c != nullptr && (c->flags & kCtrlVisible) != 0 ? c : nullptr;
        }
        const DialogControl* name = dialog_find_control(data_panel_dialog(), kDataNameLine);
        if (line == nullptr || name == nullptr) {
            return;
        }
        seen.looked = true;
        seen.line   = line->id;
        // The readout's name-line area has no tooltip of its own.
        const PortReadout kept = readout_in_use();
        move_to(line, 5, 5);
        seen.classic = data_panel_tooltip();
        move_to(name, 4, 3);
        seen.classic_area = data_panel_tooltip();

        {
            test_support::ScriptTable table;
            table.file("watch.lua", kWatchScript);
            table.load();
            use_watch_readout(false);
            move_to(name, 4, 3);
            seen.area       = data_panel_tooltip();
            seen.area_shown = context_help_shown();
            seen.area_x     = context_help_rect().x;
            seen.mouse_x    = data_panel_dialog()->rect.left + name->rect.left + 4;
            move_to(line, 5, 5);
            seen.joined = data_panel_tooltip();
            seen.own    = line_text(seen.worker, line->id, &seen.own_replaces);
            move_to(name, 6, 3);
            seen.after_area = data_panel_tooltip();
            use_watch_readout(true);
            move_to(line, 6, 6);
            seen.replaced    = data_panel_tooltip();
            seen.templated   = line_text(seen.worker, line->id, &seen.templated_replaces);
            PortReadout back = kept;
            use_readout(std::move(back));
            reset_readout_state();
        }

        // Two workers: the group boxes' tooltips lead with the readout's title and lines.
        if (workers.size() < 2) {
            return;
        }
        select_units(2, workers.data(), false, false);
        console_update_selection();
        console_update();
        const DialogControl* box = dialog_find_control(data_panel_dialog(), kDataBoxFirst);
        if (box == nullptr || (box->flags & kCtrlVisible) == 0) {
            return;
        }
        {
            test_support::ScriptTable table;
            table.file("lookout.lua", kLookoutScript);
            table.load();
            PortReadout lookout;
            if (!read_readout_json(kLookoutReadout, lookout, nullptr, nullptr)) {
                return;
            }
            use_readout(std::move(lookout));
            reset_readout_state();
            move_to(box, 5, 5);
            seen.box         = data_panel_tooltip();
            PortReadout back = kept;
            use_readout(std::move(back));
            reset_readout_state();
        }
        move_to(name, 4, 3);
        move_to(box, 6, 6);
        seen.classic_box = data_panel_tooltip();
    };
    const DemoGameResult game = play_demo_game(options);
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(seen.looked) << "the worker was selected and its panel shows its icon row";

    EXPECT_FALSE(seen.classic.empty()) << "the icon row has a classic tooltip";
    EXPECT_EQ(seen.classic.find("Keen"), std::string::npos) << seen.classic;
    EXPECT_EQ(seen.classic_area, "") << "the name line has no classic tooltip";
    EXPECT_EQ(seen.own.substr(0, 4), "Keen") << "the worker's own readout gives its slot's tooltip";
    EXPECT_FALSE(seen.own_replaces);
    EXPECT_EQ(seen.joined, seen.classic + "\n" + seen.own);
    const std::string templated = "Readout line ";
    EXPECT_EQ(seen.templated.substr(0, templated.size()), templated) << seen.templated;
    EXPECT_TRUE(seen.templated_replaces) << "the readout's own template leads the slot's tooltip";
    EXPECT_EQ(seen.replaced, seen.templated);
    EXPECT_EQ(seen.area, kWatchArea);
    EXPECT_EQ(seen.after_area, kWatchArea) << "the area's tooltip again after a control's";
    EXPECT_TRUE(seen.area_shown);
    EXPECT_EQ(seen.area_x, seen.mouse_x) << "the area's tooltip stands at the mouse";
    ASSERT_FALSE(seen.classic_box.empty()) << "two workers show their group boxes";
    EXPECT_EQ(seen.classic_box.find("Marsh"), std::string::npos) << seen.classic_box;
    EXPECT_EQ(seen.box, "Marsh Lookout\nKeeps watch.\nNothing on it now\n" + seen.classic_box);
}

// The console under a HUD design: the data panel is passed by for the game's own input and answers the
// moves the HUD forwards to it from its selection slot.
class ConsoleReadoutUnderDesign : public console_stage::DesignConsoleStage {
protected:
    void SetUp() override {
        DesignConsoleStage::SetUp();
        kept_readout_ = readout_in_use();
        table_.file("watch.lua", kWatchScript);
        table_.load();
        use_watch_readout(false);
    }
    void TearDown() override {
        use_readout(std::move(kept_readout_));
        reset_readout_state();
        context_help_hide();
        DesignConsoleStage::TearDown();
    }
    test_support::ScriptTable table_;
    PortReadout               kept_readout_;
};

TEST_F(ConsoleReadoutUnderDesign, AMoveTheHudForwardsShowsTheReadoutsTooltipsAndTheGamesOwnDoesNot) {
    CUnit* worker = unit_scene::seen_unit(unit_scene::kWorker, 100, 600);
    ASSERT_NE(worker, nullptr);
    select_units(1, &worker, false, false);
    console_update();
    ASSERT_TRUE(hud_design_active());
    DialogControl*       panel = data_panel_dialog();
    const DialogControl* line  = nullptr;
    for (int16_t id = kDataIconFirst; id < kDataIconFirst + 4 && line == nullptr; ++id) {
        const DialogControl* c = dialog_find_control(panel, id);
        line                   = c != nullptr && (c->flags & kCtrlVisible) != 0 ? c : nullptr;
    }
    const DialogControl* name = dialog_find_control(panel, kDataNameLine);
    ASSERT_NE(line, nullptr) << "a worker shows its icon row";
    ASSERT_NE(name, nullptr);
    const int   lx = panel->rect.left + line->rect.left + 5, ly = panel->rect.top + line->rect.top + 5;
    const int   ax = panel->rect.left + name->rect.left + 4, ay = panel->rect.top + name->rect.top + 3;
    DialogEvent move{};
    move.type = kEventMouseMove;

    move.x = int16_t(lx), move.y = int16_t(ly);
    dialogs_dispatch_input(&move);
    EXPECT_STREQ(data_panel_tooltip(), "") << "the design draws the panel: the game's input passes it by";

    readout_forward::forward_move(panel, lx, ly);
    const std::string shown   = data_panel_tooltip();
    bool              replace = true;
    const std::string own     = line_text(worker, line->id, &replace);
    EXPECT_EQ(own.substr(0, 4), "Keen") << "the worker's own readout gives its slot's tooltip";
    EXPECT_FALSE(replace);
    ASSERT_GT(shown.size(), own.size());
    EXPECT_EQ(shown.substr(shown.size() - own.size() - 1), "\n" + own) << shown;
    readout_forward::forward_move(panel, ax, ay);
    EXPECT_EQ(std::string(data_panel_tooltip()), kWatchArea);
}

}  // namespace
