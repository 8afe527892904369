#include "port/svc/svc_screens.h"

#include "engine/svc/svc_missing.h"

void fill_game_record() {
    svc_not_built("the score screen's game record");
}
