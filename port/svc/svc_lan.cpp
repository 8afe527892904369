#include "port/svc/svc_lan.h"

#include "engine/svc/svc_missing.h"

// No copy can be a seat yet, so no room is waiting to hear of a game's end. (NOT_BUILT(25))
void seat_game_ended() {}

// NOT_BUILT(25)
bool is_watching_room_match() {
    return false;
}

// NOT_BUILT(25)
bool is_lan_seat() {
    return false;
}

void seat_leave_lobby() {
    svc_not_built(NOT_BUILT(25), "the LAN room seat's lobby");
}

// NOT_BUILT(25)
bool layer_lanwatch_active() {
    return false;
}

// NOT_BUILT(25)
bool layer_lanstart_active() {
    return false;
}

// NOT_BUILT(25)
bool seat_match_made() {
    return false;
}
