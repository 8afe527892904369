// The network players: the engine's table of the up to eight players of a network game, numbered by the
// provider 0..7 (network ids), what happens when one joins or leaves, the removal of players that hold the
// game up or fall out of step, and the wait for players whose turns stop arriving.
//
// A departure in a running game becomes a defeat of the right slot (a drop or a quit), recorded as command
// 0x57 so that a replay repeats it; the drop decision counts who still answers and, when this copy is on
// the smaller side, lets it go on alone. All of it runs on the main thread inside the turn and menu loops.
#pragma once

#include <cstdint>

struct NetEvent;

inline constexpr uint32_t kNetLeaveDropped = 0x40000006;
inline constexpr int      kNetPlayers      = 8;

struct NetPlayer {
    uint8_t  state    = 0;  // 0 none, 1 present, 2 left
    uint16_t flags    = 0;
    uint16_t value    = 0;
    uint16_t version  = 0;
    char     name[25] = {};
};

// --- the table ---
void             clear_net_players();
void             set_net_player(int id, uint16_t flags, uint16_t value, uint16_t version);
void             mark_net_player_left(int id);
bool             is_net_player_active(int id);
bool             net_player_exists(int id);
bool             get_net_player_flags(int id, uint16_t* out);
void             set_net_player_flags(int id, uint16_t flags);
bool             get_net_player_info(int id, uint16_t* flags, uint16_t* value, uint16_t* version);
const char*      net_player_name(int id);
const NetPlayer& net_player(int id);

// The lowest present id (8 when none) in multiplayer, the local network id otherwise; whether this copy is
// that one (always outside multiplayer): only one copy acts for all.
int  lowest_active_player();
bool is_lowest_active_player();
// The lowest present network id, -1 when none.
int32_t lowest_active_network_id();
bool    network_player_active(int32_t network_id);
void    set_network_player_status_bit(int32_t network_id, int bit, bool on);
void    clear_network_player_table();

// --- arrivals and departures ---
void     on_player_joined(const NetEvent* event);
void     on_player_left(const NetEvent* event);
void     clear_pending_leaves();
uint32_t pending_leave(int id);

/*
==========
update_net_players

After every successful receipt of turns (with the synced random generator on): each pending departure is
handled, in the menus as a freed seat, in a running game by handle_player_left, and then forgotten.
==========
*/
void update_net_players();
// lobby_player_left: a departure in the menus: the map transfer and the file lists forget the player; the
// creator's departure ends the lobby (status 3); any other frees the seat (the map's again, keeping its race
// and force), puts a chat line into the chat room and redraws it.
void lobby_player_left(int id, uint32_t reason);

/*
==========
handle_player_left

A departure in a running game. Live (id 0..7): the player is marked left, command 0x57 with the reason's
low byte is recorded as its own, a system line names it (network text 76 for a drop, 75 otherwise) and the
slot it played is dropped or quits, unless in a team game its force still has a human present. From a
replay (id -1) the name and force come from the slot table entry `slot`.
==========
*/
void handle_player_left(int32_t id, int slot, uint32_t reason);

// --- removing players ---
void kick_network_player(int id, const char* text, uint32_t reason);

/*
==========
drop_unsynced_players

The drop decision over the last turn flags: h players present but not responsive, r responsive ones. A tie
records drop vote 1; fewer responsive than not lets this copy drop every other player (drop vote 2) and
stop; otherwise each unresponsive player is removed with reason 0x40000006.
==========
*/
void drop_unsynced_players();
bool lost_drop_vote();
int  drop_vote();
void reset_drop_vote();
bool player_was_dropped(int id);
// What a saved game keeps of the drop decision: the eight dropped bytes and the vote (0..2), read and
// written in place by the game-state block.
uint8_t*                 net_dropped_bytes();
uint8_t*                 net_drop_vote_byte();
inline constexpr uint8_t kNetDropVoteMost = 2;

// --- waiting for players ---
// What the waiting dialog shows: the seconds left, whether its drop button is enabled, and the seats of the
// players whose turns are awaited in the order they are listed.
struct NetWaitView {
    bool waiting      = false;
    int  countdown    = 0;
    bool drop_enabled = false;
    int  seats[kNetPlayers];
    int  seat_count     = 0;
    char timer_text[16] = {};
};
const NetWaitView& net_wait_view();

/*
==========
wait_for_players

Opened by the turn layer after 2,500 ms without turns while the game runs: keeps receiving until every
turn is in or the wait is cancelled, counting down from 45 s (2 s less than the last wait when that ended
within 120 s) and enabling the drop once the count reaches 0. Whether the turns arrived.
==========
*/
bool wait_for_players();
// A wait that ended no more than this long ago makes the next one start lower.
inline constexpr uint64_t kNetWaitMemoryMs = 120000;
// set_last_wait_end: when the last wait ended (the game clock's start sets it a memory's length back).
void set_last_wait_end(uint64_t ms);
// The window's side of the waiting dialog: called once per pass of the wait, where the dialog's messages are
// handled (null: none). Its buttons: the drop, which acts only while enabled, and the cancel.
using NetWaitPump = void (*)();
void set_wait_dialog_pump(NetWaitPump pump);
void wait_dialog_drop();
void wait_dialog_cancel();
// The waited players' seats, shuffled with the classic generator seeded with the game seed.
void list_waited_players();
