// The menu popups.
#include "menus/gluPopup.h"

#include <cstdio>
#include <cstring>

#include "base/input_events.h"
#include "base/library_language.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "dialogs/modeless.h"
#include "game/gamedata.h"
#include "menus/glue.h"
#include "port/base/port_alloc.h"
#include "sprites/gamepics.h"
#include "video/font.h"

namespace {

constexpr const char* kTag             = "gluPopup.cpp";
constexpr int         kTextRoom        = 256;
constexpr int         kMainText        = 2;
constexpr int         kSecondText      = 5;
constexpr int         kEditBox         = 4;
constexpr int         kHistoryList     = 6;
constexpr uint8_t     kPopupTextFormat = 24;
constexpr uint32_t    kPopupFlag       = 0x40000;

// One static record serves all the popups here. run_popup fills it before the modal run, the
// callbacks read it while the dialog lives, and results come back through text[2] (the edited
// text) or chosen. That works because run_popup closes a popup still open before it reuses the
// record.
struct PopupState {
    DialogControl*       open;
    int16_t              stored_result;
    const ControlProc*   handlers;
    int                  handler_count;
    CBitmap              prepared;
    // Slot 0 is the main text, slot 1 the second text, slot 2 the edit text on its way in and out.
    // Controls may point straight into slots 0 and 1.
    char                 text[3][kTextRoom];
    char                 disallowed[64];
    // The caller's buffer size with its terminator, so a field accepts at most edit_size - 1
    // characters.
    size_t               edit_size;
    const CampaignEntry* history;
    int                  furthest;
    StringTable*         history_names;
    // Points into the caller's own table, and stays null unless the popup ends with OK on a
    // selected row.
    const CampaignEntry* chosen;
};
PopupState popup{};
uint32_t   fitted_flags = 0;

// Seven null slots, because the largest count passed with this table is 7.
const ControlProc kNoHandlers[7]   = {};
ControlProc       edit_handlers[4] = {nullptr, nullptr, nullptr, &edit_popup_key_proc};

// The out buffer must have kTextRoom bytes: text is cut to 255 characters, and null becomes an
// empty string.
void copy_text(char* out, const char* text) {
    std::snprintf(out, kTextRoom, "%s", text != nullptr ? text : "");
}

// Besides drawing, this function's address marks the controls whose text points into the popup
// record; common_events looks for it on destroy.
void popup_text_draw(DialogControl* control, int x, int y, const DlgRect* clip) {
    (void)clip;
    if (control->text == nullptr || control->text[0] == '\0') {
        return;
    }
    set_text_format(kPopupTextFormat);
    control_draw_text(control, x, y, nullptr);
}

// Keeps the pointer rather than a copy, so the text must outlive the control's use of it. The text
// is set before fit_text_font, which measures it.
void show_text(DialogControl* dialog, int id, char* text) {
    DialogControl* c = dialog_find_control(dialog, id);
    if (c == nullptr) {
        return;
    }
    c->text = text;
    c->draw = &popup_text_draw;
    fit_text_font(c);
    control_invalidate(c);
}

void popup_setup(DialogControl* dialog) {
    glue_dialog_init(dialog, popup.handlers, popup.handler_count, nullptr);
    dialog->flags |= kPopupFlag;
    if (popup.prepared.data != nullptr) {
        dialog->picture = popup.prepared;
        // The popup owns its picture: the framework frees it with the dialog.
        dialog->flags &= ~kCtrlPictureShared;
        // The dialog now owns the pixels. Without this reset the next run_popup would free them a
        // second time.
        popup.prepared = {};
    }
    control_invalidate(dialog);
}

// The steps every popup takes when it opens, then its modal run.
int16_t run_popup(const char* file, const char* picture, const ControlProc* handlers, int count,
                  ControlProc handler, const char* text, const char* second) {
    // The old popup's callbacks use the same record, so it is closed before the handlers and texts
    // below are replaced.
    glue_close_popup_now();
    popup.handlers      = handlers;
    popup.handler_count = count;
    copy_text(popup.text[0], text);
    copy_text(popup.text[1], second);
    char name[300];
    // A leading backslash means a picture inside the current art folder, whose path is put in
    // front; other names, such as the history picture, are used as they stand.
    if (picture[0] == '\\') {
        char folder[260];
        glue_art_folder(folder, sizeof folder);
        std::snprintf(name, sizeof name, "%s%s", folder, picture);
    } else {
        std::snprintf(name, sizeof name, "%s", picture);
    }
    // A picture is still here only if the last popup never reached popup_setup, which would have
    // handed it to its dialog.
    if (popup.prepared.data != nullptr) {
        kovel_free(popup.prepared.data, kTag, __LINE__, 0);
    }
    popup.prepared = {};
    load_pcx_image(name, &popup.prepared, nullptr, kTag);
    DialogControl* dialog = dialog_load(file, &load_file_whole, nullptr, kTag, __LINE__);
    // Recorded before the modal run, so that glue_current_popup and glue_close_popup_now can find
    // the dialog while it is up. A stored result of 0 makes a forced close count as Cancel.
    popup.open            = dialog;
    popup.stored_result   = 0;
    return dialog_run_modal(dialog, handler);
}

// Shared handling of user events. All of them go on to dialog_proc except kUserBeforeOpen, which
// ends here with 1 once the dialog is centred.
int common_events(DialogControl* dialog, DialogEvent* event) {
    switch (event->user_code) {
        case kUserOpen:
            popup_setup(dialog);
            break;
        case kUserBeforeOpen:
            glue_popup_centre(dialog);
            return 1;
        case kUserDestroy:
            glue_dialog_destroy(dialog);
            // glue_close_popup_now has already cleared the pointer, and another dialog may have
            // been registered since, so only this dialog's own entry is removed.
            if (popup.open == dialog) {
                popup.open = nullptr;
            }
            popup.stored_result = 0;
            // The texts belong to the popup state, not to the dialog.
            for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
                if (c->draw == &popup_text_draw) {
                    c->text = nullptr;
                }
            }
            break;
        default:
            break;
    }
    return dialog_proc(dialog, event);
}

int key_proc_base(DialogControl* control, DialogEvent* event) {
    return edit_box_proc(control, event);
}

// A missing edit box counts as empty, which leaves OK disabled.
bool edit_text_empty(DialogControl* dialog) {
    DialogControl* edit = dialog_find_control(dialog, kEditBox);
    return edit == nullptr || edit->text == nullptr || edit->text[0] == '\0';
}

void update_ok(DialogControl* dialog) {
    if (DialogControl* ok = dialog_find_control(dialog, kPopupOk)) {
        control_set_disabled(ok, edit_text_empty(dialog));
    }
}

// Set when the edit popup opens with text in it: the first accepted character then replaces that
// text instead of adding to it. Opening with "Bob" and typing A gives "A".
bool replace_mark = false;

// An entry is listed once its mission is reached and it has a name string; a history_text of 0
// hides it.
bool history_listed(const CampaignEntry& e, int furthest) {
    return e.mission <= furthest && e.history_text != 0;
}

}  // namespace

// --- the popups
// ---------------------------------------------------------------------------------------------
int glue_popup_ok(const char* text) {
    run_popup("rez\\gluPOk.bin", "\\pOPopup.pcx", kNoHandlers, 2, &popup_callback, text, nullptr);
    return 1;
}

// Only an OK result gives true; a popup closed by glue_close_popup_now without a stored result
// counts as Cancel.
bool glue_popup_ok_cancel(const char* text) {
    return run_popup("rez\\gluPOkCancel.bin", "\\pDPopup.pcx", kNoHandlers, 3, &popup_callback, text,
                     nullptr) == kPopupOk;
}

bool glue_popup_ok_split(const char* text, const char* second) {
    if (second == nullptr || second[0] == '\0') {
        glue_popup_ok(text);
        return true;
    }
    run_popup("rez\\gluPOkSplit.bin", "\\pOPopup.pcx", kNoHandlers, 5, &popup_callback, text, second);
    return true;
}

// Edits text in place. On any result but OK the caller's buffer is left untouched.
bool glue_popup_edit(const char* prompt, char* text, size_t size, const char* disallowed) {
    if (text == nullptr || size == 0) {
        return false;
    }
    std::snprintf(popup.disallowed, sizeof popup.disallowed, "%s", disallowed != nullptr ? disallowed : "");
    popup.edit_size = size;
    copy_text(popup.text[2], text);
    set_ime_for_language(1);
    const int16_t result = run_popup("rez\\gluPEdit.bin", "\\pEPopup.pcx", edit_handlers, 4,
                                     &edit_popup_callback, prompt, nullptr);
    // Undone before the result is looked at, so that Cancel restores the input mode too.
    set_ime_for_language(0);
    if (result != kPopupOk) {
        return false;
    }
    // The callback copied the field into text[2] while the dialog was being destroyed, so it
    // outlives the dialog. The whole buffer is zeroed first, leaving no old characters after the
    // new terminator.
    std::memset(text, 0, size);
    std::snprintf(text, size, "%s", popup.text[2]);
    popup.text[2][0] = '\0';
    return true;
}

int glue_popup_game_mode() {
    return run_popup("rez\\gluGameMode.bin", "\\retail_ex.pcx", kNoHandlers, 7, &popup_callback,
                     glue_string(170), nullptr);
}

// The table ends at an entry with mission 0. With at most one entry listed there is nothing to
// choose and the table's start is returned without a popup; otherwise the result is the chosen
// entry, or null if none was chosen. For named missions 1, 2 and 3, furthest 1 returns at once and
// furthest 2 opens a list of two.
const CampaignEntry* glue_popup_history(const CampaignEntry* table, int furthest) {
    if (table == nullptr || table[0].mission == 0) {
        return table;
    }
    int listed = 0;
    for (const CampaignEntry* e = table; e->mission != 0; ++e) {
        listed += history_listed(*e, furthest) ? 1 : 0;
    }
    if (listed <= 1) {
        return table;
    }
    popup.history       = table;
    popup.furthest      = furthest;
    popup.chosen        = nullptr;
    // Loaded before the run because the callback takes the row names from it at init, and freed
    // only after the dialog has ended.
    popup.history_names = tbl_load("rez\\gluHist.tbl", &load_file_whole, kTag, __LINE__);
    run_popup("rez\\gluHist.bin", "glue\\campaign\\pHist.pcx", kNoHandlers, 7, &history_popup_callback,
              nullptr, nullptr);
    tbl_free(popup.history_names, kTag);
    popup.history_names = nullptr;
    return popup.chosen;
}

DialogControl* glue_current_popup() {
    return popup.open;
}

// Registers a dialog that run_popup did not open; result is what glue_close_popup_now will report
// for it, with 0 meaning Cancel.
void glue_set_current_popup(DialogControl* dialog, int16_t result) {
    popup.open          = dialog;
    popup.stored_result = result;
}

void glue_close_popup_now() {
    if (popup.open == nullptr) {
        return;
    }
    // Read before the close, since the destroy event resets stored_result to 0.
    dialog_result       = popup.stored_result != 0 ? popup.stored_result : kPopupCancel;
    DialogControl* open = popup.open;
    // Cleared before dialog_close, so a nested call during the close finds nothing open and
    // returns.
    popup.open          = nullptr;
    dialog_close(open);
}

uint32_t last_fitted_font_flags() {
    return fitted_flags;
}

// --- handlers
// -----------------------------------------------------------------------------------------------
int popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        show_text(dialog, kMainText, popup.text[0]);
        if (popup.text[1][0] != '\0') {
            show_text(dialog, kSecondText, popup.text[1]);
        }
    }
    if (event->type == kEventUser) {
        return common_events(dialog, event);
    }
    return dialog_proc(dialog, event);
}

// Starts at the control's current font and steps down through bold, large, normal and small until
// the text fits. It never moves to a larger font, and the one chosen stays in the control's flags.
void fit_text_font(DialogControl* control) {
    static const uint32_t kOrder[4] = {kCtrlFontBold, kCtrlFontLarge, 0, kCtrlFontSmall};
    const uint32_t        flags     = control->flags & kCtrlFontFlags;
    int                   at        = 0;
    // A flag combination not in the table ends at index 3, the small font.
    while (at < 3 && kOrder[at] != flags) {
        ++at;
    }
    const int   width  = control->rect.right - control->rect.left + 1;
    const int   height = control->rect.bottom - control->rect.top;
    const char* text   = control->text != nullptr ? control->text : "";
    for (;; ++at) {
        control->flags = (control->flags & ~kCtrlFontFlags) | kOrder[at];
        fitted_flags   = kOrder[at];
        if (at == 3 || width <= 0) {
            // A control of no width fits nothing: it takes the smallest font.
            control->flags = (control->flags & ~kCtrlFontFlags) | kOrder[3];
            fitted_flags   = kOrder[3];
            return;
        }
        // classic_text_width is given only the text, so the font to be measured must be selected
        // first.
        control_select_font(control);
        const uint32_t flag        = kOrder[at];
        const int      font_height = glue_font_line_height(flag == kCtrlFontSmall   ? 0
                                                           : flag == kCtrlFontLarge ? 2
                                                           : flag == kCtrlFontBold  ? 3
                                                                                    : 1);
        // Compares tenths of lines: the text's width in box widths plus one spare line, against
        // the lines the box holds. With width 200, height 59, text 500 wide and font height 19, 25
        // + 10 = 35 is not below 600 / 20 = 30, so the next font is tried. If the text is then 450
        // wide at font height 14, 22 + 10 = 32 is below 600 / 15 = 40 and that font stays.
        if (classic_text_width(text) * 10 / width + 10 < (height * 10 + 10) / (font_height + 1)) {
            return;
        }
    }
}

int edit_popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        if (DialogControl* prompt = dialog_find_control(dialog, kMainText)) {
            prompt->text = popup.text[0];
            prompt->draw = &popup_text_draw;
            fit_text_font(prompt);
        }
        if (DialogControl* edit = dialog_find_control(dialog, kEditBox)) {
            edit->flags |= kCtrlNoFrame;
            edit_box_set_text(edit, popup.text[2]);
            replace_mark = popup.text[2][0] != '\0';
        }
        // The common init runs first, so that the OK button's state and the focus set below have
        // the last word.
        const int result = common_events(dialog, event);
        update_ok(dialog);
        if (DialogControl* edit = dialog_find_control(dialog, kEditBox)) {
            dialog_set_focus(edit);
        }
        return result;
    }
    // The field must be read before common_events passes the destroy on; glue_popup_edit picks the
    // text up after the modal run.
    if (event->type == kEventUser && event->user_code == kUserDestroy) {
        if (DialogControl* edit = dialog_find_control(dialog, kEditBox)) {
            control_get_text(edit, popup.text[2], kTextRoom);
        }
    }
    if (event->type == kEventUser) {
        return common_events(dialog, event);
    }
    return dialog_proc(dialog, event);
}

// Filters typed characters before the edit box sees them; returning 1 swallows the key. Other
// events, and backspace (8), go straight to the edit box.
int edit_popup_key_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventChar) {
        const auto ch = static_cast<unsigned char>(event->key);
        // The ch >= 32 test also keeps 0 away from strchr, which would match the string's
        // terminator.
        if (ch != 8 && ch >= 32 &&
            (std::strchr(kPopupRefusedCharacters, ch) != nullptr ||
             std::strchr(popup.disallowed, ch) != nullptr)) {
            return 1;
        }
        if (replace_mark && ch >= 32) {
            edit_box_set_text(control, "");
            replace_mark = false;
        }
        // Measured after a possible replacement, so the blank and length checks below apply to the
        // emptied field.
        const size_t length = control->text != nullptr ? std::strlen(control->text) : 0;
        if (ch == ' ' && length == 0) {
            return 1;
        }
        // Leaves room for the terminator: with a size of 14, a character typed at length 12 is
        // accepted and one at length 13 refused.
        if (ch != 8 && ch >= 32 && length + 1 >= popup.edit_size) {
            return 1;
        }
    }
    const int result = key_proc_base(control, event);
    // Runs after the edit box has taken the key, so OK follows the new text.
    update_ok(dialog_of(control));
    return result;
}

int history_popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        if (DialogControl* list = dialog_find_control(dialog, kHistoryList)) {
            list->flags |= kCtrlNoFrame;
            list_box_set_redraw(list, false);
            for (int i = 0; popup.history[i].mission != 0; ++i) {
                if (history_listed(popup.history[i], popup.furthest)) {
                    const int item = list_box_add_item(
                        list, tbl_string(popup.history_names, popup.history[i].history_text), 0);
                    // Skipped entries make row and table positions differ, so each row carries its
                    // table index. If the second of three entries is hidden, row 1 holds index 2.
                    list_box_set_item_data(list, item, static_cast<uint64_t>(i));
                }
            }
            list_box_set_redraw(list, true);
            list_box_select(list, 0);
        }
    }
    // The selection is taken while the list still exists; with no row selected, chosen stays null.
    if (event->type == kEventUser && event->user_code == kUserActivate && dialog_result == kPopupOk) {
        DialogControl* list = dialog_find_control(dialog, kHistoryList);
        const int      sel  = list != nullptr ? list_box_get_selection(list) : kNoItem;
        if (sel != kNoItem) {
            popup.chosen = &popup.history[list_box_get_item_data(list, sel)];
        }
    }
    if (event->type == kEventUser) {
        return common_events(dialog, event);
    }
    return dialog_proc(dialog, event);
}

// Centres on the 640 by 480 screen by moving left and top only. A right of 299 means a width of
// 300, which gives left = 170.
void glue_popup_centre(DialogControl* dialog) {
    // Before the dialog opens its rectangle's far corner still holds its size less one.
    const int width   = dialog->rect.right + 1;
    const int height  = dialog->rect.bottom + 1;
    dialog->rect.left = static_cast<int16_t>((640 - width) / 2);
    dialog->rect.top  = static_cast<int16_t>((480 - height) / 2);
}
