// What the room tells the LAN and its devices: the discovery answer's summary, the public "room" message of
// a device not yet admitted, the full "room" message of each admitted one (the room's people, its matches
// with their seats, watchers and chat, and the newest of the room log), and the pieces those are made of.
// Every document is written as text member by member in its fixed order: the multiplayer screens read the
// members by name, order and type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/room/port_room_files.h"

struct PortRoomDevice;
struct PortRoomMatch;

// The newest log entries and chat lines a document shows.
inline constexpr size_t kRoomShownLogEntries = 60;
inline constexpr size_t kRoomShownChatLines  = 40;

// "true" or "false".
std::string json_bool_text(bool flag);
// The number rounded to a whole one ("%.0f"), as every duration and load figure is written.
std::string json_number_text(double number);

// The watchers' delay in whole seconds: "5 s", "30 s" and "1 min" give 5, 30 and 60, any other text 10.
int32_t room_watch_delay(const RoomSettings& settings);
// Watching is off only when the "watch" setting is exactly "Nobody".
bool room_watching_allowed(const RoomSettings& settings);

// The people of the room: devices not gone, admitted (a state other than "", "refused" and "answered"), no
// console and no copy the room runs; the public list shows exactly them.
uint32_t room_people();

// One device's object and one match's, their durations measured from `now` (steady milliseconds).
std::string room_device_json(const PortRoomDevice& device, uint64_t now);
std::string room_match_json(const PortRoomMatch& match, uint64_t now);

// The "room" message for a device not yet admitted.
std::string room_public_json();
// The "room" message a device gets: the public one while its hello is unanswered, else the full one with
// its own number; empty for a device that is not there (nothing is sent to it).
std::string room_full_json(uint32_t device);
// The parts of a push that every device gets alike, written at the first device that needs them.
struct RoomPushParts {
    bool        made        = false;
    bool        made_public = false;
    std::string head;    // from the opening brace to "files"
    std::string middle;  // after "you", up to an admin's members
    std::string tail;    // "devices", "matches" and "log", and the closing brace
    std::string public_text;
};
// The same message, for one push to many devices: the parts every one of them gets are written once.
std::string room_full_json(uint32_t device, RoomPushParts& parts);

// The discovery answer's body: format 2, kind 2 (a room), the summary's JSON text and a NUL.
std::vector<uint8_t> room_discovery_body();
// Hands the body to discovery while the room takes people (open and not stopping after its last match),
// else an empty body, so that a closed room answers no query.
void update_discovery_answer();

// The bytes of a base64 text; characters outside the alphabet ("=", blanks, line breaks) are skipped and
// bits left over at the end are dropped.
std::vector<uint8_t> decode_base64(std::string_view text);
