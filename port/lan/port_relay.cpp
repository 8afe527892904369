/*
 * Keeps the copies of a game in step: it gathers turns from the players and sends everyone a step
 * once no used slot lacks a turn. relay_first_frame turns a connection's first frame into a slot
 * or a refusal. After that relay_tick reads the admitted connections, acts on their frames,
 * removes players whose link is gone or who stay silent, makes the steps that are ready, and sends
 * status and pings. Bytes arrive only through net_poll, which this code does not call, so it must
 * run between ticks.
 */
#include "port/lan/port_relay.h"

#include <algorithm>

#include "platform/clock.h"
#include "port/base/port_log.h"
#include "port/base/port_string.h"
#include "port/formats/port_state_record.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_link.h"

namespace {

const PortLogChannel kLanLog = {"vantrell_lan.log", kLogAppend, ""};

constexpr uint64_t kStatusEveryMs  = 500;
constexpr uint64_t kPingEveryMs    = 1000;
constexpr uint64_t kWaitingAfterMs = 1000;

// Slot masks stay defined for every slot a peer can name, not only the eight a game has.
uint64_t slot_bit(uint32_t slot) {
    return slot < 64 ? uint64_t{1} << slot : 0;
}

void relay_log(const PortRelayGame& relay, const char* format, ...) __attribute__((format(printf, 2, 3)));
void relay_log(const PortRelayGame& relay, const char* format, ...) {
    char    text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    log_write_line(kLanLog, relay.log_name + ": " + text);
}

void refuse(const PortRelayGame& relay, int32_t connection, uint32_t code, const char* reason) {
    PortLanWriter w;
    w.u32(code).text(reason);
    // The refusal has to be queued before net_close, which blocks later sends but still sends what
    // is queued. The connection has no slot yet, so callers just return afterwards.
    net_send_frame(connection, kRelayRefused, w.data());
    relay_log(relay, "a join refused: %s", reason);
    net_close(connection);
}

void send_to_players(const PortRelayGame& relay, uint8_t type, const std::vector<uint8_t>& payload,
                     uint32_t first_slot = 0) {
    for (uint32_t s = first_slot; s < kRelayMostPlayers; ++s) {
        if (relay.slots[s].used && relay.slots[s].connection >= 0) {
            net_send_frame(relay.slots[s].connection, type, payload);
        }
    }
}

// The game's description for a newly admitted player. The game password goes back only to the creating
// copy, which gave it: a joiner learns from bit 0 of the mode word that there is one, never the text.
std::vector<uint8_t> admitted_frame(const PortRelayGame& relay, uint32_t slot) {
    // The newcomer must be in its slot already, as the count and the list below include it. The
    // step number sent is that of the next step to be made.
    PortLanWriter w;
    w.u8(static_cast<uint8_t>(slot))
        .u32(relay.game.players)
        .u32(relay.game.mode)
        .text(relay.game.game_name)
        .text(relay.game.statistics);
    w.text(slot == 0 ? relay.game.game_password : std::string());
    w.u32(static_cast<uint32_t>(relay.game.game_data.size())).bytes(relay.game.game_data).u32(relay.step);
    uint8_t count = 0;
    for (const PortRelayPlayer& p : relay.slots) {
        count = static_cast<uint8_t>(count + (p.used ? 1 : 0));
    }
    w.u8(count);
    for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
        if (relay.slots[s].used) {
            w.u8(static_cast<uint8_t>(s)).text(relay.slots[s].name).text(relay.slots[s].description);
        }
    }
    return w.take();
}

bool any_used(const PortRelayGame& relay) {
    return std::any_of(std::begin(relay.slots), std::end(relay.slots),
                       [](const PortRelayPlayer& p) { return p.used; });
}

void make_steps(PortRelayGame& relay, uint64_t now_ms) {
    // all_of is true when no slot is used, so without any_used an empty game would make steps
    // forever.
    auto ready = [&] {
        return any_used(relay) && std::all_of(std::begin(relay.slots), std::end(relay.slots),
                                              [](const auto& p) { return !p.used || !p.turns.empty(); });
    };
    // One call can make several steps: with queues of 3 and 2 turns it makes two and stops. A turn
    // of no bytes still counts, as only the queue is tested for emptiness.
    while (ready()) {
        PortLanWriter w;
        w.u32(relay.step).u8(static_cast<uint8_t>(relay_player_count(relay)));
        for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
            PortRelayPlayer& p = relay.slots[s];
            if (p.used) {
                w.u8(static_cast<uint8_t>(s))
                    .u32(static_cast<uint32_t>(p.turns.front().size()))
                    .bytes(p.turns.front());
                p.turns.pop_front();
            }
        }
        // Departures travel inside a step, so the remaining players learn of them at the same step
        // number. Clearing the list afterwards keeps a departure from being announced twice.
        w.u8(static_cast<uint8_t>(relay.leave_notices.size()));
        for (const PortRelayLeave& leave : relay.leave_notices) {
            w.u8(leave.slot).u32(leave.reason);
        }
        relay.leave_notices.clear();
        send_to_players(relay, kRelayStep, w.data());
        ++relay.step;
        relay.last_step_ms = now_ms;
        // A finished step ends the waiting, and with it the right of players other than the
        // creator to drop somebody.
        relay.waiting_mask = 0;
    }
}

void leave_at(PortRelayGame& relay, uint32_t slot, uint32_t reason, uint64_t now_ms) {
    if (slot >= kRelayMostPlayers || !relay.slots[slot].used) {
        return;
    }
    PortRelayPlayer& p = relay.slots[slot];
    relay_log(relay, "player %u (%s) out from step %u, reason 0x%X", slot, p.name.c_str(), relay.step,
              reason);
    // The slot must be free before make_steps runs, or its empty queue would hold the steps back.
    // Turns it had queued ahead are thrown away. A second call for the same slot returns above.
    p.used = false;
    p.turns.clear();
    if (reason == kLeaveDropped) {
        relay.dropped_names.push_back(p.name);
    }
    relay.leave_notices.push_back({static_cast<uint8_t>(slot), reason});
    net_close(p.connection);
    p.connection = -1;
    // The others may have been waiting for just this player, so their steps are made at once. With
    // nobody left the notices simply stay.
    if (any_used(relay)) {
        make_steps(relay, now_ms);
    }
}

void take_turn(PortRelayGame& relay, uint32_t s, std::vector<uint8_t>&& turn, uint64_t now_ms) {
    PortRelayPlayer& p = relay.slots[s];
    if (p.turns.size() >= kRelayMostQueuedTurns) {
        relay_log(relay, "player %u (%s) sent %zu turns ahead of the steps", s, p.name.c_str(),
                  p.turns.size());
        leave_at(relay, s, kLeaveDropped, now_ms);
    } else if (turn.size() > kRelayLongestTurn) {
        relay_log(relay, "player %u (%s) sent a turn of %zu bytes", s, p.name.c_str(), turn.size());
        leave_at(relay, s, kLeaveDropped, now_ms);
    } else {
        p.turns.push_back(std::move(turn));
    }
}

void relay_message(const PortRelayGame& relay, uint32_t s, const std::vector<uint8_t>& payload) {
    if (payload.size() < 4) {
        return;
    }
    PortLanReader r(payload);
    const int32_t target = static_cast<int32_t>(r.u32());
    PortLanWriter w;
    // The 4-byte target is replaced by the sender's slot, which does not come from the payload.
    // From slot 0, target 2 and body AA BB reach slot 2 as 00 AA BB. A target that matches nothing
    // reaches nobody.
    w.u8(static_cast<uint8_t>(s)).bytes(std::vector<uint8_t>(payload.begin() + 4, payload.end()));
    for (uint32_t d = 0; d < kRelayMostPlayers; ++d) {
        const bool wanted = target == kMessageToEveryone || (target == kMessageToOthers && d != s) ||
                            target == static_cast<int32_t>(d);
        if (wanted && relay.slots[d].used && relay.slots[d].connection >= 0) {
            net_send_frame(relay.slots[d].connection, kRelayMessage, w.data());
        }
    }
}

void handle(PortRelayGame& relay, uint32_t s, uint8_t type, std::vector<uint8_t>&& payload, uint64_t now_ms) {
    PortLanReader r(payload);
    switch (type) {
        case kRelayTurn:
            take_turn(relay, s, std::move(payload), now_ms);
            break;
        case kRelayMessage:
            relay_message(relay, s, payload);
            break;
        case kRelayLeave:
            leave_at(relay, s, r.u32(), now_ms);
            break;
        case kRelayPingAnswer:
            // The ping carried the low 32 bits of the clock, and unsigned subtraction stays right
            // when they wrap: sent at 0xFFFFFFF0 and answered at 0x10 gives 32 ms.
            relay.slots[s].round_trip = static_cast<uint32_t>(now_ms) - r.u32();
            break;
        case kRelayMode:
            // The mode belongs to slot 0, the creator; a change from elsewhere is ignored. It goes
            // on to the slots from 1 up, as the sender has it.
            if (s == 0) {
                relay.game.mode = r.u32();
                send_to_players(relay, kRelayMode, payload, 1);
            }
            break;
        case kRelayDrop: {
            if (payload.size() < 5) {
                break;
            }
            const uint32_t d      = r.u8();
            const uint32_t reason = r.u32();
            // The creator may drop any other player. The rest may drop only those marked as
            // waiting: with a mask of 4, slot 1 can drop slot 2 but not slot 3.
            if (d != s && d < kRelayMostPlayers && (s == 0 || (relay.waiting_mask & slot_bit(d)) != 0)) {
                leave_at(relay, d, reason, now_ms);
            }
            break;
        }
        case kRelayStateHash: {
            if (payload.size() < 4) {
                break;
            }
            // The number is read before the payload is moved into the table. The record keeps its
            // own first 4 bytes, and a second report from the same slot for the same frame
            // replaces the first.
            const uint32_t frame   = r.u32();
            relay.hashes[frame][s] = std::move(payload);
            relay_check_hashes(relay, frame);
            break;
        }
        default:
            break;  // requests on an admitted connection and relay-only frames are ignored
    }
}

}  // namespace

PortRelayGame relay_create(uint32_t game_number, const std::string& password, const std::string& log_name) {
    PortRelayGame relay;
    relay.game_number  = game_number;
    relay.password     = password;
    relay.log_name     = log_name;
    relay.last_step_ms = plat::tick_count_ms();
    return relay;
}

void relay_first_frame(PortRelayGame& relay, int32_t connection, uint8_t type,
                       const std::vector<uint8_t>& payload) {
    PortLanReader    r(payload);
    PortRelayRequest request;
    relay_read_request(r, request);
    if (r.overflow() || request.protocol != kRelayProtocol || (type != kRelayJoin && type != kRelayCreate)) {
        refuse(relay, connection, kRelayRefusedCode, "another kind of Vantrell");
        return;
    }
    if (request.version != kLanVersion || request.simulation != kLanSimulation) {
        relay.refusal_detail = request.name + "'s game is " + request.version + ", and the room plays " +
                               std::string(kLanVersion);
        refuse(relay, connection, kRelayRefusedCode, "another version of Vantrell");
        return;
    }
    if (!relay.password.empty() && !secrets_equal(request.password, relay.password)) {
        refuse(relay, connection, kRelayRefusedCode, "the password");
        return;
    }
    uint32_t slot = 0;
    if (type == kRelayCreate) {
        if (relay.made) {
            refuse(relay, connection, kRelayRefusedCode, "the game is made already");
            return;
        }
        relay_read_create_body(r, relay.game);
        if (r.overflow()) {
            refuse(relay, connection, kRelayRefusedCode, "another kind of Vantrell");
            return;
        }
        relay.game.players = std::min(relay.game.players, kRelayMostPlayers);
        // Set only after the body was read whole, so a creation frame that ends early leaves the
        // game open for another one.
        relay.made         = true;
        relay_log(relay, "game \"%s\" for %u players, made by %s; mode 0x%X", relay.game.game_name.c_str(),
                  relay.game.players, request.name.c_str(), relay.game.mode);
    } else {
        if (!relay.made) {
            refuse(relay, connection, kRelayRefusedCode, "the game is not made yet");
            return;
        }
        slot = kRelayMostPlayers;
        if ((relay.game.mode & kModeClosed) == 0) {
            // Slot 0 stays the creator's, so a game for 4 players takes joiners into 1, 2 and 3,
            // lowest free slot first. A closed game skips the search and ends in the same refusal
            // as a full one.
            for (uint32_t s = 1; s < kRelayMostPlayers && s < relay.game.players; ++s) {
                if (!relay.slots[s].used) {
                    slot = s;
                    break;
                }
            }
        }
        if (slot == kRelayMostPlayers) {
            refuse(relay, connection, kRelayFullCode, "the game is full or under way");
            return;
        }
    }
    PortRelayPlayer& p = relay.slots[slot];
    // A slot can be used again after a player leaves; the reset keeps the old round trip from
    // passing to the newcomer.
    p                  = PortRelayPlayer{};
    p.used             = true;
    p.name             = request.name;
    p.description      = request.description;
    p.connection       = connection;
    // Until admission a connection stays under the smaller limit for accepted ones.
    net_allow_large_frames(connection);
    relay.joined_once = true;
    net_send_frame(connection, kRelayAdmitted, admitted_frame(relay, slot));
    if (slot != 0) {
        PortLanWriter w;
        w.u8(static_cast<uint8_t>(slot)).text(p.name).text(p.description);
        for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
            if (s != slot && relay.slots[s].used && relay.slots[s].connection >= 0) {
                net_send_frame(relay.slots[s].connection, kRelayJoined, w.data());
            }
        }
        relay_log(relay, "%s joins as player %u from step %u", p.name.c_str(), slot, relay.step);
    }
    // A player who is alone after joining restarts the clock, so time spent empty does not count
    // as silence.
    if (relay_player_count(relay) == 1) {
        relay.last_step_ms = plat::tick_count_ms();
    }
}

void relay_tick(PortRelayGame& relay) {
    relay_tick_at(relay, plat::tick_count_ms());
}

void relay_tick_at(PortRelayGame& relay, uint64_t now_ms) {
    for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        // Each round tests the slot again, because handle may have taken the player out and closed
        // the connection.
        while (relay.slots[s].used && relay.slots[s].connection >= 0 &&
               net_read_frame(relay.slots[s].connection, type, payload)) {
            handle(relay, s, type, std::move(payload), now_ms);
            payload = {};
        }
        // Checked after the reading, because a broken link still yields the frames it holds: a
        // last kRelayLeave is then handled with its own reason instead of as a drop.
        if (relay.slots[s].used && !net_is_open(relay.slots[s].connection)) {
            leave_at(relay, s, kLeaveDropped, now_ms);
        }
    }
    // A frame some player never reports is given up once more frames than this wait behind it.
    while (relay.hashes.size() > kRelayKeptHashFrames) {
        relay.hashes.erase(relay.hashes.begin());
    }
    // If the clock reads earlier than the last step, the unsigned difference would be huge and
    // look like a long silence, so it becomes 0.
    const uint64_t since_step = now_ms > relay.last_step_ms ? now_ms - relay.last_step_ms : 0;
    if (relay.step != 0 && since_step >= kRelaySilenceMs) {
        for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
            if (relay.slots[s].used && relay.slots[s].turns.empty()) {
                relay_log(relay, "player %u (%s) sent no turn for %u s", s, relay.slots[s].name.c_str(),
                          static_cast<unsigned>(kRelaySilenceMs / 1000));
                leave_at(relay, s, kLeaveDropped, now_ms);
            }
        }
    }
    make_steps(relay, now_ms);
    if (now_ms - relay.last_status_ms >= kStatusEveryMs || now_ms < relay.last_status_ms) {
        relay.last_status_ms = now_ms;
        uint8_t mask         = 0;
        if (since_step >= kWaitingAfterMs) {
            for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
                if (relay.slots[s].used && relay.slots[s].turns.empty()) {
                    mask = static_cast<uint8_t>(mask | slot_bit(s));
                }
            }
        }
        relay.waiting_mask = mask;
        PortLanWriter w;
        w.u8(mask);
        for (const PortRelayPlayer& p : relay.slots) {
            w.u16(static_cast<uint16_t>(p.round_trip));
        }
        send_to_players(relay, kRelayStatus, w.data());
    }
    if (now_ms - relay.last_ping_ms >= kPingEveryMs || now_ms < relay.last_ping_ms) {
        relay.last_ping_ms = now_ms;
        PortLanWriter w;
        // Players send this value back, so the relay needs no record of pings under way.
        w.u32(static_cast<uint32_t>(now_ms));
        send_to_players(relay, kRelayPing, w.data());
    }
}

void relay_handle_frame(PortRelayGame& relay, uint32_t slot, uint8_t type, std::vector<uint8_t> payload,
                        uint64_t now_ms) {
    if (slot < kRelayMostPlayers && relay.slots[slot].used) {
        handle(relay, slot, type, std::move(payload), now_ms);
    }
}

void relay_leave(PortRelayGame& relay, uint32_t slot, uint32_t reason) {
    leave_at(relay, slot, reason, plat::tick_count_ms());
}

uint32_t relay_player_count(const PortRelayGame& relay) {
    return static_cast<uint32_t>(std::count_if(std::begin(relay.slots), std::end(relay.slots),
                                               [](const PortRelayPlayer& p) { return p.used; }));
}

bool relay_is_deserted(const PortRelayGame& relay) {
    // A relay nobody has entered yet is not deserted; without joined_once a new one would count as
    // abandoned right away.
    return relay.joined_once && !any_used(relay);
}

std::vector<PortRelayListedPlayer> relay_player_list(const PortRelayGame& relay) {
    std::vector<PortRelayListedPlayer> out;
    for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
        const PortRelayPlayer& p = relay.slots[s];
        if (p.used) {
            out.push_back({static_cast<uint8_t>(s), p.name, p.description, p.round_trip,
                           (relay.waiting_mask & slot_bit(s)) != 0});
        }
    }
    return out;
}

std::vector<std::string> relay_dropped_names(PortRelayGame& relay) {
    std::vector<std::string> out;
    // Swapping empties the relay's list, so a dropped name is handed out once.
    out.swap(relay.dropped_names);
    return out;
}

void relay_destroy(PortRelayGame& relay) {
    if (relay.agreed_count != 0 || relay.differed_count != 0) {
        relay_log(relay, "the state hashes agreed at %u frames and differed at %u", relay.agreed_count,
                  relay.differed_count);
    }
    // This does not go through leave_at, which would make steps for the players still in their
    // slots while the game is being taken apart.
    for (PortRelayPlayer& p : relay.slots) {
        if (p.connection >= 0) {
            net_close(p.connection);
            p.connection = -1;
        }
        p.used = false;
        p.turns.clear();
    }
    relay.leave_notices.clear();
    relay.game.game_data.clear();
    relay.hashes.clear();
    relay.agreed.clear();
}

void relay_check_hashes(PortRelayGame& relay, uint32_t frame) {
    const auto entry = relay.hashes.find(frame);
    if (entry == relay.hashes.end()) {
        return;
    }
    const std::map<uint32_t, std::vector<uint8_t>>& records = entry->second;
    // All used slots must have reported. Records of players who have left since stay in and are
    // compared as well.
    for (uint32_t s = 0; s < kRelayMostPlayers; ++s) {
        if (relay.slots[s].used && !records.contains(s)) {
            return;  // the frame waits for the others
        }
    }
    // handle stores a record before calling, so there is a first one. The map is ordered by slot,
    // which makes the lowest slot the measure for the rest.
    const uint32_t              lowest = records.begin()->first;
    const std::vector<uint8_t>& first  = records.begin()->second;
    // With one record there is nothing to compare: it is kept as agreed, but neither counted nor
    // logged.
    if (records.size() == 1) {
        relay.agreed.push_back({frame, first});
    } else {
        bool alike = true;
        for (const auto& [s, record] : records) {
            if (record == first) {
                continue;
            }
            alike = false;
            // Each slot is reported once, so a copy that differs at frame after frame does not
            // fill the log.
            if (s < kRelayMostPlayers && (relay.reported_mask & slot_bit(s)) == 0) {
                relay.reported_mask = static_cast<uint8_t>(relay.reported_mask | slot_bit(s));
                relay_log(relay, "player %u (%s) is out of step with player %u from frame %u or before: %s",
                          s, relay.slots[s].name.c_str(), lowest, frame,
                          describe_hash_difference(first, record).c_str());
            }
        }
        if (alike) {
            ++relay.agreed_count;
            relay.agreed.push_back({frame, first});
            // Logs the 1st, 26th and 51st agreement and so on.
            if (relay.agreed_count % 25 == 1) {
                relay_log(relay, "the players agree at frame %u", frame);
            }
        } else {
            ++relay.differed_count;
        }
        relay.last_compared_frame = frame;
    }
    // Removes this frame and the earlier ones still waiting: of 10, 20 and 30, settling 20 leaves
    // 30. The references into the entry end here.
    relay.hashes.erase(relay.hashes.begin(), relay.hashes.upper_bound(frame));
}

std::string describe_hash_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::string text;
    if (a.size() != b.size() || a.size() < kRelayHashRecordSize) {
        return text;
    }
    const auto differs = [&](size_t at, size_t n) {
        return !std::equal(a.begin() + static_cast<ptrdiff_t>(at), a.begin() + static_cast<ptrdiff_t>(at + n),
                           b.begin() + static_cast<ptrdiff_t>(at));
    };
    if (differs(4, 8)) {
        text = "random numbers";
    }
    for (int32_t domain = 0; domain < kStateDomainCount; ++domain) {
        // After the 4-byte frame number and 8 bytes for the random numbers come 8 bytes for each
        // domain, so domain 2 starts at 12 + 16 = 28 and ends at 35.
        if (differs(12 + 8 * static_cast<size_t>(domain), 8)) {
            text += text.empty() ? "" : ", ";
            text += state_domain_name(domain);
        }
    }
    return text;
}

std::vector<PortRelayAgreedHash> relay_agreed_hashes(PortRelayGame& relay) {
    std::vector<PortRelayAgreedHash> out;
    // Take these before relay_destroy, which clears the ones not yet taken.
    out.swap(relay.agreed);
    return out;
}
