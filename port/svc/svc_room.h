// What the room server calls of what comes later of the room: the match feeds, the launch steps, the
// console's launch commands, and whether its page server can give browsers the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

// A feed block (link frame 34) from a device: a playing copy's record of its match, a watcher's state check,
// or a host copy's picture and fight reports. Until the match feeds are built it is dropped.
void take_feed_block(uint32_t device, const std::vector<uint8_t>& block);

// The watchers' feed of one match in the room's tick; nothing is done until the match feeds are built.
void room_feed_watchers(uint32_t match);

// Whether the room's page server holds the browser build of the game; false while the page server is not
// built.
bool page_server_can_play();
