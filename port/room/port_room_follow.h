// The room's once-a-tick pass over its seat processes: those that ended are noticed and removed with their
// seat devices, tab games are kept while their page lives, each watching seat is kept on its match and
// ended once that match is over, and the Big Screen goes to the live match where the fighting is.
// Everything here is the room loop's thread's.
#pragma once

#include <cstdint>

#include "port/room/port_room_children.h"

struct PortRoomDevice;

// A fixed-match seat's follow goes again after this long while its copy does not watch.
inline constexpr uint64_t kSeatFollowAgainMs = 10000;
// The Big Screen: a match fights while its last fight is younger than this,
inline constexpr uint64_t kBigScreenHotMs = 5000;
// a match is quiet once its last fight is older than this,
inline constexpr uint64_t kBigScreenQuietMs = 20000;
// and a switch stands at least this long.
inline constexpr uint64_t kBigScreenStayMs = 30000;

// The pass, in the device tick after the page server's events.
void room_poll_seat_processes();
// The follow and Big Screen decision for one running record that watches.
void seat_choose_match(PortSeatProcess& record);
// Tells the copy to show the match, and the page that it does.
void seat_follow_match(PortSeatProcess& record, const PortRoomDevice& copy, uint32_t match);
// The running record of that page, and the record whose copy that device is; none for 0.
PortSeatProcess* seat_process_of_page(uint32_t device);
PortSeatProcess* seat_process_of_copy(uint32_t device);
// A tab game stops watching and runs on; a hidden seat is ended.
void stop_seat_process(PortSeatProcess& record);
