// What follows a unit's death and the flag beacons: the hallucination's vanishing, the missile link a caller
// lets go of, and the flag beacons of capture games with their announcements (the orders that call a
// missile and move a beacon are the unit step's, units/orders/CUnitCallerOrders.h).
#pragma once

#include <cstdint>

struct CUnit;

bool   is_type_131_to_133(const CUnit* unit);
bool   is_beacon_type(const CUnit* unit);
CUnit* worker_carried_item(const CUnit* unit);
// unit_save_hook: run before (phase 0) and after (phase 1) a unit record's conversion; it changes nothing.
void unit_save_hook(CUnit* unit, int phase);

// unit_release_missile_link: a missile caller lets go of the missile it called (type 14): both sides' links
// are cleared. Nothing when its connected unit is something else.
void unit_release_missile_link(CUnit* unit);

// The vanishing of a hallucination: its sound and a puff of sprite 374 where it stood.
void hallucination_death(CUnit* unit);

void order_flag_beacon_start(CUnit* unit);
void order_flag_beacon_watch(CUnit* unit);
