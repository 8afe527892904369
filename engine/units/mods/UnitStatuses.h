// The statuses of a mod in a game: putting them on units, their frame (auras and ticks), their end, and the
// modifiers the engine's speed, cooldown, armour and damage go through while the mod's rules are on.
//
// The tables and the per-unit records are the data layer's (port/data/port_statuses.h); this is what acts on
// units. Every operation does nothing (or answers the value it was given) while the tables are not live, so
// the classic game and a mod without statuses keep every result. Statuses on a subunit (a turret) go to the
// unit it belongs to. Main thread only, inside the game's frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/data/port_statuses.h"
#include "units/core/UnitStatusModifiers.h"

struct CUnit;

// A status on a unit as the scripts and the readout see it.
struct PortStatusView {
    std::string key, name;
    int32_t     frames_left = 0, duration = 0, stacks = 0, icon = -1;
    bool        good       = true;
    int32_t     move_speed = 0, armor = 0, damage_dealt = 0, damage_taken = 0, attack_cooldown = 0;
    int32_t     damage_per_second = 0, life_per_second = 0;
    bool        cannot_move = false, cannot_attack = false;
    int32_t     look_kind = -1, look_priority = -1;
    uint32_t    hue     = 0;
    bool        has_hue = false;
    std::string pattern;
    bool        show_readout = true, show_wire = true, show_group = true;
};

// What the statuses tell the game goes out as events (status_events.h); whether the effect runs the game
// keeps take the shot of an order with an effect list is the game's answer to the weapons' fire rule
// (units/combat/CUnitWeapons.h), and the weapons read the modifiers themselves.

// statuses_game_setup: at each game's set-up: the records zeroed, the tables built when the game plays by
// the mod's rules and the mod declares statuses or effect lists.
void statuses_game_setup();
// statuses_frame: the effect runs, then the auras and ticks of the units of the visible list, once a game
// frame.
void statuses_frame();

void apply_status(CUnit* unit, int32_t index, int player);
bool apply_status_by_name(CUnit* unit, std::string_view key, int player);
void remove_statuses(CUnit* unit, int32_t index);                 // -1: every status
void remove_statuses_by_name(CUnit* unit, std::string_view key);  // empty: every status
int  status_stacks(const CUnit* unit, std::string_view key);
void unit_status_views(const CUnit* unit, std::vector<PortStatusView>& list);

// unit_statuses_make: the unit's record, cleared and given to the unit when it belonged to another; null
// outside the table. unit_statuses, status_holder and the modifiers' reads: units/core/UnitStatusModifiers.h.
PortUnitStatuses* unit_statuses_make(const CUnit* unit);
// clear_unit_statuses: a new unit in the record starts without statuses (while the tables are live).
void clear_unit_statuses(const CUnit* unit);

// weapon_hit_status: the weapon's status on the unit hit, for the attacker's owner or else the player.
void weapon_hit_status(CUnit* unit, int weapon, CUnit* attacker, int player);

// units_in_circle: the units that pass the circle filter, in the finder's order.
void units_in_circle(int32_t x, int32_t y, int32_t radius, int player, int32_t targets, bool buildings,
                     std::vector<CUnit*>& out);
