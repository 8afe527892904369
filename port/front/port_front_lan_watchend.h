// The pair of buttons on every console card of a match under way (a floor card, a wall panel): Watch, which
// plays the match on this machine the room's delay behind its players, and End, which asks first and then
// has the room stop the match for everyone. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_json.h"

// lan_match_watch_end: the two buttons for the match with that element index, acting on this frame's clicks.
void lan_match_watch_end(const PortJson& match, uint32_t index);
// lan_match_watch_tooltip: the Watch button's tooltip text: why not, or how the match would be watched.
std::string lan_match_watch_tooltip(const PortJson& match);
// lan_ask_end_match: the console's question about ending the match (its tag "end:N").
void lan_ask_end_match(const PortJson& match);
// lan_answer_end_match: the question of that tag answered with "End the Match": the room told to end the
// match, unless the room state no longer lists it as under way (then the answer comes too late to act).
void lan_answer_end_match(const std::string& tag);
