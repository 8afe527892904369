/*
 * Writes and reads the request head and the create body field by field; a reader must take the
 * fields in the order its writer puts them, since nothing in the bytes names them.
 */
#include "port/lan/port_relay_protocol.h"

#include <algorithm>

void relay_write_request(PortLanWriter& w, const PortRelayRequest& request) {
    w.u16(request.protocol).u16(request.simulation).text(request.version).text(request.name);
    w.text(request.description).text(request.password).u32(request.game_number);
}

void relay_read_request(PortLanReader& r, PortRelayRequest& request) {
    request.protocol    = r.u16();
    request.simulation  = r.u16();
    request.version     = r.text();
    request.name        = r.text();
    request.description = r.text();
    request.password    = r.text();
    request.game_number = r.u32();
}

void relay_write_create_body(PortLanWriter& w, const PortRelayCreateBody& body) {
    w.text(body.game_name).text(body.statistics).text(body.game_password).u32(body.mode);
    // A count of 12 goes out as 8. The 16-bit count and the 16-bit 0 fill the four bytes that
    // relay_read_create_body takes as one u32.
    w.u16(static_cast<uint16_t>(std::min(body.players, kRelayMostPlayers))).u16(0);
    w.u32(static_cast<uint32_t>(body.game_data.size())).bytes(body.game_data);
}

void relay_read_create_body(PortLanReader& r, PortRelayCreateBody& body) {
    body.game_name     = r.text();
    body.statistics    = r.text();
    body.game_password = r.text();
    body.mode          = r.u32();
    body.players       = r.u32();
    // The length has to be read first: it says how many bytes of game_data follow.
    const uint32_t n   = r.u32();
    body.game_data     = r.bytes(n);
}
