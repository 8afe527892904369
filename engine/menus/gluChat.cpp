/*
 * Runs the game lobby's chat room: settings labels, rows of player slots with their menus,
 * messages, map preview and start countdown. glue_chat resets the flags and runs the dialog;
 * chat_room_callback builds it, starts the network game and undoes both at the end. Several
 * network listeners only set flags in the shared chat state, and chat_room_poll, the dialog's
 * update routine, acts on them by refilling the rows or leaving. A choice in a row goes to the
 * lobby as a request, and the row shows the wanted value until the slot confirms it or a deadline
 * passes.
 */
#include "menus/gluChat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/Teams.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/tbl.h"
#include "console/minimap_panel.h"
#include "console/statcmd.h"
#include "dialogs/dlg.h"
#include "game/gametype.h"
#include "map/mapload.h"
#include "map/minimap.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "menus/room_match_menus.h"
#include "menus/uiMulti.h"
#include "net/CommandExec.h"
#include "net/NetTurns.h"
#include "net/fd_user.h"
#include "net/net_chat.h"
#include "net/net_events.h"
#include "net/net_glue.h"
#include "net/net_latency.h"
#include "net/net_lobby.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/net_start.h"
#include "net/netapi.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_chat_filter.h"
#include "port/replay/port_replay.h"
#include "sound/snd.h"
#include "sprites/gamepics.h"
#include "video/font.h"

namespace {

constexpr const char* kTag = "gluChat";

// Controls.
constexpr int         kPreviewArea     = 6;
constexpr int         kStartButton     = 7;
constexpr int         kLeaveButton     = 8;
constexpr int         kSendButton      = 9;
constexpr int         kMessageEdit     = 10;
constexpr int         kMessageList     = 11;
constexpr int         kPasswordCaption = 12;
constexpr int         kSubTypeLabel    = 14;
constexpr int         kPasswordMark    = 16;
constexpr int         kGameNameLabel   = 17;
constexpr int         kTemplateLabel   = 18;
constexpr int         kSubValueLabel   = 19;
constexpr int         kMapNameLabel    = 20;
constexpr int         kMapSizeLabel    = 21;
constexpr int         kSpeedLabel      = 22;
constexpr int         kCountdownLabel  = 23;
constexpr int         kCountdownNumber = 24;
// A row takes four control ids in turn: label, slot menu, race list and latency mark. Row 2 starts
// at 30 + 4 * 2 = 38.
constexpr int         kFirstRowControl = 30;
constexpr int         kHostPanel       = 5;
constexpr const char* kRowPicture      = "glue\\chatroom\\iChat.grp";

// Timers.
constexpr uint16_t kLatencyTimer = 28;
// The user event the menus send once the panels have slid in (and every control they hid is shown).
constexpr uint32_t kUserSlidIn      = 1029;
constexpr uint16_t kStatisticsTimer = 29;

// Glue strings.
constexpr int     kTextMapSize      = 32;
constexpr int     kTextSpeeds       = 85;
constexpr int     kTextTooFew       = 114;
constexpr int     kTextTransferOpen = 115;
constexpr int     kTextSeconds      = 130;
constexpr int     kTextComputer     = 132;
constexpr int     kTextOpen         = 133;
constexpr int     kTextClosed       = 134;
constexpr int     kTextBan          = 135;
constexpr int     kTextTwoTeamName  = 172;
constexpr int     kTextOtherPlace   = 175;
constexpr int     kTextOtherTeam    = 176;
constexpr int     kTextReplay       = 178;
constexpr int     kTextForceTooFew  = 186;
constexpr int     kTextOwnAction    = 198;
constexpr int     kTextSecond       = 202;
constexpr int     kFirstRaceText    = 7;  // network texts 7..10: races 0, 1, 2 and random
constexpr int     kLongestOwnLine   = 120;
constexpr int     kLongestTypedText = 119;
constexpr int     kTwoTeamSplitGame = 15;
constexpr int     kSoundCountdown   = 170;
constexpr int     kLeaveQuit        = 3;
constexpr uint8_t kRaceItems[4]     = {0, 1, 2, 6};
// Indexed by message style: 0 for the player's own words, 1 for another player's, 2 and 3 for
// messages without a sender's name.
constexpr uint8_t kLineColours[]    = {18, 22, 20, 20};

const GlueSlideItem kSlides[5] = {{1, 2}, {2, 3}, {3, 0}, {4, 2}, {5, 3}};

// The one state of the room, used by dialog events, the poll and the network listeners. Controls
// are given pointers into labels, countdown_text, row_texts and the rows' names, so these buffers
// live here and not on a stack.
struct ChatState {
    DialogControl* dialog             = nullptr;
    // True from a successful start of the network game until the room begins to close; the poll
    // and chat_room_press do nothing without it.
    bool           polling            = false;
    bool           closing            = false;
    // Armed for the first tick of a countdown, which locks the slot menus, and armed again at
    // second 1 for a later countdown.
    bool           countdown_one_shot = false;
    bool           rows_changed       = false;
    bool           info_changed       = false;
    // The glue string of the reason to leave; 0 means the room stays open.
    int            leave_text         = 0;
    bool           rows_disabled      = false;
    // True while chat_room_fill_rows selects list lines itself, so that the lists' value events
    // are not taken for the player's choices.
    bool           filling            = false;
    int            row_count          = 0;
    ChatSlotRow    rows[kChatRoomRows];
    // Download percentages indexed by network id, not by slot or row.
    uint8_t        download[8]                                   = {};
    GrpHeader*     row_picture                                   = nullptr;
    char           labels[kSpeedLabel - kSubTypeLabel + 1][1024] = {};
    char           countdown_text[64]                            = {};
    char           row_texts[kChatRoomRows][16]                  = {};
    std::string    menu_texts[kChatRoomRows][13];
    // The map preview: its terrain loaded, the panels slid in (pointing at it may show it), shown now.
    bool preview_loaded  = false;
    bool preview_allowed = false;
    bool preview_shown   = false;
};
ChatState chat;

// A 32-byte name followed by a 3072-byte result text; either counts as absent when its first byte
// is 0.
uint8_t league_records[32 + 3072] = {};

// Null both when no room is open and when the dialog lacks the control; callers that read or write
// a control's fields test for it.
DialogControl* control(int id) {
    return chat.dialog != nullptr ? dialog_find_control(chat.dialog, id) : nullptr;
}

DialogControl* row_control(int row, int part) {
    return control(kFirstRowControl + 4 * row + part);
}

// id must lie between kSubTypeLabel and kSpeedLabel, 14 to 22, the range that has buffers: id 18
// uses labels[18 - 14], the fifth. The text is copied because callers pass local buffers, while
// the control keeps showing it after they return.
void set_label(int id, const char* text) {
    char* kept = chat.labels[id - kSubTypeLabel];
    std::snprintf(kept, sizeof chat.labels[0], "%s", text != nullptr ? text : "");
    glue_set_control_text(chat.dialog, id, kept);
}

bool is_host() {
    return is_game_creator();
}

bool restoring() {
    return game_settings.save_request != 0;
}

bool team_game_now() {
    return is_team_game();
}

bool computers_allowed() {
    return current_game_template()->computer_players != 0;
}

bool races_choosable(int slot) {
    return current_game_template()->starting_units != 0 || slot_units_removed(slot);
}

// The turn until which a row goes on showing a change the slot has not confirmed.
int32_t change_deadline() {
    return turn_counter + 4 * provider_turn_count;
}

// The slot's type alone does not settle the kind: an occupied slot is the player's own or
// another's, and a computer's slot counts as empty where the template allows no computers. Empty
// kinds get no row.
uint8_t kind_of_slot(const PlayerSlot& s, int slot) {
    switch (s.type) {
        case kSlotHumanOccupied:
            return slot == local_player_slot ? kRowOwn : kRowHuman;
        case kSlotComputer:
            return computers_allowed() ? kRowComputer : kRowEmpty;
        case kSlotHuman:
        case kSlotTeamOpen:
            return kRowOpen;
        case kSlotClosed:
            return kRowClosed;
        default:
            return kRowEmpty;
    }
}

bool occupied(const ChatSlotRow& r) {
    return r.kind == kRowHuman || r.kind == kRowOwn || r.kind == kRowComputer;
}

bool header(const ChatSlotRow& r) {
    return r.kind == kRowTeamHeader || r.kind == kRowForceHeader;
}

// --- the slot menu ---

bool force_empty_or_computer(int force) {
    // True when the force may be handed to a computer or changed as one: nobody in it, or a
    // computer already there.
    return count_players_in_force(force) == 0 || force_has_computer(force);
}

void add_item(ChatSlotRow& r, uint8_t item) {
    // Thirteen is also the number of strings menu_texts holds for a row, so a further item would
    // have no text to use.
    if (r.menu_count < 13) {
        r.menu_items[r.menu_count++] = item;
    }
}

// The items of the table of slot menu choices that this row offers.
void choose_menu_items(ChatSlotRow& r) {
    // The order of the tests is the order of the menu's lines. The item numbers are what
    // choose_menu_item acts on: 0 the occupant's name, 1 the own action, 2 open, 3 closed, 4
    // computer, 5 ban, and 7 to 13 a swap with slot 1 to 7.
    r.menu_count        = 0;
    const bool own      = r.kind == kRowOwn;
    const bool occupant = occupied(r);
    const bool team     = team_game_now();
    const bool replay   = replay_playing;
    // An item that team games refuse is offered there only on a row whose force is empty or a computer's.
    const bool team_ok = !team || force_empty_or_computer(r.force);
    if (occupant) {
        add_item(r, 0);
    }
    if (own && team_ok && !replay) {
        add_item(r, 1);
    }
    if (occupant && game_settings.game_type == kTwoTeamSplitGame && !restoring() && !replay) {
        for (int n = 1; n <= 7; ++n) {
            const PlayerSlot& other = player_slots[n];
            // Slots of the row's own force are left out, so a swap offered here always crosses to
            // another force.
            if (n != r.slot && other.force != player_slots[r.slot].force) {
                add_item(r, static_cast<uint8_t>(6 + n));
            }
        }
    }
    if (!own) {
        add_item(r, 2);
        add_item(r, 3);
        // Under map settings a computer is offered only in a row that already has one.
        const bool computer_here = !uses_map_settings() || r.kind == kRowComputer;
        if (computers_allowed() && !replay && team_ok && computer_here) {
            add_item(r, 4);
        }
        if (occupant) {
            add_item(r, 5);
        }
    }
}

const char* menu_item_text(const ChatSlotRow& r, uint8_t item, std::string& out) {
    switch (item) {
        case 0:
            out = r.name;
            break;
        case 1:
            out = glue_string(kTextOwnAction);
            break;
        case 2:
            out = glue_string(kTextOpen);
            break;
        case 3:
            out = glue_string(kTextClosed);
            break;
        case 4:
            out = glue_string(kTextComputer);
            break;
        case 5:
            out = glue_string(kTextBan);
            break;
        default: {
            // Item 6 + n stands for slot n, so item 9 is slot 3. A slot with neither a player nor
            // a computer is named by its team instead.
            const int         n     = item - 6;
            const PlayerSlot& other = player_slots[n];
            char              line[128];
            if (other.type == kSlotComputer) {
                format_named_line(line, sizeof line, glue_string(kTextOtherPlace),
                                  glue_string(kTextComputer));
            } else if (other.type == kSlotHumanOccupied) {
                format_named_line(line, sizeof line, glue_string(kTextOtherPlace), other.name);
            } else {
                const char* team = team_name_text(other.force);
                format_named_line(line, sizeof line, glue_string(kTextOtherTeam),
                                  team != nullptr ? team : "");
            }
            out = line;
            break;
        }
    }
    return out.c_str();
}

void fill_slot_menu(int index) {
    ChatSlotRow&   r    = chat.rows[index];
    DialogControl* menu = row_control(index, 1);
    if (menu == nullptr) {
        return;
    }
    // The box is emptied before menu_item_text writes over the strings its lines were made from.
    list_box_clear(menu);
    choose_menu_items(r);
    for (int i = 0; i < r.menu_count; ++i) {
        list_box_add_item(menu, menu_item_text(r, r.menu_items[i], chat.menu_texts[index][i]), 0);
    }
    list_box_select(menu, r.menu_count > 0 ? 0 : kNoItem);
    control_set_disabled(menu, !is_host() || r.menu_count == 0 || chat.rows_disabled);
}

// The own race is open to its player. In a team game any member may set the races of the own
// force, and the host those of a force with a computer. Otherwise the host sets computers only,
// and not under map settings. A restored game allows no change at all.
bool race_settable(const ChatSlotRow& r) {
    if (restoring() || !races_choosable(r.slot)) {
        return false;
    }
    // A local_player_slot outside the eight seats gives -1, which equals no row's force.
    const int own_force =
        local_player_slot >= 0 && local_player_slot < 8 ? player_slots[local_player_slot].force : -1;
    if (r.kind == kRowOwn) {
        return true;
    }
    if (team_game_now()) {
        if (r.force == own_force) {
            return true;
        }
        return is_host() && force_has_computer(r.force);
    }
    return is_host() && r.kind == kRowComputer && !uses_map_settings();
}

int race_item(uint8_t race) {
    for (int i = 0; i < 4; ++i) {
        if (kRaceItems[i] == race) {
            return i;
        }
    }
    return kNoItem;
}

void fill_race_list(int index) {
    ChatSlotRow&   r    = chat.rows[index];
    DialogControl* list = row_control(index, 2);
    if (list == nullptr) {
        return;
    }
    // The four lines stay the same, so they are added at the first fill and kept over later ones.
    if (list_box_get_count(list) == 0) {
        for (int i = 0; i < 4; ++i) {
            const char* text = get_network_text(kFirstRaceText + i);
            list_box_add_item(list, text != nullptr ? text : "", 0);
        }
    }
    // While a change waits for its answer the wanted race is selected, not the one the slot still
    // has; otherwise the selection would jump back at each refill.
    list_box_select(list, race_item(r.race_pending ? r.pending_race : r.race));
    const bool shown = occupied(r) && !replay_playing;
    control_set_visible(list, shown);
    control_set_disabled(list, !race_settable(r) || r.race_pending || r.kind_pending || chat.rows_disabled);
}

// The row label's text: a header's name, a human's download percentage or league mark.
void set_row_label(int index) {
    ChatSlotRow&   r     = chat.rows[index];
    DialogControl* label = row_control(index, 0);
    if (label == nullptr) {
        return;
    }
    char* text = chat.row_texts[index];
    text[0]    = '\0';
    bool shown = false;
    if (header(r)) {
        // The label points straight at the row's name, so the pointer has to go before the row
        // does; free_rows sees to that.
        label->text = r.name;
        control_set_visible(label, true);
        control_set_disabled(label, chat.rows_disabled);
        control_invalidate(label);
        return;
    }
    if (r.kind == kRowHuman || r.kind == kRowOwn) {
        // download has eight entries, so a network id past 7 counts as no transfer. The test below
        // leaves the number out for 0, no transfer, and for 100, a finished one.
        const unsigned percent = r.network_id < 8 ? chat.download[r.network_id] : 0;
        if (percent != 0 && percent != 100) {
            std::snprintf(text, sizeof chat.row_texts[0], "%3u", percent);
            shown = true;
        } else if (r.stats_answer) {
            std::snprintf(text, sizeof chat.row_texts[0], "  L");
            shown = true;
        }
    }
    label->text = text;
    control_set_visible(label, shown);
    control_invalidate(label);
}

void show_row(int index, bool used) {
    for (int part = 0; part < 4; ++part) {
        if (DialogControl* c = row_control(index, part)) {
            // Only an unused row has its four parts hidden here. In a used one each part is
            // settled on its own, the race list by fill_race_list; hiding them first would make
            // the row flicker through a refill.
            if (!used) {
                control_hide(c);
            }
        }
    }
    if (!used) {
        return;
    }
    const ChatSlotRow& r = chat.rows[index];
    set_row_label(index);
    if (DialogControl* menu = row_control(index, 1)) {
        control_set_visible(menu, !header(r));
    }
    if (DialogControl* mark = row_control(index, 3)) {
        control_set_visible(mark, r.kind == kRowHuman);
    }
}

// Copies a slot into a row, keeping what a pending change shows until the slot confirms it or the deadline
// passes.
void take_slot(ChatSlotRow& r, int slot, uint8_t kind) {
    // The row still holds what it showed before this call, and the pending flags are judged
    // against that, so the fields are overwritten only after the tests.
    const PlayerSlot& s       = player_slots[slot];
    const bool        expired = turn_counter >= r.deadline;
    if (r.kind_pending) {
        // Say the host closes an open slot: the row shows closed and previous_kind is open. While
        // the slot still reports open before the deadline, closed is kept. Any other report, a
        // late turn or a different slot in this row ends the wait and the slot's real kind is
        // shown.
        if (kind == r.previous_kind && !expired && r.slot == slot) {
            kind = r.kind;
        } else {
            r.kind_pending = false;
        }
    }
    if (r.race_pending) {
        // race_before is the slot's race at the time of the request; as long as the slot still has
        // it, the request is unanswered.
        if (s.race == r.race_before && !expired && r.slot == slot) {
            // still waiting for the creator's answer
        } else {
            r.race_pending = false;
        }
    }
    if (r.force_pending && (expired || std::strncmp(r.name, s.name, sizeof s.name) != 0)) {
        r.force_pending = false;
    }
    const uint32_t id = static_cast<uint32_t>(s.network_id);
    // Someone else is in the row now, so a statistics request made for the earlier player no
    // longer counts.
    if (r.slot != slot || r.network_id != id) {
        r.stats_asked  = false;
        r.stats_answer = false;
    }
    r.kind       = kind;
    r.slot       = static_cast<uint8_t>(slot);
    r.network_id = id;
    r.force      = s.force;
    r.race       = s.race;
    std::memset(r.name, 0, sizeof r.name);
    if (kind == kRowHuman || kind == kRowOwn) {
        // The name is copied as a fixed array and ended by hand, since one that fills the slot's
        // array has no NUL of its own. Rows without an occupant keep the empty name set above.
        std::memcpy(r.name, s.name, sizeof s.name);
        r.name[sizeof s.name] = '\0';
    } else if (kind == kRowComputer) {
        std::snprintf(r.name, sizeof r.name, "%s", glue_string(kTextComputer));
    }
}

// Resets the whole row, which also ends a change that was pending in a slot row at this place.
// Slot 0xFF stands for no seat.
void header_row(ChatSlotRow& r, uint8_t kind, int force, const char* name) {
    r       = ChatSlotRow{};
    r.kind  = kind;
    r.force = static_cast<uint8_t>(force);
    r.slot  = 0xFF;
    std::snprintf(r.name, sizeof r.name, "%s", name != nullptr ? name : "");
}

// The buffer is static and good until the next call; header_row copies it at once. In the two-team
// game the names are consecutive strings, so force 1 uses 172 + 1 = 173.
const char* team_header_name(int force) {
    static char name[65];
    if (game_settings.game_type == kTwoTeamSplitGame) {
        std::snprintf(name, sizeof name, "%s", glue_string(kTextTwoTeamName + force));
        return name;
    }
    const char* text = team_name_text(force);
    return text != nullptr ? text : "";
}

// The rows' controls disabled (a restored game, or the start has begun): drop-downs closed, timers stopped.
void disable_all_rows() {
    for (int i = 0; i < kChatRoomRows; ++i) {
        for (int part = 0; part < 4; ++part) {
            if (DialogControl* c = row_control(i, part)) {
                if (part == 1 || part == 2) {
                    combo_box_close_list(c);
                }
                control_disable(c);
            }
        }
    }
    if (chat.dialog != nullptr) {
        dialog_kill_timer(chat.dialog, kLatencyTimer);
        dialog_kill_timer(chat.dialog, kStatisticsTimer);
    }
}

// --- messages ---

int list_text_width(DialogControl* list) {
    int width = rect_width(list->rect);
    // The scroll bar lies within the list's rectangle, so its width is not available to text.
    if (list->list.scroll_bar != nullptr) {
        width -= rect_width(list->list.scroll_bar->rect);
    }
    return width;
}

bool add_list_item(DialogControl* list, const std::string& line, int style) {
    // The oldest lines make way before the new one is added, so the list never holds more than
    // kChatRoomLines.
    while (list_box_get_count(list) >= kChatRoomLines) {
        list_box_remove_item(list, 0);
    }
    // The caller's string is a temporary, hence the flag that makes the item own its text, unlike
    // the lines of the slot menus.
    const int index = list_box_add_item(list, line.c_str(), kItemOwnsText);
    if (index == kNoItem) {
        return false;
    }
    // The mask keeps the index within the four colours whatever style is passed.
    list_box_set_item_data(list, index, kLineColours[style & 3]);
    list_box_select(list, index);
    return true;
}

// --- the map preview ---

void update_password_controls();

constexpr uint16_t kPreviewTimer = 1;
// The settings labels the minimap covers while the pointer is over the preview area.
constexpr int kCoveredLabels[] = {12, 13, 14, 15, 16, 18, 19, 20};

void show_preview(bool on) {
    // Each pointer move comes through here, and only a change gets past this test, so the minimap
    // is opened and freed in pairs.
    if (on == chat.preview_shown) {
        return;
    }
    chat.preview_shown = on;
    for (int id : kCoveredLabels) {
        if (DialogControl* c = control(id)) {
            if (on) {
                control_hide(c);
            } else {
                control_show(c);
            }
        }
    }
    if (on) {
        open_minimap_preview();
    } else {
        free_minimap();
        // The password caption and mark are shown only for a game with a password.
        update_password_controls();
    }
}

// Called from the start button, the countdown, each way of leaving and the dialog's destruction,
// so it has to bear being repeated. Clearing preview_allowed keeps later pointer moves from
// showing the map again.
void close_preview() {
    show_preview(false);
    if (chat.dialog != nullptr) {
        dialog_kill_timer(chat.dialog, kPreviewTimer);
    }
    chat.preview_allowed = false;
    chat.preview_loaded  = false;
    free_minimap_preview();
}

// Timer 1: waits until the map is on this computer (a joiner may still be receiving it), then loads its
// terrain once; a map that is there but cannot be read leaves the area without a preview.
void preview_tick(DialogControl* dialog, uint16_t id) {
    const char* path = get_map_path(1);
    if (path == nullptr || path[0] == '\0' || !plat::file_exists(path)) {
        return;
    }
    // Stopped before the load, so the load is tried once whatever its result.
    dialog_kill_timer(dialog, id);
    std::string error;
    // The game's random numbers are switched on for the build alone; the earlier state is put back
    // right after it, also when the build fails.
    const bool  was_on  = enable_game_random(true);
    chat.preview_loaded = build_minimap(&error);
    enable_game_random(was_on);
    if (!chat.preview_loaded) {
        write_error_log("The chat room shows no map preview: %s.", error.c_str());
        control_hide(control(kPreviewArea));
    }
}

void preview_pointer(DialogControl* dialog, const DialogEvent* event) {
    if (!chat.preview_allowed || !chat.preview_loaded) {
        return;
    }
    const DialogControl* area = dialog_find_control(dialog, kPreviewArea);
    if (area == nullptr) {
        return;
    }
    // The area's rectangle is relative to the dialog, the event's position is not: with the dialog
    // at left 100, a pointer at 150 gives x = 50. The area's edges count as inside.
    const int x = event->x - dialog->rect.left;
    const int y = event->y - dialog->rect.top;
    show_preview(x >= area->rect.left && x <= area->rect.right && y >= area->rect.top &&
                 y <= area->rect.bottom);
}

// --- the poll ---

void close_with(int16_t result) {
    DialogControl* dialog = chat.dialog;
    if (dialog == nullptr) {
        return;
    }
    close_preview();
    // The poll is taken off before the slide begins, so no lobby step runs while the panels move
    // out.
    dialog->dialog.update = nullptr;
    chat.polling          = false;
    dialog_result         = result;
    // Where no slide can begin nothing would close the dialog later, so it is closed here.
    if (!glue_slide_out_begin(dialog)) {
        dialog_close(dialog);
    }
}

// One step of the room at each update of the dialog. The room match goes first, then the lobby's
// start, then a reason to leave, and the redraws last; a step that closes the dialog returns at
// once, so nothing after it touches a closed room.
void chat_room_poll(DialogControl* dialog) {
    if (!chat.polling || dialog != chat.dialog) {
        return;
    }
    // A room match's step may start the game or leave the lobby through its controls.
    chat_room_passed.raise({});
    if (!chat.polling) {
        return;
    }
    const int answer = poll_game_start();
    if (answer == 75) {
        chat_room_fill_rows();
    } else if (answer == kLobbyGameStarts) {
        // The game begins: the dialog closes without a slide, and the network game is not left.
        dialog->dialog.update = nullptr;
        chat.polling          = false;
        dialog_result         = kChatGameStarts;
        dialog_close(dialog);
        return;
    }
    if (chat.leave_text != 0) {
        const int text = chat.leave_text;
        // The network game is left and polling stopped before the popup, because the popup runs
        // while this dialog is still open and a further poll would find leave_text set and come
        // here again.
        leave_network_game(kLeaveQuit);
        close_preview();
        dialog->dialog.update = nullptr;
        chat.polling          = false;
        if (room_match_covers_lobby()) {
            chat_room_closed.raise({glue_string(text)});
        } else {
            glue_popup_ok(glue_string(text));
        }
        // Written after the popup, so nothing that ran in between can replace the result glue_chat
        // reads.
        dialog_result = kChatLeftReason;
        dialog_close(dialog);
        return;
    }
    if (chat.rows_changed) {
        chat_room_fill_rows();
    }
    if (chat.info_changed) {
        char     password[32] = {};
        uint32_t length       = 0;
        // While the game still has a password the flag stays set, and the question is asked again
        // at the next poll. Once it is empty the caption and the mark go and the asking ends.
        if (netapi_game_info(kGameInfoPassword, password, sizeof password, &length) && password[0] == '\0') {
            chat.info_changed = false;
            control_hide(control(kPasswordCaption));
            control_hide(control(kPasswordMark));
        }
    }
}

// --- settings shown ---

}  // namespace

// The caption "Map size" with 128 and 96 gives "Map size 128x96". A text with conversions is
// formatted only if they are exactly two numbers; any other goes through "%s", so its percent
// signs are printed as they are. A null text counts as empty.
void chat_map_size_text(char* out, size_t room, const char* text, int width, int height) {
    if (text == nullptr) {
        text = "";
    }
    // The map list formats the same text with the two sizes; a text that asks for none is a caption.
    if (std::strchr(text, '%') != nullptr && data_text_conversions_match(text, "dd")) {
        format_data_text(out, room, text, "dd", width, height);
    } else {
        std::snprintf(out, room, "%s %dx%d", text, width, height);
    }
}

namespace {

void show_settings() {
    const GameSettings& g = game_settings;
    char                text[1024];
    chat_map_size_text(text, sizeof text, glue_string(kTextMapSize), g.map_width, g.map_height);
    set_label(kMapSizeLabel, text);
    const char* name = template_name(g.game_type, g.sub_type);
    set_label(kTemplateLabel, name != nullptr ? name : "");
    if (replay_playing) {
        set_label(kSubTypeLabel, "");
        set_label(kSubValueLabel, glue_string(kTextReplay));
    } else {
        const char* sub_label = template_subtype_label(g.game_type, g.sub_type);
        if (sub_label != nullptr && sub_label[0] != '\0') {
            std::snprintf(text, sizeof text, "%s:", sub_label);
            set_label(kSubTypeLabel, text);
            // Emptied first: when no template entry is found, the value label then shows nothing
            // instead of the caption still in the buffer.
            text[0]                    = '\0';
            const TemplateEntry* entry = find_game_template(g.game_type, g.sub_type, g.sub_value);
            if (entry != nullptr) {
                format_template_subtype(text, static_cast<int>(sizeof text), &entry->game_template, g.places);
            }
            set_label(kSubValueLabel, text);
        } else {
            set_label(kSubTypeLabel, "");
            set_label(kSubValueLabel, "");
        }
    }
    // One zeroed byte more than the field, so a name that fills it completely is still ended.
    char game_name[sizeof g.game_name + 1] = {};
    std::memcpy(game_name, g.game_name, sizeof g.game_name);
    set_label(kGameNameLabel, game_name);
    char map_name[sizeof g.map_title + 1] = {};
    std::memcpy(map_name, g.map_title, sizeof g.map_title);
    set_label(kMapNameLabel, map_name);
    // There are seven speed strings, for 0 to 6; a larger value leaves the label empty.
    set_label(kSpeedLabel, g.speed < 7 ? glue_string(kTextSpeeds + g.speed) : "");
}

void update_password_controls() {
    char       password[32] = {};
    uint32_t   length       = 0;
    const bool set =
        netapi_game_info(kGameInfoPassword, password, sizeof password, &length) && password[0] != '\0';
    control_set_visible(control(kPasswordCaption), set);
    control_set_visible(control(kPasswordMark), set);
}

// --- actions ---

int humans_in_force(int force) {
    int n = 0;
    for (int s = 0; s < 8; ++s) {
        n += player_slots[s].type == kSlotHumanOccupied && player_slots[s].force == force;
    }
    return n;
}

// A failed check shows its popup and leaves the room as it was. The order is: at least two counted
// sides or players, two humans in force 1 for game types 17 to 22, and a finished map upload. A
// replay skips the player checks but not the one for the map.
void press_start() {
    if (!replay_playing) {
        if (chat_room_start_count() < 2) {
            glue_popup_ok(glue_string(kTextTooFew));
            return;
        }
        if (is_game_type_17_to_22() && humans_in_force(1) < 2) {
            glue_popup_ok(glue_string(kTextForceTooFew));
            return;
        }
    }
    if (!map_upload_finished()) {
        glue_popup_ok(glue_string(kTextTransferOpen));
        return;
    }
    // The button is disabled only when the lobby accepts, so a refused start can be tried again.
    if (lobby_start_game()) {
        control_disable(control(kStartButton));
        close_preview();
    }
}

// kChatLeft is the player's own leaving, which quits the network game here; with the other result
// that step is skipped. Both abandon the lobby before the panels slide out.
void press_leave(int16_t result) {
    if (result == kChatLeft) {
        control_disable(control(kLeaveButton));
        leave_network_game(kLeaveQuit);
    }
    lobby_abandon();
    close_with(result);
}

void press_send() {
    DialogControl* edit = control(kMessageEdit);
    if (edit == nullptr || edit->text == nullptr || edit->text[0] == '\0') {
        return;
    }
    char line[kLongestOwnLine + 1];
    // Cut to 120 characters, one more than chat_edit_proc lets a player type.
    std::snprintf(line, sizeof line, "%s", edit->text);
    send_lobby_chat(line);
    edit_box_set_text(edit, "");
    control_invalidate(edit);
}

void chat_action(int code) {
    switch (code) {
        case kStartButton:
            press_start();
            break;
        case kLeaveButton:
            press_leave(kChatLeft);
            break;
        case kSendButton:
            press_send();
            break;
        case kChatLeftReason:
            press_leave(kChatLeftReason);
            break;
        default:
            break;
    }
}

// --- controls' handlers ---

}  // namespace

int chat_host_button_proc(DialogControl* c, DialogEvent* event) {
    // For a joiner the show event is answered here and does not reach the button's or the panel's
    // own handler, so neither is shown by it.
    if (event->type == kEventUser && event->user_code == kUserShow && !is_host()) {
        return 1;
    }
    return c->id == kStartButton ? animated_button_plain_proc(c, event) : image_proc(c, event);
}

int chat_edit_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventChar) {
        const uint8_t ch     = static_cast<uint8_t>(event->key);
        const size_t  length = c->text != nullptr ? std::strlen(c->text) : 0;
        // Backspace, 8, passes even in a full line, or nothing could be deleted there. Other
        // characters are refused at 119, and a space is refused as the first character.
        if (ch != 8 && (length >= kLongestTypedText || (length == 0 && ch == ' '))) {
            return 1;
        }
    }
    return edit_box_proc(c, event);
}

int chat_list_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                // The list box's own init runs first, so that the two settings after it are not
                // undone by it.
                const int result = list_box_proc(c, event);
                list_box_select(c, kNoItem);
                list_box_set_redraw(c, true);
                return result;
            }
            case kUserDestroy:
                list_box_clear(c);
                break;
            case kUserSetValue:
                // The selection stays the list's own: it only scrolls to the newest line.
                return list_box_proc(c, event);
            default:
                break;
        }
    }
    return list_box_proc(c, event);
}

namespace {

int row_of(const DialogControl* c) {
    // Control 39 gives 9 / 4 = 2, so it belongs to row 2. An id outside the rows' range gives -1.
    const int at = c->id - kFirstRowControl;
    return at >= 0 && at < 4 * kChatRoomRows ? at / 4 : -1;
}

// item_at is the menu's line, menu_items its meaning. A request the lobby accepts is shown as the
// new kind at once, while previous_kind lets take_slot tell that the slot has not answered yet.
// The host test is repeated here although joiners' menus are disabled.
void choose_menu_item(int index, int item_at) {
    ChatSlotRow& r = chat.rows[index];
    if (item_at < 0 || item_at >= r.menu_count || !is_host()) {
        return;
    }
    const uint8_t item = r.menu_items[item_at];
    bool          done = false;
    uint8_t       kind = r.kind;
    switch (item) {
        case 1:
            lobby_own_action();
            break;
        case 2:
            done = lobby_open_slot(r.slot);
            kind = kRowOpen;
            break;
        case 3:
            done = lobby_close_slot(r.slot);
            kind = kRowClosed;
            break;
        case 4:
            done = lobby_slot_computer(r.slot);
            kind = kRowComputer;
            break;
        case 5:
            done = lobby_ban_player(r.slot);
            // The banned player's seat is shown as open at once, before the slot itself changes.
            kind = kRowOpen;
            break;
        default:
            // Item 0, the occupant's name, also ends up here and changes nothing. Item 9 asks for
            // a swap with slot 9 - 6 = 3.
            if (item >= 7 && lobby_swap_slots(r.slot, item - 6)) {
                r.force_pending = true;
                r.deadline      = change_deadline();
            }
            break;
    }
    if (done) {
        r.previous_kind = r.kind;
        r.kind          = kind;
        r.kind_pending  = true;
        r.deadline      = change_deadline();
    }
    // Set even when nothing was done: the menu now shows the chosen line, and the refill at the
    // next poll puts the row's real state back.
    chat.rows_changed = true;
}

void choose_race(int index, int item_at) {
    ChatSlotRow& r = chat.rows[index];
    if (item_at < 0 || item_at >= 4 || !race_settable(r) || r.race_pending) {
        return;
    }
    const uint8_t race = kRaceItems[item_at];
    if (race == r.race) {
        return;
    }
    // The own seat is passed as 8 and not by its slot number.
    const int slot = r.slot == local_player_slot ? 8 : r.slot;
    if (lobby_set_slot_race(slot, race)) {
        // From here on take_slot holds the wanted race until the slot's race differs from
        // race_before or the deadline passes.
        r.race_pending = true;
        r.pending_race = race;
        r.race_before  = r.race;
        r.deadline     = change_deadline();
    }
    if (DialogControl* list = row_control(index, 2)) {
        // Locked whether or not the request was accepted; fill_race_list decides anew at the next
        // refill.
        control_disable(list);
    }
}

int slot_menu_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserSetValue && !chat.filling) {
        // The combo box takes the event first, so its own state is settled before a slot changes.
        // The low byte of the event's value is the chosen line.
        const int result = combo_box_proc(c, event);
        const int index  = row_of(c);
        if (index >= 0 && index < chat.row_count) {
            choose_menu_item(index, static_cast<int>(event->value & 0xFF));
        }
        return result;
    }
    return combo_box_proc(c, event);
}

int race_list_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserSetValue && !chat.filling) {
        const int result = combo_box_proc(c, event);
        const int index  = row_of(c);
        if (index >= 0 && index < chat.row_count) {
            choose_race(index, static_cast<int>(event->value & 0xFF));
        }
        return result;
    }
    return combo_box_proc(c, event);
}

}  // namespace

int chat_label_proc(DialogControl* c, DialogEvent* event) {
    // A click on a header asks to move to that team or force. Clicks on other labels are taken
    // here without effect, and with the rows disabled the label's own handler gets them.
    if (event->type == kEventLeftUp && !chat.rows_disabled) {
        const int index = row_of(c);
        if (index >= 0 && index < chat.row_count) {
            const ChatSlotRow& r = chat.rows[index];
            if (r.kind == kRowTeamHeader) {
                lobby_change_team(r.force);
            } else if (r.kind == kRowForceHeader) {
                lobby_change_force(r.force);
            }
        }
        return 1;
    }
    return label_proc(c, event);
}

namespace {

void latency_mark_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const int index = row_of(c);
    if (index < 0 || chat.row_picture == nullptr) {
        return;
    }
    const ChatSlotRow& r = chat.rows[index];
    // The bars stand 8 pixels apart: three of them are drawn at 0, 8 and 16 from the control's
    // left edge.
    for (int i = 0; i < r.latency_bars; ++i) {
        draw_frame_into_target(chat.row_picture, r.latency_frame, x + c->rect.left + 8 * i, y + c->rect.top,
                               clip);
    }
}

void latency_tick(DialogControl*, uint16_t) {
    for (int i = 0; i < chat.row_count; ++i) {
        ChatSlotRow& r = chat.rows[i];
        // The player's own row has no latency mark; neither have computers, open seats or headers.
        if (r.kind != kRowHuman) {
            continue;
        }
        r.latency = net_player_latency(static_cast<int>(r.network_id));
        latency_mark(r.latency, &r.latency_bars, &r.latency_frame);
        if (DialogControl* mark = row_control(i, 3)) {
            control_invalidate(mark);
        }
    }
}

void statistics_tick(DialogControl*, uint16_t) {
    if (league_name() == nullptr) {
        return;
    }
    for (int i = 0; i < chat.row_count; ++i) {
        ChatSlotRow& r = chat.rows[i];
        // The marks are reset, so a player who takes this seat later is asked about afresh.
        if (r.kind == kRowComputer || r.kind == kRowOpen || r.kind == kRowClosed) {
            r.stats_asked  = false;
            r.stats_answer = false;
            continue;
        }
        const unsigned percent = r.network_id < 8 ? chat.download[r.network_id] : 0;
        // A player is asked about once, and not while the map is still being sent to that player.
        if (header(r) || r.name[0] == '\0' || r.stats_asked || (percent != 0 && percent != 100)) {
            continue;
        }
        char command[96];
        std::snprintf(command, sizeof command, "/stats %s", r.name);
        netapi_server_command(command);
        r.stats_asked = true;
    }
}

void build_rows(DialogControl* dialog) {
    for (ChatSlotRow& r : chat.rows) {
        r = ChatSlotRow{};
    }
    std::memset(chat.download, 0, sizeof chat.download);
    if (chat.row_picture == nullptr) {
        // The latency marks' frames; a data set without them shows no marks.
        KovelFile* file = nullptr;
        if (kovel_file_open(kRowPicture, &file) != 0) {
            kovel_file_close(file);
            chat.row_picture = load_grp(kRowPicture, kTag, __LINE__);
        }
    }
    for (int i = 0; i < kChatRoomRows; ++i) {
        if (DialogControl* label = row_control(i, 0)) {
            label->handler = &chat_label_proc;
            control_hide(label);
        }
        if (DialogControl* menu = row_control(i, 1)) {
            menu->handler = &slot_menu_proc;
            control_hide(menu);
        }
        if (DialogControl* race = row_control(i, 2)) {
            race->handler = &race_list_proc;
            control_hide(race);
        }
        if (DialogControl* mark = row_control(i, 3)) {
            mark->draw = &latency_mark_draw;
            control_hide(mark);
        }
    }
    for (int id = 26; id <= 29; ++id) {
        // These four menus lie outside the rows' range, so row_of gives -1 for them and a choice
        // in them starts no slot change.
        if (DialogControl* c = dialog_find_control(dialog, id)) {
            c->handler = &slot_menu_proc;
            control_hide(c);
        }
    }
    // Both ticks start here and run until disable_all_rows stops them; they walk row_count rows,
    // which is 0 until the first fill.
    dialog_set_timer(dialog, kLatencyTimer, 400, &latency_tick);
    dialog_set_timer(dialog, kStatisticsTimer, 400, &statistics_tick);
}

void free_rows() {
    for (ChatSlotRow& r : chat.rows) {
        r = ChatSlotRow{};
    }
    // Labels point at the rows' names or at row_texts. The pointers are dropped while chat.dialog
    // is still set, as row_control finds nothing without it.
    for (int i = 0; i < kChatRoomRows; ++i) {
        if (DialogControl* label = row_control(i, 0)) {
            label->text = nullptr;
        }
    }
    std::memset(chat.download, 0, sizeof chat.download);
    chat.row_count = 0;
    if (chat.row_picture != nullptr) {
        kovel_free(chat.row_picture, kTag, __LINE__, 0);
        chat.row_picture = nullptr;
    }
}

void chat_room_sink(const char* name, const char* text) {
    // A text without a sender is passed on as sender 8, which gives it style 2.
    if (name == nullptr) {
        chat_room_add_message(8, text);
        return;
    }
    // The network layer names the sender: the own name gives an own line, another's words are masked.
    char words[kLongestOwnLine + 1];
    std::snprintf(words, sizeof words, "%s", text != nullptr ? text : "");
    // Here the sender is known by name only, so the own line is told by comparing names;
    // chat_room_add_message compares network ids instead.
    const bool own = std::strcmp(name, network_player_name) == 0;
    char       masked[256];
    char       line[320];
    std::snprintf(line, sizeof line, "%s: %s", name,
                  own ? words : filter_profanity(words, masked, sizeof masked));
    chat_room_add_line(line, own ? 0 : 1);
}

void status_heard(const LobbyStatusReported& status, void*) {
    chat_room_set_leave_reason(status.code);
}
void lobby_updated_heard(const LobbyUpdated&, void*) {
    chat_room_rows_changed();
}
void start_began_heard(const LobbyStartBegan&, void*) {
    chat_room_disable_rows();
}
void countdown_heard(const StartCountdownChanged& countdown, void*) {
    if (countdown.shown) {
        lobby_countdown_tick(countdown.seconds);
    } else {
        lobby_countdown_stop();
    }
}
void download_heard(const MapDownloadProgressed& download, void*) {
    chat_room_set_download(download.network_id, download.percent);
}

// The room hears the lobby only while it is open: its listeners go in as it opens and out as it closes.
void register_with_network() {
    // Each event has one place for the lobby screen, and the same places are emptied by
    // unregister_from_network; a listener added here has to be added there too.
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, status_heard);
    lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, lobby_updated_heard);
    lobby_start_began.listen(LobbyStartBeganPlace::lobby_screen, start_began_heard);
    start_countdown_changed.listen(StartCountdownChangedPlace::lobby_screen, countdown_heard);
    map_download_progressed.listen(MapDownloadProgressedPlace::lobby_screen, download_heard);
    set_chat_room_sink(&chat_room_sink);
}

// A listener left in place would go on changing the room's state after its dialog is gone, and its
// flags would carry over into the next room.
void unregister_from_network() {
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
    lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, nullptr);
    lobby_start_began.listen(LobbyStartBeganPlace::lobby_screen, nullptr);
    start_countdown_changed.listen(StartCountdownChangedPlace::lobby_screen, nullptr);
    map_download_progressed.listen(MapDownloadProgressedPlace::lobby_screen, nullptr);
    set_chat_room_sink(nullptr);
}

}  // namespace

// --- the interface ---------------------------------------------------------------------------------------

int leave_reason_text(int reason) {
    // Entry 0 is the general text for a reason outside 1 to 9: reason 5 gives 122, reason 12 gives
    // 116. No entry is 0, so setting any reason makes the next poll leave the room.
    static const int kTexts[10] = {116, 117, 118, 119, 120, 122, 125, 121, 123, 124};
    return reason >= 1 && reason <= 9 ? kTexts[reason] : kTexts[0];
}

void latency_mark(uint32_t latency, int* copies, int* frame) {
    // One bar per full 200, six at most: 450 gives two bars in frame 5, 700 three in frame 6, and
    // 1300 six in frame 7. Below 200 there are no bars. The limit is applied before the cast, so a
    // huge latency cannot turn negative.
    const int n = static_cast<int>(std::min<uint32_t>(latency / 200, 6));
    *copies     = n;
    *frame      = n == 0 ? 0 : n <= 2 ? 5 : n == 3 ? 6 : 7;
}

const char* league_name() {
    return league_records[0] != 0 ? reinterpret_cast<const char*>(league_records) : nullptr;
}

const char* league_result_text() {
    return league_records[32] != 0 ? reinterpret_cast<const char*>(league_records + 32) : nullptr;
}

// Breaks a message into lines that fit the list, at a space where one is found and inside the word
// otherwise. Lines after the first are indented by three spaces. A pass that does not finish the
// text takes at least one character of it, so the loop ends.
void chat_room_add_line(const char* text, int style) {
    DialogControl* list = control(kMessageList);
    if (list == nullptr || text == nullptr) {
        return;
    }
    // The list's font has to be the current one before any width is measured.
    control_select_font(list);
    const int   width = list_text_width(list);
    std::string rest  = text;
    bool        first = true;
    while (true) {
        const std::string line   = first ? rest : "   " + rest;
        const size_t      indent = first ? 0 : 3;
        if (classic_text_width(line.c_str()) <= width) {
            add_list_item(list, line, style);
            return;
        }
        // The most characters that fit, at least one past the indent.
        size_t fit = static_cast<size_t>(std::max(classic_text_fit(line.c_str(), width), 0));
        // The lower bound takes one character past the indent even when none fits, which keeps the
        // loop moving.
        fit        = std::clamp(fit, indent + 1, line.size());
        size_t cut = std::string::npos;
        for (size_t p = fit; p-- > 3;) {
            // Positions 0 to 3 are passed over, so a cut never falls into the indent. With "hello
            // world" and fit 9 the space at 5 is found: "hello" is added, and the next line is the
            // indent and "world".
            if (line[p] == ' ' && p > 3) {
                cut = p;
                break;
            }
        }
        if (cut == std::string::npos || cut <= indent) {
            if (!add_list_item(list, line.substr(0, fit), style)) {
                return;
            }
            // No space was found: the word is cut at fit and no character is lost. The other
            // branch drops the space it cuts at.
            rest = line.substr(fit);
        } else {
            if (!add_list_item(list, line.substr(0, cut), style)) {
                return;
            }
            // The rest starts behind the space, so the next line shows the indent alone in front
            // of its first word.
            rest = line.substr(cut + 1);
        }
        first = false;
        if (rest.empty()) {
            return;
        }
    }
}

void chat_room_add_message(int sender, const char* text) {
    if (text == nullptr) {
        return;
    }
    // Senders 0 to 7 are network ids. 8 and -1 are messages without a name, added in styles 2 and
    // 3 and neither cut nor masked; any other number is dropped.
    if (sender == 8 || sender == -1) {
        chat_room_add_line(text, sender == 8 ? 2 : 3);
        return;
    }
    if (sender < 0 || sender > 7) {
        return;
    }
    char name[128] = {};
    // Without a name the message is still shown, with nothing in front of its colon.
    if (!netapi_player_name(static_cast<uint32_t>(sender), name, sizeof name)) {
        name[0] = '\0';
    }
    char words[kLongestOwnLine + 1];
    std::snprintf(words, sizeof words, "%s", text);
    const bool own = static_cast<uint32_t>(sender) == local_network_id;
    char       masked[256];
    char       line[320];
    std::snprintf(line, sizeof line, "%s: %s", name,
                  own ? words : filter_profanity(words, masked, sizeof masked));
    chat_room_add_line(line, own ? 0 : 1);
}

// Takes the same path as a pressed button. False means that no room is open, or that it is closing
// already and the code was ignored.
bool chat_room_press(int code) {
    if (chat.dialog == nullptr || !chat.polling) {
        return false;
    }
    chat_action(code);
    return true;
}

void chat_room_set_leave_reason(int reason) {
    chat.leave_text = leave_reason_text(reason);
}

int chat_room_leave_text() {
    return chat.leave_text;
}

void chat_room_rows_changed() {
    chat.rows_changed = true;
}

void chat_room_info_changed() {
    chat.info_changed = true;
}

void chat_room_set_download(int player, int percent) {
    if (player < 0 || player > 7) {
        return;
    }
    // A percentage outside 0 to 100 is stored as 0, which the rows read as no transfer. The labels
    // change at the next poll.
    chat.download[player] = static_cast<uint8_t>(percent >= 0 && percent <= 100 ? percent : 0);
    chat.rows_changed     = true;
}

int chat_room_download(int player) {
    return player >= 0 && player < 8 ? chat.download[player] : 0;
}

void chat_room_disable_rows() {
    // The flag outlasts this call: later refills see it and disable the rows again after setting
    // them up.
    chat.rows_disabled = true;
    disable_all_rows();
}

void chat_room_countdown(int seconds) {
    if (chat.dialog == nullptr) {
        return;
    }
    close_preview();
    // A room match's start picture covers the lobby: the countdown runs silent beneath it.
    if (!room_match_covers_lobby()) {
        play_ui_sfx(kSoundCountdown);
    }
    // Done at the first tick only: team and force headers and all slot menus are locked, while the
    // race lists are not touched here.
    if (chat.countdown_one_shot) {
        chat.countdown_one_shot = false;
        for (int i = 0; i < chat.row_count; ++i) {
            if (header(chat.rows[i])) {
                control_disable(row_control(i, 0));
            }
            control_disable(row_control(i, 1));
        }
    }
    // From three seconds on the player can no longer leave by the button.
    if (seconds <= 3) {
        control_disable(control(kLeaveButton));
    }
    control_show(control(kCountdownLabel));
    std::snprintf(chat.countdown_text, sizeof chat.countdown_text, "%d %s", seconds,
                  glue_string(seconds == 1 ? kTextSecond : kTextSeconds));
    if (seconds == 1) {
        // The last tick arms the lock again, so a second countdown in the same room starts like
        // the first.
        chat.countdown_one_shot = true;
    }
    glue_set_control_text(chat.dialog, kCountdownNumber, chat.countdown_text);
    control_show(control(kCountdownNumber));
}

void chat_room_hide_countdown() {
    if (chat.dialog == nullptr) {
        return;
    }
    control_hide(control(kCountdownLabel));
    control_hide(control(kCountdownNumber));
}

bool team_move_allowed(int slot, int target) {
    // Limits apply only to a team game in lobby state 4 with both slots in range; anything else is
    // allowed.
    if (get_lobby_state() != 4 || !is_team_game() || slot < 0 || slot > 7 || target < 0 || target > 7) {
        return true;
    }
    const int force = player_slots[slot].force;
    if (force == player_slots[target].force) {
        return true;
    }
    int in_force = 0;
    for (int s = 0; s < 8; ++s) {
        const uint8_t type = player_slots[s].type;
        in_force +=
            player_slots[s].force == force && (type == kSlotComputerGame || type == kSlotHumanOccupied);
    }
    // Exactly one counted slot in the moving slot's force means that the move could leave the
    // force empty, so it is refused. With two or more it is allowed.
    return in_force != 1;
}

bool slot_change_allowed(int) {
    return true;
}

int chat_room_start_count() {
    // A restored two-team game passes the start check without its seats being counted.
    if (game_settings.game_type == kTwoTeamSplitGame && restoring()) {
        return 2;
    }
    const bool by_force = is_team_game() || game_settings.game_type == kTwoTeamSplitGame;
    int        humans = 0, computers = 0, highest = 0;
    for (int s = 0; s < 8; ++s) {
        const PlayerSlot& p = player_slots[s];
        if (p.type != kSlotComputer && p.type != kSlotHumanOccupied) {
            continue;
        }
        // With forces, one slot per force counts: the first occupied one, and only if its number
        // is above those before it. Forces 1, 1, 2, 2 give 2. This relies on the slots standing in
        // ascending order of force.
        const bool counts = !by_force || p.force > highest;
        if (by_force && p.force > highest) {
            highest = p.force;
        }
        if (!counts) {
            continue;
        }
        if (p.type == kSlotComputer) {
            ++computers;
        } else {
            ++humans;
        }
    }
    // Computers alone never make a game: without a counted human the answer is 0.
    return humans == 0 ? 0 : humans + computers;
}

int chat_room_row_count() {
    return chat.row_count;
}

// An index out of range gives a static empty row, so the reference can always be read.
const ChatSlotRow& chat_room_row(int index) {
    static const ChatSlotRow none{};
    return index >= 0 && index < kChatRoomRows ? chat.rows[index] : none;
}

void chat_room_fill_rows() {
    // Cleared before the work, so a change noted while the rows are being filled leads to another
    // refill.
    chat.rows_changed = false;
    chat.filling      = true;
    // A game description without its most players shows all eight seats.
    const int most     = game_settings.places != 0 ? game_settings.places : 8;
    const int slots    = replay_playing || restoring() ? 8 : std::clamp<int>(most, 0, 8);
    int       count    = 0;
    auto      add_slot = [&](int slot) {
        if (count >= kChatRoomRows) {
            return;
        }
        const uint8_t kind = kind_of_slot(player_slots[slot], slot);
        if (kind == kRowEmpty) {
            return;
        }
        // The row is not reset first: take_slot needs its earlier contents to keep a pending
        // change on show.
        take_slot(chat.rows[count++], slot, kind);
    };
    if (uses_map_settings() && !replay_playing) {
        for (int force = 1; force <= 4 && count < kChatRoomRows; ++force) {
            bool has_slot = false;
            for (int s = 0; s < 8; ++s) {
                has_slot |= player_slots[s].force == force && kind_of_slot(player_slots[s], s) != kRowEmpty;
            }
            if (!has_slot) {
                continue;
            }
            // Forces count from 1 and their names from 0. A force without a shown slot gets no
            // header.
            header_row(chat.rows[count++], kRowForceHeader, force, lobby_force_name(force - 1));
            for (int s = 0; s < 8; ++s) {
                if (player_slots[s].force == force) {
                    add_slot(s);
                }
            }
        }
    } else {
        // No slot has force -1, so the first slot of a team game opens with a header. Forces 1, 1,
        // 2, 2 make six rows: a header and two slots, twice.
        int last_force = -1;
        for (int s = 0; s < slots; ++s) {
            if (team_game_now() && player_slots[s].force != last_force && count < kChatRoomRows) {
                last_force = player_slots[s].force;
                header_row(chat.rows[count++], kRowTeamHeader, last_force, team_header_name(last_force));
            }
            add_slot(s);
        }
    }
    // Rows beyond the count are emptied, or an old pending change could come back when the list
    // grows again.
    for (int i = count; i < kChatRoomRows; ++i) {
        chat.rows[i] = ChatSlotRow{};
    }
    chat.row_count = count;
    for (int i = 0; i < kChatRoomRows; ++i) {
        const bool used = i < count;
        show_row(i, used);
        if (used && !header(chat.rows[i])) {
            fill_slot_menu(i);
            fill_race_list(i);
        }
    }
    // fill_slot_menu and show_row may have enabled or shown controls again, so the lock comes
    // after them.
    if (restoring() || chat.rows_disabled) {
        disable_all_rows();
    }
    chat.filling = false;
}

int chat_room_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen: {
                chat.dialog                           = dialog;
                chat.closing                          = false;
                // Indexed by control id minus 1: entry 4 is the host panel, 6 the start button, 7
                // leave, 8 send, 9 the message edit and 10 the message list.
                static const ControlProc handlers[11] = {nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         nullptr,
                                                         &chat_host_button_proc,
                                                         nullptr,
                                                         &chat_host_button_proc,
                                                         &animated_button_plain_proc,
                                                         &animated_button_plain_proc,
                                                         &chat_edit_proc,
                                                         &chat_list_proc};
                glue_slide_in_begin(dialog, kSlides, 5, 0);
                glue_dialog_init(dialog, handlers, 11, nullptr);
                for (int id = 16; id <= 22; ++id) {
                    if (DialogControl* c = dialog_find_control(dialog, id)) {
                        c->flags |= 0x40000000u;
                    }
                }
                // The map preview: a replay, a restored game and a map-settings game show none.
                chat.preview_allowed = false;
                chat.preview_loaded  = false;
                chat.preview_shown   = false;
                if (!replay_playing && !restoring() && !uses_map_settings()) {
                    dialog_set_timer(dialog, kPreviewTimer, 1000, &preview_tick);
                } else {
                    control_hide(dialog_find_control(dialog, kPreviewArea));
                }
                build_rows(dialog);
                break;
            }
            case kUserInit: {
                if (!is_host()) {
                    control_hide(dialog_find_control(dialog, kStartButton));
                    control_hide(dialog_find_control(dialog, kHostPanel));
                }
                show_settings();
                chat_room_hide_countdown();
                update_password_controls();
                glue_dialog_activate(dialog);
                // The listeners go in before the network game begins, so what it reports during
                // that call already reaches the room.
                register_with_network();
                if (begin_network_game() != 0) {
                    chat.polling          = true;
                    // The poll starts only after a successful begin. On failure the dialog closes
                    // with the result that sends glue_chat back to a screen before the lobby.
                    dialog->dialog.update = &chat_room_poll;
                    chat_room_fill_rows();
                } else {
                    dialog_result = kChatLeftReason;
                    dialog_close(dialog);
                }
                break;
            }
            case kUserSlidIn:
                // The slide showed every control it had hidden: the rows, the password and the countdown
                // take their own state again.
                update_password_controls();
                chat_room_hide_countdown();
                chat_room_fill_rows();
                if (!is_host()) {
                    control_hide(dialog_find_control(dialog, kStartButton));
                    control_hide(dialog_find_control(dialog, kHostPanel));
                }
                // Until the panels have slid in, pointing at the preview area shows nothing, even
                // if the map is loaded already.
                chat.preview_allowed = true;
                break;
            case kUserActivate:
                // The pressed control's number arrives in dialog_result; chat_action ignores the
                // numbers it does not know.
                chat_action(dialog_result);
                return 1;
            case kUserDestroy:
                // chat.dialog is cleared last, because free_rows and close_preview find their
                // controls and timers through it.
                dialog->dialog.update = nullptr;
                chat.polling          = false;
                free_rows();
                close_preview();
                close_game_lobby();
                chat.closing = true;
                unregister_from_network();
                for (int id = kSubTypeLabel; id <= kSpeedLabel; ++id) {
                    if (DialogControl* c = dialog_find_control(dialog, id)) {
                        // These labels point at buffers in chat, which the dialog does not own, so
                        // it must not be left with the pointers.
                        c->text = nullptr;
                    }
                }
                if (DialogControl* c = dialog_find_control(dialog, kCountdownNumber)) {
                    c->text = nullptr;
                }
                chat.dialog = nullptr;
                break;
            default:
                break;
        }
    } else if (event->type == kEventMouseMove) {
        preview_pointer(dialog, event);
    } else if (event->type == kEventWheelUp || event->type == kEventWheelDown) {
        if (DialogControl* list = control(kMessageList)) {
            // One line up makes the line above the first visible; one down, the line below the last.
            const int first = list->list.first_visible;
            const int line  = event->type == kEventWheelUp ? first - 1 : first + list->list.visible_lines;
            if (line >= 0 && line < list_box_get_count(list)) {
                list_box_scroll_into_view(list, line);
            }
        }
        return 1;
    }
    return dialog_proc(dialog, event);
}

void glue_chat() {
    // The flags are reset before the dialog exists, so nothing left from an earlier room, such as
    // a reason to leave, acts on this one.
    chat.countdown_one_shot = true;
    chat.rows_changed       = false;
    chat.leave_text         = 0;
    chat.info_changed       = false;
    chat.rows_disabled      = false;
    const int result        = glue_run_screen(kChatRoomFile, "chat room", &chat_room_callback);
    if (result == kChatLeft || result == kChatLeftReason) {
        // Read before the provider may be quit below, as it decides which screen the player
        // returns to.
        const uint32_t provider = get_network_provider();
        glue_screen             = provider == kProviderOnline                        ? 4
                                  : provider == 0x4D444D58 || provider == 0x4D4F444D ? 20
                                                                                     : 10;
        // Leaving the lobby also ends a replay that was about to play, together with the map data
        // loaded for it.
        replay_playing          = false;
        free_replay_map_data();
        // A room match driven by the menus does not go back to a lobby screen: the provider is
        // quit, multiplayer ends, and the screen chosen above is replaced by 0.
        if (room_match_menus.driven) {
            chat_room_left.raise({});
            quit_network_provider();
            glue_multiplayer = 0;
            glue_screen      = 0;
        }
    } else if (result != kChatGameStarts) {
        // Any result other than leaving or a starting game gives screen 0; a starting game leaves
        // glue_screen as it was.
        glue_screen = 0;
    }
    glue_screen_leave();
}
