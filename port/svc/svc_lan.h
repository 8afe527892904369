// What the start-up and the engine shell use of the LAN room server and its seats.
#pragma once

// --- the message pump ---
bool is_watching_room_match();

// --- the layers ---
// Whether the layer of a watched room match is on: never while no copy watches one.
bool layer_lanwatch_active();

// --- the countdown before a match ---
// Whether this copy plays a room's match as a seat (never yet: no copy is a seat), so that only a skirmish
// is held for the countdown.
bool seat_match_made();
