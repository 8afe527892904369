// What the start-up and the engine shell use of the LAN room server and its seats.
#pragma once

// In a LAN seat at a game's end, tells the room.
void seat_game_ended();

// --- the message pump ---
bool is_watching_room_match();

// --- the lobby ---
// Whether this copy runs as a LAN room seat (never yet: no copy is a seat), and the seat's part when its
// match's lobby is left.
bool is_lan_seat();
void seat_leave_lobby();

// --- the layers ---
// Whether the layer of a watched room match, and that of a seat's start of a room match, is on: never while
// no copy is a seat.
bool layer_lanwatch_active();
bool layer_lanstart_active();

// --- the countdown before a match ---
// Whether this copy plays a room's match as a seat (never yet: no copy is a seat), so that only a skirmish
// is held for the countdown.
bool seat_match_made();
