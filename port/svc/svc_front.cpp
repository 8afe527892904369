#include "port/svc/svc_front.h"

#include <cstddef>

#include "engine/svc/svc_missing.h"

// The front end is not built yet, so it never asks to be returned to. (NOT_BUILT(21))
bool take_front_return() {
    return false;
}

// NOT_BUILT(21): the home screen's cards, plate and notes are not built yet.
bool front_home_screen_built() {
    return false;
}

int front_skirmish_screen(int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21),
                       "the new front end's skirmish screen (the classic create game screen shows)");
    return -1;
}

int front_replays_screen() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(21),
                       "the new front end's replays screen (the classic create game screen shows)");
    return -1;
}

bool front_start_prepared() {
    svc_not_built(NOT_BUILT(21), "the new front end's prepared start");
    return false;
}

// NOT_BUILT(21): no front end hands over a single-player start or a set-up choice.
bool front_handed_single_player() {
    return false;
}

// NOT_BUILT(21)
const char* front_pending_setup_choice() {
    return nullptr;
}
