// What the room does with each message of an admitted device after its hello: pings answered, chat, the
// player's choices in a match lobby (race, handicap, ready, a seat), status reports, results, watching and
// leaving, and the console's commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "port/base/port_json.h"

struct PortRoomDevice;

// The longest page note the room's log keeps, in bytes.
inline constexpr size_t kRoomNoteBytes = 300;

// One message of a device (the parsed object and its type, "" when it has none); "hello" is admission's.
// A "pong" is taken from any device; the rest only from an admitted one.
void room_handle_message(uint32_t device, std::string_view type, const PortJson& message);
// A page's "watch": the Big Screen or a match, or one of the three error answers.
void room_watch_for_page(PortRoomDevice& page, const PortJson& message);
