// The host console's join card: the room page's address on this network as a QR code a phone's camera
// reads, the same address written out, and the room's password with Show/Hide and New. The code is made
// again only when the address changes, and only for an address the card can stand behind: a phone opens
// what it reads without a second look, so a room state naming anything but this network's page gets its
// text shown and no code. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_ui_kit.h"

// The card's own state; it lives as long as the program. Whether the password shows is one of the
// console's flags (kConsolePasswordShown), cleared whenever the console view is entered.
struct LanJoinCardState {
    std::string                    encodedAddress;  // the address last taken; empty at start
    std::vector<std::vector<bool>> rows;         // its symbol: n rows of n modules, dark true; none: no code
    int32_t                        encodes = 0;  // how many symbols were made, to show none is made twice
};
LanJoinCardState& lan_join_card_state();
// lan_join_card_reset: the state as at the program's start (tests).
void lan_join_card_reset();

// lan_room_address: "http://", the room state's "address", ":" and its "web" port (7117 when absent).
std::string lan_room_address();
// lan_join_code_allowed: the state's address is a dotted IPv4 address and its web port one from 1 to
// 65535, so its page's address may go into a code.
bool lan_join_code_allowed(const PortJson& state);
// lan_join_password_text: what the password row's cell says for the room state and the shown flag.
std::string lan_join_password_text(const PortJson& state, bool shown);
// lan_join_card: the card "lnjoincard" at (x, y), that wide and 430 high.
void lan_join_card(float x, float y, float width);
// lan_paint_join_qr: the QR box's painter: white with the symbol centred in a quiet zone of four modules.
void lan_paint_join_qr(float x, float y, float w, float h, const PortUiPaint& paint);
