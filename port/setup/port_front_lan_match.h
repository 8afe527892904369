// A match of a LAN room set up on the skirmish set-up screen: the host's and the guest's contexts of the
// screen, the lobby's remembered state, and the actions of the lobby's buttons and keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/setup/port_front_skirmish.h"

// What the lobby remembers between frames: the chat line, and what the host last told the room.
struct LanMatchState {
    bool                     chatFocus = false;
    std::string              chatText;
    std::string              lastMatchText;
    std::vector<std::string> lastSeatTexts;
    std::string              lastRace;
    int32_t                  lastHandicap = 100;
    bool                     seated       = true;
    std::string              lastPictureKey;
    // The last map file name the room gave that this copy refused, logged once.
    std::string refusedMapFile;
};
LanMatchState& lan_match_state();

// The set-up screen's two room forms: the host's ("lan") and a guest's ("languest").
const PortSetupContext& lan_host_context();
const PortSetupContext& lan_guest_context();

void        lan_match_header_button();
void        lan_start_match();
void        lan_toggle_ready();
const char* lan_ready_label();
// lan_match_keys: whether the lobby took this frame's keys: the chat line's, and R to the room's view.
bool lan_match_keys();
// lan_send_chat_line: the chat line's Enter: a line with text goes to the room, and the line is emptied and
// lets the keys go either way.
void lan_send_chat_line();
void lan_match_back_to_console();
void lan_leave_room_from_match();

// lan_match_lobby_frame: one frame of the multiplayer screen's match lobby: the lobby prepared when it is
// new (the state reset and the set-up screen opened in the host's or the guest's form), the exchange with
// the room, then the set-up screen's keys and layout.
void lan_match_lobby_frame();
