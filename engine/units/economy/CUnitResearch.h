// Research and upgrades in buildings, and the speed refresh of upgraded units.
//
// A building researches one tech or one level of one upgrade at a time: starting pays the cost and sets a
// countdown, the every-frame orders 75 and 76 count it down and complete it for the owner, cancelling
// refunds the cost in full, and a building destroyed meanwhile refunds three quarters. Upgrade costs and
// times grow linearly with the level being researched. A completed movement upgrade refreshes the speed of
// the owner's units of the matching types at once.
#pragma once

#include <cstdint>

#include "units/tech/DatTables.h"

struct CUnit;

bool tech_id_is_valid(int tech);
bool upgrade_id_is_valid(int upgrade);

bool     unit_start_research(CUnit* building, int tech);
bool     unit_start_upgrade(CUnit* building, int upgrade);
uint16_t upgrade_mineral_cost_for_player(int player, int upgrade);
uint16_t upgrade_gas_cost_for_player(int player, int upgrade);
uint16_t upgrade_time_for_player(int player, int upgrade);
void     unit_cancel_research(CUnit* building);
void     unit_cancel_upgrade(CUnit* building);
void     refund_research_on_death(CUnit* building);
void     refund_upgrade_on_death(CUnit* building);

void order_research(CUnit* building);  // 75
void order_upgrade(CUnit* building);   // 76

// apply_upgrade_to_units: a movement upgrade's effect on every unit of its types of the unit's owner.
void apply_upgrade_to_units(CUnit* unit, int upgrade);
void unit_apply_speed_upgrade(CUnit* unit);
// unit_apply_type_upgrades: the owner's movement upgrades for a unit that is made or changes owner.
void unit_apply_type_upgrades(CUnit* unit);
// unit_armor_upgrade_level: the owner's level of the type's armour upgrade, with the heroes' bonus.
uint8_t unit_armor_upgrade_level(const CUnit* unit);
