// A unit passing to another player, and a unit turning into another type. Both keep the record, its
// `UnitId` and its order, and keep every list, count and selection consistent with the change.
#pragma once

#include <cstdint>

struct CUnit;

// set_unit_owner: the core change of owner: counts, the owner's unit list, enemies' targets, the turret.
// keep_completed is passed on to the completed counts (whether the change counts in the score tables).
void set_unit_owner(CUnit* unit, int player, bool keep_completed);
// give_unit_to_player: the change of owner of triggers and mind-taking: the type's techs and upgrades
// travel along, queues and research end, and the unit takes the new owner's idle order.
void give_unit_to_player(CUnit* unit, int player);
// give_unit_to_neutral: an add-on left behind: its own unfinished add-on is cancelled, it becomes player
// 11's and, unless a hallucination, its secondary order ends.
void give_unit_to_neutral(CUnit* unit);
// set_sprite_colour_chain: the colour of the unit's sprite and of each turret sprite below it.
void set_sprite_colour_chain(CUnit* unit, int colour);
// refresh_status_from_type: status 0x20000 follows the type's flag 0x8000000.
void refresh_status_from_type(CUnit* unit);
