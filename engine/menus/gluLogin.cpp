// The login screen and the classic player profiles.
#include "menus/gluLogin.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/classic_files.h"
#include "base/compress.h"
#include "base/input_events.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "game/saveload.h"
#include "menus/gluCreat.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "menus/uiSingle.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "port/shell/port_front_nav.h"
#include "port/svc/svc_modes.h"
#include "units/record/PlayerTables.h"

namespace {

// These control ids are also the values dialog_result takes when a button is pressed, so
// login_callback and glue_login compare the answer with the same constants.
constexpr int      kOkButton     = 4;
constexpr int      kCancelButton = 5;
constexpr int      kNewButton    = 6;
constexpr int      kDeleteButton = 7;
constexpr int      kProfileList  = 8;
constexpr uint16_t kNewTimer     = 87;

// The front end reads the chosen profile from the same setting.
void store_in_settings(const char* name) {
    front_set_profile_setting(name);
}
// Receives the chosen name on OK. It is never null, since set_profile_store puts store_in_settings
// in place of a null argument, so login_callback calls it without a test.
void (*profile_store)(const char*) = &store_in_settings;

// The first profile_count records are the live ones, in ascending order of creation time. Record i
// belongs to row i of the list box, so code that inserts or removes a record must do the same to
// the row.
PlayerProfile  profiles[kProfileListRoom];
int            profile_count = 0;
// Set when the list control opens and cleared when it is destroyed; null means there is no list to
// work on, and users test for that first.
DialogControl* login_list    = nullptr;

// The result of login_add_profile is dropped: a record of the other mode, or one beyond the room
// of the array, is passed over while the enumeration goes on.
void add_found(const PlayerProfile& record, void*) {
    login_add_profile(record);
}

// The count is zeroed first because records found are inserted among those already listed; without
// it a second call would list the profiles twice.
void remember_profiles() {
    profile_count = 0;
    enumerate_player_profiles(&add_found, nullptr);
}

// Rows are added in array order, which makes row i stand for profiles[i]. An empty array leaves
// the box cleared and selects nothing.
void fill_list(DialogControl* list) {
    list_box_set_redraw(list, false);
    list_box_clear(list);
    for (int i = 0; i < profile_count; ++i) {
        list_box_add_item(list, profiles[i].name, 0);
    }
    list_box_set_redraw(list, true);
    if (profile_count > 0) {
        list_box_select(list, 0);
    }
}

// Delete and OK both act on the selected profile, so they are switched together, while New and
// Cancel stay as they are. A button the dialog lacks is skipped.
void set_buttons(DialogControl* dialog, bool enabled) {
    for (int id : {kDeleteButton, kOkButton}) {
        if (DialogControl* b = dialog_find_control(dialog, id)) {
            control_set_disabled(b, !enabled);
        }
    }
}

// The timer is killed first, so it works once: login_new_profile opens a popup that waits for the
// player, and a live timer could fire again meanwhile.
void new_profile_tick(DialogControl* control, uint16_t id) {
    dialog_kill_timer(control, id);
    if (login_list != nullptr) {
        login_new_profile(login_list);
    }
}

// Inserts a record at its place by creation time (after records of the same time); its index.
int insert_sorted(const PlayerProfile& record) {
    // With creation times 10, 20, 20 and 30, a new record of time 20 passes the first three and
    // gets index 3; the record of time 30 moves to index 4.
    int at = 0;
    while (at < profile_count && profiles[at].created <= record.created) {
        ++at;
    }
    // Needs a free element at the end: with profile_count at kProfileListRoom this move would
    // write past the array. login_add_profile and login_new_profile test the room beforehand.
    std::memmove(&profiles[at + 1], &profiles[at],
                 sizeof(PlayerProfile) * static_cast<size_t>(profile_count - at));
    profiles[at] = record;
    ++profile_count;
    return at;
}

void delete_selected(DialogControl* dialog) {
    if (login_list == nullptr) {
        return;
    }
    const int sel = list_box_get_selection(login_list);
    // The popup is the last of the tests, so the player is asked only when an existing record is
    // selected.
    if (sel == kNoItem || sel >= profile_count || !glue_popup_ok_cancel(glue_string(24))) {
        return;
    }
    const PlayerProfile gone = profiles[sel];
    delete_player_saves(gone.name);
    // If the profile cannot be deleted, neither the array nor the list box is touched and the rows
    // still match the records.
    if (!delete_player_profile(gone.name)) {
        return;
    }
    // Closes the gap: with 5 records and sel 2, the 5 - 2 - 1 = 2 records behind it move down one
    // place. For the last record nothing is moved.
    std::memmove(&profiles[sel], &profiles[sel + 1],
                 sizeof(PlayerProfile) * static_cast<size_t>(profile_count - sel - 1));
    --profile_count;
    list_box_remove_item(login_list, sel);
    if (profile_count == 0) {
        set_buttons(dialog, false);
        list_box_select(login_list, kNoItem);
    } else {
        // The record behind the deleted one takes over its index, so the same index is selected
        // again. After deleting the last of 3 records (sel 2) the count is 2 and row 1 is
        // selected.
        list_box_select(login_list, sel < profile_count ? sel : profile_count - 1);
    }
    login_update_buttons(login_list);
}

// Entry i serves control id i + 1: ids 4 to 7 are the buttons and id 8 is the profile list.
const ControlProc kHandlers[9] = {nullptr,
                                  nullptr,
                                  nullptr,
                                  &animated_button_plain_proc,
                                  &animated_button_plain_proc,
                                  &animated_button_plain_proc,
                                  &animated_button_plain_proc,
                                  &login_list_callback,
                                  nullptr};

const GlueSlideItem kSlides[3] = {{1, 0}, {2, 3}, {3, 2}};

// The screen that follows OK.
void next_screen_after_login() {
    if (glue_multiplayer != 0) {
        const uint32_t code = get_network_provider();
        if (code == 0x4D4F444D || code == 0x4D444D58) {  // "MODM", "MDMX"
            glue_screen = 20;
        } else if (code == 0x5343424C) {  // "SCBL"
            glue_screen = 21;
        } else {
            glue_screen = 10;
        }
        return;
    }
    // The usual single player screen is set first; a target handed over by the front end then
    // replaces it. Just the first letter of the target counts: 's' gives screen 11, anything else
    // 12.
    glue_screen = expansion_mode != 0 ? 22 : 6;
    if (const char* choice = front_take_single_player_target(); choice != nullptr && choice[0] != '\0') {
        glue_screen = choice[0] == 's' ? 11 : 12;
        create_game_from_front();
    }
}

}  // namespace

// --- the screen
// ---------------------------------------------------------------------------------------------
void set_profile_store(void (*store)(const char* name)) {
    profile_store = store != nullptr ? store : &store_in_settings;
}

bool login_add_profile(const PlayerProfile& record) {
    // The multiplayer field must equal 0 or 1 exactly as the current mode does, so the list holds
    // the profiles of one mode at a time.
    if (profile_count >= kProfileListRoom || record.multiplayer != (glue_multiplayer != 0 ? 1u : 0u)) {
        return false;
    }
    insert_sorted(record);
    return true;
}

void login_forget_profiles() {
    profile_count = 0;
}

int login_profile_count() {
    return profile_count;
}

const PlayerProfile* login_profile(int index) {
    return index >= 0 && index < profile_count ? &profiles[index] : nullptr;
}

void login_update_buttons(DialogControl* list) {
    const int sel = list_box_get_selection(list);
    set_buttons(dialog_of(list), sel != kNoItem && profile_count > 0);
}

void login_new_profile(DialogControl* list) {
    // Tested before the name is asked for; insert_sorted further down relies on this free place.
    if (profile_count >= kProfileListRoom) {
        glue_popup_ok(glue_string(26));
        return;
    }
    char name[kProfileNameSize] = {};
    if (!glue_popup_edit(glue_string(23), name, sizeof name, get_network_text(17))) {
        return;
    }
    if (is_invalid_file_name(name, sizeof name, false)) {
        const char* refused = get_network_text(6);
        glue_popup_ok(refused != nullptr ? refused : "");
        return;
    }
    // Names that differ only in ASCII case, such as "Anna" and "anna", count as the same. The
    // comparison covers the listed profiles, which are those of the current mode.
    for (int i = 0; i < profile_count; ++i) {
        if (plat::ascii_iequal(profiles[i].name, name)) {
            glue_popup_ok(glue_string(25));
            return;
        }
    }
    PlayerProfile record;
    // The array and the list box change only after the profile has been created, so a failure
    // leaves both as they were.
    if (!create_player_profile(name, &record)) {
        glue_popup_ok(glue_string(27));
        return;
    }
    // The place depends on the creation time in the new record, and the row goes in at the same
    // index to keep rows and records paired.
    const int at = insert_sorted(record);
    list_box_insert_item(list, at, profiles[at].name, 0);
    list_box_select(list, at);
    set_buttons(dialog_of(list), true);
}

int login_list_callback(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                list->flags |= kCtrlNoFrame;
                login_list = list;
                break;
            case kUserInit: {
                // The list box handles its own initialisation before rows are put in. fill_list
                // reads the profiles array, so remember_profiles must have run by then.
                const int result = list_box_proc(list, event);
                set_buttons(dialog_of(list), false);
                fill_list(list);
                login_update_buttons(list);
                return result;
            }
            case kUserDestroy:
                list_box_clear(list);
                login_list = nullptr;
                break;
            case kUserSetValue: {
                // The list box takes the new value first, because login_update_buttons reads the
                // selection back from it.
                const int result = list_box_proc(list, event);
                login_update_buttons(list);
                return result;
            }
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int login_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_dialog_init(dialog, kHandlers, 9, nullptr);
                glue_slide_in_begin(dialog, kSlides, 3, 0);
                break;
            case kUserInit:
                // Loads the records before the event goes on to dialog_proc at the end of this
                // function.
                remember_profiles();
                // With no profile to choose, a timer opens the new profile popup after the screen
                // has come up, not from within its initialisation.
                if (profile_count == 0) {
                    dialog_set_timer(dialog, kNewTimer, 50, &new_profile_tick);
                }
                glue_dialog_activate(dialog);
                break;
            case kUserDestroy:
                profile_count = 0;
                break;
            case kUserActivate:
                switch (dialog_result) {
                    case kOkButton: {
                        const int sel = login_list != nullptr ? list_box_get_selection(login_list) : kNoItem;
                        if (sel == kNoItem || sel >= profile_count) {
                            // Returning without starting the slide out keeps the screen open when
                            // no profile is selected.
                            return 1;
                        }
                        // The name is taken here because the destroy event sets profile_count to
                        // 0, after which the records no longer count as live.
                        set_local_player_name(profiles[sel].name);
                        profile_store(profiles[sel].name);
                        glue_slide_out_begin(dialog);
                        return 1;
                    }
                    case kNewButton:
                        if (login_list != nullptr) {
                            login_new_profile(login_list);
                        }
                        return 1;
                    case kDeleteButton:
                        delete_selected(dialog);
                        return 1;
                    default:
                        glue_slide_out_begin(dialog);
                        return 1;
                }
            default:
                break;
        }
    } else if ((event->type == kEventWheelUp || event->type == kEventWheelDown) && login_list != nullptr &&
               login_list->list.scroll_bar != nullptr) {
        // The wheel is turned into single steps of the list's scroll bar: up steps back, down
        // steps forward.
        control_send_user_event(login_list->list.scroll_bar,
                                event->type == kEventWheelUp ? kUserStepBack : kUserStepForward, 0);
        return 1;
    }
    return dialog_proc(dialog, event);
}

void glue_login() {
    bool skipped = false;
    // The login screen is passed over only in single player; multiplayer goes through it even when
    // the front end has done the login.
    if (glue_multiplayer == 0 && front_login_passed()) {
        skipped = true;
    }
    if (!skipped) {
        const int result = glue_run_screen(kLoginFile, "login screen", &login_callback);
        if (result != kOkButton) {
            if (result == kCancelButton && glue_multiplayer != 0) {
                stop_network_provider();
            }
            // Cancel in multiplayer stops the provider and returns to screen 2. Other results that
            // are not OK, and Cancel in single player, lead to screen 0.
            glue_screen = result == kCancelButton && glue_multiplayer != 0 ? 2 : 0;
            glue_screen_leave();
            return;
        }
    }
    next_screen_after_login();
    glue_screen_leave();
}

// --- computer players' names
// --------------------------------------------------------------------------------
namespace {

const char* const kSlotSuffixes[9] = {"", " II", " III", " IV", " V", " VI", " VII", " VIII", " IX"};

// Accepts null, which the loop over the extended slots passes for slot 11.
bool holds_computer(const PlayerSlot* slot) {
    return slot != nullptr && (slot->type == kSlotComputerGame || slot->type == kSlotComputer);
}

void set_slot_name(PlayerSlot* slot, const char* text, const char* suffix) {
    // The whole field is cleared so that no bytes of a longer old name stay behind the new one;
    // snprintf then cuts the text to the field.
    std::memset(slot->name, 0, sizeof slot->name);
    std::snprintf(slot->name, sizeof slot->name, "%s%s", text != nullptr ? text : "", suffix);
}

}  // namespace

void name_computer_players() {
    const int expansion = expansion_mode != 0 ? 116 : 0;
    for (int slot = 0; slot < 8; ++slot) {
        PlayerSlot& p = player_slots[slot];
        if (!holds_computer(&p)) {
            continue;
        }
        // Each race has a block of eight texts, one for each colour, starting at 29, 37 or 45; the
        // expansion's blocks lie 116 higher. kRaceSkor with colour 3 in the expansion gives 37 +
        // 116 + 3 = 156.
        const int   base = (p.race == kRaceSkor ? 37 : p.race == kRaceAurelic ? 45 : 29) + expansion;
        const char* text = get_network_text(base + player_color_of_slot(slot));
        set_slot_name(&p, text != nullptr ? text : get_network_text(11), "");
    }
    if (extended_players_enabled) {
        for (int slot = 8; slot < kMaxPlayerSlots; ++slot) {
            PlayerSlot* p = slot == 11 ? nullptr : get_player_slot(player_slots, slot);
            if (!holds_computer(p)) {
                continue;
            }
            // Extended slots choose the text by slot number instead of colour. Slot 9 with
            // kRaceSkor in the classic game gives 9 % 8 + 8 + 29 = 38, and 9 / 8 = 1 picks the
            // suffix " II".
            const int offset = p->race == kRaceSkor ? 8 : p->race == kRaceAurelic ? 16 : 0;
            const int base   = expansion != 0 ? 145 : 29;
            set_slot_name(p, get_network_text(slot % 8 + offset + base), kSlotSuffixes[slot / 8]);
        }
    }
    if (glue_multiplayer == 0 && (campaign_mission == 15 || campaign_mission == 17)) {
        // Comes after the loops, which would otherwise give this slot a name again.
        player_slots[2].name[0] = '\0';
    }
}
