// The multiplayer screen's page (view 0): the two ways in, hosting a room on this machine or joining one,
// the rooms that answer on this network with their verdicts, the address row and the password box, the join
// followed until the room welcomes or refuses this copy, what the two kinds of seat are, and which version,
// game data and mod this copy plays. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "port/front/port_front_lan.h"

// A join with neither welcome nor refusal gives up after this long.
inline constexpr uint64_t kLanJoinWaitMs = 8000;

void lan_page_layout(float width, float height);
void lan_header(float width, const std::string& title, const std::string& subtitle, uint32_t subtitle_rgb);
void lan_mp_card(uint32_t index, const std::string& title, const std::string& text, const std::string& status,
                 const char* key_letter, bool host, float width);
void lan_two_ways_panel(float x, float y, float width, float height);
void lan_rooms_panel(float x, float y, float width, float height);

void lan_choose_room(const LanFoundRoom& room);
void lan_join_by_address();
void lan_join_room(const LanFoundRoom& room, const std::string& password);
// The join in progress followed to its welcome, refusal or give-up; run before the page draws.
void lan_follow_join();
void lan_password_box();
void lan_page_keys();

// The page's words that depend on its state, as the page shows them.
std::string lan_page_subtitle();
std::string lan_join_card_status();
std::string lan_host_card_status();
std::string lan_room_detail_line(const LanFoundRoom& room);
std::string lan_room_count_line(const LanFoundRoom& room);
std::string lan_this_copy_text();
// A typed address split at its first colon: the host part, and the port after it (0, the LAN port, with no
// colon or no number).
void lan_split_address(const std::string& typed, std::string& host, int32_t& port);
