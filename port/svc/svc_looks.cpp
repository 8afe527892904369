/*
 * Reports both colour calls as not built; the bytes passed are neither read nor kept.
 */
#include "port/svc/svc_looks.h"

#include "engine/svc/svc_missing.h"

void remember_player_colours() {
    svc_not_built("remember_player_colours");
}

void store_map_colours(const uint8_t*) {
    svc_not_built("store_map_colours");
}
