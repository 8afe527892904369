// The swarm race's unit morphs, tunnels and takeover.
//
// A spawnling (35) or one of two swarm units (38, 43) becomes an egg of its own kind, which hatches the
// queued type after that type's build time; types flagged two-in-one hatch a twin beside the first. A
// tunnel building and its exit (type 134) hold each other in their linked-unit field, and the race's ground
// units walk in at one end and come out at the other. A race-0 unit takes over an enemy building of type
// 106 below half its hit points: it hides inside for 60 frames while the building turns into its
// infestation type under the taker's owner.
#pragma once

#include "units/core/CUnitOrders.h"

struct CUnit;

inline constexpr int kTunnelExitType = 134;

// unit_can_enter_tunnel: both ends completed and the unit's owner's, the unit a race-0 ground unit.
bool unit_can_enter_tunnel(const CUnit* unit, const CUnit* tunnel);
// egg_type_of: the egg a unit type morphs through (35 -> 36, 38 -> 97, 43 -> 59); 0 for other types.
int egg_type_of(int type);
// spawn_twin_unit: the unit moves to its sprite's first spawn point and a second unit of its type appears at
// the second, with the same timed states; null when none could be made.
CUnit* spawn_twin_unit(CUnit* unit);

void order_morph_unit(CUnit* unit);          // 42
void order_hatch(CUnit* unit);               // 41
void order_place_tunnel_exit(CUnit* unit);   // 46
void order_enter_tunnel(CUnit* unit);        // 47
void order_take_over_approach(CUnit* unit);  // 27
void order_take_over(CUnit* unit);           // 29
void order_get_taken_over(CUnit* building);  // 15
