#include "svc/svc_ai.h"

#include "svc/svc_missing.h"

void ai_take_placed_unit(CUnit*) {
    svc_not_built("ai_take_placed_unit");
}

void set_ai_player_flag(int, uint32_t) {
    svc_not_built("set_ai_player_flag (the computer players' records)");
}
