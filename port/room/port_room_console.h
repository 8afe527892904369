// The host's console commands: the messages that only the console may send, which make, change, start, end
// and drop the room's matches, set their seats and map pictures, and give the room new settings, a new
// password or a stop.
#pragma once

#include <string_view>

#include "port/base/port_json.h"

struct PortRoomDevice;

// Whether a message type is one of the console's commands (sent by anyone else it is ignored).
bool room_is_console_command(std::string_view type);
// One command of the console (the parsed message and its type). At most one answer goes back: "made"
// after "newmatch", "error" when "start" is refused. Every command marks the room changed.
void room_console_command(PortRoomDevice& console, std::string_view type, const PortJson& message);
