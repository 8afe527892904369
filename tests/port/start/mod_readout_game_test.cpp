// The readout mod in a game of the demo install: its readout.json is loaded when the game is set up and its
// readout(unit) names the selected worker, so the data panel's tooltips, the unit's marks and its tooltip
// texts come from the mod's readout; asking for the readout every frame leaves the game's state as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/unit_readout.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/console/port_console_readout.h"
#include "port/start/port_demo_game.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mod_game_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr uint32_t kLookFrame = 12;

class ModReadoutGame : public test_support::ModScriptGameStage {
protected:
    void SetUp() override {
        ModScriptGameStage::SetUp();
        mods_.use("readout-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "readout-mod") << mod_error_text();
    }
    void TearDown() override {
        ModScriptGameStage::TearDown();
        PortReadout none;
        use_readout(std::move(none));
        reset_readout_state();
    }
    DemoGameOptions demo(uint32_t frames) const {
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.seed            = 5;
        options.frame_cap       = frames;
        return options;
    }
};

// The mouse moved to a point of a control of the data panel, as the game's input hands it on.
void move_to(const DialogControl* c, int dx, int dy) {
    const DialogControl* panel = data_panel_dialog();
    DialogEvent          e{};
    e.type = kEventMouseMove;
    e.x    = int16_t(panel->rect.left + c->rect.left + dx);
    e.y    = int16_t(panel->rect.top + c->rect.top + dy);
    dialogs_dispatch_input(&e);
}

struct Seen {
    bool                         looked = false, defined = false, marked = false, tip = false;
    std::string                  name, rank, line_tooltip, slot_text, box, title, lines;
    ReadoutMarks                 marks;
    int                          slot = -1, stat = -1;
    UnitReadout                  console;
    std::vector<PortReadoutLine> shown_lines;
};

TEST_F(ModReadoutGame, TheSelectedWorkersPanelIsTheMods) {
    const int16_t   kept_state = program_state;
    Seen            seen;
    DemoGameOptions options = demo(kLookFrame + 1);
    options.after_frame     = [&seen](uint32_t frame) {
        if (frame != kLookFrame) {
            return;
        }
        seen.defined                = readout_in_use().defined;
        program_state               = 3;
        std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
        if (workers.size() < 2 || data_panel_dialog() == nullptr) {
            return;
        }
        select_units(1, &workers[0], false, false);
        console_update_selection();
        console_update();
        const PortUnitReadout* r = unit_readout_lines(workers[0]);
        if (r == nullptr) {
            return;
        }
        seen.looked      = true;
        seen.name        = r->name;
        seen.rank        = r->rank_title;
        seen.shown_lines = r->lines;
        seen.marked      = readout_marks(workers[0], &seen.marks);
        char title[64], lines[256];
        seen.tip   = mod_unit_tip_texts(workers[0], title, sizeof title, lines, sizeof lines);
        seen.title = title;
        seen.lines = lines;
        // The first stat slot the panel shows, and its tooltip.
        for (int16_t id = kDataIconFirst; id < kDataIconFirst + 4 && seen.slot < 0; ++id) {
            const DialogControl* c = dialog_find_control(data_panel_dialog(), id);
            if (c != nullptr && (c->flags & kCtrlVisible) != 0) {
                seen.slot = id - kDataIconFirst;
                seen.stat = unit_slot_stat(workers[0], seen.slot);
                move_to(c, 5, 5);
                seen.line_tooltip = data_panel_tooltip();
                bool replace      = false;
                readout_line_tooltip_text(workers[0], seen.slot, &seen.slot_text, &replace);
            }
        }
        // Two workers: the group boxes' tooltips lead with the readout's name and rank.
        select_units(2, workers.data(), false, false);
        console_update_selection();
        console_update();
        const DialogControl* box = dialog_find_control(data_panel_dialog(), kDataBoxFirst);
        if (box != nullptr && (box->flags & kCtrlVisible) != 0) {
            move_to(box, 5, 5);
            seen.box = data_panel_tooltip();
        }
    };
    const DemoGameResult game = play_demo_game(options);
    program_state             = kept_state;
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(seen.defined) << "the mod's readout.json is the readout in use";
    ASSERT_TRUE(seen.looked) << "the worker has the mod's readout";
    EXPECT_EQ(seen.name, "Marsh Guard");
    EXPECT_EQ(seen.rank, "Veteran");
    ASSERT_EQ(seen.shown_lines.size(), 1u) << "the burn line drops: the worker has no such status";
    EXPECT_EQ(seen.shown_lines[0].text, "Holds the ford");
    EXPECT_TRUE(seen.marked) << "the rank's pips";
    EXPECT_EQ(seen.marks.rank, 1);
    EXPECT_EQ(seen.marks.rank_colour, 0xFFCC00);
    EXPECT_TRUE(seen.tip);
    EXPECT_EQ(seen.title, "Marsh Guard");
    EXPECT_EQ(seen.lines, "Veteran\nNothing on it now");
    ASSERT_GE(seen.slot, 0) << "the worker's panel shows a stat slot";
    ASSERT_GE(seen.stat, 0);
    EXPECT_EQ(
        seen.line_tooltip.rfind(std::string(kReadoutStatKeys[size_t(seen.stat)]) + " of Marsh Guard", 0), 0u)
        << "the mod's slot tooltip leads, in place of the classic one: " << seen.line_tooltip;
    EXPECT_EQ(seen.line_tooltip, seen.slot_text);
    EXPECT_EQ(seen.box.rfind("Marsh Guard\nVeteran\nNothing on it now\n", 0), 0u) << seen.box;
}

TEST_F(ModReadoutGame, AskingForTheReadoutEveryFrameLeavesTheGamesState) {
    DemoGameOptions quiet     = demo(240);
    quiet.hash_frames         = true;
    const DemoGameResult none = play_demo_game(quiet);
    ASSERT_TRUE(none.ready) << none.error;

    DemoGameOptions asked = demo(240);
    asked.hash_frames     = true;
    int answered          = 0;
    asked.after_frame     = [&answered](uint32_t) {
        for (CUnit* worker : demo_placement::own_workers(local_player_slot)) {
            answered += unit_readout_lines(worker) != nullptr;
            std::string text;
            bool        flag = false;
            readout_part_tooltip(worker, 0, &text, &flag);
            readout_slot_tooltip(worker, 0, &text, &flag);
        }
    };
    const DemoGameResult shown = play_demo_game(asked);
    ASSERT_TRUE(shown.ready) << shown.error;
    EXPECT_GT(answered, 0);
    EXPECT_EQ(shown.hashes, none.hashes);

    // The replay of that game, with the worker shown on the panel and its readout asked every frame.
    const int16_t        kept_state = program_state;
    const DemoGameResult replayed =
        play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true, [](uint32_t) {
            std::vector<CUnit*> workers = demo_placement::own_workers(local_player_slot);
            set_console_shown_unit(workers.empty() ? nullptr : workers.front());
            if (!workers.empty()) {
                unit_readout_lines(workers.front());
            }
        });
    set_console_shown_unit(nullptr);
    program_state = kept_state;
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_EQ(replayed.hashes, none.hashes);
}

TEST_F(ModReadoutGame, ABadFileKeepsTheDefaultsOrItsValuesAndSaysWhereInTheModsLog) {
    struct Case {
        const char* name;
        const char* text;
        bool        defined;
        const char* told;
    };
    const Case cases[] = {
        {"no JSON", "{\"readout\": {\n  \"in_huds\": tru}}", false, "readout: readout.json does not read: "},
        {"no object", R"({"readout": 3})", false, "readout: readout.json holds one object, \"readout\""},
        {"a bad value", "{\"readout\": {\n\"in_huds\": 2}}", true,
         "readout: readout.in_huds takes true or false (line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(
            plat::write_file_atomic(mods_ / "readout-mod/data/readout.json", std::string(c.text), &error))
            << error;
        bool            defined   = !c.defined;
        DemoGameOptions options   = demo(2);
        options.after_frame       = [&defined](uint32_t) { defined = readout_in_use().defined; };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_EQ(defined, c.defined);
        EXPECT_EQ(readout_in_use().in_huds, true) << "the default kept";
        std::ifstream      in(settings_.folder() + "/vantrell_mods.log");
        std::ostringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find(c.told), std::string::npos) << log.str();
    }
    const std::string log = [&] {
        std::ifstream      in(settings_.folder() + "/vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_NE(log.find("readout.json does not read: "), std::string::npos);
    EXPECT_NE(log.find(" at byte "), std::string::npos) << "the place of the fault";
}

}  // namespace
