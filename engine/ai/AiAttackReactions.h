// Reactions to attacks: when a unit of a computer player is hit, or notices an enemy it should fight, its
// player decides how the unit, its neighbours, its town and its captains react. A building under
// construction may be cancelled; the unit may cloak, burrow, flee to a defended region, retreat, call for a
// detector or a caster, or answer the attacker; nearby units of the same player join; the captain of the
// unit's region fights and raises its needs to what the attacker's region holds, and that region's captain
// watches it.
//
// The unit code calls in from weapon hits (damaged), spell hits, and two periodic scans that offer enemy
// units to the computer units around them. A reaction to a neighbour's call or a scan never calls the
// neighbours again, so one hit reaches each unit around it at most twice.
#pragma once

struct CUnit;

/*
==========
ai_unit_attacked

The reaction of a computer player's unit U to an attacker A (or none). damaged: a weapon hit U; otherwise U
only noticed A. neighbour: the call comes from another unit's reaction or a scan. Nothing for units of
players that are not computer slots.
==========
*/
void ai_unit_attacked(CUnit* unit, CUnit* attacker, bool damaged, bool neighbour);

// allies_join_fight: the player's units around U that can fight A (or that A can hit) react to it; with
// army only, just the soldiers of attacking or staging armies, which react a first time before the test.
void allies_join_fight(CUnit* unit, CUnit* attacker, bool army_only);

// call_for_help: U was hit by an enemy its player cannot see: the army's detector (or the nearest one of
// the player's) goes to U, a caster answers A. Lets the player's armies borrow detectors.
void call_for_help(CUnit* unit, CUnit* attacker);

// unit_retreat_from: the unit moves away from the attacker (a caster or a hangar unit first tries a
// defended region); true when an order was given.
bool unit_retreat_from(CUnit* unit, CUnit* attacker);

// unit_flee_to_safety: the unit goes to the nearest region its player defends or watches and holds with a
// building or worker (a soldier joins that region's captain); true when an order was given.
bool unit_flee_to_safety(CUnit* unit);

// notice_disabled_unit: a disabled or area-marked unit is offered, at most every 15 frames, to the
// computer units around it that could attack it.
void notice_disabled_unit(CUnit* unit);
// notice_marked_unit: a unit carrying more than three armour-loss marks is offered to the computer units
// around it; a hangar child offers its carrier instead, once per frame.
void notice_marked_unit(CUnit* unit);

// ai_use_self_boost: a computer unit of the boosting kind boosts itself against a target that fights back.
void ai_use_self_boost(CUnit* unit);
// ai_cloak_unit: a computer unit that can cloak now does.
void ai_cloak_unit(CUnit* unit);
