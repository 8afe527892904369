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

// change_type_core: the unit becomes the type in place: a new sprite and mover of the type, hit points in
// the same share of the new maximum, the order kept. False (nothing changed) for a type that does not exist;
// a unit whose new sprite cannot be made dies.
bool change_type_core(CUnit* unit, int type);
// change_type_keeping_looks: change_type_core with the counts moved to the new type and what players see of
// the sprite (elevation, visibility, selection marks, flash, colour, cloak) carried over.
bool change_type_keeping_looks(CUnit* unit, int type);
// change_unit_type: a morph of a unit on the map: the finder, the selection, the map bounds, the turret and
// the state images follow the new type.
bool change_unit_type(CUnit* unit, int type);
