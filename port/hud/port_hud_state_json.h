// The HUD as JSON for the live channel: "hud" answers with the state of this moment, "hud_events" with
// the HUD events recorded after a serial. Both writers give the members of an object without its braces,
// always valid UTF-8 (a byte that is not becomes U+FFFD), with numbers that do not depend on the locale.
#pragma once

#include <cstdint>
#include <string>

std::string json_bool(bool flag);
std::string int_text(int32_t value);
void        hud_state_json(std::string& out);
void        hud_events_json(uint32_t after, std::string& out);
// register_hud_commands: "hud" and "hud_events" on the live channel; the engine's HUD notes are installed.
void register_hud_commands();
