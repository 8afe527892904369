// --join: the copy becomes a seat of the LAN room it names, once at start, and polls the seat on every pass
// of the message loop from then on; the room's welcome, refusal or loss is told on the front log (and a
// refusal on stderr too, since the player asked for this room). Each pass also lists the rooms found on the
// LAN, as the page that joins a room shows them, and the front log tells each room heard with whether this
// copy can join it, each new verdict and each room no longer heard. Each launch the room sends is applied
// (port_lanlobby.h) and the front log tells whether its game was made or joined.
#pragma once

#include <cstdint>
#include <string>

// The address and port of a --join value ("address" or "address:port", port 0 for the LAN port); false
// when the value has another form.
bool parse_join_target(const std::string& value, std::string& address, int32_t& port);

// Connects when the launch options ask for a room; does nothing otherwise. A --join of another form ends
// the start with an error.
void start_join_from_options();
// seat_join_pass: one pass of the seat (the message loop's timer runs it): the room's messages read, what
// changed told, each launch the room sent applied to the game set-up and its game made or joined.
void seat_join_pass();
// A host copy the room started for itself (--lan-copy) stays in the room, answering it, until the room ends
// it, closes its link or refuses it. A stream seat (--lan-stream) goes on into the game instead. -1 for any
// other run; else the exit code (the shell's code for a stop signal).
int room_copy_stays();
// Says goodbye to the room, if any, and lets the link layer send it.
void finish_join();
