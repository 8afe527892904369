// Launching a room match: the checks before a start, the wait for the browsers' seats on this machine, the
// match's relay with its game number and token, the map file sent to the copies as a link frame, and the
// "launch" message that tells each copy to create the game (the host player's) or to join it (the others').
// Everything here is the room loop's thread's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortRoomDevice;
struct PortRoomMatch;

// The largest map file the room sends: 64 MiB.
inline constexpr uint64_t kRoomMapLimit = 67108864;
// How long a start waits for its browsers' seats on this machine.
inline constexpr uint64_t kRoomPendingStartMs = 30000;

// Starts the match (force: nobody needs to be ready). Empty when it started or waits for its browsers'
// seats; otherwise why it did not, the match left in its lobby as it was.
std::string room_start_match(PortRoomMatch& match, bool force);
// The launch message for the seated device, to go to its copy: role "create" or "join".
std::string room_launch_message(const PortRoomMatch& match, const PortRoomDevice& device, bool create);
// Sends the lobby match's map to every seated player's copy that has not had it.
void room_send_lobby_maps(PortRoomMatch& match);
// The race number of a race text: "skor" 0, "velkar" 1, "aurelic" 2, anything else 6 (random).
int32_t race_number(std::string_view race);

// The map file as the room reads it: whole, from 1 byte to 64 MiB; false for anything else.
bool room_read_map(const std::string& path, std::vector<uint8_t>& bytes);
// The map file frame's payload: the path's last element, NUL, the 32-bit size and the bytes.
std::vector<uint8_t> room_map_frame(std::string_view path, const std::vector<uint8_t>& bytes);

// A start waiting for browsers' seats, in the match's tick: started once every page has its copy, given up
// 30 s after it was asked for; a refusal goes to the device that asked.
void room_tick_pending_start(PortRoomMatch& match);
// Once the creating copy made the game in the relay: the join launches to every other seated player's copy,
// once.
void room_send_join_launches(PortRoomMatch& match);
