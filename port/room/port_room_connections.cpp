#include "port/room/port_room_connections.h"

#include <string_view>
#include <vector>

#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_protocol.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"

namespace {

// The relay of the last match, in the table's order, that has one for this game number.
PortRelayGame* relay_of_game(uint32_t game_number) {
    PortRelayGame* found = nullptr;
    for (auto& [number, match] : the_room().matches) {
        if (match.relay && match.game_number == game_number) {
            found = &*match.relay;
        }
    }
    return found;
}

void take_relay_request(int32_t id, uint8_t type, const std::vector<uint8_t>& payload) {
    // A head too short to hold its game number reads as 0, which no match has.
    PortLanReader    r(payload);
    PortRelayRequest request;
    relay_read_request(r, request);
    if (PortRelayGame* relay = relay_of_game(request.game_number)) {
        relay_first_frame(*relay, id, type, payload);
        return;
    }
    PortLanWriter w;
    w.u32(kRelayRefusedCode).text("no such match");
    net_send_frame(id, kRelayRefused, w.data());
    net_close(id);
}

}  // namespace

void room_take_new_connections() {
    PortRoom& room = the_room();
    // Every connection waiting is taken before any is read, so that each one's time starts at its accept.
    for (int32_t id = net_accept_lan(); id >= 0; id = net_accept_lan()) {
        room.pending.push_back(PortRoomPending{id, room_now_ms()});
    }
    for (size_t i = 0; i < room.pending.size();) {
        const PortRoomPending pending = room.pending[i];
        const int32_t         id      = pending.connection;
        uint8_t               type    = 0;
        std::vector<uint8_t>  payload;
        if (net_read_frame(id, type, payload)) {
            // Frames behind this one stay in the connection for its new owner.
            room.pending.erase(room.pending.begin() + static_cast<long>(i));
            if (type == kRoomMessageFrame) {
                const uint32_t number = room_make_device(id, false, net_peer_address(id)).id;
                room_dispatch_message(
                    number, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
            } else if (type == kRelayJoin || type == kRelayCreate) {
                take_relay_request(id, type, payload);
            } else {
                net_close(id);
            }
            continue;
        }
        // A first frame sent in pieces does not buy more time: the 10 s count from the accept, on the room's
        // clock and on the link's.
        if (net_opened_within(id, static_cast<uint32_t>(kRoomFirstFrameMs)) &&
            room_now_ms() - pending.accepted_at < kRoomFirstFrameMs) {
            ++i;
            continue;
        }
        room.pending.erase(room.pending.begin() + static_cast<long>(i));
        net_close(id);
    }
}
