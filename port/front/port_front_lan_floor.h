// The host console's floor: every match of the room as a card, three to a row (the ones being played
// first, then the one in its lobby, then the ended ones), with a card that opens a new match; then the
// people of the room who play in no match, as device chips; then tonight's log. A match card tells its map
// and state, who holds the match back, its seats, how many watch it and whether the seats' games agree, and
// carries the actions its state allows: Open Lobby, Clear, or Watch and End.
//
// Everything is rebuilt every frame from the seat's copy of the room state; a click sends a room message or
// switches the screen's view at once. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"

// The colours the console's cards share with the wall (0xRRGGBB).
inline constexpr uint32_t kLanCardRgb      = 0x081E38;
inline constexpr uint32_t kLanCardHoverRgb = 0x124070;
inline constexpr uint32_t kLanFaintLineRgb = 0x3980BC;
inline constexpr uint32_t kLanRuleRgb      = 0x0F2A45;
inline constexpr uint32_t kLanBrightRgb    = 0xFFFFFF;
inline constexpr uint32_t kLanTextRgb      = 0xCCE7FF;
inline constexpr uint32_t kLanMutedRgb     = 0x8DBFEA;
inline constexpr uint32_t kLanDimRgb       = 0x39506D;
inline constexpr uint32_t kLanRedRgb       = 0xFF6B5B;
inline constexpr uint32_t kLanAmberRgb     = 0xFFD36B;
inline constexpr uint32_t kLanLightBlueRgb = 0x64D0F9;

// A player whose round trip is above this many milliseconds holds the match back.
inline constexpr double kLanSlowPlayerMs = 60;

// lan_console_floor: the floor in that box of the console's left column (kit units).
void lan_console_floor(float x, float y, float w, float h);
// lan_match_card: the card of one match at that place on the floor, that wide.
void lan_match_card(const PortJson& match, int32_t position, float width);
// lan_seat_card: the card of the match's seat of that index, with that element index.
void lan_seat_card(const PortJson& match, int32_t seat, uint32_t index);
// lan_people_chips: the devices as chips, six to a row across the width w, their ids from first_index on;
// a line says so when there are none.
void lan_people_chips(const std::vector<const PortJson*>& people, uint32_t first_index, float w);
// lan_device_chip: one device as a chip of that width; a click opens its card.
void lan_device_chip(const PortJson& device, uint32_t index, float width);

// lan_floor_matches: the matches the floor shows, in its order: live and starting ones, the lobby's, the
// ended ones, each group in the room's order; a match in any other state is left out.
std::vector<const PortJson*> lan_floor_matches();
// lan_whole_number: a number of the room state as a whole number toward zero; 0 when it is none.
int64_t lan_whole_number(const PortJson& value);
// lan_room_matches: the room's "matches", an array's elements or an object's members in order.
std::vector<const PortJson*> lan_room_matches();
// lan_match_seat_list: the indexes of the match's seats a player or a computer holds, in seat order.
std::vector<int32_t> lan_match_seat_list(const PortJson& match);
// The player device of the match with the longest round trip (ties keep the earlier seat); no device and
// a time of -1 when no player seat has a device in the room.
struct LanSlowestPlayer {
    const PortJson* device = nullptr;
    double          rtt    = -1;
};
LanSlowestPlayer lan_match_slowest_player(const PortJson& match);
// lan_room_has_lobby_match: a match of the room is in its lobby.
bool lan_room_has_lobby_match();
// lan_match_state_line: the card's line under the name (map, state, who holds it back); `amber` tells
// whether a slow player colours it.
std::string lan_match_state_line(const PortJson& match, bool* amber);
// lan_floor_idle_people: the devices the floor's chips show: in no match and no lobby, and not the admin.
std::vector<const PortJson*> lan_floor_idle_people();
