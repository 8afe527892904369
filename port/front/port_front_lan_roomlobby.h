// The room lobby (view 3 of the multiplayer screen): where a guest of a room spends the time between
// matches. It lists the room's matches, with Watch on a match being played, and the people in the room;
// its tabs open the lobby of the match the host seated this copy in, or leave the room. Everything shown
// is read from the seat's copy of the room state, every frame; the view keeps nothing of its own.
// Main thread only.
#pragma once

#include <string>

#include "port/base/port_json.h"

// lan_room_lobby_layout: the view laid out inside the screen's main panel of that size, its buttons acted
// on; a copy that is no longer in a room goes back to the page.
void lan_room_lobby_layout(float width, float height);
// lan_room_lobby_keys: L opens the match lobby while this copy is seated in one; Escape and B leave the
// room. Always true: the screen's keys end here.
bool lan_room_lobby_keys();

// The texts the view shows, as it shows them.
std::string lan_room_lobby_title();
std::string lan_room_lobby_subtitle();
// The card's line under the match's name: the map and what the match is doing.
std::string lan_room_match_line(const PortJson& match);
// Who sits in the match, ", " between them; empty when nobody does.
std::string lan_room_match_seated(const PortJson& match);
// The Watch button's tooltip text for the match.
std::string lan_room_watch_tooltip(const PortJson& match);
