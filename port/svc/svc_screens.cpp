/*
 * Only reports the game record as not built; no field is filled.
 */
#include "port/svc/svc_screens.h"

#include "engine/svc/svc_missing.h"

void fill_game_record() {
    svc_not_built(NOT_BUILT(24), "the score screen's game record");
}
