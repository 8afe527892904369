// What the lobby and the score screen tell the start above them of a room match played from this copy, and
// what that match asks of them. The match's flow (port/start) keeps the record current and places the
// listeners; the menus read the record and raise the events, never naming who hears.
#pragma once

#include "base/event_list.h"

// A room match drives this copy's menus: kept by the match's flow.
struct RoomMatchMenus {
    // From a launch applied until its game ends or its lobby is left: the lobby plays no countdown sound
    // while the match's start picture covers it, shows none of its own closing texts then, and leaving it
    // goes back to the main menu.
    bool driven = false;
    // The match's game just ended: the score screen's continue goes back to the main menu.
    bool just_ended = false;
};
extern RoomMatchMenus room_match_menus;

// One pass of the classic multiplayer lobby while it polls.
struct ChatRoomPassed {};
enum class ChatRoomPassedPlace {
    room_match,  // the match's lobby step: the seat's race, the computers, the start
    count
};
extern EventList<ChatRoomPassed, ChatRoomPassedPlace> chat_room_passed;

// The lobby closed with a system text of its own while a room match's start picture covered it; the lobby
// shows no popup then, the text goes to whoever shows why the match did not start.
struct ChatRoomClosed {
    const char* text = nullptr;
};
enum class ChatRoomClosedPlace {
    room_match,  // kept as the match's failure text
    count
};
extern EventList<ChatRoomClosed, ChatRoomClosedPlace> chat_room_closed;

// A lobby that a room match drove was left without a game; the lobby then stops the network provider and
// goes back to the main menu.
struct ChatRoomLeft {};
enum class ChatRoomLeftPlace {
    room_match,  // the match is over for this copy
    count
};
extern EventList<ChatRoomLeft, ChatRoomLeftPlace> chat_room_left;

// The score screen after a room match's game was left; the menus go back to the main menu.
struct RoomMatchScoreLeft {};
enum class RoomMatchScoreLeftPlace {
    stream,  // a stream seat stops moving the score screen on
    count
};
extern EventList<RoomMatchScoreLeft, RoomMatchScoreLeftPlace> room_match_score_left;

// Whether the lobby is covered by a room match's start picture now: driven and a screen transition held.
bool room_match_covers_lobby();
