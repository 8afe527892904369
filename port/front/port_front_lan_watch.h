// Watching a match of the room from this copy: whether a match may be watched now and why not, asking the
// room for it, and following the request until the room's feed comes or the wait runs out. The room checks
// a request again on its side; these reasons only keep the screen from asking what it would refuse.
// Main thread only, inside the front end's frame.
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_json.h"

// A request the room has not answered within this long is withdrawn.
inline constexpr uint64_t kLanWatchWaitMs = 15000;
// The room's "delay" that texts show when it is no number, or no sensible one.
inline constexpr int32_t kLanWatchDelayFallback = 10;
inline constexpr double  kLanWatchDelayMost     = 3600;

// lan_watch_refusal: the translated reason why this copy cannot watch the match now; empty when it can.
std::string lan_watch_refusal(const PortJson& match);
// lan_watch_match: asks the room to watch the match of that number when it is known and nothing refuses
// it; else does nothing (the Watch button's tooltip shows the reason).
void lan_watch_match(int32_t match);
// lan_watch_requested: a request of this copy is still unanswered.
bool lan_watch_requested();
// lan_watch_delay_seconds: the room's "delay" as the whole seconds the texts show.
int32_t lan_watch_delay_seconds();
// lan_watch_follow: every frame of the screen: the room's answer taken, or an unanswered request withdrawn.
void lan_watch_follow();
// lan_watch_start_player: hands the match the room now sends to the match player; the reason it could
// not, empty when the player took it.
std::string lan_watch_start_player(int32_t match, const std::string& name);
