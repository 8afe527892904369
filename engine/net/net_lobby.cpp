/*
 * Runs a network game's lobby from its opening until the start countdown ends. Outgoing requests
 * wait in buffers of the shared `lobby` object, send_lobby_messages drains them into the turn, and
 * process_lobby_turns hands the received turns to handle_lobby_turn, which calls one handler per
 * message. Requests about seats and races take effect on the creator's copy alone, which changes
 * player_slots and queues slot messages that the other copies apply. Game info, force names,
 * refusals and map pieces travel outside the turns through handle_lobby_message. The number in
 * lobby.state gates most handlers, so steps must come in order: open, join, countdown, start
 * message.
 */
#include "net/net_lobby.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ai/Teams.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "net/CommandExec.h"
#include "net/NetTurns.h"
#include "net/PlayerResults.h"
#include "net/TurnBuffer.h"
#include "net/fd_user.h"
#include "net/game_settings.h"
#include "net/net_chat.h"
#include "net/net_events.h"
#include "net/net_glue.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/net_start.h"
#include "net/netapi.h"
#include "net/replay_header.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "port/base/port_log.h"
#include "world/map_state.h"

namespace {

const PortLogChannel kLobbyLog = {"vantrell_net.log", kLogFresh, ""};

constexpr int      kSlots              = 8;
constexpr int      kCreator            = 0;
// Stands for "no player" in the one-byte id field of a slot message; on_slot turns it back into
// -1.
constexpr uint8_t  kNoNetworkId        = 255;
// One past the last slot, so a slot map entry is valid from 0 to 8 and 8 means the slot has no
// entry.
constexpr uint8_t  kNoLobbySlot        = 8;
// In a race message this value means "the sender's own slot"; the creator resolves it through
// net_acting_slot in on_race.
constexpr uint8_t  kOwnSlot            = 8;
constexpr size_t   kNameRoom           = 25;
constexpr size_t   kForceNameRoom      = 30;
constexpr int      kTextJoined         = 74;
constexpr int      kGameErrorSlots     = 96;
constexpr int      kNetErrorMode       = 81;
constexpr uint32_t kModeFull           = 2;
constexpr int      kSmallestCountdown  = 24;
constexpr int      kStartMessageLength = 13;  // the id, the seed, the slot map
constexpr uint32_t kLeaveAfterRefusal  = 3;

// Each turn-carried kind's length; 0 for an opcode that is not a lobby message.
int message_length(uint8_t op) {
    // Lengths include the opcode byte. They must match what the queue functions build, because
    // handle_lobby_turn finds the next message only by adding this length; a wrong value here
    // would misread the rest of the turn.
    switch (op) {
        case kLobbyKeepAlive:
        case kLobbyStart:
        case kLobbyReady:
        case kLobbyDropPassword:
            return 1;
        case kLobbyNoEffectA:
        case kLobbyNoEffectB:
        case kLobbyProgress:
        case kLobbyTeam:
        case kLobbyForce:
            return 2;
        case kLobbyRace:
        case kLobbySlotState:
        case kLobbySwap:
            return 3;
        case kLobbySlot:
            return 6;
        case kLobbyNetPlayer:
            return 8;
        case kLobbyStartMessage:
            return kStartMessageLength;
        case kLobbyJoinRequest:
            return 18;
        default:
            return 0;
    }
}

// The single-buffer kinds in the order the flush puts them into the turn (the join request last).
constexpr uint8_t kFlushOrder[] = {kLobbyStart,        kLobbyProgress,   kLobbyRace, kLobbyTeam,
                                   kLobbyForce,        kLobbySlotState,  kLobbySwap, kLobbyStartMessage,
                                   kLobbyDropPassword, kLobbyJoinRequest};

using Buffer = std::vector<uint8_t>;

struct Lobby {
    // State 2 is an opened lobby, 3 awaits the own seat, 4 is seated, 5 and 6 count down, 7 has
    // the creator's start message pending, 8 waits for that message, and 9 is the end of the
    // countdown.
    int state     = 0;
    int countdown = 0;
    // Pending buffers: one per single kind (indexed by opcode), one per slot and per network id.
    Buffer                   single[256];
    Buffer                   slot_messages[kSlots];
    Buffer                   player_messages[kSlots];
    // The last percent queued, so that repeats are not sent; 255 stands for none yet.
    uint8_t                  last_percent = 255;
    std::vector<std::string> removed;
    // For each lobby slot, the slot number carried by the start message. A restored game fills it
    // as players join, and 8 marks an unused entry.
    uint8_t                  slot_map[kSlots]               = {8, 8, 8, 8, 8, 8, 8, 8};
    // Indexed by network id, not by lobby slot.
    uint8_t                  ready[kSlots]                  = {};
    char                     force_names[4][kForceNameRoom] = {};
    uint16_t                 game_value                     = 0;
    uint8_t                  kept_types[12]                 = {};
    uint8_t                  map_forces[12]                 = {};
    uint8_t                  leaders[8]                     = {};
};
Lobby lobby;

// Low byte first, with higher bits dropped; get16 and get32 read the same order on any machine.
// For example, put32 of 0x11223344 appends 44 33 22 11.
void put16(Buffer& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Buffer& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(get16(p)) | static_cast<uint32_t>(get16(p + 2)) << 16;
}

}  // namespace

void lobby_refused_status(int code) {
    // A missing listener is only logged; the event is raised either way.
    if (lobby_status_reported.listener_at(LobbyStatusReportedPlace::lobby_screen) == nullptr) {
        // Only the lobby screen reads the status, and it starts clear whenever that screen opens.
        log_printf(kLobbyLog, "lobby status %d came with no lobby screen open: nothing reads it", code);
    }
    lobby_status_reported.raise({code});
}

void refresh_lobby_screen() {
    lobby_updated.raise({});
}

void show_lobby_countdown(int seconds) {
    start_countdown_changed.raise({true, seconds});
}

void hide_lobby_countdown() {
    start_countdown_changed.raise({false, 0});
}

bool lobby_transfer_progress(int* percent) {
    *percent = 0;
    // The output is zeroed beforehand, so the caller reads 0 even if the transfer code writes
    // nothing.
    return map_transfer_progress(percent);
}

void clear_lobby_ready() {
    std::fill(std::begin(lobby.ready), std::end(lobby.ready), uint8_t{0});
}

void start_lobby_turns() {
    // The time is set before sending, so the turn interval counts from the lobby's first turn.
    last_turn_time = static_cast<uint32_t>(plat::tick_count_ms());
    send_turns();
}

namespace {

void screen_refused(int code) {
    lobby_refused_status(code);
}
void screen_refresh() {
    refresh_lobby_screen();
}

bool creator_copy() {
    return is_game_creator();
}

bool fixed_slots() {
    return uses_map_settings();
}

bool restoring() {
    return game_settings.save_request != 0;
}

void send_message(int target, const Buffer& b) {
    send_network_message(target, b.data(), static_cast<int>(b.size()));
}

void copy_name(char* out, const char* name) {
    // The whole field is zeroed and at most 24 bytes are copied, so the name stays terminated
    // however long the source is; a null name gives an empty one.
    std::memset(out, 0, kNameRoom);
    if (name != nullptr) {
        std::memcpy(out, name, strnlen(name, kNameRoom - 1));
    }
}

// The open seats the game's full flag follows.
void set_game_mode_full(int open_seats) {
    uint32_t mode   = 0;
    uint32_t length = 0;
    if (!netapi_game_info(4, &mode, sizeof mode, &length)) {
        report_network_error(kNetErrorMode, "net_misc", 110, true);
        return;
    }
    // Only the full bit changes and the other mode bits are kept, which is why the mode is read
    // first. Mode 5 with no open seat becomes 7, and 7 with an open seat goes back to 5.
    mode = open_seats != 0 ? mode & ~kModeFull : mode | kModeFull;
    if (!netapi_set_game_mode(mode, false)) {
        report_network_error(kNetErrorMode, "net_misc", 120, true);
    }
}

void queue_all_slots() {
    // The direction here does not set the sending order: each slot has its own buffer, and the
    // flush decides the order.
    for (int s = kSlots - 1; s >= 0; --s) {
        queue_lobby_slot(player_slots[s]);
    }
}

void queue_net_player(int id) {
    uint16_t flags = 0, value = 0, version = 0;
    // Without a record for this id nothing is queued, and a message already pending for it stays.
    if (!get_net_player_info(id, &flags, &value, &version)) {
        return;
    }
    Buffer& b = lobby.player_messages[id];
    b         = {kLobbyNetPlayer, static_cast<uint8_t>(id)};
    put16(b, flags);
    put16(b, value);
    put16(b, version);
}

// --- turn-carried handlers ---

void on_start_request(int sender) {
    // This runs on each copy that receives the turn, so all of them begin their own countdown from
    // the same message. A request in any state but 4 only reports status 4 and leaves a running
    // countdown alone.
    if (lobby.state != 4) {
        screen_refused(4);
        return;
    }
    if (sender != kCreator) {
        return;
    }
    if (start_conditions_met() == 0) {
        screen_refused(9);
        return;
    }
    if (replay_playing) {
        // The replay's names are the lobby's from now on; the own form's extended slots are not built
        // (NOT_BUILT(16)).
        store_replay_slots(player_slots);
    }
    lobby.state     = 5;
    // At least 24 steps, more when many turns are in flight. With provider_turn_count 2 it is
    // max(24, 8) = 24; with 12 it is max(24, 28) = 28.
    lobby.countdown = std::max(kSmallestCountdown, 2 * provider_turn_count + 4);
    start_game_countdown();
    last_turn_time = static_cast<uint32_t>(plat::tick_count_ms());
}

void on_slot(int sender, const uint8_t* m) {
    // The creator already holds these values in its own player_slots, so it ignores the messages
    // it sent itself.
    if (sender != kCreator || creator_copy()) {
        return;
    }
    const uint8_t slot = m[1], id = m[2], type = m[3];
    if (slot >= kSlots || (id >= kSlots && id != kNoNetworkId)) {
        return;
    }
    char name[128] = {};
    // An occupied seat needs a real network id whose name the network layer knows; otherwise the
    // message is dropped, so no nameless player gets seated.
    if (type == kSlotHumanOccupied && (id >= kSlots || !netapi_player_name(id, name, sizeof name))) {
        return;
    }
    // Before state 3 no game info has set up the slot table, so a slot message has nothing to
    // update yet.
    if (lobby.state < 3) {
        return;
    }
    // For a joining copy, the first accepted slot message is what ends the wait for a seat and
    // opens the state-4 handlers.
    if (lobby.state == 3) {
        lobby.state = 4;
    }
    PlayerSlot& p = player_slots[slot];
    // Clearing the whole record first removes the name and other leftovers of whoever sat here
    // before.
    std::memset(&p, 0, sizeof p);
    p.slot_id    = slot;
    p.network_id = id == kNoNetworkId ? -1 : id;
    p.type       = type;
    p.race       = m[4];
    p.force      = m[5];
    if (type == kSlotHumanOccupied) {
        copy_name(p.name, name);
    }
    // The id-to-slot mapping is rebuilt after each change of seats, because the handlers look up
    // senders in it.
    map_network_players(local_network_id);
    screen_refresh();
}

void on_net_player(int sender, const uint8_t* m) {
    if (lobby.state < 4 || sender != kCreator || creator_copy() || m[1] >= kSlots) {
        return;
    }
    // Keeps the two lowest bits and the whole high byte of the sent flags: 0x0107 becomes 0x0103.
    uint16_t flags = static_cast<uint16_t>(get16(m + 2) & 0xFF03);
    uint16_t known = 0;
    if (get_net_player_flags(m[1], &known)) {
        flags = static_cast<uint16_t>(flags + known);
    }
    set_net_player(m[1], flags, get16(m + 4), get16(m + 6));
}

void handle_join_request(int sender, const uint8_t* m, bool own) {
    // Forgets the last percent, so the next progress report goes out even if its number equals the
    // one before.
    lobby.last_percent        = 255;
    const uint8_t  saved_seat = m[1], saved_slot = m[2];
    const uint32_t saved_id = get32(m + 3);
    const uint16_t status = get16(m + 7), value = get16(m + 9), version = get16(m + 11);
    // The creator's own request arrives in state 3, before the lobby accepts others, so it skips
    // this check; the success path below then moves the state to 4.
    if (!own && lobby.state != 4) {
        refuse_join(sender, kRefuseNotAccepting);
        return;
    }
    if (version != kLobbyVersion) {
        refuse_join(sender, kRefuseVersion);
        return;
    }
    // A restored game admits only players of the same save: both saved numbers must be in range
    // before they are used as indexes, and the save id must match.
    if (restoring() && (saved_seat >= kSlots || saved_slot >= kSlots || saved_id != restored_save_id)) {
        refuse_join(sender, kRefuseSavedSeats);
        return;
    }
    int slot = kSlots;
    if (fixed_slots() && !restoring()) {
        slot = first_free_map_slot();
    } else if (is_team_game() || (fixed_slots() && restoring())) {
        slot = saved_seat;
    } else {
        slot = first_open_slot();
    }
    // A sender who already has a seat gets it freed and chosen again, so a repeated request keeps
    // the player in one slot instead of taking a second.
    for (int s = 0; s < kSlots; ++s) {
        if (player_slots[s].network_id == sender && player_slots[s].type == kSlotHumanOccupied) {
            player_slots[s].type = kSlotHuman;
            lobby.slot_map[s]    = kNoLobbySlot;
            slot                 = s;
        }
    }
    // Covers every way the slot was chosen: out of range, closed, computer or already occupied all
    // end in a refusal before player_slots is changed for the newcomer.
    if (slot < 0 || slot >= kSlots || player_slots[slot].type != kSlotHuman) {
        refuse_join(sender, kRefuseNoSlot);
        return;
    }
    if (restoring()) {
        for (int s = 0; s < kSlots; ++s) {
            // Two players may not claim the same saved slot; the start message carries this map,
            // and each saved slot must have one owner.
            if (s != slot && lobby.slot_map[s] == saved_slot) {
                refuse_join(sender, kRefuseNoSlot);
                return;
            }
        }
        lobby.slot_map[slot] = saved_slot;
    }
    char name[128] = {};
    netapi_player_name(static_cast<uint32_t>(sender), name, sizeof name);
    PlayerSlot& p = player_slots[slot];
    p.slot_id     = slot;
    p.network_id  = sender;
    p.type        = kSlotHumanOccupied;
    copy_name(p.name, name);
    map_network_players(local_network_id);
    screen_refresh();
    set_net_player(sender, static_cast<uint16_t>(status & 0xFF03), value, version);
    if (own) {
        lobby.state = 4;
    } else {
        // The newcomer needs the whole table and not just its own seat, so all slots and each
        // seated player's record are queued again. They leave with the next flush, while the
        // joined notice is sent at once outside the turns.
        queue_all_slots();
        for (int id = kSlots - 1; id >= 0; --id) {
            if (net_acting_slot[id] < kSlots) {
                queue_net_player(id);
            }
        }
        send_joined_notice(sender);
    }
    // Must follow the seating, because the count of open slots decides whether the game is marked
    // full.
    set_game_mode_full(count_open_slots());
}

void on_race(int sender, const uint8_t* m) {
    if (!creator_copy() || lobby.state <= 3) {
        return;
    }
    int slot = m[1] == kOwnSlot ? net_acting_slot[sender] : m[1];
    // The slot is checked for range and permission before the record is fetched, and the
    // permission depends on the sender's own seat, not on the slot named in the message.
    if (slot < 0 || slot >= kMaxPlayerSlots || !race_change_allowed(slot, m[2], net_acting_slot[sender])) {
        return;
    }
    PlayerSlot* p = get_player_slot(player_slots, slot);
    if (p == nullptr) {
        return;
    }
    const int force = p->force;
    // In a team game a force with a computer plays as one race, so the change goes to each slot of
    // that force and each is sent again.
    if (is_team_game() && force_has_computer(force)) {
        for (int s = 0; s < kSlots; ++s) {
            if (player_slots[s].force == force) {
                player_slots[s].race = m[2];
                queue_lobby_slot(player_slots[s]);
            }
        }
    } else {
        p->race = m[2];
        if (slot < kSlots) {
            queue_lobby_slot(*p);
        }
    }
    screen_refresh();
}

void on_team(int sender, const uint8_t* m) {
    if (!creator_copy() || lobby.state <= 3 || !is_team_game()) {
        return;
    }
    const int team = m[1];
    const int from = net_acting_slot[sender];
    // Order matters in this condition: the sender's slot is checked against the table size before
    // it is used as an index. Asking for the current team is refused, so the seat does not shift
    // within it.
    if (team < 1 || team > team_count() || force_has_computer(team) || from >= kSlots ||
        player_slots[from].type != kSlotHumanOccupied || player_slots[from].force == team) {
        return;
    }
    const int to = team_free_slot(team);
    if (to >= kSlots) {
        return;
    }
    move_player_to_slot(from, to);
    // A move changes two slots, the one left and the one taken, and the other copies need both.
    queue_lobby_slot(player_slots[from]);
    queue_lobby_slot(player_slots[to]);
    screen_refresh();
}

void on_force(int sender, const uint8_t* m) {
    if (!creator_copy() || lobby.state <= 3 || !fixed_slots()) {
        return;
    }
    const int force = m[1];
    const int from  = net_acting_slot[sender];
    if (force < 1 || force > 4 || force_is_full(force) || from >= kSlots ||
        player_slots[from].type != kSlotHumanOccupied) {
        return;
    }
    int       to    = kSlots;
    // Choosing another force searches from slot 0, while choosing the current one looks only at
    // later slots. A player in slot 2 with slots 0 and 4 of the same force open moves to 4; from
    // slot 4 with only 0 open, nothing happens.
    const int start = player_slots[from].force == force ? from + 1 : 0;
    for (int s = start; s < kSlots && to == kSlots; ++s) {
        if (player_slots[s].force == force && player_slots[s].type == kSlotHuman) {
            to = s;
        }
    }
    if (to == kSlots) {
        return;
    }
    move_player_to_slot(from, to);
    queue_lobby_slot(player_slots[from]);
    queue_lobby_slot(player_slots[to]);
    screen_refresh();
}

void on_slot_state(int sender, const uint8_t* m) {
    // Only network id 0 may change slot states, and the state byte is 0 for a computer, 1 for open
    // and 2 for closed.
    if (!creator_copy() || lobby.state <= 3 || sender != kCreator || m[1] >= kSlots || m[2] > 2) {
        return;
    }
    const int slot = m[1];
    const int by   = net_acting_slot[sender];
    if (m[2] == 0) {
        make_computer_slot(slot, by);
    } else if (m[2] == 1) {
        open_slot(slot, by);
    } else {
        close_slot(slot, by);
    }
    // A team game sends each slot of the changed slot's force again, read after the change, so the
    // other copies get the force as a whole.
    if (is_team_game()) {
        for (int s = 0; s < kSlots; ++s) {
            if (player_slots[s].force == player_slots[slot].force) {
                queue_lobby_slot(player_slots[s]);
            }
        }
    } else {
        queue_lobby_slot(player_slots[slot]);
    }
    screen_refresh();
    set_game_mode_full(count_open_slots());
}

void on_swap(int sender, const uint8_t* m) {
    if (!creator_copy() || sender != kCreator || lobby.state < 4) {
        return;
    }
    const int a = m[1], b = m[2];
    // Slot 0 cannot take part, nor can a slot be swapped with itself.
    if (a < 1 || a > 7 || b < 1 || b > 7 || a == b) {
        return;
    }
    PlayerSlot x = player_slots[a];
    PlayerSlot y = player_slots[b];
    // Slot id and force belong to the position and stay there, while player, type and race trade
    // places. Swapping 2 and 5 puts slot 5's player in slot 2 with slot 2's id and force.
    std::swap(x.slot_id, y.slot_id);
    std::swap(x.force, y.force);
    player_slots[a] = y;
    player_slots[b] = x;
    map_network_players(local_network_id);
    queue_lobby_slot(player_slots[a]);
    queue_lobby_slot(player_slots[b]);
    screen_refresh();
}

void on_start_message(int sender, const uint8_t* m) {
    // State 8 is reached by the creator when its message is flushed and by the others through the
    // countdown, so a start message at any other time is ignored, as is a second one after state
    // 9.
    if (sender != kCreator || lobby.state != 8) {
        return;
    }
    // The replay being recorded keeps the start message; a replay that plays keeps its own.
    if (!replay_playing) {
        store_replay_start_message(m);
    }
    // The seed fills bytes 1 to 4 and the slot map bytes 5 to 12, which makes up the 13 bytes of
    // the message.
    set_game_seed(static_cast<int32_t>(get32(m + 1)));
    for (int i = kSlots - 1; i >= 0; --i) {
        const uint8_t entry = m[5 + i];
        // Only 0 to 8 are meaningful entries. A larger one raises an error and returns before the
        // game clock starts; the seed is already set by then.
        if (entry > kNoLobbySlot) {
            raise_game_error(kGameErrorSlots, nullptr, "net_lobby", 0, true);
            return;
        }
        lobby.slot_map[i] = entry;
    }
    start_game_clock();
}

void on_drop_password(int sender) {
    if (sender != kCreator) {
        return;
    }
    // Just the creator's copy changes the advertised game: the mode is written back unchanged with
    // the password cleared, then the full flag is worked out again. The others only redraw.
    if (creator_copy()) {
        uint32_t mode = 0, length = 0;
        if (!netapi_game_info(4, &mode, sizeof mode, &length) || !netapi_set_game_mode(mode, true)) {
            report_network_error(kNetErrorMode, "net_lobby", 0, true);
            return;
        }
        set_game_mode_full(count_open_slots());
    }
    screen_refresh();
}

// --- non-turn handlers ---

bool on_game_info(int sender, const uint8_t* m, int length) {
    // The fixed layout is 7 bytes of header, four tables of 12 and 8 leader bytes: 7 + 48 + 8 =
    // 63. Any other length is refused before a byte is read, which keeps the offsets below within
    // the message.
    if (length != 63 || sender != kCreator || creator_copy()) {
        return false;
    }
    lobby.game_value         = get16(m + 1);
    game_settings.map_width  = get16(m + 3);
    game_settings.map_height = get16(m + 5);
    const uint8_t* types     = m + 7;
    const uint8_t* races     = m + 19;
    const uint8_t* kept      = m + 31;
    const uint8_t* forces    = m + 43;
    // Both parts of the slot table are emptied first, so no seat of an earlier lobby survives into
    // this one.
    std::memset(player_slots, 0, sizeof player_slots);
    std::memset(extended_player_slots(), 0, sizeof(PlayerSlot) * (kMaxPlayerSlots - kClassicPlayerSlots));
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        player_slots[s].slot_id    = s;
        player_slots[s].network_id = -1;
        player_slots[s].type       = types[s];
        player_slots[s].race       = races[s];
        player_slots[s].force      = forces[s];
    }
    if (is_team_game()) {
        const int per = players_per_team();
        // Team seats get their force from position, not from the message. With 3 per team and 2
        // teams, slots 0 to 2 get force 1 and 3 to 5 force 2; slots 6 and 7 would give 3 and are
        // capped at 2. The test of `per` also prevents a division by zero.
        for (int s = 0; s < kSlots && per > 0; ++s) {
            player_slots[s].force = static_cast<uint8_t>(std::min(s / per + 1, team_count()));
        }
    }
    std::memcpy(lobby.kept_types, kept, 12);
    std::memcpy(lobby.map_forces, forces, 12);
    std::memcpy(lobby.leaders, m + 55, 8);
    uint16_t flags = 0;
    get_net_player_flags(static_cast<int>(local_network_id), &flags);
    // The request is queued for the next turn, not handled here, because the creator assigns the
    // seat; its slot messages then move this copy from state 3 to 4.
    queue_join_request(flags, 1, kLobbyVersion, 0, 0, game_settings.save_request, false);
    lobby.state = 3;
    return true;
}

}  // namespace

// --- state -------------------------------------------------------------------------------------------------

int get_lobby_state() {
    return lobby.state;
}

void set_lobby_state(int state) {
    lobby.state = state;
    // Entering state 2 cancels a running countdown; setting any other state leaves it alone.
    if (state == 2) {
        lobby.countdown = 0;
    }
}

int lobby_countdown() {
    return lobby.countdown;
}

uint8_t lobby_slot_map_entry(int slot) {
    // An index outside the table reads as 8, the same as an empty entry, so callers need no check
    // of their own.
    return slot >= 0 && slot < kSlots ? lobby.slot_map[slot] : kNoLobbySlot;
}

void reset_lobby_slot_map() {
    std::fill(std::begin(lobby.slot_map), std::end(lobby.slot_map), kNoLobbySlot);
}

bool lobby_player_ready(int network_id) {
    return network_id >= 0 && network_id < kSlots && lobby.ready[network_id] != 0;
}

const char* lobby_force_name(int force) {
    return force >= 1 && force <= 4 ? lobby.force_names[force - 1] : "";
}

// --- queuing -----------------------------------------------------------------------------------------------

void queue_lobby_start() {
    // Each queue function overwrites its buffer, so if one kind is queued twice before a flush,
    // only the later message is sent.
    lobby.single[kLobbyStart] = {kLobbyStart};
}

void queue_lobby_progress(int percent) {
    const auto p = static_cast<uint8_t>(std::clamp(percent, 0, 255));
    // Transfer code may report the same percent repeatedly; only a change costs bytes in the turn.
    if (p == lobby.last_percent) {
        return;
    }
    lobby.last_percent           = p;
    lobby.single[kLobbyProgress] = {kLobbyProgress, p};
}

void queue_lobby_slot(const PlayerSlot& slot) {
    // The slot id picks the buffer, so a slot outside 0 to 7 is dropped here instead of indexing
    // past the array.
    if (slot.slot_id < 0 || slot.slot_id >= kSlots) {
        return;
    }
    const uint8_t id                  = slot.network_id >= 0 && slot.network_id < kSlots
                                            ? static_cast<uint8_t>(slot.network_id)
                                            : kNoNetworkId;
    lobby.slot_messages[slot.slot_id] = {
        kLobbySlot, static_cast<uint8_t>(slot.slot_id), id, slot.type, slot.race, slot.force};
}

void queue_join_request(uint16_t status, uint16_t value, uint16_t version, uint8_t saved_slot,
                        uint8_t saved_seat, uint32_t saved_game_id, bool handle_now) {
    // The wire order is saved seat, saved slot, save id, status, value and version, 13 bytes in
    // all, padded with zeros to the 18 that message_length expects. The seat comes before the slot
    // here, the reverse of the parameters.
    Buffer b = {kLobbyJoinRequest, saved_seat, saved_slot};
    put32(b, saved_game_id);
    put16(b, status);
    put16(b, value);
    put16(b, version);
    b.resize(18, 0);
    // The creator seats itself directly, without waiting for a turn to come back.
    if (handle_now) {
        handle_join_request(static_cast<int>(local_network_id), b.data(), true);
        return;
    }
    lobby.single[kLobbyJoinRequest] = std::move(b);
}

void queue_lobby_race(int slot, int race) {
    const uint8_t s          = slot == local_player_slot ? kOwnSlot : static_cast<uint8_t>(slot);
    lobby.single[kLobbyRace] = {kLobbyRace, s, static_cast<uint8_t>(race)};
}

void queue_lobby_team(int team) {
    // Already being on this team makes the request pointless. queue_lobby_force has no such test,
    // because asking for the current force again moves the player to a later open seat.
    if (local_seat >= 0 && local_seat < kSlots && player_slots[local_seat].force == team) {
        return;
    }
    lobby.single[kLobbyTeam] = {kLobbyTeam, static_cast<uint8_t>(team)};
}

void queue_lobby_force(int force) {
    lobby.single[kLobbyForce] = {kLobbyForce, static_cast<uint8_t>(force)};
}

void queue_lobby_slot_state(int slot, int state) {
    lobby.single[kLobbySlotState] = {kLobbySlotState, static_cast<uint8_t>(slot),
                                     static_cast<uint8_t>(state)};
}

void queue_lobby_swap(int a, int b) {
    lobby.single[kLobbySwap] = {kLobbySwap, static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
}

void queue_password_drop() {
    lobby.single[kLobbyDropPassword] = {kLobbyDropPassword};
}

void free_lobby_queues() {
    for (Buffer& b : lobby.single) {
        b.clear();
    }
    for (int i = 0; i < kSlots; ++i) {
        lobby.slot_messages[i].clear();
        lobby.player_messages[i].clear();
    }
}

int pending_lobby_messages() {
    int n = 0;
    for (const Buffer& b : lobby.single) {
        n += b.empty() ? 0 : 1;
    }
    for (int i = 0; i < kSlots; ++i) {
        n += (lobby.slot_messages[i].empty() ? 0 : 1) + (lobby.player_messages[i].empty() ? 0 : 1);
    }
    return n;
}

// --- removed names -----------------------------------------------------------------------------------------

void add_removed_name(const char* name) {
    if (name != nullptr) {
        // Keeps at most 24 bytes, the name room less its terminator, and also stops at an earlier
        // terminator.
        lobby.removed.emplace_back(name, strnlen(name, kNameRoom - 1));
    }
}

bool is_removed_name(const char* name) {
    if (name == nullptr) {
        return false;
    }
    return std::any_of(lobby.removed.begin(), lobby.removed.end(),
                       [&](const std::string& n) { return plat::ascii_iequal(n, name); });
}

void free_lobby_removed_names() {
    lobby.removed.clear();
}

// --- the flush ---------------------------------------------------------------------------------------------

void send_lobby_messages() {
    // Grants exactly one flush after the creator queued its start message, then closes the lobby's
    // sending: in states 8 and 9 nothing leaves, and anything queued stays pending.
    if (lobby.state == 7) {
        lobby.state = 8;
    } else if (lobby.state == 8 || lobby.state == 9) {
        return;
    }
    auto flush = [](Buffer& b) {
        if (!b.empty()) {
            queue_command(b.data(), b.size());
            b.clear();
        }
    };
    // Start and progress go first, then slots and player records from 7 down to 0, and then the
    // remaining kinds. Messages are handled in the order they are written, so this is also the
    // order in which receivers apply them.
    flush(lobby.single[kLobbyStart]);
    flush(lobby.single[kLobbyProgress]);
    for (int s = kSlots - 1; s >= 0; --s) {
        flush(lobby.slot_messages[s]);
    }
    for (int id = kSlots - 1; id >= 0; --id) {
        flush(lobby.player_messages[id]);
    }
    // Entries 0 and 1 of the order table were flushed above, so the loop begins at 2.
    for (size_t i = 2; i < sizeof kFlushOrder; ++i) {
        flush(lobby.single[kFlushOrder[i]]);
    }
}

// --- turns -------------------------------------------------------------------------------------------------

void handle_lobby_turn(int sender, const uint8_t* bytes, int length) {
    // Handlers index tables of eight by sender without checking again, so this test protects them
    // all.
    if (sender < 0 || sender >= kSlots || bytes == nullptr) {
        return;
    }
    int at = 0;
    while (at < length) {
        const uint8_t* m = bytes + at;
        const int      n = message_length(m[0]);
        // An unknown opcode has no length, so the next message cannot be found and the rest of the
        // turn is dropped, as it is for a message cut short. Messages before it have already taken
        // effect. Since n is at least 1 afterwards, the loop always ends.
        if (n == 0 || n > length - at) {
            return;
        }
        at += n;
        switch (m[0]) {
            case kLobbyStart:
                on_start_request(sender);
                break;
            case kLobbyProgress:
                map_download_progressed.raise({sender, m[1]});
                break;
            case kLobbySlot:
                on_slot(sender, m);
                break;
            case kLobbyNetPlayer:
                on_net_player(sender, m);
                break;
            case kLobbyJoinRequest:
                if (creator_copy()) {
                    handle_join_request(sender, m, false);
                }
                break;
            case kLobbyRace:
                on_race(sender, m);
                break;
            case kLobbyTeam:
                on_team(sender, m);
                break;
            case kLobbyForce:
                on_force(sender, m);
                break;
            case kLobbySlotState:
                on_slot_state(sender, m);
                break;
            case kLobbySwap:
                on_swap(sender, m);
                break;
            case kLobbyStartMessage:
                on_start_message(sender, m);
                break;
            case kLobbyReady:
                // There is no way to withdraw this mark by message; clear_lobby_ready and
                // reset_lobby remove it.
                lobby.ready[sender] = 1;
                break;
            case kLobbyDropPassword:
                on_drop_password(sender);
                break;
            default:
                break;
        }
    }
}

void update_game_mode_full() {
    set_game_mode_full(count_open_slots());
}

void process_lobby_turns() {
    // From id 7 down to 0, so the creator's turn is handled after the others'. Every copy goes
    // through the ids in this same order.
    for (int id = kSlots - 1; id >= 0; --id) {
        if (turn_buffers[id] != nullptr && turn_lengths[id] > 0) {
            handle_lobby_turn(id, turn_buffers[id], static_cast<int>(turn_lengths[id]));
        }
    }
}

void lobby_countdown_step() {
    if (lobby.countdown == 0) {
        return;
    }
    const int before = lobby.countdown--;
    // Compares the value before the step. With provider_turn_count 2 this is 9, so the step from 9
    // to 8 raises the event and sets state 6.
    if (before == 2 * provider_turn_count + 5) {
        lobby_start_began.raise({});
        lobby.state = 6;
    }
    // Compares the value after the step: with provider_turn_count 2 it is 4. The creator queues
    // the start message and the others begin to wait for it, with a few steps left for it to
    // arrive before the countdown reaches 0.
    if (lobby.countdown == provider_turn_count + 2) {
        if (!creator_copy()) {
            lobby.state = 8;
        } else {
            lobby.state = 7;
            Buffer b    = {kLobbyStartMessage};
            // The creator's clock supplies the seed, and since each copy takes the seed from this
            // message, they all start with the same one.
            put32(b, static_cast<uint32_t>(std::time(nullptr)));
            b.insert(b.end(), std::begin(lobby.slot_map), std::end(lobby.slot_map));
            if (replay_playing) {
                // A replay played among copies starts with the seed and slot map it was recorded with.
                uint8_t stored[kStartMessageLength] = {};
                copy_replay_start_message(stored);
                // Replaces the 12 bytes after the opcode, both seed and slot map, and keeps the
                // opcode itself.
                std::copy(stored + 1, stored + kStartMessageLength, b.begin() + 1);
            }
            lobby.single[kLobbyStartMessage] = std::move(b);
        }
    }
    // Independent of the start message: state 9 is set when the steps run out.
    if (lobby.countdown == 0) {
        lobby.state = 9;
    }
}

// --- non-turn messages -------------------------------------------------------------------------------------

int handle_lobby_message(int sender, const uint8_t* m, int length) {
    // Rejects empty messages and senders outside 0 to 7 before the opcode is read.
    if (m == nullptr || length < 1 || sender < 0 || sender >= kSlots) {
        return kLobbyOtherMessage;
    }
    switch (m[0]) {
        case kLobbyJoinedNotice: {
            if (length != 5 || sender != kCreator) {
                return kLobbyOtherMessage;
            }
            const uint32_t id        = get32(m + 1);
            char           name[128] = {};
            // No chat line for the copy's own arrival or for a player without a known name, but
            // the message still counts as handled.
            if (id < kSlots && id != local_network_id && netapi_player_name(id, name, sizeof name)) {
                char line[256];
                format_named_line(line, sizeof line, get_network_text(kTextJoined), name);
                chat_room_system_line(line);
            }
            return 73;
        }
        case kLobbyGameInfo:
            return on_game_info(sender, m, length) ? 74 : kLobbyOtherMessage;
        case kLobbyForceNames:
            if (length != 121 || sender != kCreator || creator_copy() || !fixed_slots()) {
                return kLobbyOtherMessage;
            }
            for (int f = 0; f < 4; ++f) {
                std::memcpy(lobby.force_names[f], m + 1 + 30 * f, kForceNameRoom);
                // The sender's bytes may fill all 30 places, so the last is forced to a terminator
                // before the name is used as text.
                lobby.force_names[f][kForceNameRoom - 1] = 0;
            }
            return 75;
        case 0x4C:
            return receive_lobby_chat(sender, m, length) ? 76 : kLobbyOtherMessage;
        case 0x4D:
            return receive_lobby_chat(sender, m, length) ? 77 : kLobbyOtherMessage;
        case kLobbyRefusal:
            if (length != 2 || sender != kCreator) {
                return kLobbyOtherMessage;
            }
            screen_refused(m[1]);
            return 78;
        case kLobbyMapPiece:
            // The stated size must equal what follows the three header bytes: a piece of 5 bytes
            // arrives as 8. Without this, a piece could be read past its message.
            if (length < 3 || get16(m + 1) != length - 3) {
                return kLobbyOtherMessage;
            }
            receive_map_piece(m + 3, length - 3, sender);
            return 79;
        case kLobbyInfoEnd:
            return length == 1 ? 80 : kLobbyOtherMessage;
        default:
            return kLobbyOtherMessage;
    }
}

int receive_lobby_message() {
    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    // Takes one message per call, so a caller repeats until it gets kLobbyNothingWaiting.
    if (!receive_network_message(&sender, &data, &length)) {
        return kLobbyNothingWaiting;
    }
    return handle_lobby_message(static_cast<int>(sender), data, static_cast<int>(length));
}

// --- the creator's non-turn messages -----------------------------------------------------------------------

void send_joined_notice(int network_id) {
    Buffer b = {kLobbyJoinedNotice};
    put32(b, static_cast<uint32_t>(network_id));
    send_message(-1, b);
}

void send_game_info(int network_id) {
    Buffer b = {kLobbyGameInfo};
    put16(b, lobby.game_value);
    put16(b, game_settings.map_width);
    put16(b, game_settings.map_height);
    for (int s = 0; s < 12; ++s) {
        b.push_back(player_slots[s].type);
    }
    for (int s = 0; s < 12; ++s) {
        b.push_back(player_slots[s].race);
    }
    b.insert(b.end(), std::begin(kept_slot_types), std::end(kept_slot_types));
    // Pads the kept types so that the forces start at byte 43, where on_game_info reads them; the
    // second resize fills the message to its required 63 bytes in the same way.
    b.resize(43, 0);
    for (int s = 0; s < 12; ++s) {
        b.push_back(player_slots[s].force);
    }
    b.insert(b.end(), std::begin(team_leaders), std::end(team_leaders));
    b.resize(63, 0);
    send_message(network_id, b);
    send_message(network_id, Buffer{kLobbyInfoEnd});
}

void send_force_names(int network_id) {
    Buffer b = {kLobbyForceNames};
    for (int f = 0; f < 4; ++f) {
        const char* name = lobby.force_names[f];
        // Whole 30-byte fields are sent, terminators included: 1 + 4 * 30 = 121, the one length
        // the receiver accepts.
        b.insert(b.end(), name, name + kForceNameRoom);
    }
    send_message(network_id, b);
}

void refuse_join(int network_id, int reason) {
    const Buffer b = {kLobbyRefusal, static_cast<uint8_t>(reason)};
    // The refusal goes out before the kick, while the player is still in the game to be addressed;
    // each copy of it reports the status again on the receiver.
    for (int i = 0; i < 3; ++i) {
        send_message(network_id, b);
    }
    kick_network_player(network_id, nullptr, kLeaveAfterRefusal);
}

void send_map_piece(const uint8_t* data, int n, int network_id) {
    // The size field has 16 bits, so a larger piece would be sent with a wrong length and refused
    // by the receiver. A piece of 0 bytes is allowed.
    if (data == nullptr || n < 0 || n > 0xFFFF) {
        return;
    }
    Buffer b = {kLobbyMapPiece};
    put16(b, static_cast<uint32_t>(n));
    b.insert(b.end(), data, data + n);
    send_message(network_id, b);
}

void reset_lobby() {
    free_lobby_queues();
    free_lobby_removed_names();
    lobby.state        = 0;
    lobby.countdown    = 0;
    lobby.last_percent = 255;
    // The slot map and the force names are not touched here; the map has its own
    // reset_lobby_slot_map.
    std::fill(std::begin(lobby.ready), std::end(lobby.ready), uint8_t{0});
}

bool open_lobby(bool creator, uint16_t statistics_word) {
    // Old messages are dropped before anything new is queued, or they would go out with this
    // lobby's first turns.
    free_lobby_queues();
    reset_lobby_start();
    start_lobby_turns();
    set_lobby_state(2);
    // A joining copy stays in state 2 until the creator's game info arrives and on_game_info asks
    // for a seat.
    if (!creator) {
        return true;
    }
    set_lobby_state(3);
    // The creator's request is handled inside this call, so when its seat is granted the lobby is
    // already in state 4 on return.
    queue_join_request(statistics_word, 1, kLobbyVersion, 0, 0, game_settings.save_request, true);
    return true;
}

bool race_change_allowed(int slot, int race, int requester) {
    // Races 0 to 2 and 6 pass. The requester is checked too, because it may be an acting slot of 8
    // or more, which the table lookups below cannot take.
    if (slot < 0 || slot >= 8 || requester < 0 || requester >= 8 || !(race < 3 || race == 6) ||
        saved_game_restoring) {
        return false;
    }
    // With map settings, a slot's race is open to change only if its units have been removed.
    if (uses_map_settings() && !slot_units_removed(slot)) {
        return false;
    }
    const bool team = is_team_game();
    // Network id 0 is the creator. Another player may change just the own slot, or any slot of the
    // own force in a team game.
    if (player_slots[requester].network_id != 0) {
        return team ? player_slots[slot].force == player_slots[requester].force : slot == requester;
    }
    if (team) {
        return player_slots[slot].force == player_slots[requester].force ||
               force_has_computer(player_slots[slot].force);
    }
    // The creator may also set computers: seated in slot 0, it can change slot 3 if a computer is
    // there, but not if another player is.
    return slot == requester || player_slots[slot].type == kSlotComputer;
}
