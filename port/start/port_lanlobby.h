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
    bool                        started          = false;  // the creating copy pressed the lobby's start
    bool                        left             = false;  // the room's end left the running game
    uint64_t                    last_pass_ms     = 0;
    uint64_t                    last_race_try_ms = 0;
    int32_t                     race_tries       = 0;
    // The creating copy: when it first saw every seat filled, and whether it has stopped waiting for the
    // races the lobby never took (a map that fixes them).
    uint64_t seated_since_ms   = 0;
    bool     races_as_they_are = false;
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

// open_room_match_lobby: after a launch applied, the classic lobby of its game opens: the front end ends
// with the room match's answer, or the classic main menu is left as if that answer was chosen. False when
// this copy is on another screen: the main menu goes on to the lobby when it next shows.
bool open_room_match_lobby();
// room_match_cancel: the match is no longer played here; the network provider forgets the room's relay.
void room_match_cancel();

// The hooks of the classic screens and the game loop, each placed on its caller's event at start (and
// callable as they are for tests of one step):
// room_match_lobby_step: one pass of the classic lobby: the room's end heeded, this seat's race asked for,
// and by the creating copy the computers filled in and the game started once everyone sits as the room
// said.
void room_match_lobby_step();
// room_match_chat_closed: the lobby's own closing text while the start picture covers it, kept as the
// failure text; false (the lobby shows its popup) otherwise.
bool room_match_chat_closed(const char* text);
// room_match_left_lobby: the lobby left without a game: the match ends for this copy; false when none ran.
bool room_match_left_lobby();
// room_match_starting: a match runs and its start picture covers the screens.
bool room_match_starting();
// room_match_frame: one frame of the match's game: the frame reported, the room's end heeded once.
void room_match_frame(uint32_t frame);
// room_match_game_ended: the match's game ended: its result sent to the room.
void room_match_game_ended();
// The result word of a local outcome byte: "won", "lost", "drew", "left" or "ended".
const char* room_match_result_word(int32_t slot);

// launch_participants_text: the expected humans' names, then the computers ("a computer", "3 computers"),
// joined as a sentence: "Ann, Bo and 3 computers"; empty for nobody.
std::string launch_participants_text(const std::vector<std::string>& names, int32_t computers);
