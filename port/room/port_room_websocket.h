// The room web server's WebSocket side: the upgrade of "/ws" (a browser page that becomes a room device) and
// of "/tcp/" and the game port (a browser's game bridged to the room's game port), the frames as read and
// written, the bridge's pump, how a WebSocket ends and the line its bridge leaves in the room's log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/room/port_room_web.h"

inline constexpr uint64_t kWebMessageLimit = 1048576;
inline constexpr int32_t  kWebBridgeDialMs = 2000;
inline constexpr uint8_t  kWebOpText       = 1;
inline constexpr uint8_t  kWebOpBinary     = 2;
inline constexpr uint8_t  kWebOpClose      = 8;
inline constexpr uint8_t  kWebOpPing       = 9;
inline constexpr uint8_t  kWebOpPong       = 10;

// Whether a request head comes from a page of this room: no Origin, or an Origin that repeats the Host and a
// Host that names this computer or an address of it.
bool web_origin_allowed(std::string_view head);
// The Sec-WebSocket-Accept value of a key.
std::string web_accept_key(std::string_view key);

// Step 4 of a request: the checks, the bridge's connect and the 101 answer.
void web_upgrade(int32_t id, WebConnection& c, std::string_view path, std::string_view head);
// A WebSocket connection's part of a pass: its frames, then the bytes its game port sent.
void web_ws_step(int32_t id, WebConnection& c);
void web_ws_read(int32_t id, WebConnection& c);
void web_ws_send(int32_t id, uint8_t opcode, const uint8_t* bytes, size_t n);
void web_ws_end(WebConnection& c, int32_t id);
void web_log_bridge_end(int32_t id, const WebConnection& c, std::string_view reason);

// What the room sends to a page device, one text message each; and how it lets a page go.
void web_send_text(int32_t id, std::string_view text);
void web_close(int32_t id);
