/*
 * Plays one network game through a relay: each copy, the creator included, holds one connection to
 * it and sends its turns there, and the relay sends back numbered steps that bundle the players'
 * turns and the leaves. A creator without a set room hosts the relay itself, so that relay
 * advances only when this code calls lan_pump_hosted_relay. Receiving calls run pump, which polls
 * the network, serves the hosted relay, queues incoming frames and then calls the registered event
 * handlers. All state sits in the single LanState behind lan(); its LanGame part is emptied by
 * lan_forget_game before each creation, join or leave. When the relay is lost, lan_play_on_alone
 * turns what was still under way into local steps, and the game goes on without a connection.
 */
#include "net/net_lan_provider.h"
#include "net/net_replay_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>

#include "net/net_events.h"
#include "net/net_latency.h"
#include "platform/clock.h"
#include "port/base/port_error.h"
#include "port/base/port_log.h"
#include "port/base/port_string.h"
#include "port/formats/port_state_record.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay_host.h"
#include "port/lan/port_relay_protocol.h"

namespace {

const PortLogChannel kLanLog   = {"vantrell_lan.log", kLogAppend, ""};
// Written only while tracing() is on: one line for each turn sent and one for each step handed
// out, so the logs of two copies can be compared.
const PortLogChannel kStepsLog = {"vantrell_lan_steps.log", kLogAppend, ""};

constexpr int32_t  kConnectMs      = 3000;
// The time a relay has for its first answer, counted from when the request was handed to the
// network layer and not from the start of the connection attempt.
constexpr uint64_t kAnswerMs       = 5000;
constexpr uint32_t kHandshakeNapMs = 2;
// The shortest time between two discovery queries, however often the games are listed.
constexpr uint64_t kQueryEveryMs   = 500;
constexpr size_t   kTextRoom       = 128;  // the provider's texts, their NUL included
// Size of the handler table, so valid kinds are 0 to 7; this code itself raises the three kinds
// named below.
constexpr uint32_t kEventKinds     = 8;
constexpr uint32_t kEventGameData  = 1;
constexpr uint32_t kEventJoined    = 2;
constexpr uint32_t kEventLeft      = 3;
constexpr uint32_t kLanMaxMessage  = 496;
// Flags of a slot without a turn: waiting leaves out the responsive bit, idle keeps it. Only
// kFlagsTurn says that the buffer and length of the slot were filled in.
constexpr uint32_t kFlagsWaiting   = kNetPlayerActive;
constexpr uint32_t kFlagsIdle      = kNetPlayerActive | kNetPlayerResponsive;
constexpr uint32_t kFlagsTurn      = kNetPlayerActive | kNetPlayerTurn | kNetPlayerResponsive;

// One slot of the game. present is what counts: a player who left keeps the old name and
// description here, so test it through lan_player_present before using the rest.
struct LanPlayer {
    bool        present = false;
    std::string name;
    std::string description;
    uint32_t    latency = 0;
};

struct LanTurn {
    uint8_t              slot = 0;
    std::vector<uint8_t> bytes;
};

// What one successful lan_receive_turns consumes. Leaves are applied before the turns are handed
// out. Steps made locally, when playing alone, keep the number 0.
struct LanStep {
    uint32_t                    number = 0;
    std::vector<LanTurn>        turns;
    std::vector<PortRelayLeave> leaves;
};

struct LanMessage {
    uint8_t              sender = 0;
    std::vector<uint8_t> bytes;
};

// A notification held back until pump has finished reading frames, so that no handler runs in the
// middle of the parsing.
struct LanEvent {
    uint32_t             kind   = 0;
    uint32_t             player = 0;
    std::vector<uint8_t> data;
};

// A game at a given relay address. While valid it takes the place of discovery: it is the only
// game listed, and creations go to its relay instead of a hosted one.
struct RoomGame {
    bool        valid   = false;
    uint32_t    address = 0;
    uint16_t    port    = 0;
    std::string token;
    uint32_t    game_id = 0;
    std::string name;
    std::string stats;
};

// The game of this copy: everything lan_forget_game empties.
struct LanGame {
    // Below kNetSlots only while in a game; lan_in_game tests exactly this.
    uint32_t             own_slot = kLanNoSlot;
    // Connection id of the relay, or -1 for none; send_on_relay drops frames silently while it is
    // -1.
    int32_t              relay    = -1;
    bool                 creator  = false;
    // No relay takes part any more: turns become steps at once and pump reads no frames.
    bool                 alone    = false;
    uint32_t             game_id  = 0;
    std::string          name;
    std::string          password;
    std::string          stats;
    uint32_t             mode        = 0;
    uint32_t             max_players = 0;
    std::vector<uint8_t> data;
    LanPlayer            players[kNetSlots];

    // Copies of own turns sent but not yet seen in a step from the relay, oldest first. They are
    // what lan_play_on_alone replays if the connection ends.
    std::deque<std::vector<uint8_t>>  unacknowledged;
    std::deque<LanStep>               steps;
    std::deque<LanMessage>            messages;
    std::deque<LanEvent>              events;
    // turns_sent rises when a turn is sent, own_consumed when a step holding an own turn is handed
    // to the game. Their difference is the count of turns in transit.
    uint32_t                          turns_sent   = 0;
    uint32_t                          own_consumed = 0;
    // Bit n is set when the relay's last status names slot n as waited for.
    uint8_t                           waiting_mask = 0;
    // Storage behind the pointers lan_receive_turns gave out; it lives until the next step is
    // taken or the game is forgotten.
    std::vector<std::vector<uint8_t>> returned_turns;
    std::vector<uint8_t>              returned_message;
};

// What outlives a single game: the provider's handlers, the discovered games, the room and the
// names table. lan_forget_game touches only game and host.
struct LanState {
    bool                                active = false;
    LanGame                             game;
    // A second copy of the names, kept apart from the players so that lan_player_names still
    // answers after the game was left. It is emptied at the next creation or join and when the
    // provider stops.
    char                                names[kNetSlots][kTextRoom] = {};
    int                                 name_count                  = 0;
    std::unique_ptr<PortRelayHost>      host;
    PortLanGameList                     heard;
    std::vector<PortLanGameList::Entry> listed;  // the texts the last listing handed out
    std::vector<NetGameListing>         listings;
    bool                                queried       = false;
    uint64_t                            last_query_ms = 0;
    RoomGame                            room;
    NetEventHandler                     handlers[kEventKinds] = {};
};

LanState& lan() {
    static LanState state;
    return state;
}

// Returns false so that callers can set the error and leave in one statement.
bool fail(uint32_t code) {
    kovel_set_last_error(code);
    return false;
}

std::string text_of(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The provider's texts fit its 128-byte fields.
std::string cut(std::string text) {
    // The limit leaves room for the NUL: a text of 200 characters becomes 127, while one of 127
    // stays whole.
    if (text.size() >= kTextRoom) {
        text.resize(kTextRoom - 1);
    }
    return text;
}

uint64_t now_ms() {
    return plat::tick_count_ms();
}

// Slot masks stay defined for every slot a peer can name.
uint32_t slot_bit(uint32_t slot) {
    // Shifting a 32-bit value by 32 or more is undefined, so such slots get an empty mask. Slot 3
    // gives 8, slot 40 gives 0.
    return slot < 32 ? 1u << slot : 0;
}

bool tracing() {
    // The variable is read once, at the first call; changing it later in the process has no
    // effect. Only its first character counts.
    static const bool on = [] {
        const char* value = std::getenv("VANTRELL_LAN_TRACE");
        return value != nullptr && value[0] == '1';
    }();
    return on;
}

void send_on_relay(uint8_t type, const std::vector<uint8_t>& payload) {
    if (lan().game.relay >= 0) {
        net_send_frame(lan().game.relay, type, payload);
    }
}

void empty_names_table() {
    std::memset(lan().names, 0, sizeof lan().names);
    lan().name_count = 0;
}

void call_handler(uint32_t kind, uint32_t player, const std::vector<uint8_t>& data) {
    const NetEventHandler handler = kind < kEventKinds ? lan().handlers[kind] : nullptr;
    if (handler == nullptr) {
        return;
    }
    // The handler gets its own copy: it may call back into the provider, which may change the queues.
    const std::vector<uint8_t> copy = data;
    // Empty data reaches the handler as a null pointer with size 0. The event and its bytes last
    // only for the duration of the call.
    const NetEvent             event{kind, player, copy.empty() ? nullptr : copy.data(),
                         static_cast<uint32_t>(copy.size())};
    handler(&event);
}

// Gives slot, length and hash, so an empty turn of slot 2 reads " 2:0:811C9DC5".
std::string trace_entry(uint32_t slot, const std::vector<uint8_t>& bytes) {
    char text[48];
    std::snprintf(text, sizeof text, " %u:%u:%08X", slot, static_cast<unsigned>(bytes.size()),
                  lan_turn_hash(bytes.data(), bytes.size()));
    return text;
}

// The handshake's answer of admission: the game as the relay describes it and who is in it. False when
// it was cut short or gives no slot of a game.
bool take_admission(const std::vector<uint8_t>& payload) {
    PortLanReader        r(payload);
    LanGame&             g        = lan().game;
    const uint32_t       own      = r.u8();
    const uint32_t       most     = r.u32();
    const uint32_t       mode     = r.u32();
    std::string          name     = r.text();
    std::string          stats    = r.text();
    std::string          password = r.text();
    const uint32_t       length   = r.u32();
    std::vector<uint8_t> data     = r.bytes(length);
    r.u32();  // the step from which this copy takes part: the steps themselves say it
    const uint32_t count = r.u8();
    struct Listed {
        uint32_t    slot;
        std::string name;
        std::string description;
    };
    std::vector<Listed> listed;
    // The count comes from the peer, so the loop also ends at the first read past the payload
    // instead of adding up to 255 empty entries.
    for (uint32_t i = 0; i < count && !r.overflow(); ++i) {
        Listed l;
        l.slot        = r.u8();
        l.name        = r.text();
        l.description = r.text();
        listed.push_back(std::move(l));
    }
    // Everything is read into locals first, so a rejected admission leaves the game as it was.
    if (r.overflow() || own >= kNetSlots) {
        return false;
    }
    // The relay's number may exceed what this copy has slots for; a relay that says 20 still gives
    // at most kNetSlots.
    g.max_players = std::min<uint32_t>(most, kNetSlots);
    g.mode        = mode;
    g.name        = cut(std::move(name));
    g.stats       = cut(std::move(stats));
    g.password    = cut(std::move(password));
    g.data        = std::move(data);
    for (const Listed& l : listed) {
        // A listed player outside the slots is skipped and the admission still stands; only an own
        // slot out of range rejects it.
        if (l.slot < kNetSlots) {
            lan_set_player(l.slot, l.name.c_str(), l.description.c_str());
        }
    }
    g.own_slot = own;
    return true;
}

/*
==========
relay_handshake

Connects to the relay, sends the request as one frame of `type` and waits up to 5 s for its answer,
serving the hosted relay meanwhile so that a creator's own relay can answer it.
==========
*/
bool relay_handshake(uint32_t address, uint16_t port, const std::vector<uint8_t>& request, uint8_t type,
                     uint32_t game_id, const char* tag) {
    // The connection belongs to this function until the admission is taken over into game.relay;
    // each failure path after this point closes it.
    const int32_t id = net_connect(address, port, kConnectMs);
    if (id < 0) {
        log_printf(kLanLog, "%s: cannot connect to %s:%d", tag, format_ipv4(address).c_str(), port);
        return fail(KOVEL_ERROR_STILL_ACTIVE);
    }
    net_send_frame(id, type, request);
    const uint64_t       until       = now_ms() + kAnswerMs;
    uint8_t              answer_type = 0;
    std::vector<uint8_t> answer;
    bool                 answered = false;
    while (now_ms() < until) {
        net_poll();
        lan_pump_hosted_relay();
        // Reading comes before the test for an open connection, so an answer that arrived just
        // before the relay closed, as a refusal may, is still used.
        if (net_read_frame(id, answer_type, answer)) {
            answered = true;
            break;
        }
        if (!net_is_open(id)) {
            break;
        }
        plat::sleep_ms(kHandshakeNapMs);
    }
    if (answered && answer_type == kRelayAdmitted) {
        if (take_admission(answer)) {
            // From here lan_forget_game owns the connection and closes it.
            lan().game.relay   = id;
            lan().game.game_id = game_id;
            return true;
        }
        net_close(id);
        lan().game.own_slot = kLanNoSlot;
        return fail(KOVEL_ERROR_STILL_ACTIVE);
    }
    net_close(id);
    if (!answered) {
        log_printf(kLanLog, "%s: no answer from the relay", tag);
        return fail(KOVEL_ERROR_STILL_ACTIVE);
    }
    // Used for a refusal without a usable code and for an answer of an unexpected type.
    uint32_t    code = KOVEL_ERROR_STILL_ACTIVE;
    std::string reason;
    if (answer_type == kRelayRefused) {
        PortLanReader  r(answer);
        const uint32_t given = r.u32();
        std::string    text  = r.text();
        // A refusal cut short still refuses; only a whole one passes its own code on.
        if (!r.overflow() && given != 0) {
            code   = given;
            reason = cut(std::move(text));
        }
    }
    log_printf(kLanLog, "%s: refused: %s", tag, reason.c_str());
    return fail(code);
}

// Both creating and joining start with this request; lan_create_game adds the description of the
// game after it.
std::vector<uint8_t> join_request(const char* player_name, const char* description,
                                  const std::string& password, uint32_t game_id) {
    PortRelayRequest request;
    request.name        = text_of(player_name);
    request.description = text_of(description);
    request.password    = password;
    request.game_number = game_id;
    PortLanWriter w;
    relay_write_request(w, request);
    return w.take();
}

// The step's own turn echoed: the oldest unacknowledged copy is no longer in transit.
void acknowledge_own_turns(const LanStep& step) {
    LanGame& g = lan().game;
    for (const LanTurn& t : step.turns) {
        if (t.slot == g.own_slot && !g.unacknowledged.empty()) {
            g.unacknowledged.pop_front();
        }
    }
}

// The order matters: a hosted relay is served before the frames are read, and handlers run last,
// when the players and queues already show what was read.
void pump() {
    net_poll();
    lan_pump_hosted_relay();
    if (!lan().game.alone) {
        lan_read_relay_frames();
    }
    // A room's seat client would poll here; rooms are not part of this build, so there is none to poll.
    lan_dispatch_queued_events();
}

}  // namespace

// The 32-bit FNV-1a hash. It serves the comparison of trace lines; empty input gives 811C9DC5 and
// bytes is then not read.
uint32_t lan_turn_hash(const uint8_t* bytes, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        h = (h ^ bytes[i]) * 16777619u;
    }
    return h;
}

bool lan_provider_active() {
    return lan().active;
}

bool lan_in_game() {
    return lan().active && lan().game.own_slot < kNetSlots;
}

bool lan_is_creator() {
    return lan().game.creator;
}

bool lan_playing_alone() {
    return lan().game.alone;
}

uint32_t lan_own_slot() {
    return lan().game.own_slot;
}

bool lan_start_provider() {
    if (!net_startup()) {
        return fail(ERROR_BAD_PROVIDER);
    }
    // Starting again drops a game left from before, and with queried false the next listing sends
    // its query at once.
    lan_forget_game();
    lan().heard   = PortLanGameList{};
    lan().queried = false;
    lan().active  = true;
    return true;
}

void lan_stop_provider() {
    // The leave must go out before lan_forget_game closes the connection; the extra net_poll gives
    // the network layer a pass to send it.
    if (lan_in_game() && lan().game.relay >= 0) {
        PortLanWriter w;
        w.u32(kLanLeaveReason);
        send_on_relay(kRelayLeave, w.data());
        net_poll();
    }
    lan_forget_game();
    empty_names_table();
    lan().heard = PortLanGameList{};
    lan().listed.clear();
    lan().listings.clear();
    std::fill(std::begin(lan().handlers), std::end(lan().handlers), nullptr);
    lan().active = false;
}

// Ends the game locally without telling the relay; lan_leave_game and lan_stop_provider send the
// leave first. It can be called with no game, and the names table is left alone.
void lan_forget_game() {
    LanGame& g = lan().game;
    if (g.relay >= 0) {
        net_close(g.relay);
    }
    // The game is assigned in place, so references to lan().game stay valid and then read an empty
    // game. Pointers into its former strings and buffers do not survive.
    g = LanGame{};
    if (lan().host) {
        // Stopping the host destroys the relay, closes the connections that never sent a first frame and
        // stops listening and answering discovery.
        lan().host->stop();
        lan().host.reset();
    }
}

void lan_set_player(uint32_t slot, const char* name, const char* description) {
    if (slot >= kNetSlots) {
        return;
    }
    LanPlayer& p  = lan().game.players[slot];
    p.present     = true;
    p.name        = cut(text_of(name));
    p.description = cut(text_of(description));
    kovel_str_copy(lan().names[slot], p.name.c_str(), kTextRoom);
    // The count is the highest slot used plus one, not the number of players: with slots 0 and 3
    // set it is 4, and the entries between are empty strings unless set earlier.
    lan().name_count = std::max(lan().name_count, static_cast<int>(slot) + 1);
}

// A null address, or one that does not parse, clears the room, and listing, creating and joining
// go back to discovery and the hosted relay.
void set_room_game(const char* address, uint16_t port, const char* token, uint32_t game_id, const char* name,
                   const char* stats) {
    RoomGame room;
    if (address != nullptr && parse_ipv4(address, room.address)) {
        room.valid   = true;
        room.port    = port;
        room.token   = text_of(token);
        room.game_id = game_id;
        room.name    = cut(text_of(name));
        room.stats   = cut(text_of(stats));
    }
    lan().room = std::move(room);
}

// Lists what has been heard so far and does not wait for answers: a query sent now can only show
// in a later call, so the caller has to list repeatedly.
bool lan_enum_games(NetGameCallback callback, uint32_t* count) {
    LanState& s = lan();
    s.listings.clear();
    s.listed.clear();
    if (s.room.valid) {
        s.listings.push_back({0, s.room.game_id, s.room.name.c_str(), s.room.stats.c_str(), 0, 1, 8});
    } else {
        net_poll();
        const uint64_t now = now_ms();
        s.heard.take(discovery_take_answers(), now);
        // Calls at 0, 200, 400 and 600 ms send queries at 0 and at 600.
        if (!s.queried || now - s.last_query_ms >= kQueryEveryMs) {
            discovery_query();
            s.queried       = true;
            s.last_query_ms = now;
        }
        // The listings point into these entries, so the vector must be complete before they are
        // built and must stay unchanged while they are in use.
        s.listed = s.heard.offered();
        for (const PortLanGameList::Entry& e : s.listed) {
            s.listings.push_back({0, e.game.game_number, e.game.name.c_str(), e.game.statistics.c_str(), 0,
                                  e.game.players_in, e.game.players});
        }
    }
    for (const NetGameListing& listing : s.listings) {
        callback(&listing);
    }
    if (count != nullptr) {
        *count = 0;
    }
    return true;
}

// Needs own_slot non-null. Any current game is dropped first, so a failed creation leaves this
// copy in no game.
bool lan_create_game(const char* name, const char* password, const char* stats, uint32_t mode,
                     const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                     const char* player_description, uint32_t* own_slot) {
    LanState& s = lan();
    lan_forget_game();
    const std::string game_password = cut(text_of(password));
    // The password bit is added here from the password itself, so a caller need not set it.
    mode |= kModeMadeByCreator | (game_password.empty() ? 0 : kModePassword);
    uint32_t    address = 0;
    uint16_t    port    = 0;
    uint32_t    game_id = 0;
    std::string relay_password;
    if (s.room.valid) {
        address        = s.room.address;
        port           = s.room.port;
        game_id        = s.room.game_id;
        // A room's relay is entered with the room's token; the game's own password still travels
        // separately in the create body.
        relay_password = s.room.token;
    } else {
        std::random_device device;
        // 0 is the game_id of a copy without a game, so it is never given to a new one.
        while (game_id == 0) {
            game_id = device();
        }
        // The host has to listen before the handshake below connects to it.
        s.host = std::make_unique<PortRelayHost>();
        if (!s.host->start(game_id, game_password)) {
            s.host.reset();
            log_printf(kLanLog, "creator: cannot listen");
            return fail(KOVEL_ERROR_STILL_ACTIVE);
        }
        // The creator reaches its own relay over the loopback address, by the same path a joiner
        // takes.
        parse_ipv4("127.0.0.1", address);
        port           = lan_port();
        relay_password = game_password;
    }
    PortLanWriter w;
    w.bytes(join_request(player_name, player_description, relay_password, game_id));
    PortRelayCreateBody body;
    body.game_name     = cut(text_of(name));
    body.statistics    = cut(text_of(stats));
    body.game_password = game_password;
    // A game for fewer than two players is marked as having no open slot from the start.
    body.mode          = mode | (max_players < 2 ? kModeNoOpenSlot : 0);
    body.players       = std::min<uint32_t>(max_players, kNetSlots);
    if (data != nullptr && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        body.game_data.assign(bytes, bytes + length);
    }
    relay_write_create_body(w, body);
    // Has to come before the handshake, because the admission fills the table with the players of
    // the new game.
    empty_names_table();
    if (!relay_handshake(address, port, w.data(), kRelayCreate, game_id, "creator")) {
        // The code is taken before the clean-up, so that nothing done there can replace the error
        // the caller will read.
        const uint32_t code = kovel_get_last_error();
        lan_forget_game();
        return fail(code);
    }
    LanGame& g = s.game;
    g.creator  = true;
    // The creator's own words stand; the relay's answer only confirms them.
    g.password = game_password;
    *own_slot  = g.own_slot;
    lan_pump_hosted_relay();
    log_printf(kLanLog, "creator: game \"%s\" for %u players, as %s; mode 0x%X%s%s", g.name.c_str(),
               g.max_players, text_of(player_name).c_str(), g.mode,
               (g.mode & kModePassword) != 0 ? ", with a password" : "", s.room.valid ? ", the room's" : "");
    return true;
}

// The game is looked up before the current one is dropped, so joining an unknown id fails without
// leaving anything.
bool lan_join_game(uint32_t game_id, const char* password, const char* player_name,
                   const char* player_description, uint32_t* own_slot) {
    LanState&   s            = lan();
    std::string joiner_words = cut(text_of(password));
    uint32_t    address      = 0;
    uint16_t    port         = 0;
    if (s.room.valid && s.room.game_id == game_id) {
        address      = s.room.address;
        port         = s.room.port;
        // For the room's game the token replaces whatever password the player gave.
        joiner_words = s.room.token;
    } else {
        // The advertisement gives only where the relay is: the join is the joiner's own request, whatever
        // mode, password bit or player counts the game claims there.
        const PortLanGameList::Entry* heard = s.heard.find(game_id);
        if (heard == nullptr) {
            log_printf(kLanLog, "joiner: no game 0x%X heard of", game_id);
            return fail(KOVEL_ERROR_STILL_ACTIVE);
        }
        address = heard->address;
        port    = heard->game.port;
    }
    lan_forget_game();
    empty_names_table();
    if (!relay_handshake(address, port, join_request(player_name, player_description, joiner_words, game_id),
                         kRelayJoin, game_id, "joiner")) {
        const uint32_t code = kovel_get_last_error();
        lan_forget_game();
        return fail(code);
    }
    LanGame& g = s.game;
    *own_slot  = g.own_slot;
    log_printf(kLanLog, "joiner: joined \"%s\" as player %d, %u bytes of game data", g.name.c_str(),
               static_cast<int>(g.own_slot), static_cast<unsigned>(g.data.size()));
    // Raised directly, not queued: the handler sees the game data before this function returns,
    // when own_slot and the players are already set.
    call_handler(kEventGameData, 0, g.data);
    return true;
}

// Succeeds even when there is no game to leave.
bool lan_leave_game(uint32_t reason) {
    if (lan_in_game() && lan().game.relay >= 0) {
        PortLanWriter w;
        w.u32(reason);
        send_on_relay(kRelayLeave, w.data());
        net_poll();
    }
    lan_forget_game();
    return true;
}

void lan_pump_hosted_relay() {
    if (lan().host) {
        lan().host->pass();
    }
}

// Null unless this copy hosts. The pointer ends with the host, so it must not be kept across
// lan_forget_game.
const PortRelayGame* lan_hosted_relay() {
    return lan().host ? &lan().host->relay() : nullptr;
}

// A host that merely slept would stall every player on its relay, so it keeps serving in waits of
// at most 10 ms; without a host it is one plain sleep.
void lan_wait_serving(uint32_t ms) {
    const uint64_t until = now_ms() + ms;
    // The condition and the subtractions below use the same reading of the clock, so until - now
    // cannot wrap round.
    for (uint64_t now = now_ms(); now < until; now = now_ms()) {
        if (!lan().host) {
            plat::sleep_ms(static_cast<uint32_t>(until - now));
            return;
        }
        net_poll();
        lan_pump_hosted_relay();
        net_wait(static_cast<int32_t>(std::min<uint64_t>(until - now, 10)));
    }
}

bool lan_game_info(int kind, const void** data, uint32_t* size, bool* text) {
    const LanGame&      g = lan().game;
    const NetGameFields game{g.name.c_str(), g.password.c_str(), g.stats.c_str(),
                             &g.mode,        g.data.data(),      static_cast<uint32_t>(g.data.size()),
                             &g.max_players};
    return game_info_field(game, kind, data, size, text);
}

void lan_caps(NetCaps* caps) {
    *caps = NetCaps{kNetCapsSize, 0, kLanMaxMessage, 16, kNetSlots, 3145728, 0, 30, 2};
}

bool lan_player_present(uint32_t slot) {
    return slot < kNetSlots && lan().game.players[slot].present;
}

namespace {

// The relay's latency of a slot as this copy sees it: none to itself.
uint32_t lan_latency(uint32_t slot) {
    return slot == lan().game.own_slot ? 0 : lan().game.players[slot].latency;
}

}  // namespace

// The provider's general capabilities with the latency of this slot put in; caps stays untouched
// when the player is absent.
bool lan_player_caps(uint32_t slot, NetCaps* caps) {
    if (!lan_player_present(slot)) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    lan_caps(caps);
    caps->latency_ms = lan_latency(slot);
    return true;
}

const char* lan_player_name(uint32_t slot) {
    return lan_player_present(slot) ? lan().game.players[slot].name.c_str() : nullptr;
}

// Fills only the first name_count entries. Players who left are still among them, because a leave
// clears present and not this table.
int lan_player_names(const char* names[kNetSlots]) {
    for (int i = 0; i < lan().name_count; ++i) {
        names[i] = lan().names[i];
    }
    return lan().name_count;
}

// With slots 1, 4 and 5 present this gives 1, 5 and 3; with nobody present -1, -1 and 0. Each
// pointer may be null.
void lan_player_info(int32_t* lowest, int32_t* highest, uint32_t* count) {
    int32_t  low = -1, high = -1;
    uint32_t n = 0;
    for (int32_t i = 0; i < kNetSlots; ++i) {
        if (lan().game.players[i].present) {
            low  = low < 0 ? i : low;
            high = i;
            ++n;
        }
    }
    if (lowest != nullptr) {
        *lowest = low;
    }
    if (highest != nullptr) {
        *highest = high;
    }
    if (count != nullptr) {
        *count = n;
    }
}

bool lan_send_turn(const void* bytes, uint32_t length) {
    LanGame&             g = lan().game;
    const auto*          b = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> turn(b, b + length);
    if (tracing()) {
        log_printf(kStepsLog, "send %u: %u:%08X", g.turns_sent, length, lan_turn_hash(b, length));
    }
    ++g.turns_sent;
    if (g.alone) {
        // Playing alone needs no echo: the turn is already the whole next step.
        LanStep step;
        step.turns.push_back({static_cast<uint8_t>(g.own_slot), std::move(turn)});
        g.steps.push_back(std::move(step));
        return true;
    }
    // The copy is kept until a step brings the turn back; without it, a lost connection would lose
    // the turn and leave the count in transit too high.
    g.unacknowledged.push_back(turn);
    send_on_relay(kRelayTurn, turn);
    // Lets the hosted relay take the turn now instead of at the next receive.
    if (lan().host) {
        net_poll();
        lan_pump_hosted_relay();
    }
    return true;
}

// Takes at most one step per call. The arrays are indexed from first: with first 1 and count 8,
// slot 3 is at index 2 and slot 0 is passed over. Slots without a turn in the step keep what the
// caller had there.
bool lan_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                       uint32_t* flags) {
    pump();
    LanGame& g        = lan().game;
    auto     in_range = [&](uint32_t slot, uint32_t& at) {
        // Comparing the difference avoids computing first + count, which could overflow.
        if (slot < first || slot - first >= count) {
            return false;
        }
        at = slot - first;
        return true;
    };
    if (g.steps.empty()) {
        for (uint32_t slot = 0; slot < kNetSlots; ++slot) {
            uint32_t at = 0;
            if (g.players[slot].present && in_range(slot, at)) {
                // This copy is never shown as waiting for itself, even if the relay's mask says
                // so.
                flags[at] =
                    slot != g.own_slot && (g.waiting_mask & slot_bit(slot)) != 0 ? kFlagsWaiting : kFlagsIdle;
            }
        }
        return fail(KOVEL_ERROR_NO_MESSAGES_WAITING);
    }
    g.returned_turns.clear();
    // Moved out of the queue before any handler runs, since a handler may call back and change or
    // empty the queue.
    const LanStep step = std::move(g.steps.front());
    g.steps.pop_front();
    std::string line = "step " + std::to_string(step.number) + ":";
    for (const PortRelayLeave& leave : step.leaves) {
        // A leave for somebody already gone is ignored, so the handler hears of each departure
        // once.
        if (leave.slot < kNetSlots && g.players[leave.slot].present) {
            PortLanWriter w;
            w.u32(leave.reason);
            // The handler runs while the player is still present, so it can look the name up.
            call_handler(kEventLeft, leave.slot, w.data());
            lan().game.players[leave.slot].present = false;
        }
        line += " leave " + std::to_string(leave.slot);
    }
    for (const LanTurn& t : step.turns) {
        line += trace_entry(t.slot, t.bytes);
    }
    if (tracing()) {
        log_write_line(kStepsLog, line);
    }
    // A handler above may have left the game: nothing more is handed out then.
    LanGame& after = lan().game;
    for (const LanTurn& t : step.turns) {
        if (t.slot == after.own_slot) {
            // Counted even when the caller's range leaves the own slot out, or the turn would stay
            // in transit for good.
            ++after.own_consumed;
        }
        uint32_t at = 0;
        if (in_range(t.slot, at)) {
            std::vector<uint8_t> block = t.bytes;
            // The zero bytes behind the turn are readable but not reported: a 12-byte turn gives a
            // block of 12 + kLanTurnTail and the length 12.
            block.resize(block.size() + kLanTurnTail, 0);
            // The vector may grow and move its blocks, but moving a vector keeps its heap buffer,
            // so pointers given out earlier in this loop stay valid.
            after.returned_turns.push_back(std::move(block));
            buffers[at] = after.returned_turns.back().data();
            lengths[at] = static_cast<uint32_t>(t.bytes.size());
            flags[at]   = kFlagsTurn;
        }
    }
    return true;
}

bool lan_send_message(int32_t target, const void* bytes, uint32_t length) {
    LanGame& g = lan().game;
    if (target != kMessageToEveryone && target != kMessageToOthers &&
        !(target >= 0 && lan_player_present(static_cast<uint32_t>(target)))) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (g.alone) {
        // Alone, a message to everyone or to the own slot comes back to this copy; any other
        // target succeeds with nothing queued.
        if (target == kMessageToEveryone || static_cast<uint32_t>(target) == g.own_slot) {
            g.messages.push_back({static_cast<uint8_t>(g.own_slot), std::vector<uint8_t>(b, b + length)});
        }
        return true;
    }
    PortLanWriter w;
    w.u32(static_cast<uint32_t>(target)).bytes(std::vector<uint8_t>(b, b + length));
    send_on_relay(kRelayMessage, w.data());
    return true;
}

bool lan_receive_message(uint32_t* sender, const uint8_t** data, uint32_t* length) {
    pump();
    LanGame& g = lan().game;
    if (g.messages.empty()) {
        return fail(KOVEL_ERROR_NO_MESSAGES_WAITING);
    }
    LanMessage m = std::move(g.messages.front());
    g.messages.pop_front();
    // Keeps the bytes alive for the caller until the next message is received or the game is
    // forgotten.
    g.returned_message = std::move(m.bytes);
    if (sender != nullptr) {
        *sender = m.sender;
    }
    *data   = g.returned_message.data();
    *length = static_cast<uint32_t>(g.returned_message.size());
    return true;
}

// For the creator only. The given mode replaces the old one whole, so bits to be kept must be
// passed in again; clearing the password also clears its bit.
bool lan_set_game_mode(uint32_t mode, bool clear_password) {
    LanGame& g = lan().game;
    if (!g.creator) {
        return fail(ERROR_NOT_OWNER);
    }
    if (clear_password) {
        g.password.clear();
        mode &= ~kModePassword;
    }
    g.mode = mode;
    PortLanWriter w;
    w.u32(mode);
    send_on_relay(kRelayMode, w.data());
    return true;
}

// Only asks the relay. The player stays present here until a step with the leave is taken by
// lan_receive_turns.
bool lan_remove_player(uint32_t slot, uint32_t reason) {
    if (!lan_player_present(slot)) {
        return fail(KOVEL_ERROR_INVALID_PLAYER);
    }
    PortLanWriter w;
    w.u8(static_cast<uint8_t>(slot)).u32(reason);
    send_on_relay(kRelayDrop, w.data());
    return true;
}

bool lan_drop_players(uint32_t reason) {
    LanGame& g = lan().game;
    if (g.alone) {
        return true;
    }
    // A creator with a relay has the others dropped and keeps the connection; any other copy cuts
    // itself off and goes on alone.
    if (g.creator && g.relay >= 0) {
        for (uint32_t slot = 0; slot < kNetSlots; ++slot) {
            if (slot != g.own_slot && g.players[slot].present) {
                PortLanWriter w;
                w.u8(static_cast<uint8_t>(slot)).u32(reason);
                send_on_relay(kRelayDrop, w.data());
            }
        }
        return true;
    }
    lan_play_on_alone();
    return true;
}

// A later handler replaces the earlier one of its kind. Null is refused, so handlers are removed
// only by lan_stop_provider.
bool lan_register_event(uint32_t kind, NetEventHandler handler) {
    if (handler == nullptr || kind >= kEventKinds) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    lan().handlers[kind] = handler;
    return true;
}

// Counts until the game takes the step, not until the relay echoes the turn: with 5 sent, 4 echoed
// and 3 handed out the answer is 2.
bool lan_turns_in_transit(uint32_t* count) {
    // A relay that hands back more own turns than were sent must not make the count wrap round, which
    // would stop this copy's turns for good.
    const LanGame& g = lan().game;
    *count           = g.turns_sent > g.own_consumed ? g.turns_sent - g.own_consumed : 0;
    return true;
}

void lan_read_relay_frames() {
    for (;;) {
        const int32_t relay = lan().game.relay;
        if (relay < 0) {
            return;
        }
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        if (!net_read_frame(relay, type, payload)) {
            // A closed connection counts only once no whole frame is left to read, so steps that
            // arrived before the loss are queued ahead of those lan_play_on_alone adds.
            if (!net_is_open(relay)) {
                lan_play_on_alone();
            }
            return;
        }
        lan_handle_relay_frame(type, payload);
    }
}

void lan_handle_relay_frame(uint8_t type, const std::vector<uint8_t>& payload) {
    LanGame& g = lan().game;
    switch (type) {
        case kRelayJoined: {
            PortLanReader     r(payload);
            const uint32_t    slot        = r.u8();
            const std::string name        = r.text();
            const std::string description = r.text();
            if (!r.overflow() && slot < kNetSlots) {
                lan_set_player(slot, name.c_str(), description.c_str());
                // The player is recorded first, so the handler, called later from pump, finds the
                // name in place.
                g.events.push_back({kEventJoined, slot, {}});
            }
            break;
        }
        case kRelayStep:
            lan_read_step(payload);
            break;
        case kRelayMessage: {
            // A sender outside the game's slots names nobody a handler could look up.
            if (payload.empty() || payload[0] >= kNetSlots) {
                break;
            }
            g.messages.push_back({payload[0], std::vector<uint8_t>(payload.begin() + 1, payload.end())});
            break;
        }
        case kRelayStatus: {
            PortLanReader r(payload);  // a status cut short reads its missing bytes as 0
            g.waiting_mask = r.u8();
            // The network layer's record keeps the latencies as they come, for the chat room.
            for (uint32_t slot = 0; slot < kNetSlots; ++slot) {
                g.players[slot].latency = r.u16();
                set_net_player_latency(static_cast<int>(slot), lan_latency(slot));
            }
            break;
        }
        case kRelayPing:
            // The payload goes back unchanged.
            send_on_relay(kRelayPingAnswer, payload);
            break;
        case kRelayMode: {
            PortLanReader r(payload);
            g.mode = r.u32();
            break;
        }
        default:
            break;  // admissions and refusals belong to the handshake; other types mean nothing here
    }
}

// All or nothing: a step that is cut short, or names a turn slot wrongly, returns false with
// nothing queued and no own turn acknowledged.
bool lan_read_step(const std::vector<uint8_t>& payload) {
    PortLanReader r(payload);
    LanStep       step;
    step.number          = r.u32();
    const uint32_t turns = r.u8();
    uint32_t       seen  = 0;
    for (uint32_t i = 0; i < turns && !r.overflow(); ++i) {
        LanTurn t;
        t.slot                = r.u8();
        const uint32_t length = r.u32();
        t.bytes               = r.bytes(length);
        // Each slot may give one turn per step. If slot 2 appears twice, its bit 4 is already in
        // seen and the step is refused; otherwise one step could acknowledge two own turns.
        if (r.overflow() || t.slot >= kNetSlots || (seen & slot_bit(t.slot)) != 0) {
            return false;
        }
        seen |= slot_bit(t.slot);
        step.turns.push_back(std::move(t));
    }
    const uint32_t leaves = r.u8();
    // Leave slots are not checked here; lan_receive_turns checks them when it applies the leaves.
    for (uint32_t i = 0; i < leaves && !r.overflow(); ++i) {
        PortRelayLeave leave;
        leave.slot   = r.u8();
        leave.reason = r.u32();
        step.leaves.push_back(leave);
    }
    if (r.overflow()) {
        return false;
    }
    // Has to read the step before the next line moves it away.
    acknowledge_own_turns(step);
    lan().game.steps.push_back(std::move(step));
    return true;
}

void lan_dispatch_queued_events() {
    // The queue is looked up afresh each round and the event removed before its handler runs,
    // because a handler may leave the game and so empty the queue.
    while (!lan().game.events.empty()) {
        LanEvent e = std::move(lan().game.events.front());
        lan().game.events.pop_front();
        call_handler(e.kind, e.player, e.data);
    }
}

// Turns the loss of the relay into ordinary steps, so the game notices only leaves. As slot 0 with
// players 1 and 2 and unacknowledged turns A and B, it queues a step with A and both leaves, then
// a step with B.
void lan_play_on_alone() {
    LanGame& g = lan().game;
    log_printf(kLanLog, "player: the relay is gone; playing on alone");
    g.alone = true;
    std::vector<PortRelayLeave> leaves;
    for (uint32_t slot = 0; slot < kNetSlots; ++slot) {
        // A player whose leave already waits in a queued step is still present and gets a second
        // one here; lan_receive_turns skips it, since the first clears present.
        if (slot != g.own_slot && g.players[slot].present) {
            leaves.push_back({static_cast<uint8_t>(slot), kLanLeaveReason});
        }
    }
    for (std::vector<uint8_t>& turn : g.unacknowledged) {
        LanStep step;
        step.turns.push_back({static_cast<uint8_t>(g.own_slot), std::move(turn)});
        step.leaves = std::move(leaves);
        // A moved-from vector has no guaranteed content; clearing it makes sure that only the
        // first step carries the leaves.
        leaves.clear();
        g.steps.push_back(std::move(step));
    }
    // Reached with leaves only when no own turn was under way to carry them; they then need a step
    // without turns.
    if (!leaves.empty()) {
        LanStep step;
        step.leaves = std::move(leaves);
        g.steps.push_back(std::move(step));
    }
    g.unacknowledged.clear();
    if (g.relay >= 0) {
        net_close(g.relay);
    }
    g.relay = -1;
}

void lan_frame_hook(uint32_t frame) {
    const LanGame& g = lan().game;
    if (lan_in_game()) {
        network_game_frame_ran.raise({frame});
    }
    // The state is asked again because whatever the raised event ran may have left the game. The
    // hash goes out on multiples of kLanHashEvery, frame 0 included, and only while a relay is
    // there to receive it.
    if (!lan_in_game() || g.alone || g.relay < 0 || frame % kLanHashEvery != 0) {
        return;
    }
    send_on_relay(kRelayStateHash, build_state_hash_payload());
}

// The order is the wire format: frame, random seed and random calls as 32-bit values, then each
// domain hash as a 64-bit one. Both ends must agree on it.
std::vector<uint8_t> build_state_hash_payload() {
    PortStateHash record{};
    net_replay_calls.hash_game_state(&record);
    PortLanWriter w;
    w.u32(record.frame).u32(record.random_seed).u32(record.random_calls);
    for (const uint64_t domain : record.domains) {
        w.u64(domain);
    }
    return w.take();
}

// Puts this copy into a game without a handshake; a negative connection means playing alone. The
// connection must not be the one the current game holds, because lan_forget_game closes that one
// first.
void lan_enter_game(uint32_t own_slot, int32_t relay_connection, bool creator) {
    lan().active = true;
    lan_forget_game();
    LanGame& g = lan().game;
    g.own_slot = own_slot < kNetSlots ? own_slot : kLanNoSlot;
    g.relay    = relay_connection;
    g.creator  = creator;
    g.alone    = relay_connection < 0;
    // With a slot out of range there is no own player, and lan_in_game stays false.
    if (g.own_slot < kNetSlots) {
        lan_set_player(g.own_slot, "", "");
    }
}
