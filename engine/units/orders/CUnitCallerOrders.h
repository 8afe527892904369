// Orders of two special callers: the missile a unit calls from its owner's loaded launch building onto a
// point or a unit (orders 127 and 128), and a flag beacon moved to a site it may stand on (order 155).
#pragma once

struct CUnit;

void order_call_missile_at_point(CUnit* unit);
void order_call_missile_at_unit(CUnit* unit);
void order_flag_beacon_move(CUnit* unit);
