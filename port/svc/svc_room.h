// What the room server's loop calls of what comes later of the room: the admission of devices and the
// handling of their messages, the room's state documents and the discovery answer that summarises them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every message a device sends the room. Until admission is built it is logged on the room's channel and
// ignored: no device is welcomed or refused.
void room_dispatch_message(uint32_t device, std::string_view text);

// A feed block (link frame 34) from a device: a playing copy's record of its match, a watcher's state check,
// or a host copy's picture and fight reports. Until the match feeds are built it is dropped.
void take_feed_block(uint32_t device, const std::vector<uint8_t>& block);

// The per-match work of a tick for one match (its lobby maps, its watchers' feed, a pending start, its
// relay and the steps of its start); nothing is done until the matches' life is built.
void room_tick_match(uint32_t match);

// The full "room" message for a device; empty (nothing is pushed) until the state documents are built.
std::string room_full_json(uint32_t device);

// The discovery answer's summary of the room; the room answers no query until it is built.
void update_discovery_answer();
