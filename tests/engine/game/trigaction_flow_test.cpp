/*
 * Runs triggers whose actions steer the game's flow and reads the outcome from the engine's own
 * globals: outcomes, switches, the countdown, the pause, the view's scroll, alliances and texts. A
 * case lists actions for a player slot or group, lets a trigger pass run them and then looks at
 * what changed. Where an action may hold its trigger up, the list ends with an action that sets
 * the probe switch, so that switch tells whether the trigger got past it. Waiting actions are
 * driven on by running frames of a given number of milliseconds. The engine state is shared by the
 * steps of a test, so outcomes, lists, options and listeners are put back between cases or at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/classic_options.h"
#include "engine/base/game_random.h"
#include "engine/base/screen.h"
#include "engine/game/game_events.h"
#include "engine/game/trigaction_flow.h"
#include "engine/game/trigaction_units.h"
#include "engine/game/victory.h"
#include "engine/map/mapstr.h"
#include "engine/map/scroll.h"
#include "engine/map/tile_cache.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/event_watch.h"
#include "tests/support/queued_commands.h"
#include "tests/support/trigger_scene.h"
#include "tools/fixture/fixture_map.h"

namespace {

using namespace trigger_scene;

using FlowActions = TriggerScene;

// The underlying type is uint8_t so that a value can also stand in a case table's one-byte type
// field. The numbers are what the action records carry, so they must not be renumbered.
enum : uint8_t {
    kVictory      = 1,
    kDefeat       = 2,
    kPreserve     = 3,
    kWait         = 4,
    kPauseGame    = 5,
    kUnpauseGame  = 6,
    kTransmission = 7,
    kDisplayText  = 9,
    kCenterView   = 10,
    kObjectives   = 12,
    kSetSwitch    = 13,
    kSetCountdown = 14,
    kNextScenario = 41,
    kComment      = 47,
    kPauseTimer   = 54,
    kUnpauseTimer = 55,
    kDraw         = 56,
    kAlliance     = 57,
    kNoSkip       = 58,
    kSkip         = 59,
};

// The list must hold a trigger, since the head is dereferenced by the callers without a check.
TriggerNode* first_node(int slot) {
    return trigger_list_of(slot)->head;
}

// Frames of 42 ms until the probe switch is set (at most `limit`).
int frames_until_probe(int limit) {
    // The switch is looked at after each frame, so the result counts frames run: 1 means the first
    // frame set it, and so does a switch that was set before the call.
    for (int frame = 1; frame <= limit; ++frame) {
        run_triggers(42);
        if (switch_set(kProbeSwitch)) {
            return frame;
        }
    }
    // All `limit` frames have run by now, so the game's time has moved on by limit * 42 ms even
    // when the probe stays clear.
    return -1;
}

TEST_F(FlowActions, OneVictoryDefeatsTheOthersAndAVictoryForAllIsADraw) {
    act({action(kVictory)});
    EXPECT_EQ(get_game_outcome(0), kOutcomeVictory);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDefeat) << "the other competitor loses in the same pass";

    player_slots[1].type = kSlotHumanOccupied;  // back in the game for the next case
    // The outcomes of the case before must be cleared too, or they would settle this one before
    // its action runs.
    init_victory_state(false);
    act({action(kVictory)}, kGroupAllPlayers);
    EXPECT_EQ(get_game_outcome(0), kOutcomeDraw);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDraw);

    player_slots[0].type = kSlotHumanOccupied;
    player_slots[1].type = kSlotHumanOccupied;
    init_victory_state(false);
    // The draw belongs to slot 1 alone, so slot 0 gets its outcome only from the settling of the
    // others.
    act({action(kDraw)}, 1);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDraw);
    EXPECT_EQ(get_game_outcome(0), kOutcomeDefeat) << "a draw of one settles the others as a victory does";
}

TEST_F(FlowActions, ADefeatAfterAVictoryOfThePassWaits) {
    // The defeat stands between the victory and the probe, so a clear probe shows that the defeat
    // held the list up.
    add({}, {action(kVictory), action(kDefeat), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
    run_pass();
    EXPECT_FALSE(switch_set(kProbeSwitch));
    // current_action counts from 0: the victory at index 0 is finished and the defeat at index 1
    // is still to be done.
    EXPECT_EQ(first_node(0)->trigger.current_action, 1) << "the defeat waits on itself";
    EXPECT_EQ(get_game_outcome(0), kOutcomeVictory);
}

TEST_F(FlowActions, CountdownAndSwitchesOverTheirModifiers) {
    struct Countdown {
        uint32_t start;
        uint8_t  modifier;
        uint32_t time;
        uint32_t after;
    };
    // Modifier 7 sets, 8 adds and 9 takes away; another one, such as 3, leaves the countdown
    // alone. Taking 500 from 100 stops at 0 instead of wrapping, and 359990 + 20 = 360010 is held
    // at kCountdownMax. 4000000000 lies above the signed 32-bit range, so a signed comparison
    // would miss the upper limit.
    const Countdown countdowns[] = {
        {100, 7, 30, 30},
        {100, 8, 30, 130},
        {100, 9, 30, 70},
        {100, 9, 500, 0},
        {359990, 8, 20, kCountdownMax},
        {100, 7, 4000000000u, kCountdownMax},
        {100, 3, 30, 100},
    };
    for (const Countdown& c : countdowns) {
        countdown_seconds = c.start;
        act({action(kSetCountdown, 0, 0, c.modifier, 0, 0, c.time)});
        EXPECT_EQ(countdown_seconds, c.after)
            << c.start << " modifier " << int(c.modifier) << " by " << c.time;
    }
    struct Switch {
        uint32_t number;
        bool     before;
        uint8_t  modifier;
        bool     after;
    };
    // Modifier 4 sets, 5 clears and 6 flips; 9 means nothing for a switch. Switches 31 and 32 lie
    // on the two sides of a word's edge: bit 31 of word 0 and bit 0 of word 1.
    const Switch switches[] = {
        {3, false, 4, true},  {3, true, 5, false},    {31, false, 6, true},
        {32, true, 6, false}, {200, false, 9, false},
    };
    for (const Switch& s : switches) {
        // The starting state is written straight into the bits, so a case does not lean on the
        // action it tests.
        if (s.before) {
            trigger_switches[s.number / 32] |= 1u << (s.number % 32);
        } else {
            trigger_switches[s.number / 32] &= ~(1u << (s.number % 32));
        }
        act({action(kSetSwitch, 0, 0, s.modifier, s.number)});
        EXPECT_EQ(switch_set(s.number), s.after) << "switch " << s.number << " modifier " << int(s.modifier);
    }
    // Eight words of 32 bits hold switches 0 to 255. Switch 256 would be bit 0 of a ninth word, so
    // the number has to be checked before the array is touched.
    const uint32_t before[8] = {trigger_switches[0], trigger_switches[1], trigger_switches[2],
                                trigger_switches[3], trigger_switches[4], trigger_switches[5],
                                trigger_switches[6], trigger_switches[7]};
    act({action(kSetSwitch, 0, 0, 4, 256), action(kSetSwitch, 0, 0, 4, 0xFFFFFFFFu)});
    EXPECT_TRUE(std::equal(before, before + 8, trigger_switches)) << "switches past 255 do nothing";

    // The count is compared with its value just before the action, so draws made earlier do not
    // matter. The switch's new state is not checked, as either one is right.
    const int32_t draws = get_random_call_count(57);
    act({action(kSetSwitch, 0, 0, 11, 9)});
    EXPECT_EQ(get_random_call_count(57), draws + 1) << "randomizing takes one synced number";
}

TEST_F(FlowActions, AWaitEndsInThePassAfterItsTimeAndAPlayersWaitsQueue) {
    // Both triggers belong to the same player and ask for the same 1,000 ms; the switches they set
    // afterwards tell which wait has ended.
    add({}, {action(kWait, 0, 0, 0, 0, 0, 1000), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
    add({}, {action(kWait, 0, 0, 0, 0, 0, 1000), action(kSetSwitch, 0, 0, 4, 100)});
    run_pass();
    EXPECT_NE(first_node(0)->trigger.flags & kTriggerRunning, 0u);
    // 1,000 ms are 24 frames of 42 ms; the timer's end asks for the pass of the next frame.
    const int frames = frames_until_probe(40);
    // 1000 / 42 is 23.8, so the time is up in frame 24; one frame either way is allowed for the
    // pass that follows the timer.
    EXPECT_GE(frames, 23);
    EXPECT_LE(frames, 25);
    EXPECT_FALSE(switch_set(100)) << "the second wait of the player starts only after the first";
    // The second wait needs its own 24 frames or so from here, and the limit of 60 keeps a wait
    // that never starts from hanging the test.
    for (int i = 0; i < 60 && !switch_set(100); ++i) {
        run_triggers(42);
    }
    EXPECT_TRUE(switch_set(100));
}

TEST_F(FlowActions, ATransmissionWaitsItsDurationInGameTimeAtAnyFrameLength) {
    // Duration 2,000 - 500 ms. The wait runs on the logic frames' milliseconds, never on the local
    // portrait, so a replay reaches the next action in the same logic frame as the game did.
    set_location(1, 0, 0, 64, 64);
    // The same wait is measured at two frame lengths: 1,500 ms take about 36 frames of 42 ms but
    // about 18 of 84 ms. A wait counted in frames would pass only one of them.
    for (uint32_t frame_ms : {42u, 84u}) {
        init_victory_state(false);
        // The last round's trigger must go, and the probe must be clear again, or the loop below
        // would stop at 0 frames.
        free_trigger_lists();
        // Modifier 9 takes the 500 from the duration of 2,000. Location 1 is the one set above; a
        // transmission without a location would not wait.
        add({}, {action(kTransmission, 0, 0, 9, 500, 1, 2000), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
        run_pass(frame_ms);
        int frames = 0;
        while (!switch_set(kProbeSwitch) && frames < 200) {
            run_triggers(frame_ms);
            ++frames;
        }
        // The tolerance is two frames of the length in use, 84 ms or 168 ms, because a wait can
        // end only on a frame's edge.
        EXPECT_NEAR(frames * static_cast<int>(frame_ms), 1500, 2 * static_cast<int>(frame_ms)) << frame_ms;
    }
    init_victory_state(false);
    act({action(kTransmission, 0, 0, 0, 0, 0, 2000), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
    EXPECT_TRUE(switch_set(kProbeSwitch)) << "location 0: finished at once";
}

TEST_F(FlowActions, APauseEndsWithItsTriggerAndNeverInMultiplayer) {
    // The short wait keeps the trigger running after the pause, so the paused state can be seen
    // before the trigger's end lifts it. No unpause action is in the list.
    add({},
        {action(kPauseGame), action(kWait, 0, 0, 0, 0, 0, 100), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
    run_pass();
    EXPECT_TRUE(game_paused);
    EXPECT_TRUE(trigger_paused_game);
    // 100 ms are over in the third frame of 42 ms, so ten frames leave ample room.
    EXPECT_GT(frames_until_probe(10), 0) << "a trigger pause lets the triggers run";
    EXPECT_FALSE(game_paused) << "resumed when the pausing trigger's actions end";
    EXPECT_FALSE(trigger_paused_game);

    // The flag is global and is put back by hand below; the check between is an EXPECT, so a
    // failure still reaches that line.
    multiplayer_game = true;
    act({action(kPauseGame)});
    EXPECT_FALSE(game_paused);
    multiplayer_game = false;

    act({action(kUnpauseGame)});  // nothing paused: nothing to resume
    EXPECT_FALSE(game_paused);
}

TEST_F(FlowActions, ASinglePlayerCentringWaitsForTheLocalViewsScroll) {
    set_location(2, 1000, 800, 1200, 1000);
    add({}, {action(kCenterView, 0, 0, 0, 0, 2), action(kSetSwitch, 0, 0, 4, kProbeSwitch)});
    run_pass();
    EXPECT_TRUE(scroll_animation_active());
    EXPECT_FALSE(switch_set(kProbeSwitch));
    // 40 frames are 1,680 ms.
    EXPECT_EQ(frames_until_probe(40), -1) << "no time limit: only the scroll's end finishes it";
    // The scroll's end on this copy is sent as a command; the wait ends only when the command runs, at the
    // frame its turn (or, in a replay, the recorded stream) gives.
    empty_turn_buffer();
    // The call only queues a command on this copy, and the queue was emptied first so that `sent`
    // holds nothing else.
    center_view_scroll_ended();  // what the scroll's end calls
    const std::vector<std::vector<uint8_t>> sent = queued_commands();
    empty_turn_buffer();  // the test runs the command itself, at a frame of its choosing
    ASSERT_EQ(sent.size(), 1u);
    // The command is its number alone, without data, which is why it is executed below with a
    // length of 1.
    EXPECT_EQ(sent[0], std::vector<uint8_t>{kCmdScrollEnded});
    EXPECT_EQ(frames_until_probe(5), -1) << "the scroll's end alone finishes nothing";
    // A command acts for the slot in the acting context, here slot 0, whose trigger is waiting.
    // The local context has to come back before the triggers run again.
    set_acting_context(0, 0, 0);
    execute_commands(sent[0].data(), 1, false);
    restore_local_context();
    EXPECT_GT(frames_until_probe(3), 0);
    // The scroll's end was announced by hand, so the animation itself is cleared here; otherwise
    // the last check of this test could see the old scroll instead of slot 1's.
    reset_scroll_animation();

    // Another human slot's view does not scroll on this copy: its centring finishes at once.
    trigger_switches[kProbeSwitch / 32] = 0;
    act({action(kCenterView, 0, 0, 0, 0, 2), action(kSetSwitch, 0, 0, 4, kProbeSwitch)}, 1);
    EXPECT_TRUE(switch_set(kProbeSwitch));
    EXPECT_FALSE(scroll_animation_active());
}

// The camera hears a trigger's centring once a run of the action, at the location's centre, and the view's
// scroll goes to the origin that centres it on the classic 640 x 400 view.
TEST_F(FlowActions, ACentringTellsTheCameraItsCentreAndScrollsToTheCentringOrigin) {
    // The origin depends on the view's size, so the test fixes it at 640 x 400 and keeps the real
    // values to put back.
    const int32_t kept_width  = screen_bitmap.width;
    const int32_t kept_height = game_view_height;
    screen_bitmap.width       = 640;
    game_view_height          = 400;
    int32_t x = -1, y = -1;
    {
        // The inner block bounds the watch's life, so it is gone before the scroll is reset and
        // the view's size restored.
        test_support::EventWatch<ScrollCentred, ScrollCentredPlace> watch(scroll_centred);
        EXPECT_TRUE(watch.filled(ScrollCentredPlace::camera));
        // A centre whose origin lies on the scroll's 8-pixel steps.
        set_location(2, 1020, 804, 1220, 1004);
        // The location runs from 1020 to 1220 and from 804 to 1004, so its centre is 1120, 904.
        add({}, {action(kCenterView, 0, 0, 0, 0, 2)});
        run_pass();
        EXPECT_EQ(watch.heard.size(), 1u);
        // The size is tested with EXPECT and the entry guarded by this if, rather than by an
        // ASSERT, which would leave the test before the screen's values are put back.
        if (!watch.heard.empty()) {
            EXPECT_EQ(watch.heard[0].place, ScrollCentredPlace::camera);
            EXPECT_EQ(watch.heard[0].event.x, 1120);
            EXPECT_EQ(watch.heard[0].event.y, 904);
        }
        // The target is read while the scroll is still running, as the reset below ends it.
        EXPECT_TRUE(get_scroll_animation_target(&x, &y));
    }
    reset_scroll_animation();
    screen_bitmap.width = kept_width;
    game_view_height    = kept_height;
    // Half the view's width and height are taken off the centre, giving 800 and 704, both
    // multiples of 8, so rounding to the scroll's steps changes nothing.
    EXPECT_EQ(x, 1120 - 320);
    EXPECT_EQ(y, 904 - 200);
}

TEST_F(FlowActions, AlliancesChangeTowardsTheGroupAndAlliesShareOneStatus) {
    // Slots 2 and 3 become players as well, so there is a second ally to change and one slot that
    // stays an enemy throughout.
    for (int s = 2; s < 4; ++s) {
        player_slots[s].type = kSlotHumanOccupied;
    }
    act({action(kAlliance, 13, 1)});
    EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "current_player names nobody here";
    // player_alliance_entry(a, b) is a's stance towards b, so the two directions are separate
    // entries and have to be checked apart.
    act({action(kAlliance, 1, 1)});
    EXPECT_EQ(*player_alliance_entry(0, 1), 1);
    EXPECT_EQ(*player_alliance_entry(1, 0), 0) << "only the current player's bytes change";
    // The action names slot 2 only, yet slot 1, allied with status 1 before, moves to 2 with it,
    // and so does slot 0's entry for itself.
    act({action(kAlliance, 2, 2)});
    EXPECT_EQ(*player_alliance_entry(0, 2), 2);
    EXPECT_EQ(*player_alliance_entry(0, 1), 2) << "every ally takes the new status";
    EXPECT_EQ(*player_alliance_entry(0, 0), 2);
    // Allies are at this point slots 1 and 2, so both fall to 0 in one action.
    act({action(kAlliance, kGroupAllies, 9)});
    EXPECT_EQ(*player_alliance_entry(0, 1), 0) << "an unknown status is enemy";
    EXPECT_EQ(*player_alliance_entry(0, 2), 0);
    EXPECT_EQ(*player_alliance_entry(0, 0), 2) << "never towards itself";
    // Slot 3 was never allied, so a status of 1 written by one of these group numbers would show
    // in its entry.
    for (uint32_t bad : {22u, 27u, 300u}) {
        act({action(kAlliance, bad, 1)});
        EXPECT_EQ(*player_alliance_entry(0, 3), 0) << bad;
    }
}

// Allied, a player's attackers drop their targets among the new ally's units; a unit whose target is no
// attack's keeps it.
TEST_F(FlowActions, AnAllianceEndsTheAttacksOnTheNewAllyButNotTheOtherOrders) {
    CUnit* soldier = create_unit(unit_scene::kSoldier, 300, 300, 0);
    CUnit* worker  = create_unit(unit_scene::kWorker, 330, 300, 0);
    CUnit* target  = create_unit(unit_scene::kSoldier, 400, 300, 1);
    CUnit* enemy   = create_unit(unit_scene::kSoldier, 400, 400, 2);
    CUnit* guard   = create_unit(unit_scene::kSoldier, 300, 400, 0);
    // The pointers are dereferenced below, so a unit that could not be created must end the test
    // here.
    ASSERT_TRUE(soldier && worker && target && enemy && guard);
    // The outcome hangs on this difference between the two unit types; if it did not hold, the
    // checks below would prove nothing about it.
    ASSERT_TRUE(type_targets_to_attack(soldier));
    ASSERT_FALSE(type_targets_to_attack(worker));
    soldier->order_target_unit = target;
    soldier->auto_target       = target;
    worker->order_target_unit  = target;
    // The guard attacks too, but a unit of player 2, so it shows that only targets owned by the
    // new ally are dropped.
    guard->order_target_unit   = enemy;
    act({action(kAlliance, 1, 1)});
    EXPECT_EQ(soldier->order_target_unit, nullptr) << "the attack on the new ally ends";
    EXPECT_EQ(soldier->auto_target, nullptr);
    EXPECT_EQ(worker->order_target_unit, target) << "a worker's target is no attack";
    EXPECT_EQ(guard->order_target_unit, enemy) << "player 2 is still an enemy";
}

TEST_F(FlowActions, TextsObjectivesAndTheNextScenario) {
    // The name has 19 + 11 = 30 plain bytes, then a two-byte character, then more text. "end" is a
    // literal of its own because its e is a hex digit and would be read as part of the \xA9
    // escape.
    const std::string          long_name = "Emberfall Approach " + std::string(11, 'x') + "\xC3\xA9" + "end";
    // Actions name strings by number from 1: 1 is the objective and 2 the long name.
    const std::vector<uint8_t> strings   = fixture::map_string_block({"Hold the ridge", long_name});
    ASSERT_TRUE(store_map_strings(strings.data(), static_cast<uint32_t>(strings.size()), kMapStringsClassic));
    TriggerAction objectives = action(kObjectives);
    objectives.text          = 1;
    act({objectives}, 1);
    // What is kept is the string's number, not its text, and 0 stands for no objective, which is
    // also the answer for a slot out of range such as 200.
    EXPECT_EQ(mission_objective_text(1), 1u);
    EXPECT_EQ(mission_objective_text(0), 0u);
    EXPECT_EQ(mission_objective_text(200), 0u);

    TriggerAction next = action(kNextScenario);
    next.text          = 2;
    act({next});
    // 30 bytes fit; the two-byte character would reach byte 32, so the name stops before it.
    EXPECT_EQ(std::string(next_scenario_name()), long_name.substr(0, 30));
    // The long name is still stored from the action before, so an empty result shows that it was
    // replaced and not just left alone.
    next.text = 40;  // no such string: an empty name
    act({next});
    EXPECT_EQ(std::string(next_scenario_name()), "");

    EXPECT_EQ(text_display_time(nullptr), 0u);
    EXPECT_EQ(text_display_time(""), 0u);
    // The time is not in proportion to the length: 14 characters get 4,000 ms and 100 get only
    // 5,000, while an empty or null text gets none.
    EXPECT_EQ(text_display_time("Hold the ridge"), 4000u);
    EXPECT_EQ(text_display_time(std::string(100, 'a').c_str()), 5000u);
    // The strings are global, so they are freed for the tests that follow.
    free_map_strings();
}

// A display text or a transmission shows its line only with the subtitles option on, unless the action's
// always-display bit asks for it; the transmission waits its time either way.
TEST_F(FlowActions, TextsShowWithTheSubtitlesOptionOrTheirAlwaysDisplayBit) {
    const std::vector<uint8_t> strings = fixture::map_string_block({"Hold the ridge"});
    ASSERT_TRUE(store_map_strings(strings.data(), static_cast<uint32_t>(strings.size()), kMapStringsClassic));
    set_location(1, 0, 0, 64, 64);
    // The listener is a lambda without captures, so it can reach the list only if that has static
    // storage. It therefore outlives the test and is cleared before each case.
    static std::vector<std::string> shown;
    // listen hands back the listener that held the place, which is kept here and put back at the
    // end.
    const auto                      heard = player_message_given.listen(
                             PlayerMessageGivenPlace::console, [](const PlayerMessageGiven& message, void*) {
            if (message.kind == PlayerMessageGiven::Kind::text_line) {
                shown.push_back(message.text);
            }
        });
    const uint32_t kept_flags = classic_options.flags;
    struct Case {
        const char* name;
        uint8_t     type;
        bool        option;
        bool        always;
        bool        shows;
    };
    const Case cases[] = {
        {"a display text, the option off", kDisplayText, false, false, false},
        {"a display text, the option on", kDisplayText, true, false, true},
        {"a display text always displayed", kDisplayText, false, true, true},
        {"a transmission, the option off", kTransmission, false, false, false},
        {"a transmission, the option on", kTransmission, true, false, true},
        {"a transmission always displayed", kTransmission, false, true, true},
    };
    for (const Case& c : cases) {
        // Only the subtitles bit is changed; the other options stay as they were.
        classic_options.flags =
            c.option ? kept_flags | kOptionTransmissionTexts : kept_flags & ~kOptionTransmissionTexts;
        EXPECT_EQ(subtitles_enabled(), c.option) << c.name;
        init_victory_state(false);
        // The transmission gets location 1 and a duration of 500 with nothing taken off, so it
        // really starts instead of finishing at once.
        TriggerAction a =
            c.type == kTransmission ? action(kTransmission, 0, 0, 9, 0, 1, 500) : action(kDisplayText);
        a.text  = 1;
        // Bit 4 of the action's flags is the always-display bit.
        a.flags = c.always ? 4 : 0;
        shown.clear();
        act({a});
        // The whole list is compared, so a line shown twice fails as well as one that is missing.
        EXPECT_EQ(shown, c.shows ? std::vector<std::string>{"Hold the ridge"} : std::vector<std::string>{})
            << c.name;
    }
    classic_options.flags = kept_flags;
    player_message_given.listen(PlayerMessageGivenPlace::console, heard);
    free_map_strings();
}

TEST_F(FlowActions, TriggerFlagsAndTimerPauses) {
    // None of these actions waits, so a single pass runs through the whole list and finishes the
    // trigger.
    add({}, {action(kPreserve), action(kNoSkip), action(kPauseTimer), action(kComment)});
    run_pass();
    const Trigger& t = first_node(0)->trigger;
    EXPECT_EQ(t.flags & kTriggerDone, 0u) << "a preserved trigger re-arms";
    // The index is back at the first action, so the next run starts the list from its beginning.
    EXPECT_EQ(t.current_action, 0);
    EXPECT_TRUE(countdown_paused);
    act({action(kUnpauseTimer)});
    EXPECT_FALSE(countdown_paused);
}

}  // namespace
