// The room's own replay of every match one of its copies recorded: written from the feed the watchers got
// once every feed of the match finished, under maps/replays/<room name>/ in the room's data folder, as an
// ordinary replay of the program.
#pragma once

#include <string>
#include <string_view>

struct PortRoomMatch;
struct PortRoomFeed;

// Every backslash, slash, colon, asterisk, question mark, double quote, angle bracket, vertical bar and
// control byte becomes "-"; every other byte, those of UTF-8 characters too, stays.
std::string sanitize_file_name(std::string_view text);
// The room's folder name: sanitized, and "Room" for a name of nothing but dots and blanks, so that no name
// climbs out of maps/replays/.
std::string room_replay_folder_name(std::string_view room_name);
// Writes the match's replay from the feed; on success the match keeps the file's path. Logged either way.
void write_room_replay(PortRoomMatch& match, const PortRoomFeed& feed);
