// A loaded console on a unit scene for the console parts' tests: the fixture's console files in an
// archive of the test's own folder, local player 0 of race 1, the console loaded with its text table.
// TearDown unloads it and gives back the player tables, the leaderboard and the game flags it touched.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/status.h"
#include "engine/game/game_setup.h"
#include "engine/game/leaderboard.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/PlayerTables.h"
#include "port/console/port_console.h"
#include "port/data/port_kovelfile.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_mpq.h"

namespace console_stage {

class ConsoleStage : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        scene_.start();
        selection_stage::start_selections();
        std::string       error;
        const std::string path = tmp_.path() + "/Console.mpq";
        ASSERT_TRUE(fixture::write_mpq(path, archive_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(path.c_str(), 2000, 0, &archive_), 1);
        local_race       = 1;
        replay_playing   = false;
        multiplayer_game = false;
        reset_leaderboard(false);
        prepare();
        console_load();
        load_stat_txt();
    }
    void TearDown() override {
        console_unload();
        kovel_archive_close(archive_);
        reset_leaderboard(false);
        reset_player_counts(team_supply_starts());
        reset_player_resources();
        local_race       = 0;
        replay_playing   = false;
        multiplayer_game = false;
        selection_stage::end_selections();
        DialogStage::TearDown();
    }

    // What a test needs in place before the console loads (its tables, say), and the files of its archive.
    virtual void                              prepare() {}
    virtual std::vector<fixture::ArchiveFile> archive_files() const { return fixture::console_files(); }

    // Moves the test clock on by ms in steps of step ms, polling the dialog timers at each.
    static void run_timers(uint32_t ms, uint32_t step) {
        for (uint32_t t = 0; t < ms; t += step) {
            dialog_test::clock_now += step;
            dialog_poll_timers();
        }
    }

    test_support::TempFolder tmp_;
    unit_scene::Scene        scene_;
    KovelArchive*            archive_ = nullptr;
};

// The console of a game a HUD design plays: the program in a game (state 3), the console told that a design
// plays, both given back after the test.
class DesignConsoleStage : public ConsoleStage {
protected:
    void SetUp() override {
        kept_state_              = program_state;
        kept_decision_           = console_hud_design_plays;
        console_hud_design_plays = [] { return true; };
        ConsoleStage::SetUp();
        program_state = 3;
    }
    void TearDown() override {
        ConsoleStage::TearDown();
        console_hud_design_plays = kept_decision_;
        program_state            = kept_state_;
    }

private:
    int16_t kept_state_      = 0;
    bool (*kept_decision_)() = nullptr;
};

}  // namespace console_stage
