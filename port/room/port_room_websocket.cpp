/*
 * Takes a connection over from HTTP when a browser asks for an upgrade, and handles its WebSocket
 * frames from then on. A "/ws" connection is a page, whose text messages become events for the
 * room; a "/tcp/" connection is a bridge that passes bytes between the browser and the game port.
 * The field game tells them apart, being 0 or more only for a bridge. web_upgrade must have
 * answered before web_ws_step runs each pass, and ended makes sure that the end is acted on once,
 * whichever side it came from.
 */
#include "port/room/port_room_websocket.h"

#include <cstdio>

#include "platform/ascii.h"
#include "port/data/port_vqm_convert.h"
#include "port/formats/port_kovelsha.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"

namespace {

// Fixed by the WebSocket standard: a browser works out the same hash and drops the connection if
// the answer differs.
constexpr const char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

void send_text(int32_t id, const std::string& text) {
    net_send_raw(id, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A refused message (too long): the bridge says why, and the WebSocket ends.
void refuse(int32_t id, WebConnection& c) {
    if (!c.ended) {
        // Logged before web_ws_end, which sets ended.
        web_log_bridge_end(id, c, "the browser sent a message too long");
    }
    web_ws_end(c, id);
    net_close(id);
}

}  // namespace

bool web_origin_allowed(std::string_view head) {
    const std::string origin = web_header_value(head, "Origin");
    if (origin.empty()) {
        return true;
    }
    const std::string host = web_header_value(head, "Host");
    if (host.empty() || origin != "http://" + host) {
        return false;
    }
    // Cuts off the port at the last colon, because an IPv6 host has colons of its own:
    // "[::1]:7117" becomes "[::1]" and "room-pc:7117" becomes "room-pc".
    const size_t colon = host.rfind(':');
    std::string  name  = host.substr(0, colon == std::string::npos ? host.size() : colon);
    for (char& ch : name) {
        ch = plat::ascii_lower(ch);
    }
    uint32_t address = 0;
    if (parse_ipv4(name.c_str(), address) || name == "localhost" || name == "[::1]") {
        return true;
    }
    std::string machine = host_name();
    // With an empty machine name, an empty host name or a bare ".local" would pass the comparison
    // below.
    if (machine.empty()) {
        return false;
    }
    for (char& ch : machine) {
        ch = plat::ascii_lower(ch);
    }
    return name == machine || name == machine + ".local";
}

// Hashes the key as the text it came in, without decoding it. The minus one leaves out the
// terminating zero, which is not part of the standard's text. The 20 bytes of the digest become 28
// characters.
std::string web_accept_key(std::string_view key) {
    Sha1Context context;
    sha1_init(&context);
    sha1_update(&context, key.data(), key.size());
    sha1_update(&context, kGuid, sizeof kGuid - 1);
    uint8_t digest[20];
    sha1_finish(digest, &context);
    return base64_encode(digest, sizeof digest);
}

// Each refusal returns with websocket still false, so the connection goes on as plain HTTP. The
// game port is dialled before the 101 goes out, since a 502 is no longer possible after it.
void web_upgrade(int32_t id, WebConnection& c, std::string_view path, std::string_view head) {
    if (!web_origin_allowed(head)) {
        web_send_plain(id, 403, "Forbidden", "only the room's own page\n", false);
        return;
    }
    if (path != "/ws") {
        uint32_t port = 0;
        // Stops once the value passes 65535, so it never exceeds 655359 and cannot overflow. Only
        // the room's own game port is accepted, which keeps a page from reaching other ports
        // through the room.
        for (size_t at = 5; at < path.size() && path[at] >= '0' && path[at] <= '9' && port <= 65535; ++at) {
            port = port * 10 + static_cast<uint32_t>(path[at] - '0');
        }
        if (port != lan_port()) {
            web_send_plain(id, 403, "Forbidden", "only the game port\n", false);
            return;
        }
        int32_t game = net_connect(lan_own_listener_address(), static_cast<uint16_t>(port), kWebBridgeDialMs);
        if (game < 0) {
            game = net_connect(lan_local_address(), static_cast<uint16_t>(port), kWebBridgeDialMs);
        }
        if (game < 0) {
            web_send_plain(id, 502, "Bad Gateway", "the game port does not answer\n", false);
            return;
        }
        // From here on the connection counts as a bridge for the reading, logging and ending code.
        c.game = game;
        // The room, accepting this connection, sees the browser rather than this process.
        net_name_loopback_peer(game, net_peer_address(id));
    }
    std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        web_accept_key(web_header_value(head, "Sec-WebSocket-Key")) + "\r\n";
    // Named only when the client offered it, because a browser fails the connection over a
    // protocol it did not ask for.
    if (web_header_value(head, "Sec-WebSocket-Protocol").find("binary") != std::string::npos) {
        answer += "Sec-WebSocket-Protocol: binary\r\n";
    }
    answer += "\r\n";
    send_text(id, answer);
    // The next pass goes to web_ws_step, which also finds any frames that came right behind the
    // head, still in the input.
    c.websocket = true;
    c.opened_ms = room_now_ms();
    if (path == "/ws") {
        web_queue_event(WebEvent{kWebPageOpened, id, std::string(), net_peer_address(id)});
    }
}

// Works through every whole frame in the input. One that is still incomplete stays there untouched
// and is parsed again from its start in a later pass.
void web_ws_read(int32_t id, WebConnection& c) {
    while (c.input.size() >= 2) {
        const uint8_t* in     = c.input.data();
        const size_t   have   = c.input.size();
        // Up to 125 the seven bits are the length itself; 126 and 127 announce two or eight more
        // bytes, highest first. The masked frame 0x81 0xFE 0x01 0x2C has 0x012C = 300 bytes of
        // payload after 4 bytes of header and 4 of mask, 308 in all.
        uint64_t       length = in[1] & 0x7f;
        size_t         header = 2;
        if (length == 126) {
            header = 4;
            if (have < header) {
                return;
            }
            length = uint64_t{in[2]} << 8 | in[3];
        } else if (length == 127) {
            header = 10;
            if (have < header) {
                return;
            }
            length = 0;
            for (size_t i = 2; i < 10; ++i) {
                length = length << 8 | in[i];
            }
        }
        // Tested before start + length is added up, where a length near the 64-bit limit would
        // wrap round and look complete.
        if (length > kWebMessageLimit) {
            refuse(id, c);
            return;
        }
        const bool   masked = (in[1] & 0x80) != 0;
        const size_t start  = header + (masked ? 4 : 0);
        if (have < start + length) {
            return;
        }
        // Copied out, and the first byte read, before the erase below, because in points into the
        // input.
        std::vector<uint8_t> payload(in + start, in + start + length);
        if (masked) {
            for (size_t i = 0; i < payload.size(); ++i) {
                payload[i] ^= in[header + i % 4];
            }
        }
        const uint8_t first  = in[0];
        const uint8_t opcode = first & 0x0f;
        c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(start + length));
        if (opcode == kWebOpClose) {
            // The code comes highest byte first, so 0x03 0xE8 is 1000; 0 stands for a close
            // without one. The answer repeats the code alone, without the browser's reason text.
            const int code = payload.size() >= 2 ? payload[0] << 8 | payload[1] : 0;
            if (!c.ended) {
                char reason[64];
                std::snprintf(reason, sizeof reason, "the browser closed it (code %d)", code);
                web_log_bridge_end(id, c, reason);
            }
            web_ws_send(id, kWebOpClose, payload.data(), payload.size() >= 2 ? 2 : 0);
            web_ws_end(c, id);
            net_close(id);
            return;
        }
        if (opcode == kWebOpPing) {
            // Control frames may arrive between the parts of a message, so c.message is left as it
            // is.
            web_ws_send(id, kWebOpPong, payload.data(), payload.size());
            continue;
        }
        if (opcode == kWebOpPong) {
            continue;
        }
        // A new message starts here. A continuation frame has neither opcode and adds to what is
        // collected, under the kind of the first frame.
        if (opcode == kWebOpText || opcode == kWebOpBinary) {
            c.message.clear();
            c.message_kind = opcode;
        }
        // Each frame passed the limit by itself; this holds the sum of a message's parts to it.
        if (c.message.size() + payload.size() > kWebMessageLimit) {
            refuse(id, c);
            return;
        }
        c.message.insert(c.message.end(), payload.begin(), payload.end());
        // The top bit marks the last part. A bridge passes on text and binary alike as plain
        // bytes, whereas a page's binary messages are dropped.
        if ((first & 0x80) != 0) {
            if (c.game >= 0) {
                if (!c.ended) {
                    net_send_raw(c.game, c.message.data(), c.message.size());
                    c.to_game += c.message.size();
                }
            } else if (c.message_kind == kWebOpText && !c.ended) {
                web_queue_event(WebEvent{
                    kWebPageText, id,
                    std::string(reinterpret_cast<const char*>(c.message.data()), c.message.size()), 0});
            }
            c.message.clear();
        }
    }
}

void web_ws_step(int32_t id, WebConnection& c) {
    web_ws_read(id, c);
    if (c.game < 0 || c.ended) {
        return;
    }
    std::vector<uint8_t> back;
    // Taken before the link is tested, so that bytes the game sent just before closing still reach
    // the browser ahead of the close frame.
    if (net_take_raw(c.game, back) && !back.empty()) {
        web_ws_send(id, kWebOpBinary, back.data(), back.size());
        c.from_game += back.size();
    }
    if (!net_is_open(c.game)) {
        web_log_bridge_end(id, c, "the game port closed it");
        // A final frame with the close opcode and no payload.
        static constexpr uint8_t kClose[] = {0x88, 0x00};
        net_send_raw(id, kClose, sizeof kClose);
        web_ws_end(c, id);
        net_close(id);
    }
}

// Sends one complete, unmasked frame, as the standard asks of a server. A length of 200 is written
// as 126, 0, 200, and 70000 as 127 and eight bytes. The longest header is 10 bytes, hence the
// reserve.
void web_ws_send(int32_t id, uint8_t opcode, const uint8_t* bytes, size_t n) {
    std::vector<uint8_t> frame;
    frame.reserve(n + 10);
    frame.push_back(static_cast<uint8_t>(0x80 | opcode));
    if (n <= 125) {
        frame.push_back(static_cast<uint8_t>(n));
    } else if (n <= 65535) {
        frame.push_back(126);
        frame.push_back(static_cast<uint8_t>(n >> 8));
        frame.push_back(static_cast<uint8_t>(n));
    } else {
        frame.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> shift));
        }
    }
    frame.insert(frame.end(), bytes, bytes + n);
    net_send_raw(id, frame.data(), frame.size());
}

// Only the first call has an effect, so the later one from web_poll, when the record is removed,
// does not report the end twice. The browser's own link stays open here; closing it is left to the
// caller.
void web_ws_end(WebConnection& c, int32_t id) {
    if (c.ended) {
        return;
    }
    c.ended = true;
    if (c.game >= 0) {
        net_close(c.game);
    } else {
        web_queue_event(WebEvent{kWebPageClosed, id, std::string(), 0});
    }
}

// Does nothing for a page. It does not look at ended, so callers test that themselves to log one
// line per bridge. The reason is printed with its length because a string_view need not end in a
// zero.
void web_log_bridge_end(int32_t id, const WebConnection& c, std::string_view reason) {
    if (c.game < 0) {
        return;
    }
    char text[256];
    std::snprintf(
        text, sizeof text, "bridge from %s ended after %.1f s (%llu bytes to the game, %llu back): %.*s",
        format_ipv4(net_peer_address(id)).c_str(), static_cast<double>(room_now_ms() - c.opened_ms) / 1000.0,
        static_cast<unsigned long long>(c.to_game), static_cast<unsigned long long>(c.from_game),
        static_cast<int>(reason.size()), reason.data());
    web_queue_event(WebEvent{kWebLogLine, id, text, 0});
}

void web_send_text(int32_t id, std::string_view text) {
    // Kept before the connection is looked up, so a text for an id without a real connection still
    // shows up in web_sent_texts.
    web_keep_sent_text(id, text);
    WebConnection* c = web_connection(id);
    if (c != nullptr && c->websocket && !c->ended) {
        web_ws_send(id, kWebOpText, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

void web_close(int32_t id) {
    WebConnection* c = web_connection(id);
    if (c == nullptr) {
        return;
    }
    if (c->websocket && !c->ended) {
        web_ws_send(id, kWebOpClose, nullptr, 0);
        // Set directly rather than through web_ws_end, which would queue kWebPageClosed for a page
        // that the room is closing itself. The record stays in the table until web_poll removes
        // it.
        c->ended = true;
    }
    net_close(id);
}
