// The match lobby's exchange with the room each frame: the host tells the room what its set-up shows, a
// guest's set-up is rebuilt from the room's match. The texts of the messages they send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/setup/port_front_skirmish.h"

void lan_sync_match_as_host();
void lan_sync_match_as_seat();

// The room's words for a race and a speed, by unsigned index (a value out of range is "random", "fastest").
const char* lan_race_key(int32_t race);
const char* lan_speed_name(int32_t speed);
std::string lan_match_text(int32_t match, const PortRoomSettings& setup);
std::string lan_slot_text(int32_t match, size_t slot, const PortLobbySeat& seat);
std::string lan_slot_open_text(int32_t match, size_t slot);
std::string lan_sit_text(int32_t match, size_t slot);
std::string lan_race_text(const std::string& key);
std::string lan_handicap_text(int32_t handicap);
// lan_guest_setup: the set-up a guest shows for the room's match; false when the match has no map yet.
// A map file name that could lead out of lan/maps/ leaves the map empty.
bool lan_guest_setup(const PortJson& match, PortRoomSettings* out);

// lan_map_picture: the map's terrain picture, at most 256 pixels on a side, as an 8-bit RGBA PNG, and its
// start locations as "[player,x,y]" entries, x and y fractions of the map's size. False when the map cannot
// be read or pictured (both left as they were), or when the PNG cannot be written (the starts made).
bool lan_map_picture(const std::string& path, std::vector<uint8_t>* png, std::string* starts);
