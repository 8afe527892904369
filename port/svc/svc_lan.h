// What the start-up and the engine shell use of the LAN room server and its seats.
#pragma once

// --- the countdown before a match ---
// Whether this copy plays a room's match as a seat (never yet: no copy is a seat), so that only a skirmish
// is held for the countdown.
bool seat_match_made();
