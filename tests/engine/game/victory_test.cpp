// The trigger records, lists and runner, and the settling of the game's end, over routines of the test's
// own in the condition and action tables: what the runner does with a condition's answer and an action's
// finish or wait, whatever the routine is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/victory.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/net/net_slots.h"
#include "engine/scenario/scenario_events.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/event_watch.h"
#include "tests/support/temp_folder.h"

namespace {

// Test routines: condition 22 answers `condition_answer`; action 47 records the current player and
// finishes; action 4 waits `wait_passes` passes before it finishes; action 1 sets victory.
bool             condition_answer = true;
// Counts the times the condition is asked, which is how the tests see that a pass ran.
int              condition_calls  = 0;
// An entry is the player times 100 plus the action's number, so 105 is action number 5 run for
// slot 1.
std::vector<int> action_log;
int              wait_passes = 0;

int test_condition(TriggerCondition*) {
    // Counted before the answer is chosen, so a pass whose condition is not met is seen as well.
    ++condition_calls;
    return condition_answer ? 1 : 0;
}

int test_record(TriggerAction* action) {
    action_log.push_back(trigger_current_player() * 100 + static_cast<int>(action->number));
    return 1;
}

// Returning 0 tells the runner that the action is not finished: the trigger stays at this action
// and calls it again in the next pass. The started flag is set while it waits and cleared at the
// end, so a later run starts afresh.
int test_wait(TriggerAction* action) {
    if (wait_passes > 0) {
        --wait_passes;
        action->flags |= kActionStarted;
        return 0;
    }
    action->flags &= ~kActionStarted;
    return 1;
}

// Sets the outcome of this pass for the current player. The final one is settled from all the
// players' pass outcomes, which is why victory for everybody can end as a draw.
int test_victory(TriggerAction*) {
    set_pass_outcome(trigger_current_player(), kOutcomeVictory);
    return 1;
}

int test_defeat(TriggerAction*) {
    set_pass_outcome(trigger_current_player(), kOutcomeDefeat);
    return 1;
}

// The call names no trigger; it applies to the one being run, so it works only from inside an
// action.
int test_preserve(TriggerAction*) {
    trigger_set_preserved();
    return 1;
}

// The zeroed record has no conditions, which counts as met, and no actions. A number in the list
// is a slot or one of the group numbers, such as 17 for all players or 18 for force 1.
Trigger make_trigger(std::initializer_list<int> players) {
    Trigger t;
    std::memset(&t, 0, sizeof t);
    for (int p : players) {
        t.player_bytes[p] = 1;
    }
    return t;
}

// The caller picks the place in the list, so actions run in the order of "at" and not in the order
// of the calls.
void add_action(Trigger& t, int at, uint8_t type, uint32_t number = 0) {
    t.actions[at].type   = type;
    t.actions[at].number = number;
}

// The routine tables, slots, lists and game settings are globals of the engine. SetUp gives each
// test the same start: slot 0 a human, slot 1 a computer, both enemies, in a single-player game.
class Triggers : public ::testing::Test {
protected:
    TriggerConditionFn saved_conditions[kConditionKinds];
    TriggerActionFn    saved_actions[kActionKinds];

    void SetUp() override {
        // The whole tables are saved, so a test may replace further entries, as GroupExpansion
        // does with action 47, and TearDown still puts them back.
        std::memcpy(saved_conditions, trigger_condition_routines, sizeof saved_conditions);
        std::memcpy(saved_actions, trigger_action_routines, sizeof saved_actions);
        trigger_condition_routines[22] = test_condition;
        trigger_action_routines[47]    = test_record;
        trigger_action_routines[4]     = test_wait;
        trigger_action_routines[1]     = test_victory;
        trigger_action_routines[2]     = test_defeat;
        trigger_action_routines[3]     = test_preserve;
        condition_answer               = true;
        condition_calls                = 0;
        action_log.clear();
        wait_passes = 0;
        std::memset(player_slots, 0, sizeof player_slots);
        std::memset(team_leaders, 255, sizeof team_leaders);
        game_settings            = {};
        multiplayer_game         = false;
        extended_players_enabled = false;
        game_paused              = false;
        local_player_slot        = 0;
        // The slots are filled before the lists are emptied and the victory state begun. A test
        // that starts a second game within itself repeats these steps.
        seat({kSlotHumanOccupied, kSlotComputerGame});
        free_trigger_lists();
        init_victory_state(false);
    }
    void TearDown() override {
        // The lists outlive the fixture, so triggers left in them would run in the next test.
        free_trigger_lists();
        std::memcpy(trigger_condition_routines, saved_conditions, sizeof saved_conditions);
        std::memcpy(trigger_action_routines, saved_actions, sizeof saved_actions);
        std::memset(player_slots, 0, sizeof player_slots);
    }
    // Fills slots from 0 upward and clears the others. A forces list that is shorter than the
    // types, or left out, leaves the remaining slots in force 0.
    static void seat(std::initializer_list<uint8_t> types, std::initializer_list<uint8_t> forces = {}) {
        std::memset(player_slots, 0, sizeof player_slots);
        int n = 0;
        for (uint8_t type : types) {
            player_slots[n].slot_id = n;
            player_slots[n].type    = type;
            ++n;
        }
        // Counting starts over, so the forces go to the same slots as the types.
        n = 0;
        for (uint8_t force : forces) {
            player_slots[n++].force = force;
        }
        // Each slot gets 2 toward itself and 0 toward the others, so nobody is allied. This
        // overwrites earlier alliances, so a test must set its own after calling seat().
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                *player_alliance_entry(a, b) = a == b ? 2 : 0;
            }
        }
    }
    // Runs frames of 42 ms; returns how many of them ran a pass (seen through condition calls of a
    // trigger that is always armed).
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            run_triggers(42);
        }
    }
};

// Triggers are read from a map section as raw bytes, so a field that moved would be misread
// without any error. A condition takes 20 bytes and the actions start at 320; an action takes 32,
// and 64 of them end at 320 + 2048 = 2368, where the flags stand. The last byte, 2399, holds the
// current action.
TEST_F(Triggers, RecordLayoutIsTheStoredOne) {
    Trigger t             = make_trigger({});
    t.conditions[1].type  = 22;
    t.actions[2].modifier = 7;
    t.current_action      = 64;
    t.flags               = kTriggerPreserved;
    const auto* bytes     = reinterpret_cast<const uint8_t*>(&t);
    EXPECT_EQ(bytes[20 + 15], 22);
    EXPECT_EQ(bytes[320 + 2 * 32 + 27], 7);
    EXPECT_EQ(bytes[2368], kTriggerPreserved);
    EXPECT_EQ(bytes[2399], 64);
}

TEST_F(Triggers, DistributionFollowsThePlayerBytes) {
    // Slot 3 belongs to force 1 but is inactive, so it shows whether a force is narrowed to the
    // slots that play.
    seat({kSlotHumanOccupied, kSlotComputerGame, kSlotHumanOccupied, kSlotInactive}, {1, 2, 1, 1});
    struct Case {
        std::initializer_list<int> bytes;
        int                        counts[4];
    };
    // In the first case byte 0 gives slot 0 one copy and byte 17 gives slots 0, 1 and 2 one each,
    // which makes 2, 1, 1. The last case names groups that get no copies here, although 13 to 16
    // and 26 do expand for a current player in GroupExpansion.
    const Case cases[] = {
        {{0, 17}, {2, 1, 1, 0}},  // a slot and all_players: two copies for slot 0
        {{18}, {1, 0, 1, 0}},     // force 1: its competitors only, not the empty slot 3
        {{19}, {0, 1, 0, 0}},
        {{3}, {0, 0, 0, 0}},  // a slot that is no competitor
        {{13, 14, 15, 16, 22, 26}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        free_trigger_lists();
        Trigger t = make_trigger(c.bytes);
        // The answer is 1 even when no slot receives a copy; the counts below are what tells the
        // cases apart.
        EXPECT_EQ(add_trigger_for_players(&t), 1);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(count_player_triggers(slot), c.counts[slot]) << "slot " << slot;
        }
    }
}

TEST_F(Triggers, GroupExpansion) {
    seat({kSlotHumanOccupied, kSlotComputerGame, kSlotHumanOccupied, kSlotComputerGame}, {1, 2, 1, 2});
    *player_alliance_entry(0, 2) = 2;  // allied victory toward 2, both ways
    *player_alliance_entry(2, 0) = 2;
    *player_alliance_entry(0, 3) = 1;  // allied toward 3, one way
    struct Case {
        uint32_t              value;
        std::vector<uint32_t> members;
    };
    // Seen from slot 0, the current player: 13 is itself, 14 its enemy, 15 the ally with allied
    // victory both ways, and 16 the one-way ally. That one-way ally is also in 26 beside the
    // enemy, as it shares no victory. Forces 1 and 2 are 18 and 19. A number that is no group
    // stands for itself, and kConcreteSlotBit is stripped to leave the slot number.
    const Case cases[] = {
        {13, {0}},
        {14, {1}},
        {15, {2}},
        {16, {3}},
        {17, {0, 1, 2, 3, 8, 9, 10, 11}},
        {18, {0, 2}},
        {19, {1, 3}},
        {20, {}},
        {23, {}},
        {26, {1, 3}},
        {5, {5}},
        {12, {12}},
        {300, {300}},
        {kConcreteSlotBit | 40, {40}},
    };
    // The groups expand for the current player, so the expansion runs inside a pass, in slot 0's trigger.
    static std::vector<std::vector<uint32_t>> expanded;
    // The action table holds plain function pointers, so the lambda below cannot capture anything;
    // static variables are what it can still reach.
    static std::vector<uint32_t>              values;
    // Statics keep their contents if the test is repeated in one process, so both are emptied
    // first.
    expanded.clear();
    values.clear();
    for (const Case& c : cases) {
        values.push_back(c.value);
    }
    trigger_action_routines[47] = [](TriggerAction*) {
        for (uint32_t value : values) {
            uint32_t  members[kMaxGroupMembers];
            const int n = expand_player_group(value, members);
            // The return value says how many entries of the array were filled; the rest are unset.
            expanded.emplace_back(members, members + n);
        }
        return 1;
    };
    Trigger t = make_trigger({0});
    add_action(t, 0, 47);
    add_trigger_for_players(&t);
    frames(2);
    // Checked before the loop indexes both lists together. It would also catch an action that ran
    // twice or not at all.
    ASSERT_EQ(expanded.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(expanded[i], cases[i].members) << "value " << cases[i].value;
    }
}

TEST_F(Triggers, PassesRunEvery31stFrameFromTheSecond) {
    Trigger t            = make_trigger({0});
    t.conditions[0].type = 22;
    // An unmet condition keeps the trigger waiting, so it is asked once in each pass and the calls
    // count the passes.
    condition_answer     = false;
    add_trigger_for_players(&t);
    run_triggers(42);
    EXPECT_EQ(condition_calls, 0);
    run_triggers(42);
    EXPECT_EQ(condition_calls, 1);
    // The first pass came in the second frame. Thirty more frames bring none, and the 31st brings
    // the next.
    frames(30);
    EXPECT_EQ(condition_calls, 1);
    frames(1);
    EXPECT_EQ(condition_calls, 2);
    // A request does not run the pass at once, nor in the next frame, but in the one after, as at
    // the start of a game.
    request_trigger_pass();
    frames(1);
    EXPECT_EQ(condition_calls, 2);
    frames(1);
    EXPECT_EQ(condition_calls, 3);
}

TEST_F(Triggers, ConditionsAndActions) {
    struct Case {
        const char*      what;
        bool             answer;
        bool             first_disabled;  // condition 0 disabled, condition 1 the test condition
        bool             empty;           // no conditions at all
        std::vector<int> log;
    };
    const Case cases[] = {
        {"met", true, false, false, {1, 2}},
        {"not met", false, false, false, {}},
        {"no conditions", false, false, true, {1, 2}},
        {"a disabled condition is skipped", false, true, false, {}},
    };
    for (const Case& c : cases) {
        free_trigger_lists();
        // Starting the state over also starts the pass count over, so frames(2) reaches a pass in
        // each case.
        init_victory_state(false);
        action_log.clear();
        condition_answer = c.answer;
        Trigger t        = make_trigger({0});
        if (c.first_disabled) {
            t.conditions[0].type  = 23;  // left as the not-built routine: would answer false
            t.conditions[0].flags = kConditionDisabled;
            t.conditions[1].type  = 22;
        } else if (!c.empty) {
            t.conditions[0].type = 22;
        }
        add_action(t, 0, 47, 1);
        add_action(t, 1, 47, 99);
        // Number 99 must be absent from the log, while number 2 after it is present: a disabled
        // action is passed over and does not stop the list.
        t.actions[1].flags = kActionDisabled;
        add_action(t, 2, 47, 2);
        add_trigger_for_players(&t);
        frames(2);
        EXPECT_EQ(action_log, c.log) << c.what;
        if (!c.log.empty()) {
            // The flag is read from the list, which holds its own copy of the trigger; t is not
            // changed by the run. A trigger that is not preserved is marked done after its last
            // action.
            EXPECT_NE(trigger_list_of(0)->head->trigger.flags & kTriggerDone, 0u) << c.what;
        }
    }
}

TEST_F(Triggers, WaitingActionResumesWithoutTestingAgain) {
    Trigger t            = make_trigger({0});
    t.conditions[0].type = 22;
    add_action(t, 0, 47, 1);
    add_action(t, 1, 4);
    add_action(t, 2, 47, 2);
    add_trigger_for_players(&t);
    // Two passes wait and the third finishes. Passes fall in frames 2, 33 and 64, so number 1 is
    // logged in frame 2 and number 2 not before frame 64.
    wait_passes = 2;
    frames(2);
    EXPECT_EQ(action_log, std::vector<int>({1}));
    // The reference stays good to the end of the test, because a trigger that is done keeps its
    // place in the list and is only marked.
    const Trigger& kept = trigger_list_of(0)->head->trigger;
    EXPECT_EQ(kept.current_action, 1);
    EXPECT_NE(kept.flags & kTriggerRunning, 0u);
    condition_answer = false;  // no longer met: the running trigger goes on all the same
    frames(31);
    // Still one call: a running trigger goes straight to its current action and does not ask its
    // conditions again.
    EXPECT_EQ(condition_calls, 1);
    EXPECT_EQ(action_log, std::vector<int>({1}));
    frames(31);
    EXPECT_EQ(action_log, std::vector<int>({1, 2}));
    EXPECT_EQ(condition_calls, 1);
    EXPECT_NE(kept.flags & kTriggerDone, 0u);
}

TEST_F(Triggers, PreservedTriggerRunsInEveryPass) {
    Trigger t = make_trigger({0, 1});
    add_action(t, 0, 47, 5);
    add_action(t, 1, 3);
    add_trigger_for_players(&t);
    // Frames 2, 33 and 64 give three passes. Without the preserve action the log would end after
    // 5, 105.
    frames(2 + 31 + 31);
    // Competitor order, then section order: slot 0's copy, then slot 1's, in each pass.
    EXPECT_EQ(action_log, std::vector<int>({5, 105, 5, 105, 5, 105}));
}

TEST_F(Triggers, VictoryDefeatsTheOthersAndAllVictoryIsADraw) {
    seat({kSlotHumanOccupied, kSlotComputerGame, kSlotComputerGame});
    init_victory_state(false);
    // Slot 0 alone has a trigger. The two defeats below come from the settling, not from an
    // action.
    Trigger win = make_trigger({0});
    add_action(win, 0, 1);
    add_trigger_for_players(&win);
    frames(2);
    EXPECT_EQ(get_game_outcome(0), kOutcomeVictory);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDefeat);
    EXPECT_EQ(get_game_outcome(2), kOutcomeDefeat);
    // Defeated players are out of the game: their slots change to the out-of-game types.
    EXPECT_EQ(player_slots[1].type, kSlotComputerOut);

    // The first game turned the losers' slots into out-of-game types, so the players must be
    // seated again before a second one.
    seat({kSlotHumanOccupied, kSlotComputerGame});
    free_trigger_lists();
    init_victory_state(false);
    // Group 17 gives each competitor a copy, so both win in the same pass. With nobody left to
    // lose, the outcome is a draw for both.
    Trigger all = make_trigger({17});
    add_action(all, 0, 1);
    add_trigger_for_players(&all);
    frames(2);
    EXPECT_EQ(get_game_outcome(0), kOutcomeDraw);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDraw);
}

TEST_F(Triggers, MultiplayerDefeatFreesTheList) {
    multiplayer_game = true;
    Trigger lose     = make_trigger({1});
    add_action(lose, 0, 2);
    add_trigger_for_players(&lose);
    // This second trigger never sets an outcome. It is here to show that the defeat empties the
    // whole list and not just the trigger that caused it.
    Trigger more = make_trigger({1});
    add_action(more, 0, 47);
    add_trigger_for_players(&more);
    frames(2);
    EXPECT_EQ(get_game_outcome(1), kOutcomeDefeat);
    EXPECT_EQ(count_player_triggers(1), 0);
    // Here the defeat of slot 1 does not by itself give slot 0 a victory, though no other player
    // is left.
    EXPECT_EQ(get_game_outcome(0), kOutcomeNone);
    multiplayer_game = false;
}

TEST_F(Triggers, SectionsAreCheckedBeforeUse) {
    std::vector<uint8_t> body(2 * kTriggerSize, 0);
    // Byte 2372 is where the 27 player bytes begin, right after the flags at 2368, so + 1 is slot
    // 1.
    body[2372]                    = 1;  // first trigger: slot 0
    body[kTriggerSize + 2372 + 1] = 1;  // second: slot 1
    EXPECT_TRUE(read_triggers_section(body.data(), static_cast<uint32_t>(body.size())));
    EXPECT_EQ(count_player_triggers(0), 1);
    EXPECT_EQ(count_player_triggers(1), 1);
    // One byte more and the size is no longer a multiple of the record. The section is refused,
    // and the count below still reads 1, so the triggers already read are left as they were. An
    // empty section is accepted.
    body.push_back(0);
    EXPECT_FALSE(read_triggers_section(body.data(), static_cast<uint32_t>(body.size())));
    EXPECT_EQ(count_player_triggers(0), 1);
    EXPECT_TRUE(read_triggers_section(body.data(), 0));

    struct Vqte {
        uint32_t version, count, size;
        bool     accepted;
    };
    // A section needs 8 bytes of header and 8 for each entry: two entries take 24, and 23 is one
    // short. Versions other than 1 are refused. For the last form 8 * 0x20000000 is 2^32, so a
    // 32-bit sum would match the size of 8 and let a huge count through.
    const Vqte forms[] = {
        {1, 2, 24, true},           {1, 0, 8, true}, {2, 0, 8, false}, {1, 2, 23, false},
        {1, 0x20000000u, 8, false},  // 8 n + 8 wraps to 8 in 32 bits
    };
    // The map's reader checks the extended masks' section and tells the game of the ones it accepts, once.
    test_support::EventWatch<MapExtendedTriggerMasksRead, MapExtendedTriggerMasksReadPlace> masks(
        map_extended_trigger_masks_read);
    EXPECT_TRUE(masks.filled(MapExtendedTriggerMasksReadPlace::game));
    for (const Vqte& f : forms) {
        // The buffer is 8 bytes longer than the section, so the reader has to judge by the size it
        // is given and not by where the data ends.
        std::vector<uint8_t> v(f.size + 8, 0);
        std::memcpy(v.data(), &f.version, 4);
        std::memcpy(v.data() + 4, &f.count, 4);
        const ScenarioSectionRef ref{v.data() + v.size(), v.data(), section_tag("VQTE"), f.size};
        // Taken before the call, so that the check sees one new event for an accepted section and
        // none for a refused one. A count of 0 is accepted and told too.
        const size_t             heard = masks.heard.size();
        EXPECT_EQ(read_map_vqte(&ref, f.size, nullptr), f.accepted ? 1 : 0) << f.count;
        ASSERT_EQ(masks.heard.size(), heard + (f.accepted ? 1 : 0)) << f.count;
        if (f.accepted) {
            EXPECT_EQ(masks.heard.back().event.count, f.count);
        }
    }
    // Seven bytes cannot hold the header, so the section must be refused before the count is read.
    uint8_t                  short_one[7] = {1};
    const ScenarioSectionRef ref{short_one + sizeof short_one, short_one, section_tag("VQTE"),
                                 sizeof short_one};
    EXPECT_EQ(read_map_vqte(&ref, sizeof short_one, nullptr), 0);
    // The accepted masks are kept outside the fixture and would otherwise reach the next test.
    clear_extended_trigger_masks();
}

TEST_F(Triggers, UnknownIdsAreRefusedAndLogged) {
    Trigger t = make_trigger({0});
    // An unknown action is passed over and the list goes on, so number 3 is still logged. An
    // unknown condition counts as not met, so number 4 of the second trigger is not.
    add_action(t, 0, 200);
    add_action(t, 1, 47, 3);
    add_trigger_for_players(&t);
    Trigger never            = make_trigger({0});
    never.conditions[0].type = 99;
    add_action(never, 0, 47, 4);
    add_trigger_for_players(&never);
    // The count is not started over for this test, so the checks compare it with the value found
    // here.
    const uint32_t before = trigger_refusal_count();
    frames(2);
    EXPECT_EQ(action_log, std::vector<int>({3}));
    EXPECT_GE(trigger_refusal_count(), before + 2);
    EXPECT_NE(std::string(last_trigger_refusal()).find("unknown"), std::string::npos);

    // Told once per id in a game, whatever the passes; the next game's triggers are told again.
    const uint32_t told = trigger_refusal_count();
    // These frames bring two more passes, in frames 33 and 64, and the unknown condition is met
    // with again in both. Without the memory of ids already told, the count would grow.
    frames(64);
    EXPECT_EQ(trigger_refusal_count(), told);
    free_trigger_lists();
    add_trigger_for_players(&never);
    // 66 frames have run and the passes came in 2, 33 and 64, so the next is in frame 95, within
    // these 31. Freeing the lists made the runner forget what it had told but did not move the
    // passes.
    frames(31);  // a pass every 31st frame
    EXPECT_EQ(trigger_refusal_count(), told + 1);
    EXPECT_NE(std::string(last_trigger_refusal()).find("condition 99 is unknown"), std::string::npos);
}

TEST_F(Triggers, ClocksAndWaits) {
    // The console's countdown hears each second's text once, and once that the countdown ended.
    test_support::EventWatch<CountdownChanged, CountdownChangedPlace> shown(countdown_changed);
    EXPECT_TRUE(shown.filled(CountdownChangedPlace::console));
    // The elapsed seconds and the countdown move every 16th frame.
    countdown_seconds = 3601;
    // Sixteen frames are one second of the game's clock. The countdown goes from 3601 to 3600, the
    // point where the text still needs its hours.
    frames(16);
    EXPECT_EQ(elapsed_game_seconds, 1u);
    EXPECT_EQ(countdown_seconds, 3600u);
    ASSERT_NE(countdown_timer_text(), nullptr);
    EXPECT_STREQ(countdown_timer_text(), "1:00:00");
    ASSERT_EQ(shown.heard.size(), 1u);
    EXPECT_TRUE(shown.heard[0].event.shown);
    EXPECT_STREQ(shown.heard[0].event.text, "1:00:00");
    // At 0 the timer is still shown, as "0:00", for one more second. The text goes away at the
    // next step, and a last event with no text tells the console.
    countdown_seconds = 1;
    frames(16);
    EXPECT_EQ(countdown_seconds, 0u);
    ASSERT_NE(countdown_timer_text(), nullptr);
    EXPECT_STREQ(countdown_timer_text(), "0:00");
    ASSERT_EQ(shown.heard.size(), 2u);
    EXPECT_TRUE(shown.heard[1].event.shown);
    EXPECT_STREQ(shown.heard[1].event.text, "0:00");
    frames(16);
    EXPECT_EQ(countdown_timer_text(), nullptr);
    ASSERT_EQ(shown.heard.size(), 3u);
    EXPECT_FALSE(shown.heard[2].event.shown) << "the countdown ended";
    EXPECT_EQ(shown.heard[2].event.text, nullptr);
    countdown_seconds = 10;
    // The pause holds the countdown at its value; reaching 10 again after 16 frames shows that no
    // second was taken off.
    countdown_paused  = true;
    frames(16);
    EXPECT_EQ(countdown_seconds, 10u);

    // A wait of 100 ms ends in the third frame of 42 ms; an unlimited one only through end_player_wait.
    start_player_wait(1, 100);
    frames(2);
    EXPECT_TRUE(player_wait_active(1));
    frames(1);
    EXPECT_FALSE(player_wait_active(1));
    start_player_wait(0, kWaitUnlimited);
    // 100 frames of 42 ms are 4200 ms, far more than the limited wait above, yet this one is still
    // active.
    frames(100);
    EXPECT_TRUE(player_wait_active(0));
    end_player_wait();
    EXPECT_FALSE(player_wait_active(0));
}

// Escape skips each running trigger of the local player that may be skipped, and the console hears of each
// once (its transmission ends, its lines clear); one that may not be skipped, one not running, or a
// multiplayer game's, tells nothing.
TEST_F(Triggers, ASkippedTriggerIsToldOnceForEachOneSkipped) {
    test_support::EventWatch<TriggerSkipped, TriggerSkippedPlace> skipped(trigger_skipped);
    EXPECT_TRUE(skipped.filled(TriggerSkippedPlace::console));
    // The mission index decides whether a skip is allowed and is not part of what the fixture puts
    // back, so the test keeps it and restores it at the end.
    const uint16_t kept_mission = current_mission_index;
    current_mission_index       = 0;  // a mission's triggers (32 and up are no campaign's)
    struct Case {
        const char* what;
        uint32_t    flags;
        bool        told;
    };
    const Case cases[] = {
        {"running", kTriggerRunning, true},
        {"running, not to be skipped", kTriggerRunning | kTriggerNoSkip, false},
        {"not running", 0, false},
    };
    for (const Case& c : cases) {
        free_trigger_lists();
        Trigger t = make_trigger({0});
        add_trigger_for_players(&t);
        ASSERT_NE(trigger_list_of(0)->head, nullptr) << c.what;
        // The flags are written straight into the list's copy and no pass is run, so the state
        // under test is exactly the one in the case.
        trigger_list_of(0)->head->trigger.flags = c.flags;
        skipped.heard.clear();
        skip_cinematic_triggers();
        ASSERT_EQ(skipped.heard.size(), c.told ? 1u : 0u) << c.what;
        // The skipping mark and the event go together: the trigger carries the mark exactly where
        // the console was told.
        EXPECT_EQ((trigger_list_of(0)->head->trigger.flags & kTriggerSkipping) != 0, c.told) << c.what;
        if (c.told) {
            EXPECT_EQ(skipped.heard[0].event.player, 0) << c.what;
        }
    }
    free_trigger_lists();
    Trigger first  = make_trigger({0});
    Trigger second = make_trigger({0});
    add_trigger_for_players(&first);
    add_trigger_for_players(&second);
    for (TriggerNode* node = trigger_list_of(0)->head; node != nullptr; node = node->next) {
        node->trigger.flags = kTriggerRunning;
    }
    skipped.heard.clear();
    // The multiplayer call comes first, while both triggers are still unmarked. The same two then
    // give their events in the single-player call, so the silence came from the game's kind and
    // not from the triggers.
    multiplayer_game = true;
    skip_cinematic_triggers();
    EXPECT_TRUE(skipped.heard.empty()) << "a multiplayer game skips nothing";
    multiplayer_game = false;
    skip_cinematic_triggers();
    EXPECT_EQ(skipped.heard.size(), 2u) << "two running triggers, told once each";
    current_mission_index = kept_mission;
}

TEST_F(Triggers, SavedChunkComesBackWholeAndADamagedOneChangesNothing) {
    test_support::TempFolder tmp;
    Trigger                  a = make_trigger({0});
    add_action(a, 0, 47, 7);
    a.flags          = kTriggerRunning;
    a.current_action = 3;
    // Slot 0 ends up with a and then b, and slot 1 with b: three stored triggers for two records.
    Trigger b        = make_trigger({1, 0});
    add_action(b, 0, 47, 8);
    add_trigger_for_players(&a);
    add_trigger_for_players(&b);
    // The table of unit properties is saved in the same chunk, so one odd byte in it serves as its
    // trace.
    get_unit_properties_table()[5] = 0x5A;
    const std::string path         = tmp / "trig.chunk";
    FILE*             out          = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(save_triggers(out));
    std::fclose(out);

    // Lists and table are cleared first, so whatever is found after the load came from the file. A
    // trigger comes back in the middle of its run, with its flag and current action, and in the
    // old order, with b at the tail.
    free_trigger_lists();
    get_unit_properties_table()[5] = 0;
    FILE* in                       = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(load_triggers(in));
    std::fclose(in);
    ASSERT_EQ(count_player_triggers(0), 2);
    ASSERT_EQ(count_player_triggers(1), 1);
    const Trigger& first = trigger_list_of(0)->head->trigger;
    EXPECT_EQ(first.current_action, 3);
    EXPECT_EQ(first.flags, kTriggerRunning);
    EXPECT_EQ(trigger_list_of(0)->tail->trigger.actions[0].number, 8u);
    EXPECT_EQ(get_unit_properties_table()[5], 0x5A);

    // A stored total below the counts, and a file cut short: refused, nothing replaced.
    std::vector<uint8_t> bytes;
    in = std::fopen(path.c_str(), "rb");
    for (int c; (c = std::fgetc(in)) != EOF;) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    std::fclose(in);
    // Three damaged files: a wrong total, one that ends 9 bytes early, and one with nothing in it.
    std::vector<std::vector<uint8_t>> damaged = {
        bytes, std::vector<uint8_t>(bytes.begin(), bytes.end() - 9), {}};
    damaged[0][0] = 1;  // the total says one trigger, the counts three
    free_trigger_lists();
    // The game now holds one trigger for slot 0 and none for slot 1. The file would give 2 and 1,
    // so even a partly applied load shows in the counts.
    add_trigger_for_players(&a);
    for (const std::vector<uint8_t>& d : damaged) {
        const std::string bad = tmp / "bad.chunk";
        FILE*             f   = std::fopen(bad.c_str(), "wb");
        // The empty case writes nothing, but the file is still created, so the load meets an empty
        // file and not a missing one.
        if (!d.empty()) {
            std::fwrite(d.data(), 1, d.size(), f);
        }
        std::fclose(f);
        f = std::fopen(bad.c_str(), "rb");
        EXPECT_FALSE(load_triggers(f)) << d.size();
        std::fclose(f);
        // Checked after each file, so a load that emptied or filled a list before it found the
        // damage fails here.
        EXPECT_EQ(count_player_triggers(0), 1);
        EXPECT_EQ(count_player_triggers(1), 0);
    }
}

}  // namespace
