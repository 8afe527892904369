/*
 * Fills the controls of one loaded dialog from the leaderboard table and switches between two row
 * layouts by the leaderboard's kind. status_list_open loads the dialog and hands it to
 * status_list_proc, whose init event gives the controls their draw routines and starts the timer.
 * The timer then runs refresh_list, which picks the layout and updates its rows. Layout, row
 * choice and number texts are kept in one shared ListState, and a change of layout first hides
 * what belongs to the other one.
 */
#include "console/StatLB.h"

#include <algorithm>
#include <cstdio>

#include "base/input_events.h"
#include "base/local_player.h"
#include "base/player_slot.h"
#include "console/statres.h"
#include "console/status.h"
#include "dialogs/dlg.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "game/gametype.h"
#include "game/leaderboard.h"
#include "map/mapstr.h"
#include "units/record/PlayerTables.h"
#include "video/font.h"
#include "video/vidblit.h"

DialogControl* status_list_box = nullptr;

namespace {

constexpr const char* kTag       = "statlb.cpp";
constexpr uint8_t     kGreedKind = 40;
constexpr int         kTitleGap  = 4;

// Inputs the box refuses without the default handler: key press and repeat, mouse move, the left and
// right presses and double clicks, characters. Bit n stands for event type n.
constexpr uint32_t kRefusedInputs =
    (1u << kEventKeyDown) | (1u << kEventKeyRepeat) | (1u << kEventMouseMove) | (1u << kEventLeftDown) |
    (1u << kEventLeftDouble) | (1u << kEventRightDown) | (1u << kEventRightDouble) | (1u << kEventChar);

// The labels are handed these buffers, so they live here and not on a function's stack. values
// holds the score or the minerals, seconds the gas. The longest int, -2147483648, needs 12 of the
// 16 bytes with its ending zero.
struct ListState {
    StatusListState state    = kStatusListHidden;
    bool            expanded = true;
    char            values[kStatusListRows][16]{};
    char            seconds[kStatusListRows][16]{};
};

ListState list;

// A multiplayer game of a type other than 3 and 6 shows the list only with the map's settings or in a
// replay.
bool list_belongs_to_game() {
    if (!multiplayer_game || game_settings.game_type == 3 || game_settings.game_type == 6) {
        return true;
    }
    return uses_map_settings() || replay_playing;
}

void hide_all_controls() {
    for (DialogControl* c = status_list_box->dialog.first_child; c != nullptr; c = c->next) {
        control_hide(c);
    }
}

// Both ends count, and the ids are negative, so low is the one further from zero: -49 to -30
// covers the greed list's icons and numbers, -28 to -20 the title and the scores. The colour boxes
// lie outside both ranges because both layouts use them.
void hide_ids(int low, int high) {
    for (DialogControl* c = status_list_box->dialog.first_child; c != nullptr; c = c->next) {
        if (c->id >= low && c->id <= high) {
            control_hide(c);
        }
    }
}

// The buffer must hold 16 bytes. A hidden row also gets an empty text, which place_title reads as
// "no first row". The value is printed as signed, so 0xFFFFFFFF shows as -1.
void show_text(DialogControl* label, char* buffer, bool shown, uint32_t value) {
    if (!shown) {
        buffer[0] = 0;
        control_hide(label);
        control_set_text(label, buffer);
        return;
    }
    std::snprintf(buffer, 16, "%d", static_cast<int>(value));
    control_show(label);
    control_set_text(label, buffer);
}

void show_box(DialogControl* box, bool shown, int player) {
    if (!shown) {
        control_hide(box);
        return;
    }
    control_show(box);
    // The refresh runs each second, so the box is redrawn only when its row has passed to another
    // player.
    if (box->value != static_cast<uint32_t>(player)) {
        box->value = static_cast<uint32_t>(player);
        control_invalidate(box);
    }
}

const LeaderboardEntry& entry(int i) {
    return leaderboard_table()[i];
}

// A player past the slots (a damaged table) shows no row rather than another table's colour and numbers.
bool row_shown(int i) {
    const int32_t player = entry(i).player;
    // Collapsed, only row 0 passes. The range test must come before a player number is used as an
    // index into the per-player tables.
    return (i == 0 || list.expanded) && player >= 0 && player < kMaxPlayerSlots;
}

const char* title_text() {
    if (leaderboard.text != 0) {
        return get_map_string(leaderboard.text);
    }
    // The two ranges meet in the text table: kinds 17 to 21 give strings 833 to 837, kinds 33 to
    // 37 give 838 to 842. Another kind without a map text has no title.
    const uint32_t kind = leaderboard.kind;
    if (kind >= 17 && kind <= 21) {
        return stat_txt_string(static_cast<uint16_t>(816 + kind));
    }
    if (kind >= 33 && kind <= 37) {
        return stat_txt_string(static_cast<uint16_t>(805 + kind));
    }
    return nullptr;
}

// Leaves the measured font selected. A missing text or font counts as width 0.
int text_width_in_font(const char* text, int font) {
    if (text == nullptr || font_slots[font] == nullptr) {
        return 0;
    }
    set_classic_font(font_slots[font]);
    return classic_text_width(text);
}

// Puts the title just right of the first number and keeps its width. With a number box from 10 to
// 59 and a text 20 wide, the title starts at min(59, 30) + 4 = 34. A number wider than its box
// counts only up to the box's edge.
void place_title(DialogControl* first_value) {
    DialogControl* title = dialog_find_control(status_list_box, kStatusListTitle);
    if (title == nullptr || first_value == nullptr) {
        return;
    }
    const int  width       = rect_width(title->rect);
    int        left        = first_value->rect.right + kTitleGap;
    const bool first_empty = first_value->text == nullptr || first_value->text[0] == 0;
    if (!first_empty) {
        const int text_right =
            first_value->rect.left + text_width_in_font(first_value->text, kConsoleTextFont);
        left = std::min<int>(first_value->rect.right, text_right) + kTitleGap;
    }
    if (title->rect.left != left) {
        // Invalidated before the move, while the rectangle still names the old place.
        control_invalidate(title);
        title->rect.left  = static_cast<int16_t>(left);
        title->rect.right = static_cast<int16_t>(left + width - 1);
    }
    // The map's strings and the text table outlive the box; the label only points at them.
    control_set_text(title, const_cast<char*>(title_text()));
    control_set_visible(title, !first_empty);
}

void show_score_list() {
    if (list.state != kStatusListScore) {
        hide_ids(kStatusListGasIcon, kStatusListMineralsValue);
        list.state = kStatusListScore;
    }
    DialogControl* value = dialog_find_control(status_list_box, kStatusListScoreValue);
    DialogControl* box   = dialog_find_control(status_list_box, kStatusListColourBox);
    // Kept because the loop moves value along the rows, and the title needs the first one.
    DialogControl* first = value;
    // Numbers and boxes are walked side by side as neighbours in the control list, so the dialog
    // must store each set in row order; a list that ends early ends the loop.
    for (int i = 0; i < kStatusListRows && value != nullptr && box != nullptr; ++i) {
        const bool shown = row_shown(i);
        show_box(box, shown, entry(i).player);
        show_text(value, list.values[i], shown, entry(i).value);
        value = value->next;
        box   = box->next;
    }
    place_title(first);
}

void show_greed_list() {
    if (list.state != kStatusListGreed) {
        hide_ids(kStatusListTitle, kStatusListScoreValue);
        list.state = kStatusListGreed;
    }
    for (int16_t id : {kStatusListMineralsIcon, kStatusListGasIcon}) {
        if (DialogControl* header = dialog_find_control(status_list_box, id)) {
            control_show(header);
        }
    }
    DialogControl* minerals = dialog_find_control(status_list_box, kStatusListMineralsValue);
    DialogControl* gas      = dialog_find_control(status_list_box, kStatusListGasValue);
    DialogControl* box      = dialog_find_control(status_list_box, kStatusListColourBox);
    for (int i = 0; i < kStatusListRows && minerals != nullptr && gas != nullptr && box != nullptr; ++i) {
        const bool shown  = row_shown(i);
        const int  player = entry(i).player;
        show_box(box, shown, player);
        // The amounts come from the player tables, not from the entry's value. They are read only
        // for a shown row, since a hidden one may carry a player number outside the tables.
        show_text(minerals, list.values[i], shown,
                  shown ? static_cast<uint32_t>(*player_minerals_entry(player_minerals, player)) : 0);
        show_text(gas, list.seconds[i], shown,
                  shown ? static_cast<uint32_t>(*player_gas_entry(player_gas, player)) : 0);
        minerals = minerals->next;
        gas      = gas->next;
        box      = box->next;
    }
}

void refresh_list() {
    if (status_list_box == nullptr) {
        return;
    }
    if (leaderboard.kind == 0) {
        if (list.state != kStatusListHidden) {
            list.state = kStatusListHidden;
            hide_all_controls();
        }
    } else if (leaderboard.kind == kGreedKind) {
        show_greed_list();
    } else {
        show_score_list();
    }
    // Tested again at each refresh, so an open box closes once the game no longer allows it.
    if (!list_belongs_to_game()) {
        status_list_close();
    }
}

void refresh_timer(DialogControl*, uint16_t) {
    refresh_list();
}

}  // namespace

void status_list_open() {
    if (!list_belongs_to_game()) {
        return;
    }
    // The old box goes first, because the next line wipes the buffers its labels were given and
    // sets the list back to expanded.
    status_list_close();
    list            = ListState{};
    status_list_box = dialog_load("rez\\statlb.bin", &load_file_whole, nullptr, kTag, __LINE__);
    dialog_open(status_list_box, status_list_proc);
}

void status_list_close() {
    if (status_list_box != nullptr) {
        dialog_close(status_list_box);
    }
    status_list_box = nullptr;
    list.state      = kStatusListHidden;
}

void status_list_refresh(bool clear) {
    if (status_list_box == nullptr) {
        return;
    }
    if (!clear) {
        refresh_list();
        return;
    }
    // The box and its timer stay, so the next tick shows the list again if the leaderboard still
    // has a kind.
    if (list.state != kStatusListHidden) {
        list.state = kStatusListHidden;
        hide_all_controls();
    }
}

// Without a box only the flag changes, and the next status_list_open sets it back to expanded.
void status_list_toggle_size() {
    list.expanded = !list.expanded;
    refresh_list();
}

StatusListState status_list_state() {
    return list.state;
}

bool status_list_expanded() {
    return list.expanded;
}

void status_list_control_setup(DialogControl* control, void*) {
    // The unsigned difference tests both ends at once: id -17 gives 0 and -10 gives 7, while -18
    // wraps to 65535 and fails.
    const uint16_t from_first = static_cast<uint16_t>(control->id - kStatusListFirstColourId);
    if (from_first <= 7) {
        control->draw  = draw_player_colour_box;
        control->value = 0;
    } else if (control->id == kStatusListMineralsIcon) {
        control->draw       = draw_list_icon;
        control->value      = 0;
        control->frame_base = 0;
    } else if (control->id == kStatusListGasIcon) {
        control->draw       = draw_list_icon;
        // Frame 0 is the minerals icon, so the gas icons start at 1: race 0 takes frame 1, race 2
        // frame 3.
        control->value      = static_cast<uint16_t>(local_race + 1);
        control->frame_base = static_cast<uint16_t>(local_race + 1);
    } else if (control->type == kCtrlLabelLeft || control->type == kCtrlLabelCenter ||
               control->type == kCtrlLabelRight) {
        control->draw = draw_list_text;
    }
}

int status_list_proc(DialogControl* dialog, DialogEvent* event) {
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    if (event->type < 16 && (kRefusedInputs & (1u << event->type)) != 0) {
        return 0;
    }
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                dialog->flags |= kStatusListDialogFlags;
                dialog_for_each_control(dialog, nullptr, status_list_control_setup);
                dialog_set_timer(dialog, kStatusListTimer, kStatusListRefreshMs, refresh_timer);
                break;
            case kUserDestroy:
                dialog_kill_timer(dialog, kStatusListTimer);
                break;
            case kUserQuery:  // does the dialog take the mouse here: never
                return 0;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void draw_player_colour_box(DialogControl* control, int x_offset, int y_offset, const DlgRect*) {
    // The drawing colour is shared, so it is put back for whatever draws next.
    const uint8_t saved = drawing_colour;
    drawing_colour      = *player_color_entry(player_minimap_colors, static_cast<int>(control->value));
    draw_filled_rows(control->rect.left + x_offset, control->rect.top + y_offset, rect_width(control->rect),
                     rect_height(control->rect));
    drawing_colour = saved;
}

void draw_list_icon(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    draw_resource_icon_at(control, control->frame_base, x_offset, y_offset, clip);
}

void draw_list_text(DialogControl* control, int x_offset, int y_offset, const DlgRect*) {
    draw_console_text(control, control->text, kConsoleTextFont, kConsoleTextFlags, kConsoleTextColour,
                      control->rect.left + x_offset, control->rect.top + y_offset, x_offset, y_offset);
}
