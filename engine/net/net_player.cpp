/*
 * Keeps the table of network ids and turns provider events into lobby or game changes. A departure
 * takes two steps: the leave event only stores a reason, and a later update pass hands it to the
 * lobby or in-game handler according to the program state. Both handlers mark the id as left but
 * keep its name, which the departure line still needs. The drop decision and the list of waited
 * players both read the turn flags, which the wait loop refills through receive_turns on each
 * pass. Table, pending reasons, vote and wait state are plain file-wide variables without a lock.
 */
#include "net/net_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/Teams.h"
#include "base/game_flags.h"
#include "base/game_random.h"
#include "base/input_events.h"
#include "base/network_texts.h"
#include "base/player_messages.h"
#include "base/program_state.h"
#include "map/mapload.h"
#include "net/CommandExec.h"
#include "net/NetTurns.h"
#include "net/game_settings.h"
#include "net/net_chat.h"
#include "net/net_events.h"
#include "net/net_glue.h"
#include "net/net_lobby.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "net/seating.h"
#include "platform/clock.h"
#include "port/base/port_error.h"
#include "svc/svc_missing.h"
#include "units/core/CUnitSelect.h"

namespace {

constexpr int      kStateInGame   = 3;
constexpr int      kStateMenus    = 4;
constexpr uint32_t kLeaveQuit     = 3;
constexpr uint32_t kRefuseJoin    = 4;
constexpr int      kTextLeft      = 75;
constexpr int      kTextDropped   = 76;
constexpr int      kSystemLineMs  = 10000;
constexpr uint8_t  kCmdPlayerLeft = 0x57;
constexpr int      kWaitSeconds   = 45;
constexpr uint64_t kWaitTickMs    = 1000;
constexpr uint32_t kWaitNapMs     = 5;
// One past the last seat, so the range test s >= kNetPlayers in lobby_player_left also catches an
// id without a seat.
constexpr uint8_t  kNoSeat        = 8;
// Must stay equal to the size of NetPlayer::name: set_net_player and handle_player_left copy whole
// names between buffers of the two sizes with memcpy.
constexpr size_t   kNameRoom      = 25;
constexpr int      kLobbyScreen   = 3;
constexpr int      kCreatorLeft   = 3;

NetPlayer players[kNetPlayers];
// Leave reason per network id, where 0 means that no departure is waiting. A real reason is
// therefore never stored as 0.
uint32_t  pending[kNetPlayers] = {};
// Set per network id, not per seat, and only when a drop also marked a slot for defeat. It stays
// set until reset_drop_vote.
uint8_t   dropped[kNetPlayers] = {};
uint8_t   vote                 = 0;

// The countdown inside view outlives the wait, because the next wait derives its starting value
// from it. ended_ms means something only once ended_once is set.
struct WaitState {
    NetWaitView view;
    bool        cancelled  = false;
    bool        ended_once = false;
    uint64_t    ended_ms   = 0;
    NetWaitPump pump       = nullptr;
};
WaitState wait;

bool valid_id(int id) {
    return id >= 0 && id < kNetPlayers;
}

const char* text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// The provider's name for an id, or nothing when it has none.
bool provider_name(int id, char* out) {
    char name[128] = {};
    if (!netapi_player_name(static_cast<uint32_t>(id), name, sizeof name)) {
        return false;
    }
    // Cuts a longer provider name to 24 characters and the terminator.
    std::snprintf(out, kNameRoom, "%s", name);
    return true;
}

bool team_game() {
    return multiplayer_game && is_team_game();
}

// The present humans of a force: seats 0..7 of the force whose network player is still in the game.
int count_active_humans_in_force(int force) {
    int n = 0;
    for (int s = 0; s < kNetPlayers; ++s) {
        const PlayerSlot* slot = get_player_slot(player_slots, s);
        if (slot != nullptr && force_of_slot(s) == force && is_human_type(slot->type) &&
            is_net_player_active(slot->network_id)) {
            ++n;
        }
    }
    return n;
}

// The classic C library generator, only for the order the waiting dialog lists names in.
struct ClassicRand {
    // The state wraps modulo 2^32, and bits 16 to 30 form the result, giving 0..32767. From state
    // 1 the next state is 2745024 and the result 41.
    uint32_t state;
    int      next() {
             state = state * 214013u + 2531011u;
             return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

uint64_t now_ms() {
    return plat::tick_count_ms();
}

}  // namespace

void clear_net_players() {
    for (NetPlayer& p : players) {
        p = NetPlayer{};
    }
}

void clear_network_player_table() {
    clear_net_players();
}

// An id the provider has no name for leaves its entry as it was, so an entry becomes present only
// together with a name.
void set_net_player(int id, uint16_t flags, uint16_t value, uint16_t version) {
    if (!valid_id(id)) {
        return;
    }
    // Zero-filled, so the fixed-size copy below stores no uninitialised bytes behind a short name.
    char name[kNameRoom] = {};
    if (!provider_name(id, name)) {
        return;
    }
    NetPlayer& p = players[id];
    p.state      = 1;
    p.flags      = flags;
    p.value      = value;
    p.version    = version;
    std::memcpy(p.name, name, sizeof p.name);
}

// Changes only the state. Name, flags and versions remain readable until the entry is set again or
// the table is cleared.
void mark_net_player_left(int id) {
    if (valid_id(id)) {
        players[id].state = 2;
    }
}

bool is_net_player_active(int id) {
    return valid_id(id) && players[id].state == 1;
}

bool net_player_exists(int id) {
    char name[kNameRoom];
    return valid_id(id) && provider_name(id, name);
}

// An inactive or invalid id still writes 0 to out, so out must never be null. get_net_player_info
// differs: it leaves its outputs untouched on failure.
bool get_net_player_flags(int id, uint16_t* out) {
    const bool active = is_net_player_active(id);
    *out              = active ? players[id].flags : 0;
    return active;
}

void set_net_player_flags(int id, uint16_t flags) {
    if (valid_id(id)) {
        players[id].flags = flags;
    }
}

bool get_net_player_info(int id, uint16_t* flags, uint16_t* value, uint16_t* version) {
    if (!is_net_player_active(id)) {
        return false;
    }
    *flags   = players[id].flags;
    *value   = players[id].value;
    *version = players[id].version;
    return true;
}

// Also answers for players who have left. The pointer leads into the table, so its text changes
// when the entry is refilled or cleared.
const char* net_player_name(int id) {
    return valid_id(id) && players[id].state != 0 ? players[id].name : nullptr;
}

// An invalid id yields a shared empty entry with state 0, so callers can read the result without a
// check.
const NetPlayer& net_player(int id) {
    static const NetPlayer none;
    return valid_id(id) ? players[id] : none;
}

int lowest_active_player() {
    if (!multiplayer_game) {
        return static_cast<int>(local_network_id);
    }
    for (int id = 0; id < kNetPlayers; ++id) {
        if (players[id].state == 1) {
            return id;
        }
    }
    return kNetPlayers;
}

bool is_lowest_active_player() {
    return !multiplayer_game || lowest_active_player() == static_cast<int>(local_network_id);
}

int32_t lowest_active_network_id() {
    const int id = lowest_active_player();
    return id < kNetPlayers ? id : -1;
}

bool network_player_active(int32_t network_id) {
    return is_net_player_active(network_id);
}

void set_network_player_status_bit(int32_t network_id, int bit, bool on) {
    if (!valid_id(network_id) || bit < 0 || bit > 15) {
        return;
    }
    // Bit 3, for example, gives mask 0x0008, which is or-ed in or cleared while the other fifteen
    // bits stay. The entry's state is not consulted.
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    players[network_id].flags =
        static_cast<uint16_t>(on ? players[network_id].flags | mask : players[network_id].flags & ~mask);
}

// Only the game creator in the menus gets as far as accepting a joiner. The table entry is not
// filled here; acceptance raises an event and sends the newcomer the game's data.
void on_player_joined(const NetEvent* event) {
    if (event == nullptr || event->player >= kNetPlayers) {
        return;
    }
    const int id = static_cast<int>(event->player);
    // Ids are reused, so a reason left from the previous holder must go, or the next update would
    // remove the newcomer.
    pending[id]  = 0;
    if (program_state != kStateMenus) {
        // Nobody joins a game under way.
        netapi_remove_player(event->player, kLeaveQuit);
        if (program_state == kStateInGame) {
            player_message_given.raise(
                {.kind = PlayerMessageGiven::Kind::chat, .text = "", .player = -1, .show_in_replay = false});
        }
        return;
    }
    if (!is_game_creator()) {
        return;
    }
    if (get_lobby_state() != 4) {
        refuse_join(id, kRefuseJoin);
        return;
    }
    if (id == 0) {
        lobby_refused_status(kRefuseJoin);
        return;
    }
    char name[kNameRoom] = {};
    if (provider_name(id, name) && is_removed_name(name)) {
        refuse_join(id, kRefuseRemoved);
        return;
    }
    lobby_join_accepted.raise({id});
    if (uses_map_settings()) {
        send_force_names(id);
    }
    send_game_info(id);
}

void on_player_left(const NetEvent* event) {
    if (event == nullptr || event->player >= kNetPlayers) {
        return;
    }
    uint32_t reason = 0;
    if (event->data != nullptr && event->length >= 4) {
        // Copied bytewise because the event data carries no promise of alignment for a 32-bit
        // read.
        std::memcpy(&reason, event->data, 4);
    }
    // A missing, short or zero reason becomes kLeaveQuit, since a stored 0 would make
    // update_net_players skip the departure.
    pending[event->player] = reason != 0 ? reason : kLeaveQuit;
}

void clear_pending_leaves() {
    std::fill(std::begin(pending), std::end(pending), 0u);
}

uint32_t pending_leave(int id) {
    return valid_id(id) ? pending[id] : 0;
}

void update_net_players() {
    if (!multiplayer_game) {
        return;
    }
    for (int id = 0; id < kNetPlayers; ++id) {
        const uint32_t reason = pending[id];
        if (reason == 0) {
            continue;
        }
        if (program_state == kStateMenus) {
            lobby_player_left(id, reason);
        } else if (program_state == kStateInGame) {
            handle_player_left(id, 0, reason);
        }
        // Cleared in every program state, so a departure met outside the menus and a running game
        // is forgotten without being handled.
        pending[id] = 0;
    }
}

void lobby_player_left(int id, uint32_t reason) {
    char name[kNameRoom] = {};
    // Taken before the event is raised, so the chat line does not depend on what listeners do to
    // the table. The last byte stays 0 and ends the text.
    std::memcpy(name, players[id].name, sizeof name - 1);
    mark_net_player_left(id);
    player_left_lobby.raise({id});
    const int  s        = net_acting_slot[id];
    const bool on_lobby = glue_screen == kLobbyScreen;
    // A player without a seat leaves nothing to free and gets no chat line; only id 0 still ends
    // the lobby.
    if (s >= kNetPlayers) {
        if (id == 0) {
            lobby_refused_status(kCreatorLeft);
        }
        return;
    }
    if (on_lobby && id == 0) {
        // The creator left: the lobby is over, and the chat room closes with that reason.
        lobby_refused_status(kCreatorLeft);
        return;
    }
    char line[128];
    format_named_line(line, sizeof line,
                      text_or_empty(get_network_text(reason == kNetLeaveDropped ? kTextDropped : kTextLeft)),
                      name);
    chat_room_system_line(line);
    // The seat becomes the map's again, keeping its race and force, and a computer or closed seat its type.
    const PlayerSlot kept = player_slots[s];
    // kept is a copy by value, so race, force and type survive the reset and can be put back.
    PlayerSlot*      seat = reset_slot_from_map(s);
    seat->race            = kept.race;
    seat->force           = kept.force;
    if (kept.type == kSlotComputer || kept.type == kSlotClosed) {
        seat->type = kept.type;
    }
    net_acting_slot[id] = kNoSeat;
    if (on_lobby) {
        refresh_lobby_screen();
        if (game_settings.save_request != 0) {
            lobby_slot_map[s] = kNoSeat;
        }
        if (is_game_creator()) {
            update_game_mode_full();
        }
    }
}

// Both paths work out a name and a slot to defeat, then share the message and event at the end.
// marked stays -1 when a team's force still has a human present, and then only the message
// appears.
void handle_player_left(int32_t id, int slot, uint32_t reason) {
    char name[kNameRoom] = {};
    int  marked          = -1;
    if (id >= 0) {
        if (!valid_id(id)) {
            return;
        }
        const int acting = net_acting_slot[id];
        // In a team game the player's own seat differs in role from the slot it acts for: the own
        // seat finds the force and the selection to clear, the acting slot is what gets defeated.
        const int p      = team_game() ? net_own_seat[id] : acting;
        // Has to come before the count of active humans below, or the leaver would count as
        // present and its force would never be defeated.
        mark_net_player_left(id);
        // The departure goes into the recorded stream as the player's own command, so a replay repeats it.
        const uint8_t command[2] = {kCmdPlayerLeft, static_cast<uint8_t>(reason)};
        // The recorder must see the leaver's context, not the local one, so the context is
        // switched for this one command and restored at once. A drop, 0x40000006, is recorded as
        // the bytes 0x57 0x06.
        set_acting_context(acting, net_own_seat[id], id);
        record_command(command, 2);
        restore_local_context();
        std::memcpy(name, players[id].name, sizeof name);
        if (!team_game()) {
            marked = p;
        } else if (count_active_humans_in_force(force_of_slot(p)) == 0) {
            marked = acting;
        }
        if (reason == kNetLeaveDropped && marked >= 0) {
            dropped[id] = 1;
        }
        const PlayerSlot* seat = get_player_slot(player_slots, p);
        if (seat != nullptr) {
            clear_player_selection(p);
        }
    } else {
        const PlayerSlot* entry = get_player_slot(player_slots, slot);
        if (entry == nullptr) {
            return;
        }
        std::snprintf(name, sizeof name, "%s", entry->name);
        if (!team_game()) {
            marked = slot;
        } else if (count_active_humans_in_force(entry->force) == 0) {
            // A replay marks the slot numbered as the force, as the recorded games expect.
            marked = entry->force;
        }
    }
    char line[128];
    format_named_line(line, sizeof line,
                      text_or_empty(get_network_text(reason == kNetLeaveDropped ? kTextDropped : kTextLeft)),
                      name);
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::system, .text = line, .ms = static_cast<uint32_t>(kSystemLineMs)});
    if (marked >= 0) {
        if (reason == kNetLeaveDropped) {
            net_player_left.raise({marked, NetPlayerLeft::Reason::dropped});
        } else {
            net_player_left.raise({marked, NetPlayerLeft::Reason::quit});
        }
    }
    if (id >= 0) {
        get_network_player_count();
    }
}

// Asks the provider to remove the player and, in a running game, shows the text. The table entry
// stays present until a departure for that id is handled.
void kick_network_player(int id, const char* text, uint32_t reason) {
    if (id < 0 || id > 7) {
        return;
    }
    netapi_remove_player(static_cast<uint32_t>(id), reason);
    if (program_state == kStateInGame) {
        player_message_given.raise({.kind           = PlayerMessageGiven::Kind::chat,
                                    .text           = text_or_empty(text),
                                    .player         = -1,
                                    .show_in_replay = false});
    }
}

// With 5 present and 2 holding, 3 respond and the 2 are kicked without touching the vote. With 4
// present and 2 holding the vote becomes 1 and the 2 are still kicked. With 3 present and 2
// holding only 1 responds, so the vote becomes 2 and the kick loop is skipped.
void drop_unsynced_players() {
    int present = 0;
    int holding = 0;
    for (uint32_t f : turn_flags) {
        if ((f & kNetPlayerActive) != 0) {
            ++present;
            if ((f & kNetPlayerResponsive) == 0) {
                ++holding;
            }
        }
    }
    const int responsive = present - holding;
    if (responsive == holding) {
        vote = 1;
    } else if (responsive < holding) {
        vote = 2;
        netapi_drop_player(kNetLeaveDropped);
        return;
    }
    for (int id = 0; id < kNetPlayers; ++id) {
        if ((turn_flags[id] & kNetPlayerActive) != 0 && (turn_flags[id] & kNetPlayerResponsive) == 0) {
            kick_network_player(id, nullptr, kNetLeaveDropped);
        }
    }
}

bool lost_drop_vote() {
    return vote == 2;
}

int drop_vote() {
    return vote;
}

void reset_drop_vote() {
    vote = 0;
    std::fill(std::begin(dropped), std::end(dropped), uint8_t{0});
}

uint8_t* net_dropped_bytes() {
    return dropped;
}

uint8_t* net_drop_vote_byte() {
    return &vote;
}

bool player_was_dropped(int id) {
    return valid_id(id) && dropped[id] != 0;
}

const NetWaitView& net_wait_view() {
    return wait.view;
}

void set_wait_dialog_pump(NetWaitPump pump) {
    wait.pump = pump;
}

void wait_dialog_drop() {
    if (wait.view.waiting && wait.view.drop_enabled) {
        drop_unsynced_players();
    }
}

// Only sets a flag. The wait loop tests it at the top of its next pass, so the current pass still
// runs to its end.
void wait_dialog_cancel() {
    wait.cancelled = true;
}

void list_waited_players() {
    int remaining[kNetPlayers];
    int n = 0;
    for (int seat = 0; seat < kNetPlayers; ++seat) {
        const PlayerSlot* slot = get_player_slot(player_slots, seat);
        if (slot == nullptr || !is_human_type(slot->type) || !valid_id(slot->network_id)) {
            continue;
        }
        const uint32_t f = turn_flags[slot->network_id];
        // True only when the active bit is set and the turn bit is clear: the player is present
        // but its turn has not come.
        if ((f & (kNetPlayerActive | kNetPlayerTurn)) == kNetPlayerActive) {
            // In a team game, forces 1 to 4 are listed by their leader's seat instead of the seat
            // being looked at.
            remaining[n++] = team_game() && force_of_slot(seat) >= 1 && force_of_slot(seat) <= 4
                                 ? team_leader_of(force_of_slot(seat))
                                 : seat;
        }
    }
    // Seeded afresh on each call, so the names keep their order from pass to pass as long as the
    // same players are awaited.
    ClassicRand rand{static_cast<uint32_t>(get_game_seed())};
    wait.view.seat_count = n;
    // Bounded by seat_count because n shrinks with each pick; n is therefore at least 1 at the
    // modulo.
    for (int i = 0; i < wait.view.seat_count; ++i) {
        const int pick     = rand.next() % n;
        wait.view.seats[i] = remaining[pick];
        // The last entry fills the gap. From {2, 5, 7} a pick of 0 lists 2 and leaves {7, 5} for
        // the next round.
        remaining[pick]    = remaining[--n];
    }
}

void set_last_wait_end(uint64_t ms) {
    wait.ended_once = true;
    wait.ended_ms   = ms;
}

bool wait_for_players() {
    // The pump and the event listeners run inside the loop, so a nested call is possible; it
    // returns false at once and leaves the running wait alone.
    if (wait.view.waiting) {
        return false;
    }
    const uint64_t start = now_ms();
    int            count = kWaitSeconds;
    if (wait.ended_once && start - wait.ended_ms <= kNetWaitMemoryMs) {
        // Reads the old countdown, so it must run before the view is reset below. A wait that
        // ended with 30 left makes this one start at 28; one that ended with 1 left starts at 0,
        // with the drop enabled immediately.
        count = std::clamp(wait.view.countdown - 2, 0, kWaitSeconds);
    }
    wait.view              = NetWaitView{};
    wait.view.waiting      = true;
    wait.view.countdown    = count;
    wait.view.drop_enabled = count == 0;
    wait.cancelled         = false;
    std::snprintf(wait.view.timer_text, sizeof wait.view.timer_text, "%d:%02d", count / 60, count % 60);
    players_waited.raise({PlayersWaited::Stage::begins});
    uint64_t tick = start;
    while (!turns_ready && !wait.cancelled && glue_screen != kErrorReturnScreen) {
        poll_network_messages();
        if (receive_turns(0, 8, turn_buffers, turn_lengths, turn_flags)) {
            // Turns that arrive end the wait before the pump, the list and the countdown run
            // again, and last_turn_time restarts from this moment.
            turns_ready    = true;
            last_turn_time = static_cast<uint32_t>(now_ms());
            break;
        }
        if (wait.pump != nullptr) {
            wait.pump();
        }
        window_messages_awaited.raise({.rest_while_inactive = false});
        list_waited_players();
        const uint64_t now = now_ms();
        if (now - tick >= kWaitTickMs) {
            // Advances by a fixed second rather than to now, so the remainder is not lost. After a
            // stall of 3,500 ms this pass and the next two each count one second, and 500 ms carry
            // over.
            tick += kWaitTickMs;
            wait.view.countdown = std::max(wait.view.countdown - 1, 0);
            std::snprintf(wait.view.timer_text, sizeof wait.view.timer_text, "%d:%02d",
                          wait.view.countdown / 60, wait.view.countdown % 60);
            wait.view.drop_enabled = wait.view.countdown == 0;
        }
        players_waited.raise({PlayersWaited::Stage::passes});
        plat::sleep_ms(kWaitNapMs);
    }
    // Raised while waiting is still true, so a listener that starts another wait from here is
    // turned away.
    players_waited.raise({PlayersWaited::Stage::ends});
    wait.view.waiting = false;
    wait.ended_once   = true;
    // Recorded for cancelled waits as well, so cancelling does not give the next wait a full
    // countdown.
    wait.ended_ms     = now_ms();
    return turns_ready;
}
