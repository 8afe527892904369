// A watched computer game from start to end in a copy of the test program, through the engine's own
// states and the menu loop: the game made and ended after its first frame, its replay moved aside and
// watched until the map's rules leave one side, the watch kept as the last replay and played back to the
// same end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/screen.h"
#include "engine/dialogs/end_dialogs.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/glue.h"
#include "engine/net/net_record.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_seek.h"
#include "port/view/port_frame_clock.h"
#include "tests/engine/menus/glue_stage.h"
#include "tests/support/child_process.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/recorded_game.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using fight_game::kSoldier;
using fight_game::still_clock;

// Trigger words of our maps: condition 12 compares the elapsed game seconds, comparison 0 is "at least",
// action 2 defeats the trigger's player.
constexpr uint8_t  kElapsedTime  = 12;
constexpr uint8_t  kAtLeast      = 0;
constexpr uint8_t  kActionDefeat = 2;
constexpr uint32_t kRoutSeconds  = 3;

std::string front_log() {
    std::vector<uint8_t> bytes;
    plat::read_file(plat::with_trailing_separator(get_data_folder()) + "vantrell_front.log", bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A person's soldier and a computer's, far apart; the map's rules beat the computer after three seconds of
// game time.
std::vector<uint8_t> rout_map() {
    fixture::TriggerPlan rout;
    rout.players = {1};
    rout.conditions.push_back({0, 0, kRoutSeconds, 0, kAtLeast, kElapsedTime, 0, 0});
    rout.actions.push_back({0, 0, 0, 0, 0, 0, 0, kActionDefeat, 0, 0});
    fixture::ScenarioPlan plan;
    plan.width    = 64;
    plan.height   = 64;
    plan.owners   = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.triggers = fixture::write_triggers({rout});
    plan.units.push_back({1, 300, 300, static_cast<uint16_t>(kSoldier), 0, 0, 0});
    plan.units.push_back({2, 1500, 1500, static_cast<uint16_t>(kSoldier), 0, 0, 1});
    return fixture::write_scenario(plan);
}

class ObserveWatch : public fight_game::FightGameOn<glue_stage::GlueStage> {
protected:
    void SetUp() override {
        std::string error;
        rout_path_ = tmp_ / "reed_rout.kxm";
        ASSERT_TRUE(fixture::write_map_archive(rout_path_, rout_map(), {}, &error)) << error;
        fight_game::FightGameOn<glue_stage::GlueStage>::SetUp();
    }
    void TearDown() override {
        replay_playing = false;
        free_replay_map_data();
        // The menus leave the screen faded out; it comes back while the pictures it shows still exist.
        if (screen_faded_out()) {
            palette_fade_in(0);
        }
        fight_game::FightGameOn<glue_stage::GlueStage>::TearDown();
    }

    std::vector<fixture::ArchiveFile> extra_files() override {
        // The fight's maps are the expansion's: the state loop keeps its rules only where it is installed.
        return {{kExpansionCampaigns, {1}}, {"rez\\epilogX.txt", {'.'}}};
    }

    std::string rout_path_;
};

// One process from the skirmish's start to the kept replay: the made game, the watch of it through the
// engine's states and the menu loop, and the last replay it leaves, played back.
TEST_F(ObserveWatch, AComputerGameIsMadeWatchedUntilOneSideIsLeftAndKeptAsTheLastReplay) {
    test_support::run_in_child([this] {
        static uint64_t end_digest    = 0;
        static uint32_t end_frame     = 0;
        static int      passes_ended  = 0;
        static bool     observer      = false;
        static bool     seekable      = true;
        static int      panel_kind    = -1;
        static bool     panel_goes_on = false;
        static void (*console_pass)() = console_pass_hook;
        end_digest = 0, end_frame = 0, passes_ended = 0, panel_kind = -1;
        // The viewer: looks at the HUD while watching, and leaves once the watch has paused at its end.
        console_pass_hook = [] {
            console_pass();
            if (!is_observe_watching()) {
                return;
            }
            PortHudSnapshot snapshot{};
            take_hud_snapshot(&snapshot);
            observer = snapshot.observer != 0;
            seekable = replay_seek_possible();
            // The end panel of a watch offers to go on whoever won, since the viewer played no side.
            panel_kind = end_panel_kind(false, &panel_goes_on);
            if (observe_state() == 4 && replay_playback_paused()) {
                end_digest = test_support::frame_digest();
                end_frame  = frame_counter;
                stop_game_loop(4);
            } else if (observe_state() == 4 && ++passes_ended > 5000) {
                ADD_FAILURE() << "the ended watch never paused";
                stop_game_loop(4);
            } else if (frame_counter > 20000) {
                ADD_FAILURE() << "the watch never ended";
                stop_game_loop(4);
            }
        };
        std::snprintf(local_player_name, sizeof local_player_name, "Orrin Vale");
        observe_make_game(6, 16);
        // The skirmish screen's game, of the expansion: the person's slot and a computer's.
        expansion_mode = 1;
        choose_map(rout_path_);
        std::snprintf(player_slots[0].name, sizeof player_slots[0].name, "Orrin Vale");
        player_slots[1].type = 5;  // a computer the set-up seats
        set_state_start();
        // The made game: it ends after its first frame and its replay waits to be watched.
        for (int pass = 0; pass < 3 && program_state != 4; ++pass) {
            engine_state_pass();
        }
        ASSERT_EQ(program_state, 4);
        ASSERT_EQ(observe_state(), 2) << front_log();
        PortReplayInfo info;
        ASSERT_TRUE(read_replay_info(observe_watch_path().c_str(), info, nullptr)) << info.text;
        EXPECT_EQ(uint32_t{info.header.frame_count}, kObserveFrameCount);
        EXPECT_EQ(info.header.slots[0].type, 1) << "the local slot is a computer";
        EXPECT_EQ(int32_t{info.header.slots[0].network_id}, -1);
        EXPECT_EQ(load_replay(observe_watch_path().c_str(), nullptr), 1) << last_replay_refusal();
        const uint8_t* stream = nullptr;
        int            open   = 0;
        int            frame  = 0;
        EXPECT_EQ(get_recorded_stream(&stream, &open, &frame), 0)
            << "the made game's replay holds no command";
        free_replay_map_data();
        replay_playing = false;
        EXPECT_FALSE(plat::file_exists(test_support::last_replay_path()));

        // The menu loop starts the watch (the state pass runs it only when a window shows it), then the
        // states play it until the viewer leaves.
        glue_menu_loop();
        EXPECT_EQ(program_state, 1);
        for (int pass = 0; pass < 4 && observe_state() != 0; ++pass) {
            engine_state_pass();
        }
        console_pass_hook = console_pass;
        ASSERT_EQ(observe_state(), 0);
        EXPECT_TRUE(observer) << "the HUD counts the viewer of a watch as an observer";
        EXPECT_FALSE(seekable) << "a watch cannot be sought";
        EXPECT_EQ(panel_kind, 6) << "the end panel of a watch";
        EXPECT_TRUE(panel_goes_on);

        const std::string log = front_log();
        EXPECT_NE(log.find("observe: watching " + observe_watch_path() + "\n"), std::string::npos) << log;
        std::smatch ended;
        ASSERT_TRUE(
            std::regex_search(log, ended, std::regex("observe: the game ended at frame ([0-9]+): (.*)\n")))
            << log;
        const uint32_t ended_at = static_cast<uint32_t>(std::stoul(ended[1]));
        EXPECT_EQ(ended_at % 24, 0u);
        EXPECT_TRUE(std::regex_match(std::string(ended[2]), std::regex("Orrin Vale wins at 0:[0-5][0-9]\\.")))
            << ended[2];
        EXPECT_EQ(std::string(observe_end_text()), std::string(ended[2]));
        EXPECT_GE(end_frame, ended_at);
        EXPECT_NE(log.find("observe: the watch is over at frame " + std::to_string(end_frame) +
                           ", its replay in LastReplay\n"),
                  std::string::npos)
            << log;

        // The last replay is the watch: its frame count the frames watched, a dated copy kept of it.
        ASSERT_TRUE(read_replay_info(test_support::last_replay_path().c_str(), info, nullptr)) << info.text;
        EXPECT_EQ(uint32_t{info.header.frame_count}, end_frame);
        const std::string kept_folder = plat::parent_folder(test_support::last_replay_path()) + "AutoSave/";
        const auto        kept        = plat::list_directory(kept_folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(kept[0].name.find(" reed_rout.rep"), std::string::npos) << kept[0].name;
        std::vector<uint8_t> last_bytes;
        std::vector<uint8_t> kept_bytes;
        ASSERT_TRUE(plat::read_file(test_support::last_replay_path(), last_bytes));
        ASSERT_TRUE(plat::read_file(kept_folder + kept[0].name, kept_bytes));
        EXPECT_EQ(last_bytes, kept_bytes);

        // Played back it comes to the same end: the computer beaten in the first multiple of 24 frames
        // after the rule beat it, and the same state at the last frame.
        // Started as the program starts a replay, then stepped frame by frame.
        ASSERT_TRUE(start_replay_file(test_support::last_replay_path().c_str())) << direct_start_refusal();
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        set_game_clock(&still_clock);
        begin_game_run();
        uint32_t beaten = 0;
        // The playback pauses by itself at the replay's frame count.
        while (game_running && frame_counter < end_frame + 10 && run_headless_frames(1) == 1) {
            if (beaten == 0 && player_slots[1].type == 11) {
                beaten = frame_counter;
            }
        }
        EXPECT_TRUE(replay_playback_paused());
        EXPECT_EQ(frame_counter, end_frame);
        EXPECT_GT(beaten, 24u) << "the watch began with two sides";
        EXPECT_EQ(ended_at, (beaten + 23) / 24 * 24);
        EXPECT_EQ(test_support::frame_digest(), end_digest);
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
    });
}

}  // namespace
