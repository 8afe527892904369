// What the room server's loop calls of what comes later of the room: the admission of devices and the
// handling of their messages, the room's state documents and the discovery answer that summarises them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every message a device sends the room. Until admission is built it is logged on the room's channel and
// ignored: no device is welcomed or refused.
void room_dispatch_message(uint32_t device, std::string_view text);

// The full "room" message for a device; empty (nothing is pushed) until the state documents are built.
std::string room_full_json(uint32_t device);

// The discovery answer's summary of the room; the room answers no query until it is built.
void update_discovery_answer();
