// The ring of HUD events and its detectors on a unit scene: serials that keep growing past the ring's 256,
// one game start per game, the replay's pause, speed and vision seen on a drawn frame, the replay's attack
// alerts 238 frames apart, the outcome, the notices and the hotkey groups; and the first events of the
// demo game in a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/console_events.h"
#include "engine/game/UnitSounds.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory_state.h"
#include "engine/map/los.h"
#include "engine/map/view_services.h"
#include "engine/net/CommandExec.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_state_json.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/selection_stage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

using namespace unit_scene;

// The buffer of 512 is larger than the ring, so the room given never cuts the result short; the
// vector then shrinks to the number of events copied.
std::vector<PortHudEvent> events_after(uint32_t serial) {
    std::vector<PortHudEvent> out(512);
    out.resize(copy_hud_events(serial, out.data(), out.size()));
    return out;
}

// Reduces the events to their kinds, in the ring's order, for tests that care only about what
// happened and in which order.
std::vector<int> kinds_after(uint32_t serial) {
    std::vector<int> out;
    for (const PortHudEvent& e : events_after(serial)) {
        out.push_back(e.kind);
    }
    return out;
}

// Puts a unit scene and selections in place and keeps the globals these tests write to, so that
// the next test finds them as they were. The event counter is shared by the whole process and is
// not put back; a test therefore reads it first and looks only at events with a later serial.
class HudEvents : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        selection_stage::start_selections();
        kept_state_    = program_state;
        kept_frame_    = frame_counter;
        kept_vision_   = replay_viewer_bits;
        program_state  = 3;
        replay_playing = false;
        // Clears what the detectors remember from an earlier test, after the scene and the globals
        // have their starting values.
        reset_hud_state();
    }
    void TearDown() override {
        reset_replay_pace();
        replay_playing                 = false;
        replay_viewer_bits             = kept_vision_;
        frame_counter                  = kept_frame_;
        // The outcome test writes this entry, and a value left there would be seen as a finished
        // game by the detectors of a later test.
        victory_state.game_outcomes[0] = 0;
        program_state                  = kept_state_;
        reset_hud_state();
        selection_stage::end_selections();
    }

    Scene    scene_;
    int16_t  kept_state_  = 0;
    uint32_t kept_frame_  = 0;
    uint8_t  kept_vision_ = 0;
};

TEST_F(HudEvents, TheRingKeepsTheLast256AndSerialsStartAtOneInAFreshProcess) {
    // Only a new process has a counter of 0; in this one the other tests have already moved it, by
    // an amount that depends on which of them ran.
    test_support::run_in_child([] {
        ASSERT_EQ(hud_event_counter(), 0u);
        for (int i = 0; i < 10; ++i) {
            record_hud_event(kHudSelectionPage, nullptr, -1);
        }
        const std::vector<PortHudEvent> few = events_after(0);
        ASSERT_EQ(few.size(), 10u) << "fewer than 256: from the first";
        EXPECT_EQ(few.front().serial, 1u);
        // Goes on from 10 to 300 events in all. With room for 256, the oldest one kept is 300 -
        // 256 + 1 = 45.
        for (int i = 10; i < 300; ++i) {
            record_hud_event(kHudSelectionPage, nullptr, -1);
        }
        std::vector<PortHudEvent> all = events_after(0);
        ASSERT_EQ(all.size(), 256u);
        EXPECT_EQ(all.front().serial, 45u);
        EXPECT_EQ(all.back().serial, 300u);
        // Serials 11 to 44 have been overwritten, so a reader that is this far behind gets the
        // whole ring from 45 on and can tell the gap from the first serial.
        std::vector<PortHudEvent> later = events_after(10);
        ASSERT_EQ(later.size(), 256u);
        EXPECT_EQ(later.front().serial, 45u);
        EXPECT_EQ(events_after(299).size(), 1u);
        EXPECT_TRUE(events_after(300).empty());
        // With too little room the oldest events are given first: serials 45 to 108, since 45 + 63
        // = 108. A reader can ask again from the last serial it got.
        PortHudEvent room[64];
        EXPECT_EQ(copy_hud_events(0, room, 64), 64u) << "at most the room given";
        EXPECT_EQ(room[63].serial, 108u);
    });
}

TEST_F(HudEvents, OneGameStartPerGameWithConsoleInRightAfterIt) {
    reset_hud_state();
    // Read after the reset, so that only events recorded from here on are compared.
    const uint32_t base = hud_event_counter();
    record_hud_game_start();
    detect_hud_events();  // the first frame tries too
    // The game is already marked as started, so neither the detector nor this second call adds
    // another pair of events.
    record_hud_game_start();
    EXPECT_EQ(kinds_after(base), (std::vector<int>{kHudGameStart, kHudConsoleIn}));
    EXPECT_TRUE(hud_game_started());
    // The engine's set-up of the console starts the next game's state through the console's event, and
    // the next logic frame's event lets the detectors see the new game.
    console_set_up_for_game.raise({});
    EXPECT_FALSE(hud_game_started());
    // Raising the event instead of calling the detector also checks that the HUD listens to it.
    logic_frame_ran.raise({});
    EXPECT_EQ(kinds_after(base),
              (std::vector<int>{kHudGameStart, kHudConsoleIn, kHudGameStart, kHudConsoleIn}));
}

TEST_F(HudEvents, TheReplaysPauseSpeedAndVisionAreSeenOnADrawnFrame) {
    replay_playing     = true;
    replay_viewer_bits = 0x03;
    // The first call has nothing to compare with and just takes in the present pause, speed and
    // vision. The base is read after it, and the second call then shows that an unchanged state
    // records nothing.
    detect_replay_hud_events();  // primes only
    const uint32_t base = hud_event_counter();
    detect_replay_hud_events();
    EXPECT_TRUE(events_after(base).empty());

    // Pausing at the speed already in force makes the pause the only change, so no speed event
    // comes with it.
    set_replay_game_speed(static_cast<uint32_t>(replay_pace_speed_now()), 1, true);
    detect_replay_hud_events();  // no game frame runs while paused
    // Ends the pause and changes the speed in one step, so a single detection gives two events,
    // the resume before the speed.
    set_replay_game_speed(6, 16, false);
    detect_replay_hud_events();
    // Exactly one viewer bit changes, bit 3, and the event names that player: the bits go from
    // 0x03 to 0x0b.
    replay_viewer_bits ^= 1u << 3;
    detect_replay_hud_events();
    // Bits 0 and 2 change together, from 0x0b to 0x0e, so no single player can be named and the
    // event carries -1.
    replay_viewer_bits ^= 0x05;
    detect_replay_hud_events();
    const std::vector<PortHudEvent> seen = events_after(base);
    struct Row {
        int kind, step, player;
    };
    const Row expected[] = {{kHudReplayPause, -1, -1},
                            {kHudReplayResume, -1, -1},
                            {kHudReplaySpeed, 10, -1},
                            {kHudReplayVision, -1, 3},
                            {kHudReplayVision, -1, -1}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(seen[i].step, expected[i].step) << i;
        EXPECT_EQ(seen[i].player, expected[i].player) << i;
    }
}

// In a replay an attack alert needs a hit on a unit of the local player that is out of view, and
// enough frames since the last alert that was recorded.
TEST_F(HudEvents, ReplayAttackAlertsComeAtMostEvery238Frames) {
    replay_playing = true;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    view_get_map_rect(&left, &top, &right, &bottom);
    const int32_t far_x = right + 20 * 32;  // 20 tiles right of the view
    // 64 tiles of 32 pixels make 2048, so a unit left of 2000 still stands on the map.
    ASSERT_LT(far_x, 2000) << "the scene's map is 64 tiles wide";
    CUnit* far    = seen_unit(kSoldier, far_x, (top + bottom) / 2);
    CUnit* near   = seen_unit(kSoldier, (left + right) / 2, (top + bottom) / 2);
    CUnit* theirs = seen_unit(kSoldier, far_x, (top + bottom) / 2 + 64, 1);
    ASSERT_NE(theirs, nullptr);
    const uint32_t base = hud_event_counter();
    struct Row {
        uint32_t frame;
        CUnit*   unit;
    };
    // Only the third and the last row give an alert. The first two are hits at frame 1000 that
    // must not use up the wait, or the third would be lost. Frame 1237 is 237 frames after the
    // alert, one too few. Frame 1300 is only 63 after that hit but 300 after the recorded alert,
    // so a hit that is passed over does not start the wait again.
    const Row attacks[] = {{1000, near}, {1000, theirs}, {1000, far}, {1100, far}, {1237, far}, {1300, far}};
    for (const Row& a : attacks) {
        frame_counter = a.frame;
        UnitDamaged hit{};
        hit.unit    = a.unit;
        // Even a hit that does no harm raises the alert as long as it is noticed.
        hit.kind    = UnitDamaged::Kind::harmless_hit;
        hit.noticed = true;
        unit_damaged.raise(hit);
    }
    const std::vector<PortHudEvent> seen = events_after(base);
    ASSERT_EQ(seen.size(), 2u) << "on screen, another player's and 100 or 237 frames later: none";
    EXPECT_EQ(seen[0].frame, 1000u);
    EXPECT_EQ(seen[0].kind, kHudAlertAttack);
    EXPECT_EQ(seen[0].unit, kSoldier);
    EXPECT_EQ(seen[0].x, far_x);
    EXPECT_EQ(seen[1].frame, 1300u);
}

TEST_F(HudEvents, OutcomesNoticesGroupsAndSelectionsRecordTheirEvents) {
    CUnit* u = seen_unit(kSoldier, 600, 600);
    // Lets the detectors take in the scene as it is, before the base is read, so that only the
    // changes made below are counted.
    detect_hud_events();
    const uint32_t base            = hud_event_counter();
    victory_state.game_outcomes[0] = 3;
    detect_hud_events();
    // The outcome is still set on this second call, and it must not be recorded twice.
    detect_hud_events();
    select_units(1, &u, false, false);
    detect_hud_events();
    select_units(0, nullptr, false, false);
    detect_hud_events();
    detect_hud_events();  // an empty selection that stays empty records nothing
    // The engine's own notices, hotkey commands and completions reach the ring through their events.
    player_notice(0, 0, 850);
    player_notice(0, 0, 851);
    player_notice(0, 0, 846);
    // A notice with another number is no alert and leaves no event.
    player_notice(0, 0, 100);
    player_notice(1, 0, 850);  // not the local player
    set_acting_player(0);
    // The selection was emptied above, and the group commands need a unit in it. No detector is
    // called after this line, so filling it adds no third selection event to the expected list.
    put_in_selection(u, 0, 0);
    assign_hotkey_group_command(2, true);
    assign_hotkey_group_command(12, true);  // a remembered group
    recall_hotkey_group_command(2);
    set_acting_player(1);
    recall_hotkey_group_command(2);  // another player's command
    clear_acting_player();
    unit_completed.raise({u, UnitCompleted::Kind::research});
    unit_completed.raise({u, UnitCompleted::Kind::building, kWorker});
    note_stats_view(true, 1);
    const std::vector<PortHudEvent> seen           = events_after(base);
    // Written in the order of the calls above; the checks by index below depend on that order.
    // Entry 6 is the group's set, 7 its recall and 10 the statistics view.
    const std::vector<int>          kinds_expected = {
                 kHudGameVictory, kHudSelectChange, kHudSelectChange, kHudAlertMinerals, kHudAlertGas, kHudAlertSupply,
                 kHudGroupSet,    kHudGroupRecall,  kHudResearchDone, kHudUnitDone,      kHudStatsShow};
    std::vector<int> kinds;
    for (const PortHudEvent& e : seen) {
        kinds.push_back(e.kind);
    }
    ASSERT_EQ(kinds, kinds_expected);
    EXPECT_EQ(seen[1].unit, kSoldier);
    EXPECT_EQ(seen[2].unit, -1) << "an emptied selection names no unit";
    EXPECT_EQ(seen[6].value, 2);
    EXPECT_EQ(seen[7].value, 2);
    EXPECT_EQ(seen[10].view, 1);
    EXPECT_EQ(hud_group_last(), 2);
    reset_hud_state();
    // The last group belongs to one game's state and goes back to -1 with the reset.
    EXPECT_EQ(hud_group_last(), -1);
}

TEST(HudEventNames, EveryRingNameIsOneOfTheDesignsTriggers) {
    // The triggers a design's timeline may start on; the ring's numbers are not theirs, only the names.
    const std::set<std::string> triggers = {
        "game.start",     "game.victory",       "game.defeat",   "select.change", "alert.attack",
        "alert.minerals", "alert.gas",          "alert.supply",  "research.done", "unit.done",
        "panel.hover",    "panel.leave",        "panel.press",   "console.in",    "console.out",
        "selection.page", "selection.subgroup", "group.recall",  "group.set",     "tip.show",
        "tip.hide",       "replay.pause",       "replay.resume", "replay.speed",  "replay.vision",
        "stats.show",     "stats.hide",         "replay.seek"};
    // A set drops duplicates silently, so the count shows that no name in the list was typed
    // twice.
    ASSERT_EQ(triggers.size(), 28u);
    std::set<std::string> names;
    for (int k = 0; k < kHudEventKinds; ++k) {
        EXPECT_TRUE(triggers.count(hud_event_kind_name(k)) == 1) << k << " " << hud_event_kind_name(k);
        names.insert(hud_event_kind_name(k));
    }
    // Two kinds with the same name would pass the loop but leave the set smaller than the number
    // of kinds.
    EXPECT_EQ(names.size(), static_cast<size_t>(kHudEventKinds));
    // No trigger has an empty name, so with the loop above this means the ring has at most 23
    // kinds, and at least five of the 28 triggers have no kind of their own here. A kind added at
    // 23 needs this line moved along.
    EXPECT_STREQ(hud_event_kind_name(23), "");
    EXPECT_STREQ(hud_event_kind_name(-1), "");
}

TEST(HudDemoGame, TheDemoGamesEventsBeginWithGameStartAndConsoleIn) {
    // The game's logs and replay go to the test's own data folder, which the child takes from this one.
    test_support::TestDataFolder data;
    // The child starts with the counter at 0, which is what lets the checks below ask for the
    // serials 1 and 2.
    test_support::run_in_child([] {
        test_support::TempFolder tmp;
        const std::string        install = tmp / "install";
        std::string              error;
        ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
        // The session has to be open on the written install before the game is played, and it
        // stays open until the end of this block.
        DemoInstallSession session;
        ASSERT_TRUE(session.open(install, &error)) << error;
        DemoGameOptions options;
        options.map               = plat::classic_to_native(install + "/" + fixture::kDemoFightMapName);
        // A short game is enough, since only its first events are read, and it keeps them from
        // being pushed out of the ring.
        options.frame_cap         = 48;
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        // The control command is run by its name, so it has to be registered first.
        register_hud_commands();
        PortJson request;
        ASSERT_TRUE(json_parse(R"({"since": 0})", request));
        std::string reply;
        ASSERT_TRUE(run_control_command("hud_events", request, reply));
        PortJson events;
        // The reply is a list of JSON members without the braces around it; they are added here to
        // make an object that can be parsed.
        ASSERT_TRUE(json_parse("{" + reply + "}", events, &error)) << error;
        const PortJson& list = json_member(events, "events");
        // Further events may follow in the game's first frames, so only the first two are fixed.
        ASSERT_GE(json_count(list), 2u) << reply;
        EXPECT_EQ(json_member(json_element(list, 0), "serial").number, 1);
        EXPECT_EQ(json_member(json_element(list, 0), "event").text, "game.start");
        EXPECT_EQ(json_member(json_element(list, 1), "serial").number, 2);
        EXPECT_EQ(json_member(json_element(list, 1), "event").text, "console.in");
    });
}

}  // namespace

namespace {

// The HUD's reset at a game's set-up starts the players' action logs afresh, and their APM counts from the
// frame of the reset: a figure over the frames since then, not since the last game's start.
TEST(HudStateReset, TheActionLogsAndTheApmStartComeWithTheReset) {
    const uint8_t  hotkey[3]  = {0x13, 0, 1};
    const uint32_t kept_frame = frame_counter;
    // Starts from empty logs, so that the count of 2 below comes from this test alone.
    clear_player_actions();
    frame_counter = 100;
    count_player_action(2, hotkey, 3);
    count_player_action(2, hotkey, 3);
    ASSERT_EQ(player_action_ring(2)->count, 2u);
    frame_counter = 700;
    reset_hud_state();
    EXPECT_EQ(player_action_ring(2)->count, 0u);
    EXPECT_EQ(player_action_ring(2)->held, 0u);
    frame_counter = 800;
    count_player_action(2, hotkey, 3);
    // One action in the 240 frames since the reset, scaled to a minute of 1,429 frames.
    EXPECT_EQ(player_apm(2, 940), 1 * 1429 / 240);
    clear_player_actions();
    frame_counter = kept_frame;
    clear_player_actions();
}

}  // namespace
