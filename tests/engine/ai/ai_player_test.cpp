// The computer players' records, the AI frame's countdowns and town-step rotation, the attack timer and
// force, the lead unit, and the records' part of the AI chunk of saved games.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/combat/CUnitAiTargets.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

// Keeps the slot tables as a test found them, both the classic and the extended one.
class SlotTables {
public:
    // A member of the fixture is built before SetUp runs and destroyed after TearDown, so the copy
    // holds the slots from before the test's first change. The sizes come from the member arrays,
    // which must therefore match the tables they copy.
    SlotTables() {
        std::memcpy(classic_, player_slots, sizeof classic_);
        std::memcpy(extended_, extended_player_slots(), sizeof extended_);
    }
    // Restores both tables whatever the state of extended_players_enabled, so a test that seats
    // players 8 and up leaves nothing behind for the next one.
    ~SlotTables() {
        std::memcpy(player_slots, classic_, sizeof classic_);
        std::memcpy(extended_player_slots(), extended_, sizeof extended_);
    }

private:
    PlayerSlot classic_[kClassicPlayerSlots];
    // Holds the slots past the classic ones, which live in a table of their own and need a second
    // copy.
    PlayerSlot extended_[kMaxPlayerSlots - kClassicPlayerSlots];
};

// Every slot of the classic table empty, the given slots computers of the human race.
void seat_computers(std::initializer_list<int> computers) {
    // Touches the type alone: race and the other fields keep their old values, and the extended
    // table is not cleared.
    for (PlayerSlot& slot : player_slots) {
        slot.type = kSlotInactive;
    }
    for (int s : computers) {
        // The result is used without a null check, so each number passed in must have a slot in
        // the current mode.
        get_player_slot(player_slots, s)->type = kSlotComputerGame;
        get_player_slot(player_slots, s)->race = 1;
    }
}

// Fixture for the tests that need no units. The records, slots, resources, clock and frame state
// are all globals, so SetUp gives each a known value. Order counts here: the resources are zeroed
// before reset_ai_players(), which copies them into the budgets.
class AiPlayers : public ::testing::Test {
protected:
    SlotTables slots_;
    void       SetUp() override {
        extended_players_enabled = false;
        elapsed_game_seconds     = 0;
        // A player's budget starts from their minerals and gas: another test's game may have left some.
        std::memset(player_minerals, 0, sizeof player_minerals);
        std::memset(player_gas, 0, sizeof player_gas);
        seat_computers({});
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        // Comes after the reset, because the reset writes into this state as well (founding_level,
        // for one). A test that sets no countdown starts from the initial values.
        ai_frame_state = {};
    }
    void TearDown() override {
        // The flag goes off before the reset, so the reset runs in classic mode. Minerals and gas
        // are not cleared here, which is why tests that set them put them back to 0 themselves.
        extended_players_enabled = false;
        elapsed_game_seconds     = 0;
        reset_ai_players();
    }
};

TEST_F(AiPlayers, PlayerNumbersSelectTheClassicTableOrTheExtendedBlock) {
    EXPECT_EQ(ai_player(0), &ai_players[0]);
    EXPECT_EQ(ai_player(7), &ai_players[7]);
    // Without extended players 8..64 are no player of the game: they get a scratch record that nothing
    // reads, cleared on each such call, so a stray write never reaches a real player.
    AiPlayer* stray = ai_player(8);
    // One past record 7 is where plain indexing with 8 would land; the scratch record must be
    // somewhere else.
    EXPECT_NE(stray, &ai_players[7] + 1);
    // Writes the flag through the stray pointer and then asks by number: the answer must stay
    // false, as it must for numbers below 0 and above 64.
    stray->flags = kAiScriptFlag;
    EXPECT_FALSE(ai_script_flag_set(8));
    EXPECT_FALSE(ai_script_flag_set(-1));
    EXPECT_FALSE(ai_script_flag_set(65));

    extended_players_enabled = true;
    AiPlayer* p8             = ai_player(8);
    AiPlayer* p64            = ai_player(64);
    // The pointer difference counts records, 64 - 8 = 56, and has a meaning only because both
    // pointers lie in one array.
    EXPECT_EQ(p64 - p8, 56) << "one block of 57 records for players 8..64";
    set_ai_player_flag(40, kAiScriptFlag);
    EXPECT_TRUE(ai_script_flag_set(40));
    EXPECT_FALSE(ai_script_flag_set(39));
    // 8 classic records and 57 extended ones make 65, players 0 to 64.
    EXPECT_EQ(ai_players_in_play(), 65);
    extended_players_enabled = false;
    // Player 40's record was not cleared in between, so the false answer comes from the mode and
    // not from the record's content.
    EXPECT_FALSE(ai_script_flag_set(40)) << "the block is read only while extended players are on";
    EXPECT_EQ(ai_players_in_play(), 8);
}

TEST_F(AiPlayers, ResetTakesTheBudgetsFromTheResourcesOfEverySlotInPlay) {
    player_minerals[3]         = 450;
    player_gas[3]              = 75;
    // Leftovers from an earlier game, which the reset must wipe while it takes over the new
    // resources.
    ai_players[3].flags        = kAiHasTown;
    ai_players[3].attack_timer = 12;
    reset_ai_players();
    EXPECT_EQ(ai_players[3].budget_minerals, 450);
    EXPECT_EQ(ai_players[3].budget_gas, 75);
    EXPECT_EQ(ai_players[3].level_byte, 1);
    EXPECT_EQ(ai_players[3].flags, 0);
    EXPECT_EQ(ai_players[3].attack_timer, 0u);
    EXPECT_EQ(ai_frame_state.founding_level, 1);
    // The resources go back to 0 before the second half, so the next reset gives player 3 an empty
    // budget again.
    player_minerals[3] = 0;
    player_gas[3]      = 0;

    extended_players_enabled                    = true;
    *player_minerals_entry(player_minerals, 30) = 900;
    // A stale value in an extended record shows that the reset clears the block past player 7 too,
    // and not just its budget.
    ai_player(30)->wanted_type                  = 9;
    reset_ai_players();
    EXPECT_EQ(ai_player(30)->budget_minerals, 900);
    EXPECT_EQ(ai_player(30)->wanted_type, 0);
    EXPECT_EQ(ai_player(64)->level_byte, 1);
    *player_minerals_entry(player_minerals, 30) = 0;
}

// Counts the frames of `frames` AI frames in which the town step handled each player.
std::vector<int> town_steps_over(int frames, int players) {
    std::vector<int> steps(static_cast<size_t>(players), 0);
    for (int f = 0; f < frames; ++f) {
        for (int p = 0; p < players; ++p) {
            // The bonus serves as a marker. A town step sets it to 9, so with 0 written before the
            // frame, a 9 afterwards means this frame handled the player.
            ai_player(p)->priority_bonus = 0;
        }
        ai_frame();
        for (int p = 0; p < players; ++p) {
            // Adds at most 1 per player and frame, so the totals count frames with a visit, not
            // visits.
            steps[static_cast<size_t>(p)] += ai_player(p)->priority_bonus == 9 ? 1 : 0;
        }
    }
    return steps;
}

// Within 64 frames the steps fall on frames 1, 9, 17 and so on to 57, which is 8 steps. The cursor
// goes 1, 2, ... 7, 0, so each of the 8 players is met exactly once.
TEST_F(AiPlayers, TheTownStepVisitsOnePlayerEveryEightFramesThenEveryThirtyEight) {
    seat_computers({0, 1, 2, 3, 4, 5, 6, 7});
    for (AiPlayer& r : ai_players) {
        r.flags = kAiHasTown;
    }
    // A countdown at 0 makes the very next frame a step; any other start would shift the pattern
    // and could push the last player out of the window.
    ai_frame_state.town_step_countdown = 0;
    // Frame 1 steps player 1 (the cursor moves first), then every 8th frame the next player.
    std::vector<int> first = town_steps_over(8 * 8, 8);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(first[static_cast<size_t>(p)], 1) << "player " << p;
    }
    // Late enough in the game for the slow pace. The test checks the pace at this clock, not the
    // moment at which it changes.
    elapsed_game_seconds = 4500;
    // The countdown set at the last step (7) runs out first; from then on the steps are 38 frames apart.
    ai_frame_state.town_step_countdown = 0;
    // 38 * 8 = 304 frames hold steps on frames 1, 39, ... 267. The ninth would come on frame 305,
    // just outside, so once more each player is counted once.
    std::vector<int> late              = town_steps_over(38 * 8, 8);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(late[static_cast<size_t>(p)], 1) << "player " << p;
    }
}

// The number of steps per frame grows with the players in play, rounded up: 65 players give 72 / 8
// = 9, while 8 players give 15 / 8 = 1.
TEST_F(AiPlayers, WithExtendedPlayersEachTownStepHandlesNinePlayers) {
    extended_players_enabled = true;
    for (int p = 0; p < 65; ++p) {
        // Not each number is sure to have a slot, so the pointer is checked before use.
        if (PlayerSlot* slot = get_player_slot(player_slots, p)) {
            slot->type = kSlotComputerGame;
        }
        ai_player(p)->flags = kAiHasTown;
    }
    ai_frame_state.town_step_countdown = 0;
    // One frame is enough. As a player counts once per frame at most, a sum of 9 also proves that
    // the nine steps met nine different players.
    std::vector<int> steps             = town_steps_over(1, 65);
    int              handled           = 0;
    for (int s : steps) {
        handled += s;
    }
    EXPECT_EQ(handled, 9) << "(65 + 7) / 8 town steps in one frame";
    EXPECT_EQ(ai_frame_state.town_step_cursor, 9);
}

// Three calls take the cursor from 0 to players 1, 2 and 3, and just player 2 meets both
// conditions: a computer slot and the kAiHasTown flag. The other two each fail one of them, so
// their army countdown of 24 shows whether they were skipped.
TEST_F(AiPlayers, TheTownStepSkipsNonComputersAndPlayersWithoutATownAndRebuildsTheBudget) {
    seat_computers({1, 2});
    ai_players[1].flags          = 0;  // a computer whose scripts founded no town yet
    ai_players[2].flags          = kAiHasTown | kAiScriptFlag;
    ai_players[3].flags          = kAiHasTown;  // not a computer slot
    player_minerals[2]           = 320;
    player_gas[2]                = 40;
    AiPlayer& r                  = ai_players[2];
    // The four countdowns cover the cases of a step: 1 falls to 0, 24 falls to 23, and 0 stays
    // where it is.
    r.placement_countdown        = 1;
    r.army_countdown             = 24;
    r.spell_pause                = 0;
    r.attack_pause               = 1;
    r.reserved_minerals          = 100;
    r.reserved_gas               = 50;
    r.reserved_supply            = 4;
    r.request_count              = 5;
    // A stale budget: the step must replace it with the 320 minerals the player owns, not add to
    // it, which would give 327.
    r.budget_minerals            = 7;
    ai_players[1].army_countdown = 24;
    ai_players[3].army_countdown = 24;
    for (int i = 0; i < 3; ++i) {
        ai_town_step();
    }
    // The cursor moves on over skipped players too, so a player without a town does not hold up
    // the rotation.
    EXPECT_EQ(ai_frame_state.town_step_cursor, 3);
    EXPECT_EQ(ai_players[1].army_countdown, 24) << "no town: the countdowns stand";
    EXPECT_EQ(ai_players[3].army_countdown, 24) << "not a computer: the countdowns stand";
    EXPECT_EQ(r.placement_countdown, 0);
    EXPECT_EQ(r.army_countdown, 23);
    EXPECT_EQ(r.spell_pause, 0) << "a countdown at 0 stays 0";
    EXPECT_EQ(r.attack_pause, 0);
    // The two flags set before survive, and the step adds kAiCaptainsContent and kAiResearchDone
    // to them.
    EXPECT_EQ(r.flags, kAiHasTown | kAiScriptFlag | kAiCaptainsContent | kAiResearchDone);
    EXPECT_EQ(r.budget_minerals, 320);
    EXPECT_EQ(r.budget_gas, 40);
    EXPECT_EQ(r.reserved_minerals, 0);
    EXPECT_EQ(r.reserved_gas, 0);
    EXPECT_EQ(r.reserved_supply, 0);
    EXPECT_EQ(r.request_count, 0) << "the heap is emptied at each town step";
    EXPECT_EQ(r.priority_bonus, 9);
    player_minerals[2] = 0;
    player_gas[2]      = 0;
}

TEST_F(AiPlayers, IncomeRaisesTheBudgetAndThePriorityBonusFallsOnlyAfterCaptainRequests) {
    // The budget starts at 0 because SetUp cleared the resources, so the two calls add up to 8 + 5
    // = 13 minerals and 2 gas.
    ai_add_income(4, 8, 2);
    ai_add_income(4, 5, 0);
    EXPECT_EQ(ai_players[4].budget_minerals, 13);
    EXPECT_EQ(ai_players[4].budget_gas, 2);

    ai_players[4].priority_bonus = 9;
    lower_priority_bonus(4);
    EXPECT_EQ(ai_players[4].priority_bonus, 9) << "no captain requests were made";
    // The flag is used up by the call: the bonus falls from 9 to 8 and the flag is gone, so
    // another call without new captain requests would change nothing.
    ai_players[4].flags = kAiCaptainRequestsMade;
    lower_priority_bonus(4);
    EXPECT_EQ(ai_players[4].priority_bonus, 8);
    EXPECT_EQ(ai_players[4].flags, 0);
    ai_players[4].priority_bonus = 0;
    ai_players[4].flags          = kAiCaptainRequestsMade;
    lower_priority_bonus(4);
    EXPECT_EQ(ai_players[4].priority_bonus, 0) << "never below 0";
}

// A launch needs the armed flag as well as the counter. Using it lowers the counter and drops the
// flag, so the script has to arm again before the next counted attack.
TEST_F(AiPlayers, TheAttackCounterAllowsOneLaunchPerArming) {
    ai_players[5].attack_counter = 2;
    EXPECT_FALSE(counted_attack_allowed(5)) << "the counter without flag 0x0800";
    ai_players[5].flags = kAiAttackCounterArmed;
    EXPECT_TRUE(counted_attack_allowed(5));
    use_attack_counter(5);
    EXPECT_EQ(ai_players[5].attack_counter, 1);
    // The counter still stands at 1, so it is the dropped flag that refuses the second launch.
    EXPECT_FALSE(counted_attack_allowed(5));
    ai_players[5].flags = kAiAttackCounterArmed;
    // The first call takes the counter from 1 to 0; the second must leave it there.
    use_attack_counter(5);
    use_attack_counter(5);
    EXPECT_EQ(ai_players[5].attack_counter, 0) << "a counter at 0 stays 0";
}

// One row of the timer test. The timer is a point on the game clock in seconds, with 0 for
// disarmed; the row gives the state before arming, the value arming must store and the clock at
// which the attack comes due.
struct TimerCase {
    const char* what;
    bool        script_flag;
    uint32_t    armed_timer;  // before arm_attack_timer
    uint32_t    n;
    uint32_t    armed_at;
    uint32_t    expect_timer;  // after arming
    // Each clock from armed_at up to the one before this must answer 0. Where the two are equal,
    // the timer is due at once.
    uint32_t    fires_at;      // the first clock at which attack_timer_due answers 1
};

// Arming stores clock + n - 180, and the timer is due once the clock is 180 past it with the
// script flag, or 120 without. With n = 5 at clock 1000 the timer is 825: the flagged player waits
// until 825 + 180 = 1005, while without the flag 1000 - 825 = 175 is already enough. For n = 0 on
// a disarmed timer, 1000 + 20 - 180 = 840.
TEST_F(AiPlayers, TheAttackTimerFiresAfter120Or180Seconds) {
    const TimerCase cases[] = {
        {"n 5 without the script flag fires at once (175 >= 120)", false, 0, 5, 1000, 825, 1000},
        {"n 5 with the script flag fires 5 ticks later", true, 0, 5, 1000, 825, 1005},
        {"n 0 when disarmed stands for 20", false, 0, 0, 1000, 840, 1000},
        {"n 0 with the script flag: 20 short of 180", true, 0, 0, 1000, 840, 1020},
        {"n 0 keeps an armed timer", true, 990, 0, 1000, 990, 1170},
        {"a non-zero n re-arms an armed timer", true, 990, 100, 1000, 920, 1100},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty record, so a timer left by the case before cannot pass
        // for an armed one.
        ai_players[6]              = {};
        ai_players[6].flags        = c.script_flag ? kAiScriptFlag : 0;
        ai_players[6].attack_timer = c.armed_timer;
        // The clock must be set before arming, since the stored value is worked out from it.
        elapsed_game_seconds       = c.armed_at;
        arm_attack_timer(6, c.n);
        EXPECT_EQ(ai_players[6].attack_timer, c.expect_timer);
        for (uint32_t t = c.armed_at; t < c.fires_at; ++t) {
            elapsed_game_seconds = t;
            ASSERT_EQ(attack_timer_due(6), 0) << "clock " << t;
        }
        elapsed_game_seconds = c.fires_at;
        EXPECT_EQ(attack_timer_due(6), 1);
        // Asking has a side effect: the call that answers 1 also sets the timer to 0, so the same
        // clock answers 0 the second time.
        EXPECT_EQ(ai_players[6].attack_timer, 0u) << "a timer that fired is disarmed";
        EXPECT_EQ(attack_timer_due(6), 0);
    }
}

TEST_F(AiPlayers, TheGatheringCaptainArmsTheTimerUnlessItIsArmedAndNotForced) {
    elapsed_game_seconds = 300;
    // The captain is stored plus 1, so that 0 can mean that none is gathering: 14 becomes 15. The
    // timer takes the clock itself, 300, without the 180 that arm_attack_timer takes off.
    set_gathering_captain(2, 14, false);
    EXPECT_EQ(ai_players[2].gathering_captain, 15);
    EXPECT_EQ(ai_players[2].attack_timer, 300u);
    elapsed_game_seconds = 350;
    // The captain changes even where the timer does not; the last argument decides about the timer
    // alone.
    set_gathering_captain(2, 20, false);
    EXPECT_EQ(ai_players[2].gathering_captain, 21);
    EXPECT_EQ(ai_players[2].attack_timer, 300u) << "an armed timer stays without force";
    set_gathering_captain(2, 3, true);
    EXPECT_EQ(ai_players[2].gathering_captain, 4);
    EXPECT_EQ(ai_players[2].attack_timer, 350u);
}

// Each entry holds a unit type plus 1, and a 0 ends the list. Three of type 0 and two of type 30
// give 1, 1, 1, 31, 31, 0.
TEST_F(AiPlayers, TheAttackForceFillsUpToEntry62AndMarksLostEntries) {
    add_to_attack_force(1, 3, 0);
    add_to_attack_force(1, 2, 30);
    EXPECT_EQ(ai_players[1].attack_force[0], 1);
    EXPECT_EQ(ai_players[1].attack_force[2], 1);
    EXPECT_EQ(ai_players[1].attack_force[3], 31);
    EXPECT_EQ(ai_players[1].attack_force[5], 0);

    // Refused: a count of 63 or more, a type neither classic nor a mod type, a player not in play.
    add_to_attack_force(1, 63, 0);
    add_to_attack_force(1, 1, 228);
    add_to_attack_force(1, 1, -1);
    add_to_attack_force(9, 1, 0);
    EXPECT_EQ(ai_players[1].attack_force[5], 0);

    // A count of 62 is still accepted, but five entries are taken, so entries 5 to 62 receive 58
    // units and the other 4 are dropped. The value 8 is type 7 plus 1.
    add_to_attack_force(1, 62, 7);
    for (int i = 5; i < 63; ++i) {
        ASSERT_EQ(ai_players[1].attack_force[i], 8) << i;
    }
    EXPECT_EQ(ai_players[1].attack_force[63], 0) << "entry 63 stays the end mark";

    // Type 0 is looked up as the value 1. The entry is overwritten with a mark instead of being
    // removed, so the entries behind it keep their places.
    mark_attack_entry_lost(1, 0);
    EXPECT_EQ(ai_players[1].attack_force[0], kAttackEntryLost);
    EXPECT_EQ(ai_players[1].attack_force[1], 1) << "only the first entry of the type";
    // Type 30 is looked up as type 5's entry, the value 6: with none in the list nothing changes.
    mark_attack_entry_lost(1, 30);
    EXPECT_EQ(ai_players[1].attack_force[3], 31);
    // Player 2's list gets one type 5 entry, the value 6, which the lookup for type 30 then finds.
    add_to_attack_force(2, 1, 5);
    mark_attack_entry_lost(2, 30);
    EXPECT_EQ(ai_players[2].attack_force[0], kAttackEntryLost);

    // The clock is below the 180 that arming takes off; the timer must still come out non-zero,
    // since 0 would read as disarmed.
    elapsed_game_seconds = 50;
    arm_attack_timer(1, 5);
    ai_players[1].gathering_captain = 3;
    // Clears the list and the gathering captain; the second argument says whether the timer is
    // disarmed as well.
    clear_attack_force(1, false);
    EXPECT_EQ(ai_players[1].attack_force[0], 0);
    EXPECT_EQ(ai_players[1].gathering_captain, 0);
    EXPECT_NE(ai_players[1].attack_timer, 0u) << "the timer stays unless asked";
    clear_attack_force(1, true);
    EXPECT_EQ(ai_players[1].attack_timer, 0u);
}

// Both early exits of the repeat. The units per round divide the enemy's strength, so 0 has to be
// turned away before the division.
TEST_F(AiPlayers, RepeatingTheAttackForceNeedsAGatheringCaptainAndUnitsPerRound) {
    add_to_attack_force(3, 2, 0);
    repeat_attack_force(3, 4);
    EXPECT_EQ(ai_players[3].attack_force[2], 0) << "no gathering captain";
    ai_players[3].gathering_captain = 1;
    repeat_attack_force(3, 0);
    EXPECT_EQ(ai_players[3].attack_force[2], 0) << "no units per round";
}

// --- the AI frame over units ---

// A unit of the lead type: the scene's soldier retyped, since the lead rules read the type alone.
CUnit* lead_type_unit(int x, int y, int player) {
    CUnit* u = create_unit(unit_scene::kSoldier, x, y, player);
    if (u != nullptr) {
        // The type is changed after creation, so the unit is created as a soldier and just the
        // finished record carries type 34. A failed creation passes on as null for the caller to
        // check.
        u->unit_type = 34;
    }
    return u;
}

// Fixture for tests with units on a map. The scene starts first and the seats are set after it, so
// player 1 is the one computer in the classic table whatever the start wrote there. Player 0 plays
// the opponent.
class AiFrameUnits : public ::testing::Test {
protected:
    // Declared before the scene and so destroyed after it: the slot tables are restored once the
    // scene is gone.
    SlotTables slots_;
    void       SetUp() override {
        scene_.start();
        extended_players_enabled = false;
        seat_computers({1});
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        ai_frame_state = {};
    }
    void TearDown() override {
        extended_players_enabled = false;
        reset_ai_players();
    }
    unit_scene::Scene scene_;
};

// The turn comes when the 300-frame countdown is found at 0, which sets it to 300 again. A turn
// that finds the six-count above 0 lowers it; one that finds it at 0 clears the marks and sets it
// to 6.
TEST_F(AiFrameUnits, TheChaseMarksAreClearedEverySixth300FrameTurnOrWhenAsked) {
    CUnit* u = create_unit(unit_scene::kSoldier, 320, 320, 1);
    ASSERT_NE(u, nullptr);
    ai_frame_state.countdown_300       = 0;
    ai_frame_state.six_count           = 2;
    // Keeps the town step out of all the frames this test runs.
    ai_frame_state.town_step_countdown = 1000000;
    u->status |= kUnitChaseGivenUp;
    ai_frame();  // a turn with the six-count at 2
    EXPECT_NE(u->status & kUnitChaseGivenUp, 0u);
    EXPECT_EQ(ai_frame_state.countdown_300, 300u);
    EXPECT_EQ(ai_frame_state.six_count, 1u);
    // 300 frames bring the countdown from 300 to 0, and frame 301 takes the turn.
    for (int f = 0; f < 301; ++f) {
        ai_frame();  // the next turn, six-count 1 -> 0
    }
    EXPECT_NE(u->status & kUnitChaseGivenUp, 0u);
    EXPECT_EQ(ai_frame_state.six_count, 0u);
    for (int f = 0; f < 301; ++f) {
        ai_frame();
    }
    EXPECT_EQ(u->status & kUnitChaseGivenUp, 0u) << "the six-count ran out";
    EXPECT_EQ(ai_frame_state.six_count, 6u);

    // A request clears the marks at the next turn whatever the six-count.
    u->status |= kUnitChaseGivenUp;
    // The request just waits for the next turn. The six-count is at 6 now, so without the request
    // that turn would lower it to 5 and leave the marks.
    request_target_mark_reset();
    for (int f = 0; f < 300; ++f) {
        ai_frame();
    }
    EXPECT_NE(u->status & kUnitChaseGivenUp, 0u) << "the countdown has not run out yet";
    ai_frame();
    EXPECT_EQ(u->status & kUnitChaseGivenUp, 0u);
    EXPECT_FALSE(ai_frame_state.target_mark_reset);
    // The turn answers the request by clearing it and starts the six-count afresh at 6, not at 5.
    EXPECT_EQ(ai_frame_state.six_count, 6u);
}

TEST_F(AiFrameUnits, RemovingABuildingAsksForTheChaseMarksToBeCleared) {
    CUnit* soldier = create_unit(unit_scene::kSoldier, 320, 320, 1);
    CUnit* hall    = create_unit(unit_scene::kHall, 640, 640, 0);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(hall, nullptr);
    // The soldier has to go first: once the hall's removal has set the request, a second removal
    // could no longer show whether it set it too.
    remove_unit(soldier);
    EXPECT_FALSE(ai_frame_state.target_mark_reset) << "not a building";
    remove_unit(hall);
    EXPECT_TRUE(ai_frame_state.target_mark_reset);
}

TEST_F(AiFrameUnits, AWorkersDeliveryRaisesItsOwnersBudget) {
    CUnit* worker = create_unit(unit_scene::kWorker, 320, 320, 1);
    ASSERT_NE(worker, nullptr);
    // The budgets are given values of their own here, so the checks below follow the deliveries
    // alone: 100 + 8 = 108 minerals and 10 + 4 = 14 gas.
    ai_players[1].budget_minerals          = 100;
    ai_players[1].budget_gas               = 10;
    worker->carried_kind                   = kCarryMinerals;
    worker->variant1.worker.carried_amount = 8;
    deliver_cargo(worker);
    worker->carried_kind                   = kCarryGas;
    worker->variant1.worker.carried_amount = 4;
    deliver_cargo(worker);
    EXPECT_EQ(ai_players[1].budget_minerals, 108);
    EXPECT_EQ(ai_players[1].budget_gas, 14);
}

TEST_F(AiFrameUnits, TheLevel2WorkerTestWantsALinkLevel2AndTwelveCompletedWorkers) {
    std::vector<CUnit*> workers;
    for (int i = 0; i < 12; ++i) {
        // Two rows of six, 40 pixels apart, from (200, 200) to (400, 240), so no two workers are
        // put on the same spot.
        workers.push_back(create_unit(unit_scene::kWorker, 200 + 40 * (i % 6), 200 + 40 * (i / 6), 1));
        ASSERT_NE(workers.back(), nullptr);
    }
    // Makes sure the workers count as completed; otherwise the test below could fail for a reason
    // other than the one it checks.
    ASSERT_EQ(player_completed_count(unit_scene::kWorker, 1), 12u);
    CUnit* w = workers.front();
    // Any AI link will do: the test only asks whether the unit has one.
    w->ai                    = reinterpret_cast<AiUnitRecord*>(&ai_players[1]);
    ai_players[1].level_byte = 2;
    EXPECT_TRUE(ai_level2_worker_test(w));
    ai_players[1].level_byte = 1;
    EXPECT_FALSE(ai_level2_worker_test(w)) << "level byte 1";
    // Back to level 2 before a worker is removed, so the count alone explains the next refusal.
    // The worker removed is the last one, not w, so the borrowed link is not handed to the
    // removal.
    ai_players[1].level_byte = 2;
    remove_unit(workers.back());
    EXPECT_FALSE(ai_level2_worker_test(w)) << "11 workers are not more than 11";
    w->ai = nullptr;
    EXPECT_FALSE(ai_level2_worker_test(w)) << "no AI link";
}

// Tracking gives the lead to the first unit offered and later ones do not displace it. When the
// lead unit is forgotten, another type 34 unit of the same owner takes over, not the one that
// belongs to player 0.
TEST_F(AiFrameUnits, TheLeadUnitIsTheFirstType34UnitOfAComputerAndPassesOnWhenItGoes) {
    CUnit* first  = lead_type_unit(320, 320, 1);
    CUnit* second = lead_type_unit(400, 320, 1);
    CUnit* human  = lead_type_unit(400, 400, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(human, nullptr);
    ai_track_type34_unit(human);
    EXPECT_EQ(ai_players[0].lead_unit, nullptr) << "player 0 is no computer";
    ai_track_type34_unit(first);
    ai_track_type34_unit(second);
    EXPECT_TRUE(is_lead_unit(first));
    EXPECT_FALSE(is_lead_unit(second));

    ai_forget_type34_unit(second);
    EXPECT_TRUE(is_lead_unit(first)) << "forgetting another unit keeps the lead";
    // Goes through the general function for a unit of any type, which must both hand on the lead
    // and drop the unit's AI link.
    ai_forget_unit(first);
    EXPECT_TRUE(is_lead_unit(second)) << "the lead passes to the owner's other type-34 unit";
    EXPECT_EQ(first->ai, nullptr);
}

TEST_F(AiFrameUnits, TheAttackForceRepeatsToMatchTheNearestEnemysStrength) {
    CUnit* hall    = create_unit(unit_scene::kHall, 640, 640, 0);
    CUnit* soldier = create_unit(unit_scene::kSoldier, 1200, 1200, 0);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(soldier, nullptr);
    // The enemy is found by its buildings on the ground, so the hall has to count as one before
    // the cases mean anything.
    ASSERT_NE(hall->status & kUnitGroundedBuilding, 0u);
    // The hall marks the place and adds no strength. The soldier stands far from it and still
    // makes up the whole strength, 25.
    hall->air_strength       = 0;
    hall->ground_strength    = 0;
    soldier->air_strength    = 7;
    soldier->ground_strength = 25;  // the larger of the two counts
    struct Case {
        int units_per_round;
        int listed;   // entries before
        int entries;  // after
    };
    // n = ceil(25 / units per round) - 1, at most 3; the list is appended to itself n - 1 times, and never
    // past entry 62.
    const Case cases[] = {
        {10, 2, 4}, {5, 2, 6}, {1, 2, 6}, {13, 2, 2}, {25, 2, 2}, {1, 40, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units_per_round);
        clear_attack_force(1, true);
        add_to_attack_force(1, c.listed, 0);
        // Set again in each case, since clearing the force also clears the gathering captain.
        ai_players[1].gathering_captain = region_at(640, 640);
        repeat_attack_force(1, c.units_per_round);
        int entries = 0;
        // The index is checked before the entry is read, so a list without an end mark would stop
        // the count at the array's end.
        while (entries < kAiAttackForceSize && ai_players[1].attack_force[entries] != 0) {
            ++entries;
        }
        EXPECT_EQ(entries, c.entries);
    }
    // Without an enemy building on the map nothing is repeated.
    clear_attack_force(1, true);
    add_to_attack_force(1, 2, 0);
    ai_players[1].gathering_captain = region_at(640, 640);
    // The soldier and its strength of 25 remain, so only the missing building can keep the list at
    // 2 entries; with the hall, 1 unit per round gave 6.
    remove_unit(hall);
    repeat_attack_force(1, 1);
    EXPECT_EQ(ai_players[1].attack_force[2], 0);
}

// --- the saved records ---

class AiSavedRecords : public AiFrameUnits {
protected:
    FILE* open(const char* name, const char* mode) { return std::fopen((tmp_ / name).c_str(), mode); }
    // save: the records written alone into the file; 1 on success.
    int save(const char* name) {
        FILE* out = open(name, "wb");
        if (out == nullptr) {
            return 0;
        }
        // The result is kept so that the file is closed, and its data written out, before the
        // caller opens it again.
        const int ok = save_ai_players(out);
        std::fclose(out);
        return ok;
    }
    // load: the records read back; -1 when more bytes follow what the load read.
    int load(const char* name, uint32_t version) {
        FILE* in = open(name, "rb");
        if (in == nullptr) {
            return 0;
        }
        int ok = load_ai_players(version, in);
        // Looks for leftover bytes after a successful load only. A separate -1 keeps a file that
        // is too long apart from one that was refused or could not be opened, which both give 0.
        if (ok == 1 && std::fgetc(in) != EOF) {
            ok = -1;
        }
        std::fclose(in);
        return ok;
    }
    test_support::TempFolder tmp_;
};

// Fills the whole record with a pattern that differs from byte to byte and from seed to seed, so a
// field saved at the wrong place or into the wrong record shows up. Byte 40 with seed 3 is 283,
// cut to 27. As 7 is odd, the pattern repeats only after 256 bytes.
void fill_record(AiPlayer* r, int seed) {
    std::vector<uint8_t> bytes(sizeof(AiPlayer));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
    }
    std::memcpy(static_cast<void*>(r), bytes.data(), bytes.size());
    // The pattern would leave invalid addresses in the pointers, so the lead unit and the
    // requests' data are set to null before anything can follow them.
    r->lead_unit = nullptr;
    for (AiRequest& q : r->requests) {
        q.data = nullptr;
    }
}

// Equal in every saved field except the requests, which a load drops.
void expect_same_saved_fields(const AiPlayer& a, const AiPlayer& b) {
    // Compares the encoded forms, not the records in memory, so padding and fields outside the
    // saved form play no part.
    uint8_t x[kSavedAiPlayerSize];
    uint8_t y[kSavedAiPlayerSize];
    encode_ai_player(a, x);
    encode_ai_player(b, y);
    // Bytes 24 to 528, 505 in all, are the requests and are left out of both comparisons.
    EXPECT_EQ(std::memcmp(x, y, 24), 0) << "reservations and budgets";
    EXPECT_EQ(std::memcmp(x + 529, y + 529, kSavedAiPlayerSize - 529), 0) << "from the countdowns on";
}

// The units' searches follow a computer player's script flag through every way it changes: set and cleared
// one by one, cleared by a reset, and brought back by a load; players past the classic eight only while
// extended players are on.
TEST_F(AiSavedRecords, TheUnitsSearchesFollowTheScriptFlagThroughEveryChange) {
    set_ai_player_flag(2, kAiScriptFlag | kAiHasTown);
    set_ai_player_flag(5, kAiScriptFlag);
    EXPECT_TRUE(computer_follows_script(2));
    EXPECT_TRUE(computer_follows_script(5));
    EXPECT_FALSE(computer_follows_script(3));
    clear_ai_player_flag(5, kAiScriptFlag);
    EXPECT_FALSE(computer_follows_script(5));
    clear_ai_player_flag(2, kAiHasTown);
    EXPECT_TRUE(computer_follows_script(2)) << "another flag cleared leaves it";

    // Saved with the flag set for player 2 and cleared for player 5, so the load has to bring back
    // both states.
    ASSERT_EQ(save("flag.bin"), 1);
    reset_ai_players();
    EXPECT_FALSE(computer_follows_script(2)) << "a new game's records follow no script";
    ASSERT_EQ(load("flag.bin", 5), 1);
    EXPECT_TRUE(computer_follows_script(2)) << "the loaded record's flag";
    EXPECT_FALSE(computer_follows_script(5));

    // One number below the range, one that is a player only in extended mode, and one past the
    // last player, 64.
    for (const int outside : {-1, 8, 65}) {
        SCOPED_TRACE(outside);
        set_ai_player_flag(outside, kAiScriptFlag);
        EXPECT_FALSE(computer_follows_script(outside)) << "no record of a player of the game";
    }
    extended_players_enabled = true;
    set_ai_player_flag(40, kAiScriptFlag);
    EXPECT_TRUE(computer_follows_script(40));
    extended_players_enabled = false;
    EXPECT_FALSE(computer_follows_script(40)) << "read only while extended players are on";
    // The mode has to be on for the reset to reach player 40's record, and for the check after it
    // to read that record.
    extended_players_enabled = true;
    reset_ai_players();
    EXPECT_FALSE(computer_follows_script(40));
    extended_players_enabled = false;
}

TEST_F(AiSavedRecords, RecordsRoundTripWithTheirLeadUnitAndEmptyHeaps) {
    CUnit* lead = lead_type_unit(320, 320, 1);
    ASSERT_NE(lead, nullptr);
    AiPlayer saved[kAiClassicPlayers];
    for (int p = 0; p < kAiClassicPlayers; ++p) {
        fill_record(&ai_players[p], p);
        // A non-null pointer in the heap shows that the load empties the requests instead of
        // bringing an old address back.
        ai_players[p].requests[0].data = &ai_players[p];
    }
    // A real unit takes the place of the null set by fill_record. It stays on the map throughout,
    // so the load must lead back to the same address.
    ai_players[1].lead_unit = lead;
    // Taken before the save and the reset, as the later comparison needs the records as they were
    // filled.
    std::memcpy(static_cast<void*>(saved), ai_players, sizeof saved);

    ASSERT_EQ(save("ai.bin"), 1);
    reset_ai_players();
    ASSERT_EQ(load("ai.bin", 5), 1) << "one block of the 8 classic records, nothing more";
    for (int p = 0; p < kAiClassicPlayers; ++p) {
        SCOPED_TRACE(p);
        expect_same_saved_fields(ai_players[p], saved[p]);
        EXPECT_EQ(ai_players[p].request_count, 0);
        EXPECT_EQ(ai_players[p].requests[0].data, nullptr);
        EXPECT_EQ(ai_players[p].requests[0].priority, 0);
    }
    EXPECT_EQ(ai_players[1].lead_unit, lead);
    EXPECT_EQ(ai_players[2].lead_unit, nullptr);
}

TEST_F(AiSavedRecords, TheExtendedBlockIsSavedOnlyWithExtendedPlayers) {
    extended_players_enabled = true;
    fill_record(ai_player(8), 3);
    fill_record(ai_player(64), 9);
    // A copy by value, because the reset below clears the record that the pointer leads to.
    AiPlayer saved64 = *ai_player(64);
    ASSERT_EQ(save("ai.bin"), 1);
    reset_ai_players();
    ASSERT_EQ(load("ai.bin", 5), 1);
    expect_same_saved_fields(*ai_player(64), saved64);

    // Read without extended players the file has a block too many; a file written without them has no
    // block for the extended records, which a game with them refuses.
    extended_players_enabled = false;
    // The classic block loads and the extended one is left unread, which the helper reports as -1.
    EXPECT_EQ(load("ai.bin", 5), -1);
    ASSERT_EQ(save("classic.bin"), 1);
    extended_players_enabled = true;
    EXPECT_EQ(load("classic.bin", 5), 0) << "the extended block is missing";
}

TEST_F(AiSavedRecords, OldSavesHoldShortRecordsAndVersion0MovesTheExpansionScript) {
    // Versions 2 and lower: 8 records of 1,236 bytes, without the lead unit and the rectangle.
    std::vector<uint8_t> block(8 * kOldSavedAiPlayerSize, 0);
    AiPlayer             source = {};
    source.budget_minerals      = 777;
    source.expansion_script     = 1000;
    // Written as 3 but expected to load as 1, so the test can tell a level that was set by the
    // load from one that was read.
    source.level_byte           = 3;
    source.attack_force[0]      = 4;
    // 227 is the last classic unit type, and 255 the largest value of a byte; together they check
    // the far end of the limits.
    source.type_limits[227]     = 255;
    source.area_left            = 99;
    uint8_t full[kSavedAiPlayerSize];
    encode_ai_player(source, full);
    // An old record is the front part of a new one, so cutting the encoded form short gives the
    // old layout. The area_left of 99 falls in the part cut off.
    std::memcpy(block.data() + 2 * kOldSavedAiPlayerSize, full, kOldSavedAiPlayerSize);

    for (uint32_t version : {0u, 2u}) {
        SCOPED_TRACE(version);
        FILE* out = open("old.bin", "wb");
        ASSERT_NE(write_compressed_block(block.data(), block.size(), out), 0u);
        std::fclose(out);
        // A stale value that the load must replace with 0, although the file has nothing for this
        // field.
        ai_players[2].area_left = 5;
        FILE* in                = open("old.bin", "rb");
        ASSERT_EQ(load_ai_players(version, in), 1);
        std::fclose(in);
        const AiPlayer& r = ai_players[2];
        EXPECT_EQ(r.budget_minerals, 777);
        // Version 0 adds 176 to the script number, 1000 + 176 = 1176; version 2 keeps it as saved.
        EXPECT_EQ(r.expansion_script, version == 0 ? 1176 : 1000);
        EXPECT_EQ(r.level_byte, 1) << "old saves load with level byte 1";
        EXPECT_EQ(r.attack_force[0], 4);
        EXPECT_EQ(r.type_limits[227], 255);
        EXPECT_EQ(r.area_left, 0);
        EXPECT_EQ(r.lead_unit, nullptr);
    }
}

// A refused load must change nothing, so the block has to be checked in full before any record is
// written.
TEST_F(AiSavedRecords, ADamagedBlockIsRefusedAndLeavesTheRecordsAsTheyWere) {
    for (int p = 0; p < kAiClassicPlayers; ++p) {
        fill_record(&ai_players[p], p);
    }
    FILE* out = open("ai.bin", "wb");
    ASSERT_EQ(save_ai_players(out), 1);
    std::fclose(out);
    std::vector<uint8_t> bytes;
    {
        FILE* in = open("ai.bin", "rb");
        // An int, not a byte, so that the end-of-file value stays distinct from a data byte of
        // 0xFF.
        int   c  = 0;
        while ((c = std::fgetc(in)) != EOF) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(in);
    }
    // Guards the cases below: half the file and its middle byte must lie within real data.
    ASSERT_GT(bytes.size(), 16u);
    // Changed after the save, so memory now differs from the file and a record written by a
    // refused load would be noticed.
    ai_players[4].budget_gas = 4242;
    struct Damage {
        const char*          what;
        std::vector<uint8_t> file;
    };
    std::vector<uint8_t> flipped = bytes;
    // XOR with a non-zero value is certain to change the byte. The length stays right, so only the
    // content can reveal the damage.
    flipped[flipped.size() / 2] ^= 0x5A;
    const Damage damages[] = {
        {"empty", {}},
        {"cut short",
         std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))},
        {"a byte changed", flipped},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        FILE* w = open("bad.bin", "wb");
        // The empty case leaves a file of no bytes; an empty vector may have a null data pointer,
        // so nothing is written from it.
        if (!d.file.empty()) {
            std::fwrite(d.file.data(), 1, d.file.size(), w);
        }
        std::fclose(w);
        FILE* in = open("bad.bin", "rb");
        EXPECT_EQ(load_ai_players(5, in), 0);
        std::fclose(in);
        EXPECT_EQ(ai_players[4].budget_gas, 4242) << "nothing of a refused block reaches the records";
    }
}

}  // namespace
