// What a mod's statuses on a unit change of its speed, armour, cooldown and damage, read from the statuses'
// records and tables where the mod data keeps them (port/data/port_statuses.h). The records are the unit's
// own data, so creation, movement and the weapons read the changes here directly; the statuses' life (their
// giving, ticks, auras and ends) is the mod layer's (units/mods/UnitStatuses.h). Every read answers the value
// unchanged while the statuses' tables are not live, for a unit without a record or one whose record belongs
// to another.
#pragma once

#include <cstdint>

#include "port/data/port_statuses.h"

struct CUnit;

// status_modifiers_live: the statuses' tables are live, so the modifiers below may change a value.
bool status_modifiers_live();
// status_at: the status of a table index, null past the table. slot_status: a record slot's status, null
// for an empty slot.
const PortStatus* status_at(int32_t index);
const PortStatus* slot_status(const PortStatusSlot& slot);
// status_holder: the unit a status belongs to: a turret's carrier, else the unit.
CUnit*       status_holder(CUnit* unit);
const CUnit* status_holder(const CUnit* unit);
// unit_statuses: the unit's record when it belongs to the unit; null otherwise.
PortUnitStatuses* unit_statuses(const CUnit* unit);

// The modifiers: a unit that cannot move has speed 0, else the move-speed modifiers scale it; the armour
// modifiers add whole points (8.8, at least 0); the cooldown modifiers scale it (at least a tenth); the
// damage a unit deals and the damage it takes scale by their own modifiers.
int32_t status_move_speed(const CUnit* unit, int32_t speed);
int32_t status_armor(const CUnit* unit, int32_t armour);
int32_t status_attack_cooldown(const CUnit* unit, int32_t cooldown);
int32_t status_damage_dealt(const CUnit* attacker, int32_t damage);
int32_t status_damage_taken(const CUnit* unit, int32_t damage);
