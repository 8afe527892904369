// A room match's seats as the set-up's slot list shows them, and the line about a seated person's device.
#pragma once

#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/setup/port_front_skirmish.h"

// The room seats eight at most, whatever a match's record claims.
inline constexpr int32_t kLanSeatsMost = 8;

// lan_match_seats: the match's seats in slot order, as many as its "mapPlayers" (8 when it gives none) and
// its seat records allow.
std::vector<PortLobbySeat> lan_match_seats(const PortJson& match);
// lan_device_label: the route, the kind and the time to the device and back, joined by " · ".
std::string lan_device_label(const PortJson& device);
// lan_race_number: a race key of the room ("skor", "velkar", "aurelic"), any other text random.
int32_t lan_race_number(const std::string& key);
