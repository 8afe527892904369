// The log channels of LAN play on vantrell_lan.log, appended across runs so that the room server and the
// copies it starts share one file: the room, a seat's match flow, its match feed and watching, and a
// streamed seat. The relays and the network provider make channels of their own on the same file.
#pragma once

#include "port/base/port_log.h"

extern const PortLogChannel kRoomLog;
extern const PortLogChannel kLobbyLog;
extern const PortLogChannel kFeedLog;
extern const PortLogChannel kStreamLog;
