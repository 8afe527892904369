// Feeds arbitrary bytes to the game relay as frames from its copies: the input is a run of link frames
// whose first is a new connection's request; the others come from the slot that a frame's first payload
// byte names (its low three bits). No frame may crash the relay or break its bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PortRelayGame relay = relay_create(7, size > 0 && (data[0] & 1) ? "lantern" : "", "relay");
    // An admitted creator for four, so that joins and the frames of admitted players are reached.
    PortRelayRequest    head;
    PortRelayCreateBody body;
    head.name     = "Mirelle";
    head.password = "lantern";
    body.players  = 4;
    PortLanWriter create;
    relay_write_request(create, head);
    relay_write_create_body(create, body);
    relay_first_frame(relay, -1, kRelayCreate, create.data());

    size_t   at    = 0;
    uint64_t now   = 1;
    bool     first = true;
    while (true) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        size_t               used = 0;
        if (link_cut_frame(data + at, size - at, kLinkLargeFrameLimit, type, payload, used) !=
            PortFrameCut::frame) {
            break;
        }
        at += used;
        if (first) {
            relay_first_frame(relay, -1, type, payload);
            first = false;
            continue;
        }
        const uint32_t slot = payload.empty() ? 0 : payload[0] & 7;
        relay_handle_frame(relay, slot, type, payload, now);
        now += 700;
        relay_tick_at(relay, now);
        if (relay.game.players > kRelayMostPlayers || relay.leave_notices.size() > 64 * kRelayMostPlayers) {
            std::abort();
        }
        for (const PortRelayPlayer& p : relay.slots) {
            if (p.turns.size() > kRelayMostQueuedTurns) {
                std::abort();
            }
        }
    }
    relay_destroy(relay);
    return 0;
}
