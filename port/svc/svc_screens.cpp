#include "port/svc/svc_screens.h"

#include "port/svc/svc_not_built.h"

void fill_game_record() {
    report_not_built("the score screen's game record");
}
