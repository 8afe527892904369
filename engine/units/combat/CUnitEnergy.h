// Energy and cloaking.
//
// Spellcasting units carry energy, 8.8 fixed point, that regenerates each frame up to a per-type maximum
// and pays for spells and for staying cloaked. Cloaked units sit in the cloak list: every frame each unit in
// it counts the effects that keep it cloaked (its own cloak order, cloaking fields around it), and one pass
// over the list then cloaks the units that gained a source and uncloaks those that lost all of them.
#pragma once

#include <cstdint>

#include "base/UnitId.h"
#include "units/core/UnitLists.h"
#include "units/core/UnitTypeRules.h"

struct CUnit;

// Cheat bit of the cheat-flag word under which nothing costs energy.
inline constexpr uint32_t kCheatFreeEnergy = 0x800;

uint16_t unit_max_energy_points(const CUnit* unit);
uint16_t unit_energy_regen_limit(const CUnit* unit);
bool     unit_lacks_energy(const CUnit* unit, uint16_t cost);
void     unit_spend_energy(CUnit* unit, uint16_t cost);
uint16_t unit_cloak_energy_drain(const CUnit* unit);

void unit_begin_cloak(CUnit* unit);
void clear_cloak_list();

void order_cloak(CUnit* unit);           // secondary 109
void order_decloak(CUnit* unit);         // secondary 110
void order_cloaking_field(CUnit* unit);  // secondary 131
// step_cloak_list: the per-frame pass after the secondary orders of all units.
void step_cloak_list();
// unit_pay_cloak_drain: the unit step's energy of a unit that cloaks itself; its cloak order goes when the
// drain cannot be paid.
void unit_pay_cloak_drain(CUnit* unit);
