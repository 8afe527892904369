/*
 * Runs dialogs from opening to destruction and checks focus, hotkeys, timers, captures and modal
 * results along the way. Most tests hand events straight to dispatch, while the modal runs are fed
 * through the idle hook, because dialog_run_modal does not return until its dialog has ended. Time
 * is the shared clock_now, which the tests advance by hand before polling timers or sending the
 * next event. The handlers are plain functions, so they report through file-level variables, and
 * each test sets the ones it reads before it starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/shell/wndproc.h"
#include "platform/window.h"
#include "port/data/port_builtin_dialogs.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

using DialogEvents = DialogStage;

// The scripted input of a modal run: one window message per pass, through the real message pump, with
// the clock 40 ms on each pass and a mouse move so that a pending keyboard click comes due.
std::vector<plat::WindowMessage> script;
// Index of the next message to post. It must go back to 0 with each new script: left at 1, a
// one-message script would post nothing but mouse moves and the modal run would never see its key.
size_t                           script_at = 0;
void                             play_script(DialogControl*) {
                                clock_now += 40;
                                if (script_at < script.size()) {
                                    plat::post_window_message(script[script_at++]);
    }
                                // The x position alternates between 1 and 2, since each pass adds
                                // 40 to the clock and so flips the parity of clock_now / 40. No
                                // two moves in a row have the same position.
                                plat::post_window_message(
                                    {nullptr, plat::kMsgMouseMove, 0, plat::pack_position(1 + (clock_now / 40) % 2, 1)});
}

// The name must match a built-in row, since the row is dereferenced to reach its bytes.
DialogControl* builtin(const char* name) {
    const BuiltinDialog* row = find_builtin_dialog_row(name);
    EXPECT_NE(row, nullptr);
    return load_bytes(builtin_dialog_bytes(*row));
}

// Escape (27) must end the run with kIdCancel and Enter (13) with kIdDefault. Each run must also
// leave no open dialog behind, or the second case would start on top of the first.
TEST_F(DialogEvents, ABuiltInDialogRunByScriptedKeysEndsWithItsButtonsId) {
    const struct {
        uint64_t character;
        int16_t  result;
    } cases[] = {{27, kIdCancel}, {13, kIdDefault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        script           = {{nullptr, plat::kMsgChar, c.character, 0}};
        script_at        = 0;
        // The hook has to be in place before the modal run starts, as nothing else supplies the
        // key that ends it.
        dialog_idle_hook = play_script;
        DialogControl* d = builtin("rez\\okcancel.bin");
        EXPECT_EQ(dialog_run_modal(d, nullptr), c.result);
        EXPECT_EQ(open_dialog_count, 0);
        EXPECT_EQ(first_open_dialog(), nullptr);
    }
    // The hook is global, so it is cleared here to keep later tests from receiving scripted input.
    dialog_idle_hook = nullptr;
}

// The outer run's button sets its result, runs an inner box that is cancelled, then closes the outer one.
DialogControl* outer_dialog = nullptr;
// Replaces the handler of the outer dialog's button. On activation it returns 1 without reaching
// button_proc, and other events keep the normal button behaviour.
int            outer_button(DialogControl* c, DialogEvent* e) {
               if (e->type == kEventUser && e->user_code == kUserActivate) {
                   // Set before the inner run on purpose. If the inner run left its kIdCancel in
                   // dialog_result, the outer run would return that instead of 5.
                   dialog_result = 5;
                   // The inner run is fed by the same hook, so the script is replaced with an
                   // Escape and rewound before the nested call.
                   script        = {{nullptr, plat::kMsgChar, 27, 0}};
                   script_at     = 0;
                   EXPECT_EQ(dialog_run_modal(builtin("rez\\okcancel.bin"), nullptr), kIdCancel);
                   dialog_close(outer_dialog);
                   return 1;
    }
               return button_proc(c, e);
}

TEST_F(DialogEvents, AnInnerModalCancelNeverLeaksIntoTheOuterRun) {
    outer_dialog = load_row({root(0, 0, 200, 100), ctl(1, 2, 10, 10, 60, 30, 0x18)});
    // The handler is swapped before the run, because the very first pass already presses this
    // button.
    dialog_find_control(outer_dialog, 1)->handler = outer_button;
    // The first pass of the outer run presses its button (Space on the focused button).
    script           = {{nullptr, plat::kMsgChar, 32, 0}};
    script_at        = 0;
    dialog_idle_hook = play_script;
    EXPECT_EQ(dialog_run_modal(outer_dialog, nullptr), 5);
    EXPECT_EQ(open_dialog_count, 0);
    dialog_idle_hook = nullptr;
}

// Closes the dialog from inside its own init event, while dialog_open is still at work on it. The
// event still goes on to dialog_proc, so the rest of the initialisation runs on a dialog already
// marked as closed.
int close_at_init(DialogControl* d, DialogEvent* e) {
    if (e->type == kEventUser && e->user_code == kUserInit) {
        dialog_close(d);
    }
    return dialog_proc(d, e);
}

// Closing and destroying are separate steps here: after dialog_open the dialog no longer counts as
// open but still occupies the list, and the next dispatched event removes it. The pointer must not
// be used after that dispatch.
TEST_F(DialogEvents, ADialogClosedWhileOpeningIsDestroyedByTheNextInput) {
    DialogControl* d = load_row({root(0, 0, 100, 100)});
    dialog_open(d, close_at_init);
    EXPECT_FALSE(dialog_is_open(d));
    EXPECT_EQ(open_dialog_count, 1) << "not destroyed while it was opening";
    dispatch(kEventMouseMove, 5, 5);
    EXPECT_EQ(open_dialog_count, 0);
    EXPECT_TRUE(take_dialog_closed_flag());
}

// No script or hook is set, so the run has to notice by itself that its dialog closed during init.
// It then reports kIdCancel, and the 7 stored beforehand shows that dialog_result is saved and
// restored around the run.
TEST_F(DialogEvents, AModalRunOfADialogThatClosesWhileOpeningEndsWithoutInput) {
    DialogControl* d = load_row({root(0, 0, 100, 100)});
    dialog_result    = 7;
    EXPECT_EQ(dialog_run_modal(d, close_at_init), kIdCancel);
    EXPECT_EQ(open_dialog_count, 0);
    EXPECT_EQ(dialog_result, 7) << "the outer value comes back";
    EXPECT_TRUE(take_dialog_closed_flag());
}

// The expected counts fit a delay rounded to the nearest 100 ms, one tick for each hundred: 450
// and 549 both give 5, 150 gives 2, and 30 gives 0, which never counts down to a showing.
TEST_F(DialogEvents, AppearDelaysCountDownOnTheDialogsTick) {
    const struct {
        uint16_t delay;
        int      ticks_to_show;  // 0: never shown by the ticks
    } cases[] = {{450, 5}, {500, 5}, {549, 5}, {30, 0}, {150, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        BuiltinControl label = ctl(1, 9, 0, 0, 20, 10, 0x8);
        DialogControl* d     = load_row({root(0, 0, 100, 100), label});
        DialogControl* l     = dialog_find_control(d, 1);
        // The delay is set between loading and opening, so that the label is already hidden when
        // the first tick is checked.
        l->appear_delay      = c.delay;
        dialog_open(d, nullptr);
        int shown_at = 0;
        // Eight ticks are more than the longest expected wait of five. For the delay of 30 the
        // loop runs to its end and shown_at stays 0.
        for (int tick = 1; tick <= 8 && shown_at == 0; ++tick) {
            EXPECT_EQ(l->flags & kCtrlVisible, 0u);
            // The step is 101 and not 100 because a 100 ms timer is still silent when exactly 100
            // ms have passed, as the timer test below shows.
            clock_now += 101;
            dialog_poll_timers();
            if ((l->flags & kCtrlVisible) != 0) {
                shown_at = tick;
            }
        }
        EXPECT_EQ(shown_at, c.ticks_to_show);
        dialog_close(d);
    }
}

std::vector<int> fired;
void             note_timer(DialogControl*, uint16_t id) {
                fired.push_back(id);
}
DialogControl* victim_owner = nullptr;
// Changes the timer list while dialog_poll_timers is walking it: it removes a timer of another
// owner that is also due, then every timer of its own control, including the one now firing.
void           kill_the_next(DialogControl* c, uint16_t id) {
              fired.push_back(id);
              dialog_kill_timer(victim_owner, 2);
              dialog_kill_timers(c);
}

// The two controls are never loaded or opened; they only serve as owners of the timers.
TEST_F(DialogEvents, TimersFireNewestFirstOnceWhenLateAndSurviveKillsFromTheirCallbacks) {
    DialogControl a{}, b{};
    fired.clear();
    dialog_set_timer(&a, 1, 100, note_timer);
    dialog_set_timer(&b, 2, 100, note_timer);
    clock_now += 101;
    dialog_poll_timers();
    EXPECT_EQ(fired, (std::vector<int>{2, 1})) << "same due time: the newest first";

    fired.clear();
    // More than three periods pass at once, yet each timer fires a single time. The next due time
    // counts from this poll, so 100 ms later nothing fires and 1 ms after that both do, which
    // brings the uncleared list from 2 entries to 4.
    clock_now += 350;
    dialog_poll_timers();
    EXPECT_EQ(fired.size(), 2u) << "a late timer fires once";
    clock_now += 100;
    dialog_poll_timers();
    EXPECT_EQ(fired.size(), 2u) << "it continues from the late poll";
    clock_now += 1;
    dialog_poll_timers();
    EXPECT_EQ(fired.size(), 4u);

    fired.clear();
    dialog_kill_timers(&a);
    dialog_kill_timers(&b);
    // Must be set before the poll, since the callback reads it to find whose timer to kill.
    victim_owner = &b;
    dialog_set_timer(&b, 2, 100, note_timer);
    dialog_set_timer(&a, 1, 100, kill_the_next);  // newer, so it fires first and kills b's timer
    clock_now += 101;
    dialog_poll_timers();
    EXPECT_EQ(fired, (std::vector<int>{1}));
    EXPECT_FALSE(dialog_timer_exists(&a, 1));
    EXPECT_FALSE(dialog_timer_exists(&b, 2));
    // Killing an id that was never set has to be harmless.
    dialog_kill_timer(&a, 9);  // nothing to kill
}

// The key-down path sees a character's code less 32: 'o' is 0x6F and becomes 0x4F, 'O', while '1'
// is 0x31 and becomes 0x11, which must match nothing.
TEST_F(DialogEvents, HotkeysFollowTheEditBoxAndAltRules) {
    const std::string letter_o = "oOpen";
    const std::string digit    = "11st";
    const struct {
        bool     with_edit_box;
        uint16_t type;
        uint16_t key;
        uint16_t flags;
        int      activated;  // id, or 0
    } cases[] = {
        {true, kEventChar, 'o', 0, 0},        // typing goes to the edit box
        {false, kEventChar, 'o', 0, 1},       // without one the letter activates
        {false, kEventChar, 'O', 0, 1},       // either case
        {true, kEventKeyDown, 'O', 0x8, 1},   // Alt+O on the key-down path
        {true, kEventKeyDown, 0x11, 0x8, 0},  // '1' - 32 is no key: a digit has no upper case
        {false, kEventChar, 'o', 0x100, 0},   // a repeated character is no hotkey
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " edit " << c.with_edit_box);
        std::vector<BuiltinControl> rows = {root(0, 0, 200, 100), ctl(1, 2, 0, 0, 40, 20, 0x218, &letter_o),
                                            ctl(2, 2, 50, 0, 90, 20, 0x218, &digit)};
        if (c.with_edit_box) {
            rows.push_back(ctl(3, 8, 0, 40, 90, 60, 0x18));
        }
        DialogControl* d = load_row(rows);
        dialog_open(d, nullptr);
        int activated = 0;
        dispatch(c.type, 0, 0, c.key, c.flags);
        for (int id : {1, 2}) {
            // The pressed flag is read instead of an activation, because a keyboard click only
            // comes due 30 ms later and the clock does not move here.
            if ((dialog_find_control(d, id)->flags & kCtrlPressed) != 0) {
                activated = id;
            }
        }
        EXPECT_EQ(activated, c.activated);
        dialog_close(d);
        dialogs_reset();
    }
}

// The focus starts on control 1. Right (39), down (40) and Tab go on to 2, passing over the
// control with id -1 that lies between them; left (37), up (38) and Tab with flags 0x3 wrap round
// to 3.
TEST_F(DialogEvents, ArrowsAndTabMoveTheFocusUnlessTheDialogForbidsIt) {
    const struct {
        uint32_t root_flags;
        uint16_t type;
        uint16_t key;
        uint16_t flags;
        int      focus_after;
    } cases[] = {
        {0x8, kEventKeyDown, 39, 0, 2},
        {0x8, kEventKeyDown, 40, 0, 2},
        {0x8, kEventKeyDown, 37, 0, 3},
        {0x8, kEventKeyDown, 38, 0, 3},
        {0x20000008, kEventKeyDown, 37, 0, 0},
        {0x20000008, kEventKeyDown, 39, 0, 0},
        {0x8, kEventChar, 9, 0, 2},
        {0x8, kEventChar, 9, 0x3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " flags " << c.root_flags);
        DialogControl* d = load_row({root(0, 0, 200, 100, c.root_flags), ctl(1, 2, 0, 0, 9, 9, 0x18),
                                     ctl(-1, 9, 0, 20, 9, 29, 0x8), ctl(2, 2, 20, 0, 29, 9, 0x18),
                                     ctl(3, 2, 40, 0, 49, 9, 0x18)});
        dialog_open(d, nullptr);
        // A root with kCtrlVariant is not held to having a focus after opening.
        if ((c.root_flags & kCtrlVariant) == 0) {
            ASSERT_EQ(d->dialog.focus, dialog_find_control(d, 1)) << "the first focusable control at init";
        }
        dispatch(c.type, 0, 0, c.key, c.flags);
        EXPECT_EQ(d->dialog.focus != nullptr ? d->dialog.focus->id : 0, c.focus_after);
        dialog_close(d);
    }
}

// Returns 0, which leaves the key unconsumed, so dispatch would offer it to the next dialog, the
// very one just closed. The user field must point to that dialog before a key arrives.
int close_the_other(DialogControl* d, DialogEvent* e) {
    if (e->type == kEventKeyDown) {
        dialog_close(static_cast<DialogControl*>(d->user));
        return 0;
    }
    return dialog_proc(d, e);
}
int seen_keys = 0;
int count_keys(DialogControl* d, DialogEvent* e) {
    if (e->type == kEventKeyDown) {
        ++seen_keys;
        return 1;
    }
    return dialog_proc(d, e);
}

// Covers the order in which input is offered, and a dispatch whose next receiver disappears while
// it is under way.
TEST_F(DialogEvents, InputGoesToCapturesThenTheNewestDialogAndSurvivesAHandlerClosingTheNext) {
    DialogControl* older = load_row({root(0, 0, 100, 100)});
    DialogControl* newer = load_row({root(0, 0, 100, 100)});
    dialog_open(older, count_keys);
    dialog_open(newer, close_the_other);
    newer->user = older;
    seen_keys   = 0;
    EXPECT_EQ(dispatch(kEventKeyDown, 0, 0, 'Z'), 0);
    EXPECT_EQ(seen_keys, 0) << "the dialog closed by the newer one's handler gets nothing";
    EXPECT_FALSE(dialog_is_open(older));

    DialogControl* third = load_row({root(0, 0, 100, 100)});
    dialog_open(third, count_keys);
    DialogControl catcher{};
    // Neither dialog handler returns 9, so the result of dispatch tells that the capture answered.
    catcher.handler = [](DialogControl*, DialogEvent*) { return 9; };
    control_capture_event(&catcher, kEventKeyDown);
    EXPECT_EQ(dispatch(kEventKeyDown, 0, 0, 'Z'), 9) << "a capture takes its type first";
    EXPECT_EQ(seen_keys, 0);
    // The capture refers to a local control, so it has to be released before that control goes out
    // of scope.
    control_release_input(&catcher);
    EXPECT_EQ(dispatch(kEventKeyDown, 0, 0, 'Z'), 1);
    EXPECT_EQ(seen_keys, 1);
}

TEST_F(DialogEvents, KeyboardClicksWaitThirtyMillisecondsAndOnePerDialog) {
    DialogControl* d =
        load_row({root(0, 0, 200, 100), ctl(1, 2, 0, 0, 9, 9, 0x18), ctl(2, 2, 20, 0, 29, 9, 0x18)});
    int activated = 0;
    dialog_open(d, nullptr);
    DialogControl* one = dialog_find_control(d, 1);
    DialogControl* two = dialog_find_control(d, 2);
    one->user          = &activated;
    // The lambda captures nothing so that it can serve as a plain handler, and it reaches the
    // counter through the control's user field.
    auto counting      = [](DialogControl* c, DialogEvent* e) {
        if (e->type == kEventUser && e->user_code == kUserActivate) {
            ++*static_cast<int*>(c->user);
        }
        return button_proc(c, e);
    };
    one->handler = counting;
    two->user    = &activated;
    two->handler = counting;
    control_send_user_event(one, kUserClick, 0);
    control_send_user_event(two, kUserClick, 0);  // a second pending click of the dialog is dropped
    EXPECT_NE(two->flags & kCtrlPressed, 0u) << "it still shows pressed";
    // The click is still pending at 29 ms and comes due at exactly 30. The count then is 1 and not
    // 2, because the second control's click was dropped.
    clock_now += 29;
    dispatch(kEventTimer);
    EXPECT_EQ(activated, 0);
    clock_now += 1;
    dispatch(kEventTimer);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(one->flags & kCtrlPressed, 0u);
}

int seen_events = 0;
// User events, the init among them, go to dialog_proc uncounted. Everything else is counted and
// answered with 1, so a dispatch result of 0 means the dialog was passed over.
int count_events(DialogControl* d, DialogEvent* e) {
    if (e->type == kEventUser) {
        return dialog_proc(d, e);
    }
    ++seen_events;
    return 1;
}

// Only one combination blocks the mouse: a hud_panel, with a design active, that the HUD is not
// feeding. Changing any one of the three lets the click through, and a key gets through
// regardless.
TEST_F(DialogEvents, AConsoleDialogADesignDrawsMissesTheMouseUnlessTheHudFeedsIt) {
    DialogControl* d = load_row({root(0, 0, 100, 100)});
    ASSERT_EQ(d->console_part, ConsolePart::none) << "a dialog is none of the console's until it marks it";
    dialog_open(d, count_events);
    const struct {
        ConsolePart part;
        bool        design;  // a HUD design draws the console
        bool        fed;     // the HUD feeds this dialog the event
        uint16_t    type;
        bool        reached;
    } cases[] = {
        {ConsolePart::none, true, false, kEventLeftDown, true},
        {ConsolePart::panel, true, false, kEventLeftDown, true},  // the text box keeps its input
        {ConsolePart::hud_panel, false, false, kEventLeftDown, true},
        {ConsolePart::hud_panel, true, false, kEventLeftDown, false},
        {ConsolePart::hud_panel, true, false, kEventMouseMove, false},
        {ConsolePart::hud_panel, true, true, kEventLeftDown, true},
        {ConsolePart::hud_panel, true, false, kEventKeyDown, true},  // keys are not the design's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.part) << " design " << c.design << " fed "
                                        << c.fed << " type " << c.type);
        d->console_part                         = c.part;
        console_dialog_record.hud_design_active = c.design;
        console_dialog_record.hud_fed_dialog    = c.fed ? d : nullptr;
        seen_events                             = 0;
        EXPECT_EQ(dispatch(c.type, 10, 10, 'Z'), c.reached ? 1 : 0);
        EXPECT_EQ(seen_events, c.reached ? 1 : 0);
        EXPECT_EQ(console_panel(d), c.part != ConsolePart::none);
        EXPECT_EQ(console_panel_skipped(d), c.part == ConsolePart::hud_panel && c.design && !c.fed);
    }
    // The record is global and may point at this test's dialog, so it is emptied before the test
    // ends.
    console_dialog_record = {};
    EXPECT_FALSE(console_panel(nullptr));
    EXPECT_FALSE(console_panel_skipped(nullptr));
}

}  // namespace
