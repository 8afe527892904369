// A room match played from a seat: the room's "launch" message turned into the classic network game of this
// copy. Every value of the launch is held to what the game set-up accepts before it gets there: a room, or
// anything that speaks for one, never hands the engine a race, a speed, a seat count or a path of its own
// choosing. The map the creating copy makes the game from is only the one this seat received into its own
// lan/maps folder.
//
// Every line goes to "vantrell_lan.log" with the prefix "lobby: ". Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_json.h"

inline constexpr int32_t kRoomMatchRandomRace = 6;
inline constexpr int32_t kRoomMatchMostSeats  = 8;

struct RoomMatchHuman {
    std::string name;
    int32_t     race     = kRoomMatchRandomRace;
    int32_t     handicap = 100;  // snapped
};

// What this copy plays of a room match, from its launch until the game ends or its lobby is left.
struct PortSeatMatch {
    bool                        running = false;
    bool                        creator = false;
    int32_t                     race    = kRoomMatchRandomRace;
    int32_t                     humans  = 1;
    std::vector<int32_t>        computer_races;
    std::vector<int32_t>        computer_handicaps;  // snapped, in the computers' order
    std::vector<RoomMatchHuman> expected_humans;
    int32_t                     match = 0;
    int32_t                     speed = 4;  // the creating copy's game speed, 0 to 6
    uint32_t                    key   = 0;  // the creating copy's game type key
    std::string                 title;
    std::string                 subtitle;
};

// apply_room_launch: the launch read into the game set-up, the network provider pointed at the room's
// relay, and the classic game made (role "create") or joined. False, with a log line, when any step fails;
// only a mode this copy has not installed leaves a failure text for the player.
bool apply_room_launch(const PortJson& launch);
bool room_match_running();
// take_room_match_failure: why the last launch could not start here, moved out; empty when none.
std::string take_room_match_failure();
// room_match: the match as the last launch left it.
const PortSeatMatch& room_match();

// launch_participants_text: the expected humans' names, then the computers ("a computer", "3 computers"),
// joined as a sentence: "Ann, Bo and 3 computers"; empty for nobody.
std::string launch_participants_text(const std::vector<std::string>& names, int32_t computers);
