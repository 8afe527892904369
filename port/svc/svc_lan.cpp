/*
 * Answers the seat question with a constant false and keeps no state.
 */
#include "port/svc/svc_lan.h"

#include "engine/svc/svc_missing.h"

// NOT_BUILT(25)
bool seat_match_made() {
    return false;
}
