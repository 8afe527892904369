// The room box: the panel of the match lobby (both the host's and a guest's form of the set-up screen)
// that tells who sits in the match and on what, how many game streams the host's machine starts with it,
// which devices could not join the room, and the match's chat with the line to type into. Drawn every
// frame from the seat's copy of the room state; it sends nothing itself (the match lobby's keys send the
// typed line). Main thread only.
#pragma once

#include <string>

#include "port/base/port_json.h"

// The chat texts the box shows keep to this many bytes; the filter's buffer is one more.
inline constexpr size_t kRoomBoxChatShownMost = 511;
inline constexpr size_t kRoomBoxChatLines     = 8;
inline constexpr size_t kRoomBoxTypedMost     = 120;

// lan_room_box: the box at (x, y) of that size, laid out for this frame.
void lan_room_box(float x, float y, float width, float height);

// The box's match: the console's shown match for the room's admin, the own device's match for a guest;
// null when there is none.
const PortJson* lan_room_box_match();
// The counts line and the streams line as the box shows them.
std::string lan_room_box_summary();
std::string lan_room_box_stream_line();
// A chat text as the box draws it: valid UTF-8, cut on a whole character, masked by the chat filter.
std::string lan_room_box_chat_text(const std::string& text);
