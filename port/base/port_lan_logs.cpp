/*
 * Defines four LAN log channels that append to one file and differ only in their prefix.
 */
#include "port/base/port_lan_logs.h"

const PortLogChannel kFeedLog   = {"vantrell_lan.log", kLogAppend, "feed: "};
const PortLogChannel kLobbyLog  = {"vantrell_lan.log", kLogAppend, "lobby: "};
const PortLogChannel kRoomLog   = {"vantrell_lan.log", kLogAppend, "room: "};
const PortLogChannel kStreamLog = {"vantrell_lan.log", kLogAppend, "stream: "};
