#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

int players_per_team() {
    svc_not_built("players_per_team");
    return 0;
}

void ai_take_placed_unit(CUnit*) {
    svc_not_built("ai_take_placed_unit");
}
