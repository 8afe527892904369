#include "port/svc/svc_front.h"

// NOT_BUILT(21): the home screen's cards, plate and notes are not built yet.
bool front_home_screen_built() {
    return false;
}
