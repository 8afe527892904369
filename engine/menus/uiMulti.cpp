// The lobby actions, the countdown hooks, the set-up's slot routines, the campaign start, the deletion of a
// profile's saves and the error popups.
#include "menus/uiMulti.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Teams.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "game/game_setup.h"
#include "game/saveload.h"
#include "menus/gluChat.h"
#include "menus/gluLogin.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "menus/library_resources.h"
#include "menus/uiSingle.h"
#include "net/NetTurns.h"
#include "net/net_glue.h"
#include "net/net_lobby.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_kovelbmp.h"
#include "port/svc/svc_modes.h"
#include "video/vidinimo.h"
#include "world/map_state.h"

namespace {

// Checks what the player asks for in the lobby and then queues the change for the network layer,
// asking first when a human would be removed. The set-up routines give the local player a slot,
// and the campaign start leads from the profile through the mission choice to a mission or its
// cinematic. Error texts use the glue popups when a glue dialog can carry them, else a built-in
// dialog that shares its state through error_popup.
constexpr const char* kTag          = "uiMulti.cpp";
constexpr int         kKickQuestion = 126;
constexpr size_t      kKickTextRoom = 556;
constexpr uint32_t    kKickNoBan    = 0x40000006;
constexpr uint32_t    kKickBan      = 0x40000007;
constexpr int         kChatRoom     = 3;

// Null means that no check is placed, and then the start does not wait for a map transfer.
bool (*transfer_done)() = nullptr;

bool own_slot(int slot) {
    return slot == local_player_slot;
}

// Null for a number outside 0 to 7, so callers must test the result. Numbers from extended games
// can be higher and are not handled here.
PlayerSlot* classic_slot(int slot) {
    return slot >= 0 && slot < 8 ? &player_slots[slot] : nullptr;
}

// The kick question: glue string 126 formatted with the names.
bool confirm_kick(const std::string& names) {
    // snprintf cuts the question to the buffer, so a long list of names is shortened and cannot
    // overrun it.
    char text[kKickTextRoom];
    std::snprintf(text, sizeof text, glue_string(kKickQuestion), names.c_str());
    return glue_popup_ok_cancel(text);
}

// A human in the slot is asked about and, when confirmed, removed; false when the question was cancelled.
bool ask_and_kick(int slot, bool ban) {
    PlayerSlot* s = classic_slot(slot);
    // A slot without a human needs no question, so the answer is true and the caller goes on with
    // its change.
    if (s == nullptr || s->type != kSlotHumanOccupied) {
        return true;
    }
    if (!confirm_kick(s->name)) {
        return false;
    }
    // The name is recorded before the kick, while the slot still holds this player.
    if (ban) {
        add_removed_name(s->name);
    }
    kick_network_player(s->network_id, nullptr, ban ? kKickBan : kKickNoBan);
    return true;
}

}  // namespace

// --- lobby actions ---------------------------------------------------------------------------------------
void set_map_transfer_done_check(bool (*done)()) {
    transfer_done = done;
}

bool lobby_start_game() {
    // An unfinished map transfer refuses the start before anything is changed.
    if (transfer_done != nullptr && !transfer_done()) {
        return false;
    }
    uint32_t mode   = 0;
    uint32_t length = 0;
    // The mode is read first so that 8 can be added to its present bits without losing the others.
    // If either call fails, the error is reported and no start is marked or queued.
    if (!netapi_game_info(kGameInfoMode, &mode, sizeof mode, &length) ||
        !netapi_set_game_mode(mode | 8, false)) {
        report_network_error(kNetErrorPlayerCount, kTag, __LINE__, true);
        return false;
    }
    // A flag of its own, not lobby state 5: the lobby takes the start message only in state 4 and moves
    // to 5 itself when it does.
    mark_start_requested();
    queue_lobby_start();
    return true;
}

bool lobby_change_force(int force) {
    if (force_is_full(force)) {
        return false;
    }
    queue_lobby_force(force);
    return true;
}

bool lobby_change_team(int force) {
    // A force holding a computer is refused. Asking for the force the player is already in counts
    // as success but queues nothing.
    if (force_has_computer(force)) {
        return false;
    }
    const PlayerSlot* own = classic_slot(local_player_slot);
    if (own == nullptr || own->force != force) {
        queue_lobby_team(force);
    }
    return true;
}

bool lobby_set_slot_race(int slot, int race) {
    // The player's own slot is queued as 8, one past the classic slots. With local slot 2, a
    // change to slot 2 is sent as 8 and a change to slot 5 as 5.
    queue_lobby_race(own_slot(slot) ? 8 : slot, race);
    return true;
}

bool lobby_own_action() {
    queue_password_drop();
    return true;
}

bool lobby_open_slot(int slot) {
    const PlayerSlot* s = classic_slot(slot);
    // ask_and_kick comes last because it can open a popup and remove a player; the cheap refusals
    // must be settled before it. The states queued by these actions are 0 for a computer, 1 for
    // open and 2 for closed.
    if (s == nullptr || s->type == kSlotHuman || own_slot(slot) || !ask_and_kick(slot, false)) {
        return false;
    }
    queue_lobby_slot_state(slot, 1);
    return true;
}

bool lobby_close_slot(int slot) {
    const PlayerSlot* s = classic_slot(slot);
    if (s == nullptr || s->type == kSlotClosed || own_slot(slot) || !ask_and_kick(slot, false)) {
        return false;
    }
    queue_lobby_slot_state(slot, 2);
    return true;
}

// In a team game the chosen slot stands for its whole force, and the local player's own force is
// refused. In other games only the one slot is concerned.
bool lobby_slot_computer(int slot) {
    const PlayerSlot* s = classic_slot(slot);
    if (s == nullptr || s->type == kSlotComputer) {
        return false;
    }
    if (is_team_game()) {
        // The whole force is meant: its humans are named in one question.
        const PlayerSlot* own = classic_slot(local_player_slot);
        if (own != nullptr && own->force == s->force) {
            return false;
        }
        std::string      names;
        std::vector<int> humans;
        for (int i = 0; i < 8; ++i) {
            if (player_slots[i].force == s->force && player_slots[i].type == kSlotHumanOccupied) {
                names += (names.empty() ? "" : ", ") + std::string(player_slots[i].name);
                humans.push_back(i);
            }
        }
        // The question comes before the first kick, so cancelling leaves the whole force in place.
        // Two humans are named as "first, second" in that one question.
        if (!humans.empty()) {
            if (!confirm_kick(names)) {
                return false;
            }
            for (int i : humans) {
                kick_network_player(player_slots[i].network_id, nullptr, kKickNoBan);
            }
        }
    } else if (own_slot(slot) || !ask_and_kick(slot, false)) {
        return false;
    }
    queue_lobby_slot_state(slot, 0);
    return true;
}

bool lobby_ban_player(int slot) {
    const PlayerSlot* s = classic_slot(slot);
    // The person is removed and the name recorded by ask_and_kick; the slot is then queued as open
    // for someone else.
    if (s == nullptr || s->type != kSlotHumanOccupied || own_slot(slot) || !ask_and_kick(slot, true)) {
        return false;
    }
    queue_lobby_slot_state(slot, 1);
    return true;
}

bool lobby_swap_slots(int slot, int number) {
    if (slot < 0 || number < 0 || slot > 7 || number > 7 || slot == number) {
        return false;
    }
    queue_lobby_swap(slot, number);
    return true;
}

bool lobby_abandon() {
    set_lobby_state(1);
    lobby_countdown_stop();
    return true;
}

void lobby_countdown_tick(int seconds_left) {
    // Ticks are dropped unless the chat room is the current screen, so a countdown that outlasts
    // the lobby touches none of its controls.
    if (program_state == 4 && glue_screen == kChatRoom) {
        chat_room_countdown(seconds_left);
    }
}

void lobby_countdown_stop() {
    if (program_state == 4 && glue_screen == kChatRoom) {
        chat_room_hide_countdown();
    }
}

// --- the game set-up -------------------------------------------------------------------------------------
void reopen_computer_slots() {
    // Slots past the first 8 are visited only with extended players enabled, and slot 11 is left
    // as it is. Computers go back to kSlotHuman, the type that lobby_open_slot treats as already
    // open.
    const int last = extended_players_enabled ? kMaxPlayerSlots : 8;
    for (int slot = 0; slot < last; ++slot) {
        if (slot == 11) {
            continue;
        }
        PlayerSlot* s = get_player_slot(player_slots, slot);
        if (s != nullptr && s->type == kSlotComputer) {
            s->type = kSlotHuman;
        }
    }
}

bool take_own_slot() {
    // A new team game picks the force first and then a free slot in it; failure leaves the slots
    // untouched. A restored game and games without teams go through claim_local_slot instead.
    if (!saved_game_restoring && is_team_game()) {
        const int slot = team_free_slot(choose_force_to_fill());
        if (slot < 0 || slot > 7) {
            return false;
        }
        local_player_slot       = slot;
        kept_local_slot         = slot;
        player_slots[slot].type = kSlotHumanOccupied;
        std::snprintf(player_slots[slot].name, sizeof player_slots[slot].name, "%s", local_player_name);
        return true;
    }
    return claim_local_slot() != 0;
}

bool take_own_slot_single() {
    multiplayer_game = false;
    return take_own_slot();
}

void set_own_race(int race) {
    if (PlayerSlot* s = classic_slot(local_player_slot)) {
        s->race = static_cast<uint8_t>(race);
    }
}

// --- campaigns -------------------------------------------------------------------------------------------
bool start_campaign(int race) {
    // Any earlier choice is cleared first, so a cancelled or failed start leaves no old campaign
    // entry behind.
    set_custom_single_game(false);
    set_current_campaign_entry(nullptr);
    PlayerProfile profile{};
    if (!load_player_profile(local_player_name, &profile)) {
        // A missing profile is created only when the local name equals network text 72. Any other
        // name without a profile raises the game error and ends the start.
        const char* fresh = get_network_text(72);
        if (fresh == nullptr || std::strcmp(local_player_name, fresh) != 0 ||
            !create_player_profile(local_player_name, &profile)) {
            raise_game_error('X', local_player_name, kTag, __LINE__, false);
            return false;
        }
    }
    // Points into the local profile, so writing progress[race] changes what save_player_profile
    // stores.
    uint32_t* progress         = expansion_mode != 0 ? profile.expansion_progress : profile.classic_progress;
    const CampaignEntry* table = campaign_table(expansion_mode != 0 ? 1 : 0, race);
    if (table == nullptr) {
        return false;
    }
    const CampaignEntry* chosen = glue_popup_history(table, static_cast<int>(progress[race]));
    if (chosen == nullptr) {
        return false;
    }
    // Progress only rises: with 6 stored, choosing mission 4 to replay it keeps 6 and saves
    // nothing.
    if (chosen->mission > progress[race]) {
        progress[race] = chosen->mission;
        save_player_profile(&profile);
    }
    set_current_campaign_entry(chosen);
    // Without a cinematic the mission is set up at once. Otherwise the mission and cinematic are
    // remembered and program_state moves to 10; play_pending_cinematic later takes the cinematic.
    if (chosen->cinematic == 0) {
        return setup_single_player_mission(chosen->mission);
    }
    set_pending_campaign_cinematic(chosen->cinematic);
    campaign_mission = chosen->mission;
    program_state    = 10;
    return true;
}

void play_pending_cinematic() {
    const int cinematic = pending_campaign_cinematic();
    // Cleared before playing, so the same cinematic cannot be started again by a second call.
    set_pending_campaign_cinematic(kNoCinematic);
    if (cinematic != kNoCinematic) {
        play_campaign_cinematic(cinematic);
    }
}

// Turns a number with an optional letter into a table entry's mission. With offset 10, "12b" gives
// position 2 and one follow-up: the second entry without a cinematic, then the entry after it. No
// letter and "a" mean the same. Text that does not fit the form gives 0.
int find_campaign_mission(const char* text, int race, int offset, bool expansion) {
    const CampaignEntry* table = campaign_table(expansion ? 1 : 0, race);
    if (table == nullptr || text == nullptr || text[0] < '0' || text[0] > '9') {
        return 0;
    }
    int         number = 0;
    const char* at     = text;
    // The limit keeps the number from overflowing. "12345" stops at 1234, and the 5 left over is
    // then refused because it is not a letter.
    while (*at >= '0' && *at <= '9' && number < 1000) {
        number = number * 10 + (*at++ - '0');
    }
    int follow = 0;
    if (*at != '\0') {
        const char letter = plat::ascii_lower(*at);
        if (letter < 'a' || letter > 'z' || at[1] != '\0') {
            return 0;
        }
        follow = letter - 'a';
    }
    int position = number - offset;
    if (position < 1) {
        return 0;
    }
    // Main missions are the entries without a cinematic; follow-ups are the entries after one.
    const CampaignEntry* e = table;
    // Entries with a cinematic are passed without being counted. A position past the last main
    // mission stops at the closing entry, whose mission is 0, and so returns 0.
    for (int seen = 0; e->mission != 0; ++e) {
        if (e->cinematic == 0 && ++seen == position) {
            break;
        }
    }
    // Stops at the table's end as well, so a letter too far along gives 0 and never reads beyond
    // the closing entry.
    for (; e->mission != 0 && follow > 0; --follow) {
        ++e;
    }
    return e->mission;
}

// --- profiles ---------------------------------------------------------------------------------------------
void delete_profile_saves(const char* name) {
    // The name becomes a folder in the single-player path, so it is checked before any path is
    // built. Multiplayer saves lie in one folder whose path does not contain the name.
    if (name == nullptr || std::strlen(name) > 24 ||
        is_invalid_file_name(name, std::strlen(name) + 1, false)) {
        return;
    }
    char base[1024];
    kovel_get_base_path(base, sizeof base, 0);
    if (std::strlen(base) > 223) {
        return;
    }
    const bool        multi  = glue_multiplayer != 0;
    const std::string folder = multi ? std::string(base) + "/maps/save" : std::string(base) + "/save/" + name;
    // The extension keeps the deletion to the current mode: .mlx or .mlt in multiplayer, .snx or
    // .sng in single player, the first of each pair for the expansion.
    const char*       ext =
        multi ? (expansion_mode != 0 ? ".mlx" : ".mlt") : (expansion_mode != 0 ? ".snx" : ".sng");
    for (const plat::DirEntry& e : plat::list_directory(folder)) {
        if (e.is_directory || e.name.empty() || e.name[0] == '.' || !plat::ascii_iends_with(e.name, ext)) {
            continue;
        }
        plat::remove_file(folder + "/" + e.name);
    }
}

// --- the error popups -------------------------------------------------------------------------------------
namespace {

// What glue_error_proc needs from run_error while the modal dialog runs. The texts are borrowed,
// so the caller's strings must last until the popup has closed.
struct ErrorPopup {
    DialogControl* open;
    const char*    message;
    const char*    second;
    int            kind;  // 0 OK, 1 split OK, 2 OK/Cancel
};
ErrorPopup error_popup{};

// Holds 20 entries because the split OK popup passes a count of 20; a higher count would read past
// the end.
const ControlProc kErrorHandlers[20] = {};

DialogControl* load_builtin(const char* name) {
    uint32_t       size  = 0;
    const uint8_t* bytes = load_dialog_data(name, "BIN", &size);
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    // The resource bytes are const, so the dialog is built from a writable copy.
    void* block = kovel_alloc(size, kTag, __LINE__, 0);
    std::memcpy(block, bytes, size);
    return dialog_load_bytes(block, nullptr, kTag);
}

// Besides drawing, its address marks the controls whose text is borrowed; the destroy event finds
// them by it.
void error_text_draw(DialogControl* control, int x, int y, const DlgRect*) {
    if (control->text != nullptr && control->text[0] != '\0') {
        control_draw_text(control, x, y, nullptr);
    }
}

void set_error_text(DialogControl* dialog, int id, const char* text) {
    DialogControl* c = dialog_find_control(dialog, id);
    if (c == nullptr || text == nullptr) {
        return;
    }
    c->text = const_cast<char*>(text);
    c->draw = &error_text_draw;
    error_popup_fit_font(c);
}

// The built-in picture of a popup, its colours mapped to the palette on screen.
void take_picture(DialogControl* dialog, const char* name) {
    uint32_t       size  = 0;
    const uint8_t* bytes = load_dialog_data(name, "PCX", &size);
    // A 256-colour PCX ends with a marker byte and 256 * 3 = 768 palette bytes. The test for 769
    // also keeps size - 768 from wrapping below zero.
    if (bytes == nullptr || size < 769) {
        return;
    }
    uint8_t* pixels = nullptr;
    int32_t  w = 0, h = 0;
    if (!decode_pcx(bytes, size, &pixels, &w, &h)) {
        return;
    }
    uint8_t current[768];
    for (int i = 0; i < 256; ++i) {
        current[3 * i]     = current_palette[i].red;
        current[3 * i + 1] = current_palette[i].green;
        current[3 * i + 2] = current_palette[i].blue;
    }
    remap_picture_to_palette(pixels, static_cast<uint32_t>(w) * static_cast<uint32_t>(h), bytes + size - 768,
                             current);
    dialog->picture.width  = static_cast<uint16_t>(w);
    dialog->picture.height = static_cast<uint16_t>(h);
    dialog->picture.data   = pixels;
    // The pixels were decoded for this dialog alone, so its picture no longer counts as shared.
    dialog->flags &= ~kCtrlPictureShared;
}

bool run_error(const char* message, const char* second, int kind) {
    // An error popup still open is closed first, since error_popup has room for one.
    glue_error_close();
    // The glue popups are used only when a glue dialog is up and has no popup yet; in other cases
    // the built-in dialog is run.
    if (glue_current_dialog != nullptr && glue_current_popup() == nullptr) {
        if (kind == 2) {
            return glue_popup_ok_cancel(message);
        }
        if (kind == 1) {
            return glue_popup_ok_split(message, second);
        }
        glue_popup_ok(message);
        return true;
    }
    DialogControl* dialog = load_builtin(kind == 2 ? "GLUEOKCANCEL_BIN" : "GLUEOK_BIN");
    if (dialog == nullptr) {
        return false;
    }
    take_picture(dialog, kind == 2 ? "GLUEOKCANCEL_PCX" : "GLUEOK_PCX");
    // Filled before the modal run, because the open event reads the texts and the kind from it.
    error_popup          = {dialog, message, second, kind};
    const int16_t result = dialog_run_modal(dialog, &glue_error_proc);
    error_popup.open     = nullptr;
    // Cancel and 3, the result set by glue_error_close, both count as a refusal.
    return result != kIdCancel && result != 3;
}

}  // namespace

bool glue_error_box(const char* message, const char* second) {
    // A second text that is null or empty selects the plain OK box. The result is dropped, so the
    // caller gets true even if no box could be shown.
    run_error(message != nullptr ? message : "", second, second != nullptr && second[0] != '\0' ? 1 : 0);
    return true;
}

bool glue_error_question(const char* message) {
    return run_error(message != nullptr ? message : "", nullptr, 2);
}

void glue_error_close() {
    if (error_popup.open != nullptr) {
        DialogControl* open = error_popup.open;
        // Cleared before dialog_close, so a nested call finds nothing left to close. The result is
        // also set beforehand, so that a popup closed this way is not taken for an OK.
        error_popup.open    = nullptr;
        dialog_result       = 3;
        dialog_close(open);
    }
}

int glue_error_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen: {
                // Another dialog already open is told that it is being left before this one fills
                // its controls.
                if (DialogControl* other = first_open_dialog(); other != nullptr && other != dialog) {
                    control_send_user_event(other, kUserLeave, 0);
                }
                const int count = error_popup.kind == 2 ? 12 : error_popup.kind == 1 ? 20 : 8;
                dialog_set_control_handlers(dialog, kErrorHandlers, count);
                set_error_text(dialog, 2, error_popup.message);
                if (error_popup.second != nullptr && error_popup.second[0] != '\0') {
                    set_error_text(dialog, 5, error_popup.second);
                }
                for (int id : {kIdDefault, kIdCancel}) {
                    if (DialogControl* c = dialog_find_control(dialog, id)) {
                        c->flags |= kCtrlEnter;
                    }
                }
                break;
            }
            case kUserBeforeOpen: {
                // At this point right and bottom hold the size less one. A right of 299 means a
                // width of 300 and a left of (640 - 300) / 2 = 170; the height is centred in 480
                // the same way.
                const int width   = dialog->rect.right + 1;
                const int height  = dialog->rect.bottom + 1;
                dialog->rect.left = static_cast<int16_t>((640 - width) / 2);
                dialog->rect.top  = static_cast<int16_t>((480 - height) / 2);
                return 1;
            }
            case kUserDestroy:
                if (error_popup.open == dialog) {
                    error_popup.open = nullptr;
                }
                // Borrowed texts are taken off their controls before dialog_proc handles the
                // event, as the dialog does not own them.
                for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
                    if (c->draw == &error_text_draw) {
                        c->text = nullptr;
                    }
                }
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void error_popup_fit_font(DialogControl* control) {
    fit_text_font(control);
}

// Rewrites the pixels in place with the nearest colour on screen. Both palettes need 768 bytes in
// red, green, blue order. The 256 matches are worked out once, so each pixel then costs one
// lookup.
void remap_picture_to_palette(uint8_t* pixels, uint32_t count, const uint8_t* own, const uint8_t* current) {
    if (pixels == nullptr || own == nullptr || current == nullptr) {
        return;
    }
    uint8_t map[256];
    for (int c = 0; c < 256; ++c) {
        int best  = 0;
        int least = 1 << 30;
        // Nearness is the sum of squared differences: a colour off by 2 in red scores 4 and beats
        // one off by 3 in green with 9. On a tie the lower index stays, and an exact match ends
        // the search.
        for (int i = 0; i < 256 && least != 0; ++i) {
            const int dr = own[3 * c] - current[3 * i];
            const int dg = own[3 * c + 1] - current[3 * i + 1];
            const int db = own[3 * c + 2] - current[3 * i + 2];
            const int d  = dr * dr + dg * dg + db * db;
            if (d < least) {
                least = d;
                best  = i;
            }
        }
        map[c] = static_cast<uint8_t>(best);
    }
    for (uint32_t i = 0; i < count; ++i) {
        pixels[i] = map[pixels[i]];
    }
}
