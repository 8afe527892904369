// The tips and their dialog.
#include "menus/tips.h"

#include "base/program_state.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "dialogs/modeless.h"
#include "dialogs/opt_dlgs.h"
#include "dialogs/game_menu.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "dialogs/ingame_dialogs.h"
#include "menus/glue.h"
#include "menus/uiSingle.h"
#include "video/font.h"

namespace {

// Keeps one tip number in the classic options and moves it round a ring from 1 to the tip count.
// Opening the dialog loads the string table, lets next_tip_index choose the start and the first
// step, and shows the text; the buttons then step from there. The text control borrows its string
// from the table, so the table has to stay loaded until the dialog's destroy event has cleared
// that pointer.
constexpr const char* kTag            = "tips.cpp";
constexpr int         kTipText        = -10;
constexpr int         kNextButton     = 1;
constexpr int         kCheckBox       = 2;
constexpr int         kPreviousButton = 3;
constexpr uint8_t     kTipFormat      = 17;

// The tip of each campaign mission 0 to 64.
constexpr uint16_t kMissionTips[65] = {kNoMissionTip,
                                       1,
                                       2,
                                       4,
                                       8,
                                       11,
                                       14,
                                       17,
                                       20,
                                       23,
                                       26,
                                       29,
                                       32,
                                       35,
                                       38,
                                       41,
                                       44,
                                       47,
                                       50,
                                       53,
                                       56,
                                       58,
                                       60,
                                       62,
                                       64,
                                       66,
                                       68,
                                       70,
                                       72,
                                       74,
                                       76,
                                       78,
                                       81,
                                       82,
                                       83,
                                       84,
                                       85,
                                       86,
                                       87,
                                       88,
                                       89,
                                       90,
                                       91,
                                       92,
                                       93,
                                       94,
                                       95,
                                       kNoMissionTip,
                                       96,
                                       97,
                                       kNoMissionTip,
                                       98,
                                       99,
                                       99,
                                       99,
                                       99,
                                       99,
                                       99,
                                       100,
                                       101,
                                       102,
                                       103,
                                       kNoMissionTip,
                                       kNoMissionTip,
                                       kNoMissionTip};

// Loaded on first need and kept until tips_unload. A null pointer means not loaded, which
// load_tips and current_tip_text both rely on.
StringTable* tips_table     = nullptr;
// Set before the dialog opens, because next_tip_index reads it while the init event is handled.
bool         opened_in_game = false;

void load_tips() {
    if (tips_table == nullptr) {
        tips_table = tbl_load(kTipsTable, &load_file_whole, kTag, __LINE__);
    }
}

// Listed in the order of control ids 1, 2 and 3. Next and previous share a routine that tells them
// apart by the control's id.
const ControlProc kHandlers[3] = {&tips_step_button_proc, &tips_check_proc, &tips_step_button_proc};

}  // namespace

int tip_count() {
    return expansion_mode != 0 ? 103 : 80;
}

uint16_t mission_tip(int mission) {
    return mission >= 0 && mission < 65 ? kMissionTips[mission] : kNoMissionTip;
}

// Wraps at both ends: with 80 tips, 80 plus 1 gives 1, and 1 minus 1 gives 80. The sum is made in
// a signed int so that a step back from 1 is seen as zero and not as a huge unsigned number.
void tips_step(int delta) {
    const int count = tip_count();
    int       n     = static_cast<int>(classic_options.next_tip) + delta;
    if (n > count) {
        n = 1;
    } else if (n <= 0) {
        n = count;
    }
    classic_options.next_tip = static_cast<uint32_t>(n);
}

// Returns the step that the caller must still apply. A campaign mission opened in game sets its
// own tip and returns 0, so mission 5 shows tip 11 exactly; otherwise the answer is 1 and the
// stored number moves on.
int next_tip_index() {
    int answer = 1;
    if (glue_multiplayer == 0 && !multiplayer_game && campaign_mission != 0 && opened_in_game) {
        classic_options.next_tip = mission_tip(campaign_mission);
        answer                   = 0;
    }
    // Repairs a stored number outside the table's range. It also catches kNoMissionTip: 65535 is
    // above either count, so a mission without a tip starts at tip 1.
    if (classic_options.next_tip == 0 || classic_options.next_tip > static_cast<uint32_t>(tip_count())) {
        classic_options.next_tip = 1;
    }
    return answer;
}

// Does the loading and stepping without a dialog, leaving the chosen tip ready for
// current_tip_text. The flag is set first since next_tip_index depends on it.
void tips_prepare(bool in_game) {
    opened_in_game = in_game;
    load_tips();
    tips_step(next_tip_index());
}

bool tips_were_opened_in_game() {
    return opened_in_game;
}

// Gives an empty string when the table is not loaded or has no such entry, so callers need no null
// test. The pointer belongs to the table and ends with tips_unload.
const char* current_tip_text() {
    if (tips_table == nullptr) {
        return "";
    }
    const char* text = tbl_string(tips_table, classic_options.next_tip);
    return text != nullptr ? text : "";
}

void tips_unload() {
    if (tips_table != nullptr) {
        tbl_free(tips_table, kTag);
        tips_table = nullptr;
    }
}

void open_tips_dialog(bool in_game) {
    opened_in_game = in_game;
    modeless_dialog_open(kTipsDialogFile, &tips_callback);
}

// Moves the tip number before looking for the text control, so the number changes even in a dialog
// that lacks one. A delta of 0 shows the current tip again.
void tips_show(DialogControl* dialog, int delta) {
    tips_step(delta);
    DialogControl* text = dialog_find_control(dialog, kTipText);
    if (text == nullptr) {
        return;
    }
    text->text = const_cast<char*>(current_tip_text());
    // A tip that fits the large font's lines takes it; a longer one the normal font.
    set_classic_font(font_slots[2]);
    // The large font must be selected before classic_text_width measures the tip. One line is held
    // back for space lost at line breaks: a box 200 wide and 100 high with lines of 20 has 5
    // lines, so the text must be narrower than 4 * 200 = 800. A line height of 0 gives no lines
    // and a negative limit, which selects the normal font.
    const int line  = glue_font_line_height(2);
    const int lines = line > 0 ? rect_height(text->rect) / line : 0;
    // The old font flags are cleared first, since the previous tip may have chosen the large font.
    text->flags &= ~kCtrlFontFlags;
    if (classic_text_width(text->text) < (lines - 1) * rect_width(text->rect)) {
        text->flags |= kCtrlFontLarge;
    }
    control_invalidate(text);
}

void tip_text_draw(DialogControl* control, int x, int y, const DlgRect* clip) {
    (void)clip;
    set_text_format(kTipFormat);
    control_draw_text(control, x, y, nullptr);
}

// Returning 1 on activation keeps the event from button_proc. The open event only adds a flag and
// still goes on to it.
int tips_step_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserOpen) {
            control->flags |= kCtrlVariant;
        } else if (event->user_code == kUserActivate) {
            tips_show(dialog_of(control), control->id == kPreviousButton ? -1 : 1);
            return 1;
        }
    }
    return button_proc(control, event);
}

// The option bit is the state of record and control->value a copy of it, refreshed at init and
// after each toggle. Activation is answered here and not passed to checkbox_proc.
int tips_check_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            control->value = (classic_options.flags & kOptionTips) != 0 ? 1 : 0;
        } else if (event->user_code == kUserActivate) {
            classic_options.flags ^= kOptionTips;
            control->value = (classic_options.flags & kOptionTips) != 0 ? 1 : 0;
            control_invalidate(control);
            return 1;
        }
    }
    return checkbox_proc(control, event);
}

int tips_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                // The table is loaded before tips_show takes a string from it. The step is worked
                // out once here and handed over, because tips_show does the actual move.
                load_tips();
                const int step = next_tip_index();
                options_dialog_init(dialog);
                dialog_set_control_handlers(dialog, kHandlers, 3);
                tips_show(dialog, step);
                if (DialogControl* text = dialog_find_control(dialog, kTipText)) {
                    text->draw = &tip_text_draw;
                }
                break;
            }
            case kUserActivate:
                options_dialog_apply(dialog);
                // With at most one options dialog counted, this one simply closes. Otherwise three
                // are taken off the count, so 4 becomes 1, and the floor of 0 keeps 2 - 3 from
                // wrapping to 255 in a byte.
                if (options_dialog_count <= 1) {
                    options_dialog_count = 0;
                    dialog_close(dialog);
                } else {
                    // Opened from the help menu: back to it, which closes this dialog.
                    options_dialog_count =
                        static_cast<uint8_t>(options_dialog_count > 3 ? options_dialog_count - 3 : 0);
                    open_help_menu();
                }
                return 1;
            case kUserDestroy:
                // The control lets go of the borrowed string before tips_unload frees the table,
                // so nothing that follows can reach freed text through it.
                if (DialogControl* text = dialog_find_control(dialog, kTipText)) {
                    text->text = nullptr;
                }
                options_dialog_close(dialog);
                tips_unload();
                break;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}
