/*
 * Builds the message boxes from dialog files and runs them modeless, modal or as a wait box. Each
 * opener hangs a BoxState on the dialog's user pointer before the dialog opens; the handler reads
 * it on kUserInit and frees it on kUserDestroy. A modeless box reports its button through
 * pending_completion, while a modal one returns it. box_open and pending_completion together
 * refuse a second modeless message box, and wait_box does the same for the wait box.
 */
#include "dialogs/okcancel.h"

#include <cstring>

#include "dialogs/dlg.h"
#include "dialogs/effects.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/tiled_dialog.h"
#include "game/cursor_choice.h"
#include "game/game_events.h"
#include "game/gamedata.h"
#include "port/base/port_alloc.h"

namespace {

constexpr const char* kTag = "okcancel.cpp";
// The box's text control and the text flags it is drawn with.
constexpr int     kTextControl  = 1;
constexpr uint8_t kBoxTextFlags = 40;
// A translucent box: drawn over the background, blended at 80 % with its tiles' colour.
constexpr uint32_t kTranslucentFlags = 0x2040000;
constexpr int      kTranslucentLevel = 80;
constexpr int      kWaitCursor       = 1;

// What one box shows and answers; it lives in the dialog's user data while the box is open.
struct BoxState {
    // Owned by the state: allocated by copy_text, shown by the label, freed by free_box.
    char*         text;
    BoxCompletion completion;
    // Borrowed, not copied, so the string must stay valid until set_up_box has used it.
    const char*   tile_file;
    bool          translucent;
    bool          tiled;
};

// Taken and cleared when a button is activated, so it runs at most once.
BoxCompletion  pending_completion = nullptr;
bool           box_open           = false;
DialogControl* wait_box           = nullptr;

char* copy_text(const char* text) {
    // Null and empty text both give a one-byte block holding just the terminator; "Yes" has length
    // 3 and takes 4 bytes.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    auto*        copy = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(length + 1), kTag, __LINE__, 0));
    if (length != 0) {
        std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    return copy;
}

BoxState* new_box(const char* text, BoxCompletion completion, bool translucent, const char* tile_file) {
    auto* state        = static_cast<BoxState*>(kovel_alloc(sizeof(BoxState), kTag, __LINE__, 0));
    state->text        = copy_text(text);
    state->completion  = completion;
    state->tile_file   = tile_file;
    state->translucent = translucent;
    state->tiled       = true;
    return state;
}

void free_box(DialogControl* dialog) {
    auto* state = static_cast<BoxState*>(dialog->user);
    // A second call finds user already null and does nothing.
    if (state == nullptr) {
        return;
    }
    if (DialogControl* text = dialog_find_control(dialog, kTextControl)) {
        // The label points into state->text, so it must let go before the block is freed;
        // draw_box_text draws nothing for null.
        text->text = nullptr;
    }
    kovel_free(state->text, kTag, __LINE__, 0);
    kovel_free(state, kTag, __LINE__, 0);
    dialog->user = nullptr;
}

void draw_box_text(DialogControl* control, int x, int y, const DlgRect* clip) {
    (void)clip;
    if (control->text == nullptr) {
        return;
    }
    // The text flags are set on each draw, just before the text, so the box does not depend on the
    // format left by earlier drawing.
    set_text_format(kBoxTextFlags);
    control_draw_text(control, x, y, nullptr);
}

void show_text(DialogControl* dialog, char* text) {
    if (DialogControl* label = dialog_find_control(dialog, kTextControl)) {
        label->text = text;
        label->draw = &draw_box_text;
        control_invalidate(label);
    }
}

// Needs dialog->user already set, as the state is read without a null check; that is why the
// openers assign it before opening.
void set_up_box(DialogControl* dialog) {
    auto* state = static_cast<BoxState*>(dialog->user);
    dialog_draw_tiled_background(dialog, state->tile_file);
    if (state->tiled) {
        if (state->translucent) {
            // A translucent box takes the blend setting in place of the tiled background handler.
            dialog->flags |= kTranslucentFlags;
            set_blend_setting(kTranslucentLevel, tile_blend_colour(), 0);
        } else {
            dialog_use_tiled_background(dialog);
        }
    }
    // Styles 3 and 5 pick first frames 103 and 121. A box without one of these buttons is fine,
    // since the style calls skip a control they cannot find.
    set_ok_button_style(dialog, 3, kCtrlWideLook);
    set_cancel_button_style(dialog, 5, kCtrlWideLook);
    show_text(dialog, state->text);
}

int box_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                set_up_box(dialog);
                break;
            case kUserDestroy:
                // Runs before dialog_proc gets the event, because free_box still has to look up
                // the text control.
                free_box(dialog);
                box_open = false;
                // Only a modeless box occupies the modeless slot, so a modal one leaves it alone.
                if ((dialog->flags & kCtrlModal) == 0) {
                    modeless_dialog_close(false);
                }
                return dialog_proc(dialog, event);
            case kUserActivate: {
                // The button id and the completion are copied to locals before the dialog closes,
                // and nothing after dialog_close touches the dialog.
                const int     id         = dialog_result;
                BoxCompletion completion = pending_completion;
                // Cleared before the completion is called, because show_box refuses a new box
                // while it is set; a completion that opens a follow-up box depends on this.
                pending_completion       = nullptr;
                dialog_close(dialog);
                if (completion != nullptr) {
                    completion(id);
                }
                // Returns directly, so the closed dialog is not passed on to
                // control_event_default.
                return 1;
            }
            case kUserBeforeOpen:
                center_dialog_in_menus(dialog);
                break;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

bool show_box(const char* file, const char* text, BoxCompletion completion) {
    if (message_box_pending()) {
        return false;
    }
    DialogControl* dialog = dialog_load(file, &load_ingame_dialog_file, nullptr, kTag, __LINE__);
    if (dialog == nullptr) {
        // A failed load leaves no state behind: box_open stays false and the completion is never
        // called.
        return false;
    }
    dialog->user       = new_box(text, completion, false, nullptr);
    pending_completion = completion;
    // State and guards are in place before the open call, so the handler finds them from its first
    // event.
    box_open           = true;
    modeless_dialog_open_loaded(dialog, &box_dialog_proc);
    return true;
}

int16_t run_box(const char* file, const char* text, bool translucent, const char* tile_file) {
    DialogControl* dialog = dialog_load(file, &load_ingame_dialog_file, nullptr, kTag, __LINE__);
    if (dialog == nullptr) {
        // A box that cannot be loaded answers as if cancelled, even the one opened for OK alone,
        // so callers must not take kIdCancel as proof that a button was pressed.
        return kIdCancel;
    }
    dialog->user = new_box(text, nullptr, translucent, tile_file);
    return dialog_run_modal(dialog, &box_dialog_proc);
}

// Shares the set-up and clean-up of the message boxes but has no activation case, so no completion
// is involved.
int wait_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                set_up_box(dialog);
                cursor_asked.raise({.cursor = kWaitCursor});
                break;
            case kUserDestroy:
                free_box(dialog);
                // Cleared here and not in close_wait_dialog, so the pointer does not outlive the
                // dialog whichever way it is destroyed.
                wait_box             = nullptr;
                wait_box_record.open = false;
                return dialog_proc(dialog, event);
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

}  // namespace

bool show_ok_dialog(const char* text, BoxCompletion completion) {
    return show_box(kOkBoxFile, text, completion);
}

bool show_okcancel_dialog(const char* text, BoxCompletion completion) {
    return show_box(kOkCancelBoxFile, text, completion);
}

bool message_box_pending() {
    // box_open is needed as well because a box may be shown with a null completion.
    return box_open || pending_completion != nullptr;
}

int16_t run_ok_dialog(const char* text, bool translucent, const char* tile_file) {
    return run_box(kOkBoxFile, text, translucent, tile_file);
}

int16_t run_okcancel_dialog(const char* text, bool translucent, const char* tile_file) {
    return run_box(kOkCancelBoxFile, text, translucent, tile_file);
}

void show_wait_dialog(const char* text) {
    // While a wait box is open a further call is ignored, and the first text stays.
    if (wait_box != nullptr) {
        return;
    }
    DialogControl* dialog = dialog_load(kWaitBoxFile, &load_ingame_dialog_file, nullptr, kTag, __LINE__);
    if (dialog == nullptr) {
        return;
    }
    dialog->user         = new_box(text, nullptr, false, nullptr);
    wait_box             = dialog;
    wait_box_record.open = true;
    modeless_dialog_open_loaded(dialog, &wait_dialog_proc);
    // Puts the box on screen before returning, as the caller's long step may not refresh it.
    refresh_screen();
}

void close_wait_dialog() {
    if (wait_box != nullptr) {
        // The call names no dialog, so it relies on the wait box being the open modeless one.
        modeless_dialog_close(true);
    }
    // Reset even when no wait box was open.
    ingame_menu_depth = 0;
}

bool wait_dialog_open() {
    return wait_box != nullptr;
}
