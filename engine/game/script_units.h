// The mod's scripts on units: each living unit's frame (on_made, tick, toggle drains, recharges, autocast,
// the brain and the computer's casts), the states of a unit's scripted orders (charges, toggle, autocast
// switch), and the points where the unit code hands the scripts a hit, a death or a cast, with the running
// channels stepped once a frame. Everything here is game state or changes it, so every copy of a game does
// the same in the same order; nothing runs while the game's scripts are off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_script_state.h"
#include "port/data/port_script_trace.h"

struct CUnit;

// A unit's state of one scripted order, in its record.
using OrderState = ScriptOrderEntry;

// An entry of the game's autocast or computer-cast list, made from the mod's cast cards.
struct ScriptCastEntry {
    int32_t     unit_type    = 0;
    int32_t     order        = 0;
    uint8_t     targets_unit = 0;
    std::string function;    // the card's ai function (computer casts only)
    int32_t     frames = 1;  // its period, at least 1
};

// trace_unit_of: the unit as the script trace names it (its table place, type and owner); none for null.
TraceUnit trace_unit_of(const CUnit* unit);

// scripts_build_cast_lists: both lists made anew from the cards: an autocast entry for each cast card whose
// order has an autocast choose hook, a computer-cast entry for each that names an ai function.
void scripts_build_cast_lists();
// scripts_autocast_list / scripts_cast_ai_list: the lists, built first when the hook lookups changed since.
const std::vector<ScriptCastEntry>& scripts_autocast_list();
const std::vector<ScriptCastEntry>& scripts_cast_ai_list();

// scripts_order_state
// The unit's state of `order`. With `make`, the unit's record is made (or reset for a new unit) and a
// missing state made in the first free place, charged orders full; without, only an existing record and
// state are found. Null without a record or a free place.
OrderState* scripts_order_state(CUnit* unit, int order, bool make);
// scripts_set_toggle: the toggle's on flag set, its drain remainder cleared and a toggle event queued, only
// when the flag changes.
void scripts_set_toggle(CUnit* unit, int order, bool on, uint8_t reason);
// scripts_order_ready: false only when the unit's state of a charged order holds no charge.
bool scripts_order_ready(CUnit* unit, int order);
// scripts_not_ready_text: the owner's notice of a refused charged order, whole seconds rounded up.
std::string scripts_not_ready_text(int32_t frames);
// scripts_order_not_ready: the dispatcher's test before a charged order's behaviour runs; true (the unit
// sent back to idle, its owner told) when no charge is left.
bool scripts_order_not_ready(CUnit* unit);
// scripts_use_charge: the order cast; a charge taken, the recharge started when it was full.
void scripts_use_charge(CUnit* unit);
// scripts_autocast / scripts_cast_ai: the two kinds of casting the scripts choose for a unit.
void scripts_autocast(CUnit* unit, const ScriptCastEntry& entry);
void scripts_cast_ai(CUnit* unit, const ScriptCastEntry& entry);

// The unit code's hook points.
int32_t scripts_damage_hook(CUnit* target, int weapon, CUnit* attacker, int attacking_player, int32_t damage);
// scripts_on_damaged: the type's on_damaged asked for the new damage (8.8); a weapon of -1 is none.
int32_t scripts_on_damaged(CUnit* target, int weapon, CUnit* source, int player, int32_t damage);
void    scripts_unit_hit(CUnit* target, int weapon, CUnit* attacker, int attacking_player, int32_t damage,
                         int32_t taken);
// scripts_note_attacker: the hit unit's last attacker, a turret's base in the turret's place.
void scripts_note_attacker(CUnit* target, CUnit* attacker);
void scripts_unit_died(CUnit* unit);
// scripts_cast_hook: true when the unit's order is a scripted toggle or channel, which casts in place of
// the weapon.
bool scripts_cast_hook(CUnit* unit);
// scripts_end_channel: channel `index` removed, the later ones moved down, its stop event queued.
void scripts_end_channel(int32_t index, uint8_t reason);
// scripts_channel_ticks: every running channel stepped once.
void scripts_channel_ticks();
