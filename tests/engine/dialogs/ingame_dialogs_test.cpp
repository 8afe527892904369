/*
 * Checks what opening, replacing and closing a modeless dialog does to a running game: its pause,
 * the menu's panels, a waiting target order, the input hold and the events sent out. The handlers
 * used are plain functions, so they write to file-level state, which SetUp resets and the tests
 * read. Dialogs are built in memory, owned by the fixture and freed in TearDown. DialogHappenings
 * puts itself between the event lists and their listeners to note the order of events.
 */
#include "engine/dialogs/ingame_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/console/textbox.h"
#include "engine/dialogs/game_dialog_events.h"
#include "engine/dialogs/modeless.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/pause.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

std::vector<int> results_seen;
// An activate event is answered here with 1 and goes no further; other events get the default
// handling. dialog_result is read while the event is being handled, so an entry shows what it held
// at that moment, not later.
int              record_result(DialogControl* dialog, DialogEvent* event) {
                 if (event->type == kEventUser && event->user_code == kUserActivate) {
                     results_seen.push_back(dialog_result);
                     return 1;
    }
                 return dialog_proc(dialog, event);
}

int  closed_panels = 0;
void close_panel(DialogControl*) {
    ++closed_panels;
}

// Records, in the order heard, which of the dialogs' happenings the console's places heard, the console's
// own listener still hearing each; the places are given back at the end.
class DialogHappenings {
public:
    // Each listen call returns the listener it displaces, which is kept both for passing events on
    // and for putting back. Only one watch may live at a time: a second would store the first
    // one's heard functions in the shared fields, and these would then call themselves without
    // end.
    DialogHappenings() {
        released_ = game_dialog_released.listen(GameDialogReleasedPlace::console, &heard_released);
        taking_   = game_dialog_taking_input.listen(GameDialogTakingInputPlace::console, &heard_taking);
        stopped_  = play_stopped_by_dialog.listen(PlayStoppedByDialogPlace::console, &heard_stopped);
        closed_   = ingame_menus_closed.listen(IngameMenusClosedPlace::new_menu, &heard_closed);
        heard().clear();
    }
    ~DialogHappenings() {
        game_dialog_released.listen(GameDialogReleasedPlace::console, released_);
        game_dialog_taking_input.listen(GameDialogTakingInputPlace::console, taking_);
        play_stopped_by_dialog.listen(PlayStoppedByDialogPlace::console, stopped_);
        ingame_menus_closed.listen(IngameMenusClosedPlace::new_menu, closed_);
    }
    // A copy's destructor would put the old listeners back while the first watch was still in use.
    DialogHappenings(const DialogHappenings&)            = delete;
    DialogHappenings& operator=(const DialogHappenings&) = delete;
    // Whether the console and the new menu had a listener in each place when the watch began.
    bool all_filled() const {
        return released_ != nullptr && taking_ != nullptr && stopped_ != nullptr && closed_ != nullptr;
    }
    static std::vector<std::string>& heard() {
        static std::vector<std::string> names;
        return names;
    }

private:
    // Static because the event lists take plain functions, which have no object to find these
    // through. The heard functions call them with no null check, so a test has to assert
    // all_filled before it causes an event.
    static inline EventList<GameDialogReleased, GameDialogReleasedPlace>::Listener       released_ = nullptr;
    static inline EventList<GameDialogTakingInput, GameDialogTakingInputPlace>::Listener taking_   = nullptr;
    static inline EventList<PlayStoppedByDialog, PlayStoppedByDialogPlace>::Listener     stopped_  = nullptr;
    static inline EventList<IngameMenusClosed, IngameMenusClosedPlace>::Listener         closed_   = nullptr;
    // The name goes in before the event is passed on, so an event that the old listener itself
    // sets off is listed after this one.
    static void heard_released(const GameDialogReleased& event, void* context) {
        heard().emplace_back("released");
        released_(event, context);
    }
    static void heard_taking(const GameDialogTakingInput& event, void* context) {
        heard().emplace_back("taking input");
        taking_(event, context);
    }
    static void heard_stopped(const PlayStoppedByDialog& event, void* context) {
        heard().emplace_back("play stopped");
        stopped_(event, context);
    }
    static void heard_closed(const IngameMenusClosed& event, void* context) {
        heard().emplace_back("menus closed");
        closed_(event, context);
    }
};

class InGameDialogs : public DialogStage {
protected:
    void SetUp() override {
        DialogStage::SetUp();
        results_seen.clear();
        closed_panels    = 0;
        multiplayer_game = false;
        game_paused      = false;
        game_running     = false;
        clear_ingame_input_held();
    }
    // The menus are closed and open_modeless_dialog is cleared while the dialogs still exist,
    // since it may point to one that the loop frees.
    void TearDown() override {
        classic_menu_close_all();
        open_modeless_dialog = nullptr;
        game_paused          = false;
        game_running         = false;
        multiplayer_game     = false;
        // The test outside a game ends with an order still waiting, which would otherwise carry
        // over into the next test.
        if (is_targeting()) {
            cancel_target_order();
        }
        clear_ingame_input_held();
        for (DialogControl* d : made_) {
            if (dialog_is_open(d)) {
                dialog_close(d);
            }
            kovel_free(d, "test", __LINE__, 0);
        }
        DialogStage::TearDown();
    }
    // The fixture keeps ownership: closing a dialog does not free it, so tests may still ask about
    // it after another has replaced it. The id is also the result that a result button sets, which
    // lets results_seen tell the dialogs apart.
    DialogControl* dialog_with_button(int16_t id) {
        DialogControl* d =
            load_row({root(100, 100, 200, 100), ctl(id, 2, 10, 10, 90, 40, kCtrlTakesInput | 0x8)});
        d->handler = &record_result;
        made_.push_back(d);
        return d;
    }
    std::vector<DialogControl*> made_;
};

TEST_F(InGameDialogs, AResultButtonAnswersItsDialogWithItsOwnIdFirst) {
    DialogControl* d      = dialog_with_button(1);
    DialogControl* button = dialog_find_control(d, 1);
    ASSERT_NE(button, nullptr);
    // A plain button with id 1 does not answer its dialog.
    dialog_result   = -7;
    // No button here has the id -7, so finding it unchanged shows that nothing was written.
    button->handler = &button_proc;
    control_send_user_event(button, kUserActivate, 0);
    EXPECT_EQ(dialog_result, -7);
    EXPECT_TRUE(results_seen.empty());
    // The init handler gives the wide look and hands over to the result handler at the init event.
    button->handler = &result_button_init_proc;
    button->flags &= ~kCtrlWideLook;
    control_send_user_event(button, kUserInit, 0);
    EXPECT_NE(button->flags & kCtrlWideLook, 0u);
    EXPECT_EQ(button->frame_base, 112);
    EXPECT_EQ(button->handler, &result_button_proc);
    control_send_user_event(button, kUserActivate, 0);
    EXPECT_EQ(dialog_result, 1);
    EXPECT_EQ(results_seen, std::vector<int>{1}) << "the result is set before the dialog's handler runs";
    // Activated before its init event, the init handler answers the same way.
    DialogControl* other = dialog_with_button(5);
    DialogControl* b5    = dialog_find_control(other, 5);
    b5->handler          = &result_button_init_proc;
    // This button was sent no init event. results_seen still holds the 1 from the first dialog, so
    // the 5 is added after it.
    control_send_user_event(b5, kUserActivate, 0);
    EXPECT_EQ(results_seen, (std::vector<int>{1, 5}));
}

TEST_F(InGameDialogs, PreparingRestartsTheSinglePlayerPauseAndEndsTheViewsInteractions) {
    game_running = true;
    clock_now    = 1000;
    pause_game();
    EXPECT_TRUE(game_paused);
    const uint32_t left_out = paused_seconds_left_out;
    // The pause began at 1000 and ends at 3700; those 2700 milliseconds count as 2 whole seconds,
    // the remaining 700 being dropped.
    clock_now               = 3700;
    begin_target_order(10, 11, 12);
    game_menu_push_panel(nullptr, &close_panel);
    game_menu_push_panel(nullptr, &close_panel);
    modeless_dialog_prepare();
    EXPECT_EQ(paused_seconds_left_out - left_out, 2u) << "the whole seconds of the pause in force";
    EXPECT_TRUE(game_paused) << "a new pause starts";
    EXPECT_EQ(closed_panels, 2) << "with no modeless dialog open the menu's panels close, top first";
    EXPECT_EQ(game_menu_panel_count(), 0);
    EXPECT_FALSE(is_targeting()) << "a waiting order ends without being given";
    EXPECT_TRUE(ingame_input_held());

    // A modeless dialog open: it closes, and the menu's panels stay.
    DialogControl* d = dialog_with_button(1);
    modeless_dialog_open_loaded(d, &record_result);
    EXPECT_EQ(open_modeless_dialog, d);
    EXPECT_TRUE(dialog_is_open(d));
    // Pushed after d opened, so the next opening finds both a dialog and a panel: it closes d and
    // leaves the panel.
    game_menu_push_panel(nullptr, &close_panel);
    DialogControl* next = dialog_with_button(2);
    modeless_dialog_open_loaded(next, &record_result);
    EXPECT_FALSE(dialog_is_open(d));
    EXPECT_EQ(open_modeless_dialog, next);
    EXPECT_EQ(game_menu_panel_count(), 1);
    // Closing the last one resumes the game and gives the input back.
    modeless_dialog_close(true);
    EXPECT_FALSE(dialog_is_open(next));
    EXPECT_EQ(open_modeless_dialog, nullptr);
    EXPECT_FALSE(game_paused);
    EXPECT_FALSE(ingame_input_held());
}

TEST_F(InGameDialogs, MultiplayerAndOutsideAGameLeaveWhatIsNotTheirs) {
    // In a multiplayer game the preparation neither resumes nor pauses.
    multiplayer_game = true;
    game_running     = true;
    modeless_dialog_prepare();
    EXPECT_FALSE(game_paused);
    // Tried from both sides: an unpaused game shows whether a pause is started, a paused one
    // whether it is ended.
    game_paused = true;
    modeless_dialog_prepare();
    EXPECT_TRUE(game_paused);
    game_paused = false;
    // Outside a game a waiting order is left alone; the input is still held.
    multiplayer_game = false;
    game_running     = false;
    // Cleared so that the hold checked below can come only from the next call.
    clear_ingame_input_held();
    begin_target_order(10, 11, 12);
    modeless_dialog_prepare();
    EXPECT_TRUE(is_targeting());
    EXPECT_TRUE(ingame_input_held());
    // Starting at 3 tells a reset to 0 from a step down by one, which would give 2.
    ingame_menu_depth = 3;
    reset_ingame_menu_depth();
    EXPECT_EQ(ingame_menu_depth, 0);
}

TEST_F(InGameDialogs, TheConsoleHearsEachDialogTurnOnceInTheOrderItHappens) {
    DialogHappenings watch;
    ASSERT_TRUE(watch.all_filled()) << "the console and the new menu place their listeners at start";
    using Heard  = std::vector<std::string>;
    game_running = true;
    struct Step {
        const char*           what;
        std::function<void()> act;
        Heard                 expected;
    };
    // The steps share one game and must run in this order. The second needs the first one's dialog
    // still open, the third closes the second's, and only then is none open for the last two,
    // where the menus close instead.
    const Step steps[] = {
        {"a dialog opens over the game: the old one's pause ends and the menus close before the new one "
         "takes the input",
         [this] { modeless_dialog_open_loaded(dialog_with_button(1), &record_result); },
         {"released", "menus closed", "taking input"}},
        {"another opens in its place",
         [this] { modeless_dialog_open_loaded(dialog_with_button(2), &record_result); },
         {"released", "taking input"}},
        {"it closes", [] { modeless_dialog_close(true); }, {"released"}},
        {"a close with none open closes the menus",
         [] { modeless_dialog_close(true); },
         {"released", "menus closed"}},
        {"a file that does not load opens nothing and gives the game back",
         [] { modeless_dialog_open("rez\\no such dialog.bin", &record_result); },
         {"released", "menus closed", "taking input", "released"}},
    };
    for (const Step& step : steps) {
        DialogHappenings::heard().clear();
        step.act();
        EXPECT_EQ(DialogHappenings::heard(), step.expected) << step.what;
    }
    EXPECT_FALSE(game_paused) << "the last turn gave the game back";
    EXPECT_FALSE(ingame_input_held());
}

}  // namespace
