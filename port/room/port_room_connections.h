// The room's new connections: everything that reaches the room on its LAN port comes through one listener,
// and its first frame tells what it is: a room message makes a device, a relay request goes to the relay of
// the match it names. Until that frame is there a connection waits, 10 seconds at most from its accept.
#pragma once

#include <cstdint>

// How long an accepted connection may take to send its first frame.
inline constexpr uint64_t kRoomFirstFrameMs = 10000;

// A connection accepted and not yet read from, with the room's time of its accept.
struct PortRoomPending {
    int32_t  connection  = -1;
    uint64_t accepted_at = 0;
};

// One step of the room's loop, after the link layer's poll: accepts everything pending, then hands each
// connection whose first frame has come to its owner and closes the silent and the broken ones.
void room_take_new_connections();
