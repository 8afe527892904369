// The console hears the game, the game view's redraw and the dialogs over the game through their events:
// each of its places is filled at start, and what each happening tells reaches the part of the console
// that shows it, with the happening's own fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/local_player.h"
#include "engine/console/StatLB.h"
#include "engine/console/cur.h"
#include "engine/console/msglines.h"
#include "engine/console/status.h"
#include "engine/dialogs/dialog_draw_events.h"
#include "engine/dialogs/game_dialog_events.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/cursor_choice.h"
#include "engine/game/game_events.h"
#include "engine/game/game_input.h"
#include "engine/game/game_loop.h"
#include "engine/game/pause.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_slots.h"
#include "engine/video/view_draw_events.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using dialog_test::clock_now;

TEST(ConsoleListeners, EveryPlaceIsFilledAtStart) {
    // Nothing in this test adds a listener, so each place found filled was filled before the test
    // began. The places are looked up one by one because an event raised with an empty place would
    // merely show nothing on the console.
    const struct {
        const char* event;
        bool        filled;
    } places[] = {
        {"PlayerMessageGiven", player_message_given.listener_at(PlayerMessageGivenPlace::console) != nullptr},
        {"UnitSpoke", unit_spoke.listener_at(UnitSpokePlace::console) != nullptr},
        {"TransmissionStarted",
         transmission_started.listener_at(TransmissionStartedPlace::console) != nullptr},
        {"PlayShownChanged", play_shown_changed.listener_at(PlayShownChangedPlace::console) != nullptr},
        {"GameViewDrawn", game_view_drawn.listener_at(GameViewDrawnPlace::console) != nullptr},
        {"GameDialogReleased", game_dialog_released.listener_at(GameDialogReleasedPlace::console) != nullptr},
        {"GameDialogTakingInput",
         game_dialog_taking_input.listener_at(GameDialogTakingInputPlace::console) != nullptr},
        {"PlayStoppedByDialog",
         play_stopped_by_dialog.listener_at(PlayStoppedByDialogPlace::console) != nullptr},
        {"GameRunAdvanced", game_run_advanced.listener_at(GameRunAdvancedPlace::console) != nullptr},
        {"TriggerPauseChanged",
         trigger_pause_changed.listener_at(TriggerPauseChangedPlace::console) != nullptr},
        {"LeaderboardSizeAsked",
         leaderboard_size_asked.listener_at(LeaderboardSizeAskedPlace::console) != nullptr},
        {"CursorAsked", cursor_asked.listener_at(CursorAskedPlace::console) != nullptr},
        {"CursorShowingAsked", cursor_showing_asked.listener_at(CursorShowingAskedPlace::console) != nullptr},
        {"DialogBufferComposed",
         dialog_buffer_composed.listener_at(DialogBufferComposedPlace::console) != nullptr},
    };
    for (const auto& place : places) {
        // An expectation rather than an assertion, so one run names every place that is empty.
        EXPECT_TRUE(place.filled) << place.event;
    }
}

// A stage with a font and cleared message lines, on which the local player, the local network id
// and the acting one are all 0. A message raised here is thus handled as the local player's own,
// outside a replay.
class ConsoleHearsMessages : public dialog_test::DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        // The font is set before the lines are used and taken away only after TearDown has cleared
        // them, so no line is left over without its font.
        set_classic_font(&font_);
        classic_options.flags &= ~0x1000u;
        init_message_lines();
        local_player_slot = 0;
        local_network_id  = 0;
        acting_network_id = 0;
        replay_playing    = false;
    }
    void TearDown() override {
        init_message_lines();
        set_classic_font(nullptr);
        DialogStage::TearDown();
    }
    // Finds a message by its text, as the ring chooses the slot itself and the tests can't know it
    // beforehand. It gives the first match, or -1 when the text is on no line, which is also how
    // an expired message is recognised.
    static int slot_of(const std::string& text) {
        for (int slot = 0; slot < kMessageSlots; ++slot) {
            if (text == message_lines.text[slot]) {
                return slot;
            }
        }
        return -1;
    }
};

TEST_F(ConsoleHearsMessages, EachKindReachesItsLineForItsTime) {
    using Kind = PlayerMessageGiven::Kind;
    struct Case {
        const char*        what;
        PlayerMessageGiven message;
        bool               status_line;  // on the status line, else in the ring of lines
        // Counted from the moment the message is raised, not as a time on the clock.
        uint32_t           lasts;        // ms until it expires
    };
    // The initialisers leave out the fields a case doesn't care about. Where `ms` is not given,
    // the line is expected to last the usual 7000 ms, whichever kind it is.
    const Case cases[] = {
        {"a system message for its time", {.kind = Kind::system, .text = "system", .ms = 2000}, false, 2000},
        {"a system message of no time lasts seven seconds",
         {.kind = Kind::system, .text = "usual"},
         false,
         7000},
        {"a trigger's text line", {.kind = Kind::text_line, .text = "trigger", .ms = 3000}, false, 3000},
        {"a beep line in its colour", {.kind = Kind::beep, .text = "beep", .colour = 5}, false, 7000},
        {"an error on the status line", {.kind = Kind::error_line, .text = "refused"}, true, 7000},
        {"a chat line of no player goes to the status line",
         {.kind = Kind::chat, .text = "cheat", .player = -1},
         true,
         7000},
    };
    for (const Case& c : cases) {
        // Each case begins with empty lines, so neither the slot nor the text of the case before
        // can be mistaken for its own.
        init_message_lines();
        clock_now = 1000;
        player_message_given.raise(c.message);
        const int slot = slot_of(c.message.text);
        ASSERT_NE(slot, -1) << c.what;
        // Compared both ways: an error must be on the status line, and a system message must not
        // be.
        EXPECT_EQ(slot == kStatusLineSlot, c.status_line) << c.what;
        if (c.message.kind == Kind::beep) {
            EXPECT_EQ(message_lines.colour[slot], c.message.colour) << c.what;
        }
        // The end is checked from both sides. A message of 2000 ms raised at 1000 must still be in
        // its slot at 2999 and be gone at 3000.
        clock_now = 1000 + c.lasts - 1;
        expire_message_lines();
        EXPECT_EQ(slot_of(c.message.text), slot) << c.what << ": still there 1 ms before its end";
        clock_now = 1000 + c.lasts;
        expire_message_lines();
        EXPECT_EQ(slot_of(c.message.text), -1) << c.what << ": gone at its end";
    }
}

TEST(ConsoleHearsPanel, EveryCauseRebuildsThePanel) {
    using Cause = PlayShownChanged::Cause;
    for (const Cause cause : {Cause::replay_pace, Cause::cheats, Cause::units_handed_on, Cause::unit_state,
                              Cause::unit_command}) {
        // The mark is cleared and checked before every cause; left standing from the one before,
        // it would let a cause that does nothing pass.
        console_clear_card_dirty();
        ASSERT_FALSE(console_card_dirty());
        play_shown_changed.raise({.cause = cause});
        EXPECT_TRUE(console_card_dirty()) << "cause " << static_cast<int>(cause);
    }
    // The mark is global, so it is not left for the next test.
    console_clear_card_dirty();
}

// A game's run and a trigger's pause show and hide the cursor and leave the game's pause and its clock as
// they were: a cursor left hidden would keep the player from playing.
TEST_F(ConsoleHearsMessages, TheRunsStagesAndATriggersPauseShowAndHideTheCursor) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each raises one
        // event with fixed fields.
        void (*raise)();
        bool shown_before;
        // No case starts paused, and none may end so: the event tells of a pause, but setting it
        // is not the console's part.
        bool paused_before;
        bool shown_after;
        bool paused_after;
    };
    const Case cases[] = {
        {"the first frames ran: the cursor shows",
         [] { game_run_advanced.raise({GameRunAdvanced::Stage::first_frames_ran}); }, false, false, true,
         false},
        {"the run stopped: the cursor hides",
         [] { game_run_advanced.raise({GameRunAdvanced::Stage::stopped}); }, true, false, false, false},
        {"a trigger paused the game: the cursor hides", [] { trigger_pause_changed.raise({true}); }, true,
         false, false, false},
        {"the trigger's pause lifted: the cursor shows", [] { trigger_pause_changed.raise({false}); }, false,
         false, true, false},
    };
    // The real value is kept for the end, as the loop writes its own over it.
    const uint32_t kept_left_out = paused_seconds_left_out;
    for (const Case& c : cases) {
        game_paused = c.paused_before;
        // The cursor starts in the opposite state to the one expected, so a listener that did
        // nothing would fail the case.
        c.shown_before ? cursor_show() : cursor_hide();
        // 7 is only a recognisable mark. If a listener paused or resumed the game's clock by
        // itself, the number would be likely to change.
        paused_seconds_left_out = 7;
        c.raise();
        EXPECT_EQ(cursor_shown(), c.shown_after) << c.what;
        EXPECT_EQ(game_paused, c.paused_after) << c.what;
        EXPECT_EQ(paused_seconds_left_out, 7u) << c.what;
    }
    // The pause flag and the left-out seconds are globals of the game, so they are put back, and
    // the cursor is left hidden.
    game_paused             = false;
    paused_seconds_left_out = kept_left_out;
    cursor_hide();
}

// The leaderboard's game key reaches the status list, which changes its size once per press.
TEST_F(ConsoleHearsMessages, TheLeaderboardsKeyChangesTheListsSizeOncePerPress) {
    // The size is read rather than assumed, since an earlier test may have left either one. Two
    // changes bring it back, so nothing has to be restored.
    const bool  before = status_list_expanded();
    DialogEvent key{};
    key.key = kCmdLeaderboardRows;
    // The key takes the whole way from the game's command handling through the event to the list.
    // Had it reached the list twice, the two changes would cancel out and the next check would
    // fail.
    game_command(&key);
    EXPECT_NE(status_list_expanded(), before) << "the key";
    // Raised directly, without a key, to show that the event alone is enough to change the size.
    leaderboard_size_asked.raise({});
    EXPECT_EQ(status_list_expanded(), before) << "the event itself, raised again";
}

}  // namespace
