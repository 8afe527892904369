#include "menus/room_match_menus.h"

#include "port/front/port_motion.h"

RoomMatchMenus room_match_menus;

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ChatRoomPassed, ChatRoomPassedPlace>         chat_room_passed;
constinit EventList<ChatRoomClosed, ChatRoomClosedPlace>         chat_room_closed;
constinit EventList<ChatRoomLeft, ChatRoomLeftPlace>             chat_room_left;
constinit EventList<RoomMatchScoreLeft, RoomMatchScoreLeftPlace> room_match_score_left;

bool room_match_covers_lobby() {
    return room_match_menus.driven && motion_pending();
}
