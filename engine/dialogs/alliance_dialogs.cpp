// The alliance (or team) dialog and the message recipients' dialog over a game: their rows and boxes filled
// from the pending choices when opened, and the choices taken by the default button.
#include "dialogs/alliance_dialogs.h"

#include <algorithm>
#include <string>

#include "ai/Teams.h"
#include "base/front_texts.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "dialogs/dlg.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/tiled_dialog.h"
#include "game/allyfltr.h"
#include "game/game_loop.h"
#include "game/gametype.h"

namespace {

// --- the classic dialogs
// ------------------------------------------------------------------------------------

// The alliance dialog's rows from control 30 on: a colour square, the name, the ally and the vision check
// boxes; the team dialog's rows have the members' names after the team's, and a spare box last. Control 25
// is the allied-victory (in a replay: see-all) check box, 27 the allied column's heading.
constexpr int16_t kRowBase         = 30;
constexpr int16_t kAllianceRowStep = 4;
constexpr int16_t kTeamRowStep     = 6;
constexpr int16_t kAlliedVictory   = 25;
constexpr int16_t kAlliedHeading   = 27;
constexpr int     kTextSeeAllTitle = 182;
constexpr int     kTextSeeAll      = 183;

// The record and the team flag are set before the dialog opens and stay unchanged while its rows
// are shown and read back. The joined member names are stored here so that the text given to a
// control outlives the function that built it.
struct AllianceDialog {
    AlliancePanelRecord record{};
    bool                team = false;
    std::string         members[kPanelRows];
};
AllianceDialog alliance_dialog;

int row_step() {
    return alliance_dialog.team ? kTeamRowStep : kAllianceRowStep;
}
// The team rows have the members' names as part 2, which moves the ally and vision boxes one place
// on.
int ally_part() {
    return alliance_dialog.team ? 3 : 2;
}
int vision_part() {
    return alliance_dialog.team ? 4 : 3;
}

// Row 2's ally box is control 30 + 2 * 4 + 2 = 40 in the alliance dialog and 30 + 2 * 6 + 3 = 45
// in the team dialog. The answer may be null, and callers check for it.
DialogControl* row_control(DialogControl* dialog, int row, int part) {
    return dialog_find_control(dialog, kRowBase + row * row_step() + part);
}

// A box that the dialog does not have counts as unticked.
bool box_ticked(DialogControl* box) {
    return box != nullptr && box->value != 0;
}

void set_text(DialogControl* c, const char* text) {
    if (c != nullptr) {
        control_set_text(c, const_cast<char*>(text != nullptr ? text : ""));
    }
}

void show_alliance_rows(DialogControl* dialog) {
    const AlliancePanelRecord& r = alliance_dialog.record;
    for (int i = 0; i < kPanelRows; ++i) {
        const bool used = i < r.row_count && r.rows[i].used != 0;
        // Goes over every part of the row, so unused rows vanish whole. Visibility is set here
        // first; the ally box and the spare box of a used row are corrected further down, which
        // has to come after this loop.
        for (int part = 0; part < row_step(); ++part) {
            if (DialogControl* c = row_control(dialog, i, part); c != nullptr) {
                control_set_visible(c, used);
            }
        }
        if (!used) {
            continue;
        }
        const AlliancePanelRow& row = r.rows[i];
        set_text(row_control(dialog, i, 1), row.name);
        // The ticks come from the pending choices, not from the record, which says only whether
        // the box is shown and locked.
        if (DialogControl* ally = row_control(dialog, i, ally_part()); ally != nullptr) {
            control_set_visible(ally, row.ally_shown != 0);
            control_set_value(ally, pending_ally(row.player) ? 1 : 0);
            control_set_disabled(ally, row.ally_locked != 0);
        }
        if (DialogControl* vision = row_control(dialog, i, vision_part()); vision != nullptr) {
            control_set_value(vision, pending_vision_bit(row.player) ? 1 : 0);
            // Without an ally box the vision box is disabled as well, except in a replay, where
            // only its own lock counts.
            control_set_disabled(vision, row.vision_locked != 0 || (row.ally_shown == 0 && !replay_playing));
        }
        if (alliance_dialog.team) {
            std::string& list = alliance_dialog.members[i];
            // Emptied first, because the string still holds the names from the last opening. Two
            // members "A" and "B" give "A, B".
            list.clear();
            for (int m = 0; m < row.member_count; ++m) {
                list += (m > 0 ? ", " : "");
                list += row.members[m];
            }
            set_text(row_control(dialog, i, 2), list.c_str());
            // The loop over the row's parts made this box visible, so it is hidden again here.
            if (DialogControl* spare = row_control(dialog, i, 5); spare != nullptr) {
                control_hide(spare);
            }
        }
    }
    if (DialogControl* box = dialog_find_control(dialog, kAlliedVictory); box != nullptr) {
        control_set_value(box, allied_victory_on() ? 1 : 0);
        // In a replay the same box stands for see-all, so it stays usable even where alliances are
        // not allowed.
        control_set_disabled(box, !replay_playing && !alliances_allowed());
        if (replay_playing) {
            set_text(box, glue_string_if_present(kTextSeeAll));
        }
    }
    if (replay_playing) {
        set_text(dialog, glue_string_if_present(kTextSeeAllTitle));
        if (DialogControl* heading = dialog_find_control(dialog, kAlliedHeading); heading != nullptr) {
            control_hide(heading);
        }
    }
}

// The boxes as the player left them become the pending choices: the allied-victory box first, so that a new
// ally takes the state it chose.
void take_alliance_boxes(DialogControl* dialog) {
    if (DialogControl* box = dialog_find_control(dialog, kAlliedVictory); box != nullptr) {
        // The pending state can only be toggled from here, so it is toggled just when the box
        // differs from it. An unchanged box therefore changes nothing.
        if (box_ticked(box) != allied_victory_on()) {
            toggle_allied_victory();
        }
    }
    const AlliancePanelRecord& r = alliance_dialog.record;
    for (int i = 0; i < r.row_count; ++i) {
        const AlliancePanelRow& row = r.rows[i];
        if (row.used == 0) {
            continue;
        }
        DialogControl* ally = row_control(dialog, i, ally_part());
        // A box that is hidden or locked was not the player's to change, so its tick is ignored.
        if (row.ally_shown != 0 && row.ally_locked == 0 && ally != nullptr &&
            box_ticked(ally) != pending_ally(row.player)) {
            toggle_pending_ally(row.player);
        }
        DialogControl* vision = row_control(dialog, i, vision_part());
        // Compared after the ally toggle above, so the vision box is measured against the state
        // that this toggle left, and the player's own tick decides.
        if (row.vision_locked == 0 && vision != nullptr &&
            box_ticked(vision) != pending_vision_bit(row.player)) {
            toggle_pending_vision(row.player);
        }
    }
}

void take_alliance_dialog(DialogControl* dialog) {
    // The boxes have to become pending choices before apply_alliances acts on them. Its argument
    // is true only in a replay, where the allied-victory box means see-all.
    take_alliance_boxes(dialog);
    apply_alliances(replay_playing && box_ticked(dialog_find_control(dialog, kAlliedVictory)));
}

// Both dialogs: the tiled look, their controls filled when opened, the choice taken by the default button
// only; the cancel button and Escape leave everything as it was.
int choice_dialog_proc(DialogControl* dialog, DialogEvent* event, void (*fill)(DialogControl*),
                       void (*take)(DialogControl*)) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                // The look is set up before the controls are filled. Unlike the two cases below,
                // this one goes on to control_event_default.
                dialog_draw_tiled_background(dialog, nullptr);
                dialog_use_tiled_background(dialog);
                fill(dialog);
                break;
            case kUserDestroy:
                // The modeless side is told before dialog_proc handles the end of the dialog.
                modeless_dialog_close(false);
                return dialog_proc(dialog, event);
            case kUserActivate:
                // dialog_result names the button that ended the dialog. The choice is read from
                // the controls, so it is taken before the event is passed on.
                if (dialog_result == kIdDefault) {
                    take(dialog);
                }
                return dialog_proc(dialog, event);
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

int alliance_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return choice_dialog_proc(dialog, event, &show_alliance_rows, &take_alliance_dialog);
}

// The message dialog: option buttons 1 (one player or team), 2 (all players) and 3 (allies), the list of
// recipients in control 4.
constexpr int16_t kOptionOne    = 1;
constexpr int16_t kOptionAll    = 2;
constexpr int16_t kOptionAllies = 3;
constexpr int16_t kRecipientBox = 4;

RecipientPanelRecord message_record{};

void fill_message_dialog(DialogControl* dialog) {
    fill_recipient_panel(&message_record);
    const RecipientPanelRecord& r      = message_record;
    const int                   choice = chat_recipient_choice();
    // Whatever is neither everyone nor the allies counts as one player or team, and ticks option
    // 1.
    int                         option = choice == kRecipientEveryone ? kOptionAll
                                         : choice == kRecipientAllies ? kOptionAllies
                                                                      : kOptionOne;
    if (DialogControl* list = dialog_find_control(dialog, kRecipientBox); list != nullptr) {
        // The list is emptied before it is filled, so filling it again does not double the
        // entries.
        list_box_clear(list);
        for (int i = 0; i < r.item_count; ++i) {
            list_box_add_item(list, r.items[i], 0);
        }
        if (r.item_count > 0) {
            // For the group choices the list keeps its remembered row, held to the last one: index
            // 5 with 3 items selects row 2. For a single recipient the record's own row is used,
            // and a negative one becomes row 0.
            const int selected = choice >= kRecipientEveryone
                                     ? std::min<int>(recipient_list_index(), r.item_count - 1)
                                     : std::max(r.selected, 0);
            list_box_select(list, selected);
        }
    }
    // With nobody to pick, option 1 is disabled, and if it was the choice the tick moves to all
    // players.
    if (r.item_count == 0) {
        if (DialogControl* one = dialog_find_control(dialog, kOptionOne); one != nullptr) {
            control_set_disabled(one, true);
        }
        option = option == kOptionOne ? kOptionAll : option;
    }
    if (DialogControl* allies = dialog_find_control(dialog, kOptionAllies); allies != nullptr) {
        control_set_disabled(allies, !alliances_allowed());
    }
    // Runs last, because the empty list may have changed the option. Each button is set to 1 or 0,
    // so exactly one of the three numbers is ticked.
    for (int16_t id : {kOptionOne, kOptionAll, kOptionAllies}) {
        if (DialogControl* c = dialog_find_control(dialog, id); c != nullptr) {
            control_set_value(c, id == option ? 1 : 0);
        }
    }
}

void take_message_choice(DialogControl* dialog) {
    DialogControl* list = dialog_find_control(dialog, kRecipientBox);
    // Option 1 is not passed on: it is the case in which both flags are false. A missing list
    // counts as no selection, -1.
    take_recipient_options(box_ticked(dialog_find_control(dialog, kOptionAll)),
                           box_ticked(dialog_find_control(dialog, kOptionAllies)),
                           list != nullptr ? list_box_get_selection(list) : -1);
}

int message_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return choice_dialog_proc(dialog, event, &fill_message_dialog, &take_message_choice);
}

}  // namespace

void open_alliance_dialog() {
    // The record and the team flag come before the opening: the flag picks the dialog's file and
    // the numbering of its controls, and the init event fills the rows from the record.
    fill_alliance_panel(&alliance_dialog.record);
    alliance_dialog.team = is_team_game();
    modeless_dialog_open(alliance_dialog.team ? kTeamDialogFile : kAllianceDialogFile, &alliance_dialog_proc);
}

void open_message_dialog() {
    // Recalled before the dialog opens, since fill_message_dialog reads the recipient choice
    // during the init event.
    recall_recipient_choice();
    modeless_dialog_open(kMessageDialogFile, &message_dialog_proc);
}
