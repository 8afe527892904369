// Events, input dispatch, focus, hover, captures, keyboard clicks, timers and the modal loop.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/screen.h"
#include "dialogs/dialog_open_events.h"
#include "dialogs/dlg.h"
#include "port/base/port_alloc.h"
#include "port/window/port_mouse.h"

// Opens, feeds, times and closes dialogs, each a control heading a linked list of child controls.
// Input enters through dialogs_dispatch_input, which gives it to the control holding a capture for
// that event type, or else to the open dialogs from the newest down until one returns nonzero.
// dialog_proc then picks a child by hotkey, focus or cursor position. Opening, closing, showing
// and focus changes travel as user events through the same handlers, with control_common_proc as
// the shared fallback. Captures, delayed clicks and timers keep raw control pointers, so a control
// needs its kUserDestroy before its memory goes.
int16_t dialog_result                           = kIdCancel;
// Raised by kUserOpen and lowered by kUserDestroy in dialog_proc, so a dialog waiting in
// deferred_close still counts here although it has already left open_list.
int     open_dialog_count                       = 0;
// Called at the start of each pass of the modal loop with the dialog being run; null means there
// is nothing to call.
void (*dialog_idle_hook)(DialogControl* dialog) = nullptr;
// Constant-initialised: no design draws the console and the HUD feeds no dialog before the console says so.
constinit ConsoleDialogRecord console_dialog_record;

namespace {

constexpr char kTag[]        = "dlg.cpp";
constexpr int  kClickSlots   = 4;
constexpr int  kClickDelayMs = 30;
constexpr int  kAppearTickMs = 100;

// A click to be delivered later. A null control marks a free slot, and due is a tick value
// compared by signed difference, so it survives the wrap of the tick counter.
struct PendingClick {
    DialogControl* control;
    uint32_t       due;
};

std::vector<DialogControl*> open_list;  // newest first
// Dialogs closed while kCtrlOpening was set. They are off open_list, so they get no more input,
// but their kUserDestroy is still owed.
std::vector<DialogControl*> deferred_close;
// One slot per event type. A non-null entry receives events of that type instead of the open
// dialogs.
DialogControl*              captures[kEventTypeCount];
PendingClick                pending[kClickSlots];
// Stays set until take_dialog_closed_flag reads it, so several closes between two reads show up as
// one.
bool                        dialog_closed = false;
void (*sound_hook)(int)                   = nullptr;
DialogTimer* active_timers                = nullptr;
// Timers that have fired in the current poll and wait to be put back. Lookups by control and id
// must search this list as well as active_timers, or a callback could not find its own timer.
DialogTimer* fired_timers                 = nullptr;
int16_t      cursor_x = 0, cursor_y = 0;

// Relies on the mouse event types forming one unbroken range from kEventMouseMove to
// kEventMiddleDouble; a type added between them counts as a mouse event.
bool is_mouse_event(uint16_t type) {
    return type >= kEventMouseMove && type <= kEventMiddleDouble;
}

// Both edges belong to the rectangle: left 10 and right 19 cover ten columns, and x = 19 is still
// inside.
bool in_rect(const DlgRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// A child's rectangle is relative to its dialog's top-left corner.
bool cursor_in_control(DialogControl* control, int x, int y) {
    // A control without a parent is tested in screen coordinates. For a child the dialog's corner
    // is taken off first: with the dialog's left at 100 and x at 130, a child spanning 10 to 60 is
    // tested with 30 and is hit.
    if (control->parent == nullptr) {
        return in_rect(control->rect, x, y);
    }
    const DialogControl* d = control->parent;
    return in_rect(control->rect, x - d->rect.left, y - d->rect.top);
}

// Stamps the last dispatched cursor position on the event, so handlers can hit-test a user event
// just as they do a mouse event.
DialogEvent user_event(uint32_t code, uint64_t value) {
    DialogEvent e{};
    e.type      = kEventUser;
    e.user_code = code;
    e.value     = value;
    e.x         = cursor_x;
    e.y         = cursor_y;
    return e;
}

// The children's results are dropped: each child gets the event, whatever the ones before it
// answered.
void forward_to_children(DialogControl* dialog, DialogEvent* event) {
    // A control in its own block (a list's scroll bar) may free itself: its next is read first. Any other
    // may relink its successor (a list destroying its bar): its next is read after the call.
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr;) {
        const bool     owns   = (c->flags & kCtrlOwnsBlock) != 0;
        DialogControl* before = c->next;
        dialog_send_event(c, event);
        c = owns ? before : c->next;
    }
}

// Removing a dialog that is not listed does nothing. A caller that must tell the two cases apart
// passes was_there.
void remove_from(std::vector<DialogControl*>& list, DialogControl* dialog, bool* was_there = nullptr) {
    auto it = std::find(list.begin(), list.end(), dialog);
    if (was_there != nullptr) {
        *was_there = it != list.end();
    }
    if (it != list.end()) {
        list.erase(it);
    }
}

// The screen's record of an open dialog follows the list, after every change of it.
void open_list_changed() {
    set_screen_shows_dialog(!open_list.empty());
}

bool takes_keys(const DialogControl* c) {
    return c->type == kCtrlHScrollBar || c->type == kCtrlVScrollBar || c->type == kCtrlEditBox ||
           c->type == kCtrlListBox || c->type == kCtrlComboBox;
}

bool visible_enabled(const DialogControl* c) {
    return (c->flags & kCtrlVisible) != 0 && (c->flags & kCtrlDisabled) == 0;
}

// Offers a key to the key-taking children; the first that accepts becomes the focus.
int offer_to_key_takers(DialogControl* dialog, DialogEvent* event) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        // The focus is left out because both callers have already sent it this key; without the
        // test it would handle a refused key twice.
        if (takes_keys(c) && visible_enabled(c) && (c->flags & kCtrlTakesInput) != 0 &&
            c != dialog->dialog.focus) {
            if (dialog_send_event(c, event) != 0) {
                dialog_set_focus(c);
                return 1;
            }
        }
    }
    return 0;
}

// The activation rule of hotkeys: visible, enabled, an id other than -1, and flag 0x10 or a negative id.
bool hotkey_target(const DialogControl* c) {
    return visible_enabled(c) && c->id != kIdNoInput && ((c->flags & kCtrlTakesInput) != 0 || c->id < 0);
}

// A click on the first control the test picks, walking the dialog and its children (nested ones too).
template <typename Test>
int click_first(DialogControl* dialog, Test test) {
    DialogControl* found = nullptr;
    auto           walk  = [&](auto& self, DialogControl* first) -> bool {
        for (DialogControl* c = first; c != nullptr; c = c->next) {
            if (test(c)) {
                found = c;
                return true;
            }
            if (c->type == kCtrlDialog && c != dialog && self(self, c->dialog.first_child)) {
                return true;
            }
        }
        return false;
    };
    if (test(dialog)) {
        found = dialog;
    } else {
        walk(walk, dialog->dialog.first_child);
    }
    if (found != nullptr && control_send_user_event(found, kUserClick, 0) != 0) {
        dialog_found_control = found;
        return 1;
    }
    return 0;
}

// Besides answering, it leaves the edit box it found in dialog_found_control. Nested dialogs are
// searched too, without a look at whether they are themselves visible.
bool holds_typing_edit_box(DialogControl* first) {
    for (DialogControl* c = first; c != nullptr; c = c->next) {
        if (c->type == kCtrlEditBox && visible_enabled(c) && (c->flags & kCtrlTakesInput) != 0) {
            dialog_found_control = c;
            return true;
        }
        if (c->type == kCtrlDialog && holds_typing_edit_box(c->dialog.first_child)) {
            return true;
        }
    }
    return false;
}

// Handles typed characters in a fixed order: the special keys, then letter hotkeys, then the
// focus, then the other key-taking children. A special key whose clicks are all refused goes on
// through the later stages. A modal dialog finally reports the key as handled, which keeps it from
// the dialogs opened before it.
int dialog_key_proc(DialogControl* dialog, DialogEvent* event) {
    DialogControl* focus = dialog->dialog.focus;
    switch (event->key) {
        case 9:
            dialog_focus_step(dialog, (event->key_flags & kKeyFlagShift) != 0 ? previous_control_wrapping
                                                                              : next_control_wrapping);
            return 1;
        // A focused button wins over the dialog's default one. Only when no focused button accepts
        // the click are the control with kIdDefault and then the first one flagged kCtrlEnter
        // tried.
        case 13:
            if (focus != nullptr && (focus->type == kCtrlDefaultButton || focus->type == kCtrlButton) &&
                dialog_click_by_id(dialog, focus->id) != 0) {
                return 1;
            }
            if (dialog_click_by_id(dialog, kIdDefault) != 0 ||
                dialog_click_by_flag(dialog, kCtrlEnter) != 0) {
                return 1;
            }
            break;
        case 27:
            if (dialog_click_by_id(dialog, kIdCancel) != 0 ||
                dialog_click_by_flag(dialog, kCtrlEscape) != 0) {
                return 1;
            }
            break;
        case 32:
            if (focus != nullptr && control_takes_input(focus) &&
                control_send_user_event(focus, kUserClick, 0) != 0) {
                return 1;
            }
            break;
        default:
            break;
    }
    // Letter hotkeys are off while an edit box can take typing, or its text would set off buttons.
    // Repeats are ignored, so a held key clicks once.
    if ((event->key_flags & kKeyFlagRepeat) == 0 && !holds_typing_edit_box(dialog->dialog.first_child)) {
        // The typed character is lowered but the control's text is not: 'S' and 's' both become
        // 115 and match a text beginning with 's', while a text beginning with 'S' matches
        // neither.
        const int letter = std::tolower(event->key & 0xFF);
        if (click_first(dialog, [&](DialogControl* c) {
                return (c->flags & kCtrlLetterHotkey) != 0 && c->text != nullptr &&
                       static_cast<unsigned char>(c->text[0]) == letter && hotkey_target(c);
            })) {
            return 1;
        }
    }
    if (focus != nullptr && dialog_send_event(focus, event) != 0) {
        return 1;
    }
    if (offer_to_key_takers(dialog, event) != 0) {
        return 1;
    }
    return (dialog->flags & kCtrlModal) != 0;
}

// The dialog leaves the list before its destroy event goes out, so a handler that calls
// dialog_close again finds it closed and does not destroy it twice. The event may free the dialog,
// so it has to be the last use of the pointer.
void destroy_dialog(DialogControl* dialog) {
    control_invalidate(dialog);
    remove_from(open_list, dialog);
    open_list_changed();
    control_send_user_event(dialog, kUserDestroy, 0);
}

// Due strictly after start plus interval: started at 1000 with 100, a timer fires at 1101 and not
// at 1100. The signed difference holds across the counter's wrap: start 0xFFFFFFF0, interval 10
// and now 5 give 21 - 10 = 11, which is due.
bool timer_due(const DialogTimer* t, uint32_t now) {
    return static_cast<int32_t>(now - t->start - t->interval) > 0;
}

// Keeps active_timers sorted by due time, so the poll need only look at the head. A timer due on
// the same tick as a listed one goes in front of it.
void insert_active(DialogTimer* t) {
    const uint32_t due = t->start + t->interval;
    DialogTimer**  at  = &active_timers;
    while (*at != nullptr && static_cast<int32_t>((*at)->start + (*at)->interval - due) < 0) {
        at = &(*at)->next;
    }
    t->next = *at;
    *at     = t;
}

// Only takes the timer off the list; its memory stays with the caller, who links it again or frees
// it.
bool unlink_timer(DialogTimer** list, DialogTimer* t) {
    for (DialogTimer** at = list; *at != nullptr; at = &(*at)->next) {
        if (*at == t) {
            *at = t->next;
            return true;
        }
    }
    return false;
}

DialogTimer* find_timer(DialogTimer* list, const DialogControl* control, uint16_t id) {
    for (DialogTimer* t = list; t != nullptr; t = t->next) {
        if (t->control == control && t->id == id) {
            return t;
        }
    }
    return nullptr;
}

void finish_deferred_closes();

}  // namespace

// Compares pointers and never reads the dialog, so it can be asked about one whose block may
// already have been freed.
bool dialog_is_open(const DialogControl* dialog) {
    return std::find(open_list.begin(), open_list.end(), dialog) != open_list.end();
}

DialogControl* first_open_dialog() {
    return open_list.empty() ? nullptr : open_list.front();
}

// Walks from newer to older. A dialog that is not in the list gives null, the same answer as the
// last one, so a walk ends if its current dialog closes on the way.
DialogControl* next_open_dialog(const DialogControl* dialog) {
    auto it = std::find(open_list.begin(), open_list.end(), dialog);
    return it == open_list.end() || it + 1 == open_list.end() ? nullptr : *(it + 1);
}

// Reading clears the flag, so a single close is reported to one caller only.
bool take_dialog_closed_flag() {
    const bool was = dialog_closed;
    dialog_closed  = false;
    return was;
}

void dialog_cursor_position(int* x, int* y) {
    *x = cursor_x;
    *y = cursor_y;
}

// --- running
// ------------------------------------------------------------------------------------------------
void dialog_open(DialogControl* dialog, ControlProc handler) {
    dialog->rect.left = static_cast<int16_t>(dialog->rect.left + dialog_wide_shift());
    dialog_opening.raise({dialog});
    // While kCtrlOpening is set, dialog_close only queues the destroy. The steps below keep using
    // the dialog after its handlers have run, and a destroy in the middle could free it under
    // them.
    dialog->flags |= kCtrlPressed | kCtrlOpening;
    dialog->dialog.update = nullptr;
    if (handler != nullptr) {
        dialog->handler = handler;
    }
    // The backing store belongs to the dialog and is freed by dialog_proc on kUserDestroy. A
    // dialog of zero area still gets one byte, so the requested size is never 0.
    CBitmap& back = dialog->dialog.back;
    back.data     = static_cast<uint8_t*>(
        kovel_alloc(std::max<uint32_t>(1u, uint32_t{back.width} * back.height), kTag, __LINE__, 0));
    dialog->id = 0;
    control_send_user_event(dialog, kUserBeforeOpen, 0);
    // Up to here right and bottom are offsets from the top-left corner; now they become absolute.
    // With left 100, a shift of 50 and right 300, left is 150 and right ends as 450. A
    // kUserBeforeOpen handler therefore still sees, and can change, the offsets.
    dialog->rect.right  = static_cast<int16_t>(dialog->rect.right + dialog->rect.left);
    dialog->rect.bottom = static_cast<int16_t>(dialog->rect.bottom + dialog->rect.top);
    control_send_user_event(dialog, kUserOpen, 0);
    control_send_user_event(dialog, kUserInit, 0);
    // With no callback the timer arrives as kUserTimer, which the dialog passes to its children to
    // count down their appear_delay. It keeps firing until the dialog's timers are killed on
    // destroy.
    dialog_set_timer(dialog, kTimerAppear, kAppearTickMs, nullptr);
    dialog->flags &= ~kCtrlOpening;
}

// Blocks until the dialog has closed and its destroy event has been sent, then returns the value
// left in dialog_result. Handlers of other dialogs run inside this loop, and runs may nest.
int16_t dialog_run_modal(DialogControl* dialog, ControlProc handler) {
    // An inner run starts from −3 and gives the outer run's value back when it ends, so an inner result
    // never leaks into the dialog that opened it.
    const int16_t outer = dialog_result;
    // A control of an older dialog that still held a capture would keep taking that event type
    // away from the new modal dialog.
    dialog_release_captures();
    dialog->flags |= kCtrlModal;
    dialog_result = kIdCancel;
    dialog_open(dialog, handler);
    for (;;) {
        if (dialog_idle_hook != nullptr) {
            dialog_idle_hook(dialog);
        }
        // An update may open or close dialogs and so change open_list. The loop walks a copy and
        // asks again whether each dialog is open before touching it.
        std::vector<DialogControl*> snapshot = open_list;
        for (DialogControl* d : snapshot) {
            if (dialog_is_open(d) && d->dialog.update != nullptr) {
                d->dialog.update(d);
            }
        }
        if (dialog_is_open(dialog)) {
            window_messages_awaited.raise({.rest_while_inactive = true});
            refresh_screen();
        } else {
            // A dialog that closed itself while opening waits for no input: the run ends now.
            finish_deferred_closes();
        }
        // Waits for both the open list and the deferred queue to let go, so the destroy event has
        // gone out by the time the caller gets the result. Only the pointer is compared, since the
        // dialog may have freed itself.
        if (!dialog_is_open(dialog) &&
            std::find(deferred_close.begin(), deferred_close.end(), dialog) == deferred_close.end()) {
            const int16_t result = dialog_result;
            dialog_result        = outer;
            return result;
        }
    }
}

// A dialog that is neither opening nor open is left alone, so a second close is harmless to it,
// though dialog_closed is set in any case.
void dialog_close(DialogControl* dialog) {
    if ((dialog->flags & kCtrlOpening) != 0) {
        bool was_open = false;
        remove_from(open_list, dialog, &was_open);
        open_list_changed();
        // Queued only if it was still listed. Repeated closes during one opening therefore add a
        // single entry and lead to a single destroy.
        if (was_open) {
            deferred_close.push_back(dialog);
        }
    } else if (dialog_is_open(dialog)) {
        destroy_dialog(dialog);
    }
    dialog_closed = true;
}

namespace {

// Dialogs closed while they were still opening are destroyed once their opening has finished.
void finish_deferred_closes() {
    for (size_t i = 0; i < deferred_close.size();) {
        DialogControl* d = deferred_close[i];
        // Still inside dialog_open, for instance when a handler there runs a nested modal loop; it
        // stays queued for a later call.
        if ((d->flags & kCtrlOpening) != 0) {
            ++i;
            continue;
        }
        // Taken off the queue before its destroy event, whose handlers may close other dialogs and
        // change this vector. The next entry slides into place i, so i does not advance.
        deferred_close.erase(deferred_close.begin() + static_cast<std::ptrdiff_t>(i));
        control_invalidate(d);
        remove_from(open_list, d);
        open_list_changed();
        control_send_user_event(d, kUserDestroy, 0);
        dialog_closed = true;
    }
}

}  // namespace

// The entry point for input. It also works off what has been waiting: deferred closes before the
// event and delayed clicks after it, so both move on only as events arrive here or, for the
// closes, when a modal run ends.
int dialogs_dispatch_input(DialogEvent* event) {
    // Stored before anything is sent, because user_event stamps this position on the events that
    // the handlers raise.
    cursor_x = event->x;
    cursor_y = event->y;
    finish_deferred_closes();
    int result = 0;
    if (event->type < kEventTypeCount && captures[event->type] != nullptr) {
        // A capture is exclusive: even if its holder returns 0, the open dialogs do not see the
        // event.
        result = dialog_send_event(captures[event->type], event);
    } else {
        std::vector<DialogControl*> snapshot = open_list;
        for (DialogControl* d : snapshot) {
            if (!dialog_is_open(d)) {
                continue;  // closed by an earlier handler of this event
            }
            if (is_mouse_event(event->type) && console_panel_skipped(d)) {
                continue;
            }
            result = dialog_send_event(d, event);
            if (result != 0) {
                break;
            }
        }
    }
    const uint32_t now = dialog_ticks();
    for (PendingClick& p : pending) {
        if (p.control != nullptr && static_cast<int32_t>(now - p.due) >= 0) {
            DialogControl* c = p.control;
            // The slot is freed before the click goes out, so the handler can queue another click
            // or destroy the control without leaving an old pointer here. The click's result does
            // not change what this function returns.
            p.control        = nullptr;
            control_send_user_event(c, kUserClick, 0);
        }
    }
    return result;
}

// --- the default dialog handler
// -----------------------------------------------------------------------------
int dialog_proc(DialogControl* dialog, DialogEvent* event) {
    const int modal = (dialog->flags & kCtrlModal) != 0;
    switch (event->type) {
        case kEventKeyDown:
            if (click_first(dialog, [&](DialogControl* c) {
                    return (c->flags & kCtrlKeyHotkey) != 0 && c->text != nullptr &&
                           static_cast<unsigned char>(c->text[0]) == event->key && hotkey_target(c);
                })) {
                return 1;
            }
            // Alt hotkeys: only a letter has an upper-case form that is its key code.
            if ((event->key_flags & kKeyFlagAlt) != 0 && click_first(dialog, [&](DialogControl* c) {
                    if ((c->flags & kCtrlLetterHotkey) == 0 || c->text == nullptr) {
                        return false;
                    }
                    const unsigned char letter = static_cast<unsigned char>(c->text[0]);
                    // Lower-case letters lie 32 above their upper-case forms: a text beginning
                    // with 's' (115) matches key code 83.
                    return letter >= 'a' && letter <= 'z' && letter - 32 == event->key && hotkey_target(c);
                })) {
                return 1;
            }
            [[fallthrough]];
        // Repeats and releases enter here, past the hotkeys, so holding a key down does not click
        // a control over and over.
        case kEventKeyRepeat:
        case kEventKeyUp: {
            DialogControl* focus = dialog->dialog.focus;
            if (focus != nullptr && dialog_send_event(focus, event) != 0) {
                return 1;
            }
            // A release goes to the focus alone. Offering it further could move the focus when a
            // key is let go.
            if (event->type != kEventKeyUp) {
                if (offer_to_key_takers(dialog, event) != 0) {
                    return 1;
                }
                if ((dialog->flags & kCtrlVariant) == 0) {
                    if (event->key == 37 || event->key == 38) {
                        dialog_focus_step(dialog, previous_control_wrapping);
                        return 1;
                    }
                    if (event->key == 39 || event->key == 40) {
                        dialog_focus_step(dialog, next_control_wrapping);
                        return 1;
                    }
                }
            }
            return modal;
        }
        case kEventMouseMove:
            dialog_update_hover(dialog, event);
            return modal;
        case kEventLeftDown:
        case kEventLeftDouble:
        case kEventRightDown:
        case kEventRightDouble: {
            // Asked before the focus moves, because both the focus change and the event need the
            // same target. A click on the dialog's own surface is taken without changing the
            // focus, and one outside it is taken only when the dialog is modal.
            DialogControl* target = dialog_control_at(dialog, event);
            if (target == dialog) {
                return 1;
            }
            if (target == nullptr) {
                return modal;
            }
            dialog_set_focus(target);
            return dialog_send_event(target, event);
        }
        case kEventUser:
            switch (event->user_code) {
                case kUserInit: {
                    control_invalidate(dialog);
                    // A focus set earlier, for example while the dialog was opening, is kept;
                    // otherwise the first focusable child in list order gets it.
                    if (dialog->dialog.focus == nullptr) {
                        for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
                            if (control_focusable(c)) {
                                dialog_set_focus(c);
                                break;
                            }
                        }
                    }
                    forward_to_children(dialog, event);
                    // The event already carries the cursor position from user_event, so the
                    // control under a resting cursor is hovered at once, before the mouse first
                    // moves.
                    DialogEvent at = *event;
                    dialog_update_hover(dialog, &at);
                    break;
                }
                case kUserDestroy:
                    // The children go first, while the dialog is still whole. control_common_proc
                    // comes last, as it may free the dialog itself when kCtrlOwnsBlock is set.
                    forward_to_children(dialog, event);
                    if (dialog->dialog.back.data != nullptr) {
                        kovel_free(dialog->dialog.back.data, kTag, __LINE__, 0);
                        dialog->dialog.back.data = nullptr;
                    }
                    --open_dialog_count;
                    break;
                case kUserActivate:
                    // Returns at once instead of falling into control_common_proc, since the close
                    // may have freed the dialog.
                    dialog_close(dialog);
                    return 1;
                case kUserQuery:
                    return 1;
                case kUserOpen:
                    ++open_dialog_count;
                    // The children hear of the opening before the dialog is listed, so no input
                    // reaches them through the list until they have had this event.
                    forward_to_children(dialog, event);
                    open_list.insert(open_list.begin(), dialog);
                    open_list_changed();
                    break;
                default:
                    break;
            }
            return control_common_proc(dialog, event);
        case kEventChar:
            return dialog_key_proc(dialog, event);
        default:
            return 0;
    }
}

// --- common control handling
// --------------------------------------------------------------------------------
int control_common_proc(DialogControl* control, DialogEvent* event) {
    if (event->type != kEventUser) {
        return 0;
    }
    switch (event->user_code) {
        case kUserDestroy: {
            dialog_kill_timers(control);
            // Clears the captures and delayed clicks that point at this control; one left behind
            // would be sent an event after the control is gone.
            control_release_input(control);
            if (control->picture.data != nullptr && (control->flags & kCtrlPictureShared) == 0) {
                kovel_free(control->picture.data, kTag, __LINE__, 0);
                control->picture.data = nullptr;
            }
            if (dialog_found_control == control) {
                dialog_found_control = nullptr;
            }
            if ((control->flags & kCtrlOwnsBlock) != 0) {
                kovel_free(control, kTag, __LINE__, 0);
            }
            return 1;
        }
        case kUserQuery:
            return control_takes_input(control) ? 1 : 0;
        case kUserGainFocus:
            return 1;
        case kUserLeave: {
            control_release_input(control);
            DialogControl* dialog = dialog_of(control);
            // True when the focus is being hidden, disabled or otherwise left. It does not hold
            // during dialog_set_focus, which stores the new focus before sending kUserLeave, so
            // the focus just chosen is not moved on again.
            if (control->parent != nullptr && dialog->dialog.focus == control) {
                DialogControl* next = next_control_wrapping(control);
                while (next != control && !control_focusable(next)) {
                    next = next_control_wrapping(next);
                }
                // The next focusable child takes over without a kUserGainFocus of its own. If the
                // search comes back round to this control, the dialog is left with no focus.
                dialog->dialog.focus = next != control ? next : nullptr;
                if (next != control) {
                    control_invalidate(next);
                }
            }
            if (control->type == kCtrlDialog) {
                forward_to_children(control, event);
            }
            return 1;
        }
        case kUserTimer:
            if (control->type == kCtrlDialog) {
                forward_to_children(control, event);
                return 1;
            }
            if (event->value == kTimerAppear && (control->flags & kCtrlVisible) == 0 &&
                control->appear_delay != 0) {
                control->appear_delay =
                    static_cast<uint16_t>(std::max(0, control->appear_delay - kAppearTickMs));
                // The delay has to be 0 before control_show is called, because kUserShow does
                // nothing while any of it remains.
                if (control->appear_delay == 0) {
                    control_show(control);
                }
            }
            return 1;
        case kUserOpen:
            if (control->appear_delay != 0) {
                control->flags &= ~kCtrlVisible;
                // Rounded to whole timer ticks: 230 becomes 200 and shows on the second tick, 250
                // becomes 300 and shows on the third.
                control->appear_delay = static_cast<uint16_t>((control->appear_delay + 50) / 100 * 100);
            }
            return 1;
        case kUserShow: {
            // An early show is accepted without making the control visible; the countdown on
            // kUserTimer shows it later.
            if (control->appear_delay != 0) {
                return 1;
            }
            control->flags |= kCtrlVisible;
            DialogControl* dialog = dialog_of(control);
            // A control that appears under a resting cursor becomes the hover without waiting for
            // a mouse move, provided it answers the query as one that takes input.
            if (control != dialog && in_rect(dialog->rect, cursor_x, cursor_y) &&
                cursor_in_control(control, cursor_x, cursor_y)) {
                DialogEvent q = user_event(kUserQuery, 0);
                if (dialog_send_event(control, &q) != 0) {
                    dialog_set_hover(dialog, control);
                }
            }
            return 1;
        }
        case kUserHide:
            control->flags &= ~kCtrlVisible;
            return 1;
        default:
            return 0;
    }
}

// --- events to controls
// -------------------------------------------------------------------------------------
int dialog_send_event(DialogControl* control, DialogEvent* event) {
    return control->handler != nullptr ? control->handler(control, event) : 0;
}

int control_send_user_event(DialogControl* control, uint32_t code, uint64_t value) {
    DialogEvent e = user_event(code, value);
    return dialog_send_event(control, &e);
}

void control_set_value(DialogControl* control, uint64_t value) {
    control_send_user_event(control, kUserSetValue, value);
}

void control_show(DialogControl* control) {
    if ((control->flags & kCtrlVisible) != 0) {
        return;
    }
    if (control_send_user_event(control, kUserShow, 0) != 0) {
        // Marked dirty while hidden, it was skipped by the redraw that cleared the others: the flag test of
        // control_invalidate would then leave it undrawn.
        control->flags &= ~kCtrlDirty;
        control_invalidate(control);
    }
}

void control_hide(DialogControl* control) {
    if ((control->flags & kCtrlVisible) == 0) {
        return;
    }
    if (control_send_user_event(control, kUserHide, 0) != 0) {
        // Sent once the control is hidden, so that captures and delayed clicks are dropped and the
        // focus passes to another control.
        control_send_user_event(control, kUserLeave, 0);
        // Hidden now, so the flag test of control_invalidate would not see its old area: add it directly.
        control->flags &= ~kCtrlDirty;
        control_invalidate(control);
    }
}

void control_set_visible(DialogControl* control, bool shown) {
    shown ? control_show(control) : control_hide(control);
}

void control_disable(DialogControl* control) {
    if ((control->flags & kCtrlDisabled) != 0) {
        return;
    }
    control->flags |= kCtrlDisabled;
    control->flags &= ~kCtrlHovered;
    control_invalidate(control);
    control_send_user_event(control, kUserLeave, 0);
}

void control_enable(DialogControl* control) {
    if ((control->flags & kCtrlDisabled) == 0) {
        return;
    }
    control->flags &= ~kCtrlDisabled;
    // The event is built only for its cursor position. The disabled flag must already be clear, or
    // this control would refuse the query and could not become the hover under a resting cursor.
    DialogEvent at        = user_event(0, 0);
    at.type               = kEventMouseMove;
    DialogControl* dialog = dialog_of(control);
    if (dialog != control) {
        DialogControl* under = dialog_control_at(dialog, &at);
        dialog_set_hover(dialog, under);
    }
    control_invalidate(control);
}

void control_set_disabled(DialogControl* control, bool disabled) {
    disabled ? control_disable(control) : control_enable(control);
}

// Keeps the pointer and makes no copy, so the buffer must outlive its use by the control. Nothing
// in control_common_proc frees it.
void control_set_text(DialogControl* control, char* text) {
    control->text = text;
    control_invalidate(control);
}

void control_get_text(const DialogControl* control, char* buffer, size_t size) {
    if (size == 0) {
        return;
    }
    buffer[0] = 0;
    if (control->text != nullptr) {
        // Copies at most size - 1 characters and always ends the string: with size 4, "dialog"
        // gives "dia". A null text gives an empty string, and size 0 leaves the buffer untouched.
        std::strncpy(buffer, control->text, size - 1);
        buffer[size - 1] = 0;
    }
}

// A negative id other than kIdNoInput takes input even without kCtrlTakesInput, which is how the
// buttons with reserved ids can be clicked.
bool control_takes_input(const DialogControl* control) {
    return visible_enabled(control) && control->id != kIdNoInput &&
           (control->id < 0 || (control->flags & kCtrlTakesInput) != 0);
}

// Stricter than control_takes_input: a control accepted there only for its negative id can be
// clicked but is passed over when the focus moves.
bool control_focusable(const DialogControl* control) {
    return visible_enabled(control) && (control->flags & kCtrlTakesInput) != 0;
}

// Only the two button types can be clicked this way. The result is 0 both when there is no usable
// button and when the handler refuses, so the callers go on to their next choice in either case.
int dialog_click_by_id(DialogControl* dialog, int id) {
    DialogControl* c = dialog_find_control(dialog, id);
    if (c == nullptr || (c->type != kCtrlDefaultButton && c->type != kCtrlButton) ||
        !control_takes_input(c)) {
        return 0;
    }
    return control_send_user_event(c, kUserClick, 0);
}

int dialog_click_by_flag(DialogControl* dialog, uint32_t flags) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if ((c->flags & flags) != 0) {
            // The first child carrying one of the flags decides. If it cannot take input, later
            // ones with the same flag are not tried.
            return control_takes_input(c) ? control_send_user_event(c, kUserClick, 0) : 0;
        }
    }
    return 0;
}

void dialog_set_focus(DialogControl* control) {
    DialogControl* dialog = dialog_of(control);
    if (dialog == control || dialog->dialog.focus == control) {
        return;
    }
    // The control may refuse by returning 0, and the old focus then stays as it was.
    if (control_send_user_event(control, kUserGainFocus, 0) == 0) {
        return;
    }
    DialogControl* previous = dialog->dialog.focus;
    // Must be stored before kUserLeave goes to the old focus, because control_common_proc moves
    // the focus on if the leaving control still holds it. With kCtrlVariant the dialog keeps no
    // focus at all.
    dialog->dialog.focus    = (dialog->flags & kCtrlVariant) != 0 ? nullptr : control;
    if (previous != nullptr) {
        control_send_user_event(previous, kUserLeave, 0);
        control_invalidate(previous);
    }
    control_invalidate(control);
    if (control->type != kCtrlDefaultButton) {
        for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
            if (c->type == kCtrlDefaultButton && visible_enabled(c)) {
                dialog_found_control = c;
                control_invalidate(c);
                break;
            }
        }
    }
}

DialogControl* next_control_wrapping(DialogControl* control) {
    if (control->next != nullptr) {
        return control->next;
    }
    DialogControl* dialog = dialog_of(control);
    return dialog->dialog.first_child != nullptr ? dialog->dialog.first_child : control;
}

// The list has no back links, so it is walked from the front. For children A, B, C, the one before
// B is A, and the one before A wraps to C.
DialogControl* previous_control_wrapping(DialogControl* control) {
    DialogControl* dialog = dialog_of(control);
    DialogControl* before = nullptr;
    DialogControl* last   = nullptr;
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->next == control) {
            before = c;
        }
        last = c;
    }
    if (dialog->dialog.first_child == control || before == nullptr) {
        return last != nullptr ? last : control;
    }
    return before;
}

// Takes at most one lap round the children in the direction given by step. Returning to the start
// means that no other child is focusable, and the focus stays where it is.
int dialog_focus_step(DialogControl* dialog, DialogControl* (*step)(DialogControl*)) {
    DialogControl* start = dialog->dialog.focus;
    DialogControl* c     = start;
    if (c == nullptr) {
        c = dialog->dialog.first_child;
        if (c == nullptr) {
            return 0;
        }
        // Without a focus the first child is itself a candidate, so it is tried here; the loop
        // below stops on reaching it and would never test it.
        start = c;
        if (control_focusable(c)) {
            dialog_set_focus(c);
            return 1;
        }
    }
    for (c = step(c); c != start; c = step(c)) {
        if (control_focusable(c)) {
            dialog_set_focus(c);
            return 1;
        }
    }
    return 0;
}

// Gives null outside the dialog or when nothing answers, the dialog itself for its bare surface,
// and otherwise a child. Being under the cursor is not enough: the control must answer kUserQuery
// with nonzero, which disabled and hidden ones do not under control_common_proc.
DialogControl* dialog_control_at(DialogControl* dialog, DialogEvent* event) {
    if (!in_rect(dialog->rect, event->x, event->y)) {
        return nullptr;
    }
    DialogEvent query = *event;
    query.type        = kEventUser;
    query.user_code   = kUserQuery;
    // Where children overlap, the earliest in the list that answers wins.
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (cursor_in_control(c, event->x, event->y) && dialog_send_event(c, &query) != 0) {
            return c;
        }
    }
    return dialog_send_event(dialog, &query) != 0 ? dialog : nullptr;
}

// Moves the hover flag and the hover pointer together. Passing null or the dialog itself clears
// the hover, and only controls with text are redrawn for the change.
void dialog_set_hover(DialogControl* dialog, DialogControl* control) {
    DialogControl* old = dialog->dialog.hover;
    if (old != nullptr) {
        old->flags &= ~kCtrlHovered;
        if (old->text != nullptr) {
            control_invalidate(old);
        }
    }
    if (control == nullptr || control == dialog) {
        dialog->dialog.hover = nullptr;
        return;
    }
    control->flags |= kCtrlHovered;
    control_send_user_event(control, kUserHover, 0);
    dialog->dialog.hover = control;
    if (control->text != nullptr) {
        control_invalidate(control);
    }
}

void dialog_update_hover(DialogControl* dialog, DialogEvent* event) {
    DialogControl* under = dialog_control_at(dialog, event);
    if (under == nullptr || under == dialog) {
        if (dialog->dialog.hover != nullptr) {
            dialog_set_hover(dialog, nullptr);
        }
        return;
    }
    // Acts only on a change, so moving the mouse within one control does not send kUserHover again
    // or redraw it.
    if ((under->flags & kCtrlHovered) == 0) {
        dialog_set_hover(dialog, under);
    }
}

// --- captures and clicks
// ------------------------------------------------------------------------------------
void control_capture_event(DialogControl* control, int type) {
    if (type < 0 || type >= kEventTypeCount) {
        return;
    }
    DialogControl* held = captures[type];
    if (held != nullptr && held != control) {
        // Emptied before kUserLeave is sent, so the old holder's handler does not find itself
        // still capturing.
        captures[type] = nullptr;
        control_send_user_event(held, kUserLeave, 0);
    }
    captures[type] = control;
}

void dialog_release_captures() {
    for (DialogControl*& slot : captures) {
        if (slot != nullptr) {
            DialogControl* c = slot;
            slot             = nullptr;
            control_send_user_event(c, kUserLeave, 0);
        }
    }
    // A kUserLeave handler may have captured again during the first pass; this second pass drops
    // those captures without a further event.
    for (DialogControl*& slot : captures) {
        slot = nullptr;
    }
}

// Sends no event, since it runs from within kUserLeave and kUserDestroy themselves.
void control_release_input(DialogControl* control) {
    for (DialogControl*& slot : captures) {
        if (slot == control) {
            slot = nullptr;
        }
    }
    for (PendingClick& p : pending) {
        if (p.control == control) {
            p.control = nullptr;
        }
    }
}

DialogControl* captured_control(int type) {
    return type >= 0 && type < kEventTypeCount ? captures[type] : nullptr;
}

// Delivers a click about 30 ms later, on the first input event dispatched from then on: queued at
// tick 1000, it goes out at 1030 or after. A dialog has at most one click waiting, so a second
// request is dropped, as is one that finds the slots full.
void control_queue_click(DialogControl* control) {
    DialogControl* dialog = dialog_of(control);
    for (const PendingClick& p : pending) {
        if (p.control != nullptr && dialog_of(p.control) == dialog) {
            return;
        }
    }
    for (PendingClick& p : pending) {
        if (p.control == nullptr) {
            p = {control, dialog_ticks() + kClickDelayMs};
            return;
        }
    }
}

void dialog_play_sound(int code) {
    if (sound_hook != nullptr) {
        sound_hook(code);
    }
}

void set_dialog_sound_hook(void (*hook)(int code)) {
    sound_hook = hook;
}

// Marks the dialogs and their direct children; controls inside a nested dialog are not visited.
void dialogs_invalidate_all() {
    for (DialogControl* d : open_list) {
        control_invalidate(d);
        for (DialogControl* c = d->dialog.first_child; c != nullptr; c = c->next) {
            control_invalidate(c);
        }
    }
}

// --- timers
// -------------------------------------------------------------------------------------------------
DialogTimer* dialog_set_timer(DialogControl* control, uint16_t id, uint32_t interval,
                              TimerCallback callback) {
    // A control has one timer per id. Setting it again reuses its block from whichever list holds
    // it and restarts the interval from now, so a callback may re-set its own timer while it waits
    // on the fired list.
    DialogTimer* t = find_timer(active_timers, control, id);
    if (t != nullptr) {
        unlink_timer(&active_timers, t);
    } else if ((t = find_timer(fired_timers, control, id)) != nullptr) {
        unlink_timer(&fired_timers, t);
    } else {
        t = static_cast<DialogTimer*>(kovel_alloc(sizeof(DialogTimer), kTag, __LINE__, 0));
    }
    t->callback = callback;
    t->control  = control;
    t->id       = id;
    t->interval = interval;
    t->start    = dialog_ticks();
    insert_active(t);
    return t;
}

void dialog_kill_timer(DialogControl* control, uint16_t id) {
    DialogTimer* t = find_timer(active_timers, control, id);
    if (t != nullptr) {
        unlink_timer(&active_timers, t);
    } else if ((t = find_timer(fired_timers, control, id)) != nullptr) {
        unlink_timer(&fired_timers, t);
    }
    if (t != nullptr) {
        kovel_free(t, kTag, __LINE__, 0);
    }
}

// Both lists are cleared, so a control destroyed from inside its own timer's callback leaves
// nothing to be put back after the poll.
void dialog_kill_timers(DialogControl* control) {
    for (DialogTimer** list : {&active_timers, &fired_timers}) {
        for (DialogTimer** at = list; *at != nullptr;) {
            DialogTimer* t = *at;
            if (t->control == control) {
                *at = t->next;
                kovel_free(t, kTag, __LINE__, 0);
            } else {
                // Moves on only when nothing was removed; after a removal this link already points
                // at the following timer.
                at = &t->next;
            }
        }
    }
}

bool dialog_timer_exists(const DialogControl* control, uint16_t id) {
    return find_timer(active_timers, control, id) != nullptr ||
           find_timer(fired_timers, control, id) != nullptr;
}

// Runs what is due at one fixed moment. A timer re-set by its callback starts at that moment or
// later, so even an interval of 0 does not fire twice in one poll.
void dialog_poll_timers() {
    const uint32_t now = dialog_ticks();
    // A fired timer waits on the fired list while its callback runs: a callback that kills or re-sets it
    // takes it from there, and nothing here touches it again.
    while (active_timers != nullptr && timer_due(active_timers, now)) {
        DialogTimer* t          = active_timers;
        active_timers           = t->next;
        t->start                = now;  // a late timer fires once and continues from now
        t->next                 = fired_timers;
        fired_timers            = t;
        // Copied before the call, because the callback or the event handler may kill the timer and
        // free its block.
        DialogControl* control  = t->control;
        const uint16_t id       = t->id;
        const uint32_t interval = t->interval;
        if (t->callback != nullptr) {
            t->callback(control, id);
        } else {
            DialogEvent e = user_event(kUserTimer, id);
            // The interval travels in the 16-bit key field, so only its low 16 bits arrive: 70000
            // is seen as 4464. The timer's id is in value.
            e.key         = static_cast<uint16_t>(interval);
            dialog_send_event(control, &e);
        }
    }
    // The fired list holds the newest first; putting them back in reverse keeps their firing order.
    std::vector<DialogTimer*> back;
    // Collected first, because insert_active overwrites the next links this walk depends on.
    for (DialogTimer* t = fired_timers; t != nullptr; t = t->next) {
        back.push_back(t);
    }
    fired_timers = nullptr;
    for (auto it = back.rbegin(); it != back.rend(); ++it) {
        insert_active(*it);
    }
}

// --- other
// --------------------------------------------------------------------------------------------------
namespace {
// Tells whether cursor_rect holds a rectangle in force; after a release cursor_rect keeps its old
// values.
bool      cursor_clipped = false;
KovelRect cursor_rect{};
}  // namespace

// Null releases the cursor. A rectangle is copied, so the caller's may go away afterwards.
void clip_cursor_to_rect(const KovelRect* rect) {
    if (rect == nullptr) {
        cursor_clipped = false;
        set_confine_rect(nullptr);
        return;
    }
    cursor_clipped            = true;
    cursor_rect               = *rect;
    const ConfineRect confine = {cursor_rect.left, cursor_rect.top, cursor_rect.right, cursor_rect.bottom};
    set_confine_rect(&confine);
}

namespace {
// The handlers' reset lets the pointer go from any rectangle it was held in.
[[maybe_unused]] const bool kResetHeard =
    (input_handlers_reset.listen(InputHandlersResetPlace::dialogs,
                                 [](const InputHandlersReset&, void*) { clip_cursor_to_rect(nullptr); }),
     true);
}  // namespace

// Writes out only while a rectangle is in force; on false the caller's rectangle is unchanged.
// Null may be passed to ask only whether there is one.
bool clipped_cursor_rect(KovelRect* out) {
    if (cursor_clipped && out != nullptr) {
        *out = cursor_rect;
    }
    return cursor_clipped;
}

// Knows a single table, number 113, and gives null for any other id without touching size. The
// table is static, so the pointer stays valid and must not be freed; size is in bytes, ten entries
// of 8 making 80.
const void* builtin_accelerator_table(int id, uint32_t* size) {
    struct Entry {
        uint16_t flags, key, command, padding;
    };
    // Shift with a digit picks a saved camera spot: 1 to 9, then 0 for the tenth.
    static const Entry table[10] = {
        {0x07, '1', 39891, 0}, {0x07, '2', 39892, 0}, {0x07, '3', 39893, 0}, {0x07, '4', 39894, 0},
        {0x07, '5', 39895, 0}, {0x07, '6', 39896, 0}, {0x07, '7', 39897, 0}, {0x07, '8', 39898, 0},
        {0x07, '9', 39899, 0}, {0x87, '0', 39900, 0},
    };
    if (id != 113) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = sizeof table;
    }
    return table;
}

// Returns the module to its starting state. The dialogs go first, while captures, timers and hooks
// still work for their destroy handlers; only then is what remains wiped.
void dialogs_reset() {
    // Always takes the front one afresh, because destroying a dialog removes it from the list and
    // its handlers may close others.
    while (!open_list.empty()) {
        DialogControl* d = open_list.front();
        d->flags &= ~kCtrlOpening;
        destroy_dialog(d);
    }
    // These have left open_list, so the loop above missed them, and their destroy event is still
    // owed.
    for (DialogControl* d : deferred_close) {
        control_send_user_event(d, kUserDestroy, 0);
    }
    deferred_close.clear();
    for (DialogTimer** list : {&active_timers, &fired_timers}) {
        // Most controls' timers went with their destroy events; this frees those whose control was
        // never destroyed.
        while (*list != nullptr) {
            DialogTimer* t = *list;
            *list          = t->next;
            kovel_free(t, kTag, __LINE__, 0);
        }
    }
    std::memset(captures, 0, sizeof captures);
    std::memset(pending, 0, sizeof pending);
    open_dialog_count    = 0;
    dialog_closed        = false;
    dialog_result        = kIdCancel;
    dialog_found_control = nullptr;
    dialog_idle_hook     = nullptr;
    sound_hook           = nullptr;
    open_combo_box       = nullptr;
}
