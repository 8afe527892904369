// The chat room (screen 3 of the menu loop): the lobby of a network game between its creation or joining
// and its start. It shows the game's settings, one row per player slot with the occupant, a menu to change
// the slot and a race list, each player's latency, the players' messages and an edit box to send one. The
// host starts the game; the network layer carries every change as lobby messages, and the screen polls it
// on every pass of its modal run.
#pragma once

#include <cstddef>
#include <cstdint>

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kChatRoomFile = "rez\\gluChat.bin";
inline constexpr int         kChatRoomRows = 12;
// The messages the list keeps.
inline constexpr int kChatRoomLines = 64;
// The dialog's results: the game starts, the player left, the lobby left for a reason.
inline constexpr int16_t kChatGameStarts = 556;
inline constexpr int16_t kChatLeft       = 8;
inline constexpr int16_t kChatLeftReason = 557;

// Row kinds.
enum : uint8_t {
    kRowEmpty       = 0,
    kRowTeamHeader  = 1,
    kRowForceHeader = 2,
    kRowHuman       = 4,
    kRowOwn         = 5,
    kRowComputer    = 6,
    kRowOpen        = 8,
    kRowClosed      = 9,
};

// One slot row, bound to four controls from id 30 + 4 × row: its label, slot menu, race list and latency
// mark.
struct ChatSlotRow {
    uint8_t  kind          = kRowEmpty;
    uint8_t  previous_kind = kRowEmpty;
    char     name[65]      = {};
    uint8_t  slot          = 0;
    uint32_t network_id    = 0xFFFFFFFF;
    uint8_t  force         = 0;
    uint8_t  race          = 0;
    bool     kind_pending  = false;
    bool     force_pending = false;
    bool     race_pending  = false;
    int32_t  deadline      = 0;
    uint8_t  pending_race  = 0;
    uint8_t  race_before   = 0;
    uint32_t latency       = 0;
    int      latency_bars  = 0;  // copies of the latency frame shown
    int      latency_frame = 0;
    bool     stats_asked   = false;
    bool     stats_answer  = false;
    // The slot menu's items: the item numbers (0..13) in the order shown.
    uint8_t menu_items[13] = {};
    int     menu_count     = 0;
};

void glue_chat();
int  chat_room_callback(DialogControl* dialog, DialogEvent* event);
// The room's control handlers: the Start button and the host-only panel, the message box, the message
// list, and the labels of the slot rows (their headers change teams and forces).
int chat_host_button_proc(DialogControl* c, DialogEvent* event);
int chat_edit_proc(DialogControl* c, DialogEvent* event);
int chat_list_proc(DialogControl* c, DialogEvent* event);
int chat_label_proc(DialogControl* c, DialogEvent* event);

// --- what the network layer calls ---
// chat_room_add_message: sender a network id 0..7 (the own id gives an own line), 8 a system line, -1 a
// system line of the second style; any other sender is ignored.
// chat_map_size_text: the room's map size line from the map size text: formatted with the width and the
// height when it asks for those (as the map list shows it), else the text as a caption with "WxH" after it;
// a text asking for anything else (a crafted one) is a caption too.
void chat_map_size_text(char* out, size_t room, const char* text, int width, int height);
void chat_room_add_message(int sender, const char* text);
// chat_room_add_line: style 0 own, 1 another player, 2 and 3 system.
void chat_room_add_line(const char* text, int style);
// chat_room_press: a button's action as if pressed (7 start, 8 leave, 9 send, 557 leave quietly); false
// unless the chat room is open with its poll running.
bool chat_room_press(int code);
// chat_room_set_leave_reason: the lobby_refused of the network layer: the lobby closes with the reason's
// text.
void chat_room_set_leave_reason(int reason);
void chat_room_rows_changed();
void chat_room_info_changed();
void chat_room_set_download(int player, int percent);
void chat_room_disable_rows();
void chat_room_countdown(int seconds);
void chat_room_hide_countdown();
// team_move_allowed: false only in a team game's lobby (state 4) when the two slots are in different forces
// and the player is its force's only one.
bool team_move_allowed(int slot, int target);
bool slot_change_allowed(int slot);
int  chat_room_start_count();
// The league fields: null while their first byte is 0 (nothing of this program sets a league).
const char* league_name();
const char* league_result_text();

// --- for the screen's own routines and tests ---
// leave_reason_text: the glue string of a leave reason.
int leave_reason_text(int reason);
// latency_mark: how many copies of which frame of the row picture show a latency (0 copies below 200 ms).
void               latency_mark(uint32_t latency, int* copies, int* frame);
void               chat_room_fill_rows();
int                chat_room_row_count();
const ChatSlotRow& chat_room_row(int index);
int                chat_room_download(int player);
// The leave reason's glue string once set, 0 when none.
int chat_room_leave_text();
