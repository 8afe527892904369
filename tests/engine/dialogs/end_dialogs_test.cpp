// The end-of-mission dialogs over a headless game of two seated players: when they open after the game's
// outcome is settled, what they show by the kind of game, how their answers end the game, the defeat
// dialog's own timer, and the new in-game menu's panel services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/dialogs/end_dialogs.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/menu_stage.h"

namespace {

using menu_stage::MenuStage;

// Each test starts from the same seated game with no outcome yet. Victory state, player slots and
// the drop vote are globals, so they are set up after the base stage and put back after its
// teardown.
class EndDialogs : public MenuStage {
protected:
    void SetUp() override {
        MenuStage::SetUp();
        seat();
        init_victory_state(false);
        // A drop vote another test's network game left behind would turn every panel to "dropped".
        reset_drop_vote();
        // The frame counts in the tests rest on this value: 45 frames pass without a dialog and
        // the 46th opens it.
        victory_state.end_dialog_countdown = 45;
        // Starts unpaused, so that a pause seen later comes from the dialog.
        game_paused                        = false;
    }
    // A human local player in slot 0 against a computer in slot 1, enemies.
    static void seat() {
        std::memset(player_slots, 0, sizeof player_slots);
        for (int s = 0; s < 2; ++s) {
            player_slots[s].slot_id = static_cast<uint8_t>(s);
            player_slots[s].type    = s == 0 ? kSlotHumanOccupied : kSlotComputerGame;
        }
        // A slot's entry for itself is 2 and for any other slot 0, which makes the two seated
        // players enemies.
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                *player_alliance_entry(a, b) = a == b ? 2 : 0;
            }
        }
        local_player_slot = 0;
    }
    void TearDown() override {
        MenuStage::TearDown();
        std::memset(player_slots, 0, sizeof player_slots);
        init_victory_state(false);
        reset_drop_vote();
    }
    // The local player's outcome settled the way a trigger pass settles it.
    static void settle(uint8_t local, uint8_t other) {
        set_pass_outcome(0, local);
        set_pass_outcome(1, other);
        check_game_over();
    }
    // frames_until_open: the logic frames until a dialog opens (up to a limit).
    static int frames_until_open(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            check_end_dialog();
            if (open_modeless_dialog != nullptr) {
                return frame;
            }
        }
        return -1;
    }
};

TEST_F(EndDialogs, TheLocalOutcomeOpensItsDialogOnceUntilAnswered) {
    const struct {
        const char* name;
        uint8_t     local;
        uint8_t     other;
        int16_t     headline;  // the control the dialog shows
    } cases[] = {
        {"win", kOutcomeVictory, kOutcomeNone, -20},
        {"lose", kOutcomeNone, kOutcomeVictory, -20},
        {"draw", kOutcomeVictory, kOutcomeVictory, -23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the globals, and the case before has run the countdown down and marked
        // its dialog as answered, so seats, state and countdown are all set again.
        seat();
        init_victory_state(false);
        for (int s = 0; s < 2; ++s) {
            victory_state.participants[s] = 1;
        }
        victory_state.end_dialog_countdown = 45;
        settle(c.local, c.other);
        EXPECT_EQ(frames_until_open(45), -1) << "nothing before the countdown ends";
        EXPECT_EQ(frames_until_open(1), 1) << "the 46th frame opens it";
        ASSERT_NE(open_modeless_dialog, nullptr);
        EXPECT_TRUE(victory_state.dialog_open);
        EXPECT_TRUE(shown(c.headline));
        EXPECT_TRUE(game_paused) << "a single-player game waits under it";
        DialogControl* first = open_modeless_dialog;
        // The call returns at its first frame because the dialog is already open. Comparing the
        // pointer on the next line shows that the check did not replace it.
        EXPECT_EQ(frames_until_open(46), 1);
        EXPECT_EQ(open_modeless_dialog, first) << "an open dialog is not opened again";
        modeless_dialog_close(true);
        // The dialog is closed directly and not by a button, so the flags that an answer would
        // leave are set by hand.
        victory_state.dialog_answered = true;
        victory_state.dialog_open     = false;
        EXPECT_EQ(frames_until_open(100), -1) << "an answered dialog never comes back";
    }
}

// The first frame after scheduling opens nothing and the second opens the dialog, far short of the
// normal countdown.
TEST_F(EndDialogs, TheSoonFormOpensAtTheNextFrameAndAReplayOpensNone) {
    settle(kOutcomeNone, kOutcomeVictory);
    schedule_end_dialog_soon();
    EXPECT_EQ(frames_until_open(3), 2);
    modeless_dialog_close(true);
    seat();
    init_victory_state(false);
    settle(kOutcomeNone, kOutcomeVictory);
    replay_playing = true;
    // 200 frames go well past the usual 46, so the dialog is absent and not just late.
    EXPECT_EQ(frames_until_open(200), -1);
}

// The headline follows the outcome except in a replay, where even a draw shows control -20. The
// play-on button, control 1, shows only in the multiplayer cases.
TEST_F(EndDialogs, TheVictoryDialogShowsByTheKindOfGame) {
    const struct {
        const char* name;
        bool        multiplayer;
        bool        replay;
        uint8_t     outcome;
        int16_t     headline;
        bool        play_on;
        const char* button;
    } cases[] = {
        {"single player", false, false, kOutcomeVictory, -20, false, "K"},
        {"single-player draw", false, false, kOutcomeDraw, -23, false, "K"},
        {"multiplayer", true, false, kOutcomeVictory, -20, true, "End Game"},
        {"multiplayer draw", true, false, kOutcomeDraw, -23, true, "Leave Game"},
        {"replay", false, true, kOutcomeVictory, -20, false, "K"},
        {"replay of a draw", false, true, kOutcomeDraw, -20, false, "K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        multiplayer_game               = c.multiplayer;
        replay_playing                 = c.replay;
        // The outcome is written straight into the state and the dialog opened directly, which
        // leaves the countdown out of this test.
        victory_state.game_outcomes[0] = c.outcome;
        victory_state.dialog_open      = false;
        victory_state.dialog_answered  = false;
        open_victory_dialog();
        ASSERT_NE(open_modeless_dialog, nullptr);
        // All three headline controls are checked, so a second one showing along with the right
        // one fails too.
        for (int16_t id : {-20, -21, -23}) {
            EXPECT_EQ(shown(id), id == c.headline) << id;
        }
        EXPECT_EQ(shown(1), c.play_on);
        EXPECT_TRUE(open_has(kIdDefault, c.button));
        modeless_dialog_close(true);
    }
}

// Button 1 keeps the game running, and the default button ends it with next state 6. Both must
// close the dialog and record which button was pressed.
TEST_F(EndDialogs, TheVictoryAnswersEndTheGameOrPlayOn) {
    multiplayer_game               = true;
    victory_state.game_outcomes[0] = kOutcomeVictory;
    open_victory_dialog();
    press(1);
    EXPECT_EQ(victory_state.dialog_result, 1);
    EXPECT_TRUE(victory_state.dialog_answered);
    EXPECT_TRUE(game_running) << "playing on keeps the game";
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(victory_state.dialog_open);

    multiplayer_game              = false;
    // Takes back the first answer so that the second dialog starts as unanswered.
    victory_state.dialog_answered = false;
    open_victory_dialog();
    press(kIdDefault);
    EXPECT_EQ(victory_state.dialog_result, kIdDefault);
    EXPECT_FALSE(game_running);
    EXPECT_EQ(next_game_state, 6);
    EXPECT_FALSE(game_paused) << "the closed dialog gave the game back";
}

// Enter on the victory box ends the game with its default button in every kind of game: in a multiplayer
// game the play-on button shows before it, and Enter once pressed that one, so a player with only Enter
// (a stream seat's browser) played on for ever.
TEST_F(EndDialogs, EnterOnTheVictoryDialogEndsTheGameAsItsDefaultButtonDoes) {
    const struct {
        const char* name;
        bool        multiplayer;
        uint8_t     outcome;
    } cases[] = {
        {"single player", false, kOutcomeVictory},
        {"multiplayer", true, kOutcomeVictory},
        {"multiplayer draw", true, kOutcomeDraw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        multiplayer_game               = c.multiplayer;
        // The case before ended the game, so the running flag and next state are put back;
        // otherwise the checks below would pass on old values.
        game_running                   = true;
        next_game_state                = 0;
        victory_state.game_outcomes[0] = c.outcome;
        victory_state.dialog_open      = false;
        victory_state.dialog_answered  = false;
        open_victory_dialog();
        ASSERT_NE(open_modeless_dialog, nullptr);
        EXPECT_EQ(shown(1), c.multiplayer) << "the play-on button shows in a multiplayer game";
        dialog_test::dispatch(kEventChar, 0, 0, 13);
        // The pressed button's click comes due a moment later, on the next event.
        dialog_test::clock_now += 40;
        // The 40 ms added above exceed the 30 ms that a keyboard click waits, so this tick
        // delivers the press.
        ticks(1);
        EXPECT_EQ(victory_state.dialog_result, kIdDefault);
        EXPECT_TRUE(victory_state.dialog_answered);
        EXPECT_FALSE(game_running) << "Enter ended the game";
        EXPECT_EQ(next_game_state, 6);
        EXPECT_EQ(open_modeless_dialog, nullptr);
    }
}

// A defeat leads to next state 7 whether the timer or the button ends it, where a victory leads to
// 6.
TEST_F(EndDialogs, TheDefeatDialogEndsTheGameByItselfAfterTwentySeconds) {
    victory_state.game_outcomes[0] = kOutcomeDefeat;
    open_defeat_dialog();
    ASSERT_NE(open_modeless_dialog, nullptr);
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(-20));
    EXPECT_FALSE(shown(-21));
    // Stops 1 ms short of the limit, where nothing may happen yet. The 2 ms added later bring the
    // total to 1 ms past it, as a timer does not fire at exactly its due time.
    dialog_test::clock_now += kDefeatDialogMs - 1;
    dialog_poll_timers();
    EXPECT_TRUE(game_running);
    EXPECT_NE(open_modeless_dialog, nullptr);
    dialog_test::clock_now += 2;
    dialog_poll_timers();
    EXPECT_FALSE(game_running);
    EXPECT_EQ(next_game_state, 7);
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(victory_state.dialog_open);

    // Answered before its time, the timer goes with the dialog.
    game_running                  = true;
    next_game_state               = 0;
    victory_state.dialog_answered = false;
    open_defeat_dialog();
    press(kIdDefault);
    EXPECT_EQ(next_game_state, 7);
    // Puts both values back after the answer, so that a timer outliving its dialog would show up
    // as a changed next state.
    game_running    = true;
    next_game_state = 0;
    dialog_test::clock_now += kDefeatDialogMs + 10;
    dialog_poll_timers();
    EXPECT_EQ(next_game_state, 0);
}

// The kinds are 0 for a win, 1 for a multiplayer win, 2 for a draw, 4 for a won or drawn replay
// and 5 for any defeat. A replay outranks a draw, and going on is offered only for a multiplayer
// win or draw.
TEST_F(EndDialogs, ThePanelKindFollowsTheGame) {
    const struct {
        bool victory;
        bool multiplayer;
        bool replay;
        bool draw;
        int  kind;
        bool can_continue;
    } cases[] = {
        {true, false, false, false, 0, false},  {true, true, false, false, 1, true},
        {true, true, false, true, 2, true},     {true, false, true, false, 4, false},
        {true, false, true, true, 4, false},    {true, false, false, true, 2, false},
        {false, false, false, false, 5, false}, {false, true, false, false, 5, false},
        {false, false, true, false, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.victory << c.multiplayer << c.replay << c.draw);
        multiplayer_game               = c.multiplayer;
        replay_playing                 = c.replay;
        victory_state.game_outcomes[0] = c.draw ? kOutcomeDraw : c.victory ? kOutcomeVictory : kOutcomeDefeat;
        // Starts as the opposite of the expected value, so the test fails if end_panel_kind leaves
        // it unwritten.
        bool can_continue              = !c.can_continue;
        EXPECT_EQ(end_panel_kind(c.victory, &can_continue), c.kind);
        EXPECT_EQ(can_continue, c.can_continue);
    }
}

// A copy cut off on the smaller side of a drop vote (the vote as the game-state block keeps it) was voted
// out: both dialogs and the panel say so, but only in a multiplayer game.
TEST_F(EndDialogs, ALostDropVoteShowsTheVotedOutText) {
    // Only a vote value of 2 in a multiplayer game counts as voted out. The same value in a
    // single-player game must change nothing.
    const struct {
        bool multiplayer;
        int  vote;
        bool voted_out;
    } cases[] = {
        {true, 2, true},
        {true, 1, false},
        {true, 0, false},
        {false, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.multiplayer << " vote " << c.vote);
        multiplayer_game      = c.multiplayer;
        replay_playing        = false;
        *net_drop_vote_byte() = static_cast<uint8_t>(c.vote);
        // Victory and defeat are both tried because each has its own opening function, and the
        // voted-out text has to replace the headline in both.
        for (bool victory : {true, false}) {
            SCOPED_TRACE(victory ? "victory" : "defeat");
            victory_state.game_outcomes[0] = victory ? kOutcomeVictory : kOutcomeDefeat;
            victory_state.dialog_open      = false;
            victory_state.dialog_answered  = false;
            if (victory) {
                open_victory_dialog();
            } else {
                open_defeat_dialog();
            }
            ASSERT_NE(open_modeless_dialog, nullptr);
            // Control -21 takes the place of -20; the two never show together.
            EXPECT_EQ(shown(-21), c.voted_out);
            EXPECT_EQ(shown(-20), !c.voted_out);
            modeless_dialog_close(true);
            bool can_continue = false;
            // Kind 3 is the panel's form of the same text, and it outranks both the victory and
            // the defeat kinds.
            EXPECT_EQ(end_panel_kind(victory, &can_continue) == 3, c.voted_out);
        }
    }
}

// The first argument tells victory from defeat and the second whether to play on. Playing on
// records result 1 and keeps the game, while ending it gives next state 6 after a victory and 7
// after a defeat.
TEST_F(EndDialogs, ThePanelAnswersActAsTheDialogsDo) {
    answer_end_panel(true, true);
    EXPECT_TRUE(victory_state.dialog_answered);
    EXPECT_EQ(victory_state.dialog_result, 1);
    EXPECT_TRUE(game_running);
    answer_end_panel(true, false);
    EXPECT_EQ(next_game_state, 6);
    // The answer before ended the game, so it is set running again to show that playing on after a
    // defeat does not stop it.
    game_running = true;
    answer_end_panel(false, true);
    EXPECT_TRUE(game_running) << "a defeat played on keeps the game";
    answer_end_panel(false, false);
    EXPECT_EQ(next_game_state, 7);
    game_running    = true;
    next_game_state = 0;
    // Takes no outcome and ends with next state 7, as a defeat does.
    end_game_from_panel();
    EXPECT_EQ(next_game_state, 7);

    victory_state.dialog_open = true;
    clear_end_dialog_open();
    EXPECT_FALSE(victory_state.dialog_open);
    // Set to true first, so that the reset has something to clear.
    victory_state.results_reported = true;
    reset_end_dialog_state();
    EXPECT_FALSE(victory_state.dialog_answered);
    EXPECT_FALSE(victory_state.results_reported);
    // The flag staying false shows that the call did not mark the results as reported.
    report_results_once();
    EXPECT_FALSE(victory_state.results_reported) << "only an online-service game reports its results";
}

}  // namespace
