// Hangar units: the carriers (types 72 and 82) build children of type 73 that fly out, fight and come
// back; the launchers (81 and 83) build children of type 85 that are fired at a target and die on impact.
//
// A parent keeps two lists of its children, inside (hidden units) and outside (units on the map), each
// headed in the parent's first variant block and linked through the children's own. New children go to the
// head of a list. The launch choice, the repairs and the order handlers walk those lists from the head, so
// the list order is game state.
#pragma once

#include <cstdint>

struct CUnit;

int  hangar_child_type(const CUnit* unit);
int  hangar_capacity(const CUnit* unit);
int  hangar_attack_order(const CUnit* unit);
bool hangar_is_training(const CUnit* unit);
bool is_carrier_type(const CUnit* unit);
bool is_launcher_type(const CUnit* unit);
bool is_hangar_type(const CUnit* unit);
bool is_hangar_child_type(const CUnit* unit);

void   hangar_add_child(CUnit* parent, CUnit* child);
void   hangar_unlink_child(CUnit* child);
void   hangar_release_children(CUnit* parent);
CUnit* hangar_launch_child(CUnit* parent);
void   hangar_send_children(CUnit* parent);
void   hangar_recall_children(CUnit* parent);
bool   hangar_for_each_child(CUnit* parent, bool (*test)(CUnit* child, void* data), void* data);
bool   hangar_parent_step(CUnit* parent, int32_t range, int32_t max_distance);
// add_map_hangar_children: a map's unit placed with `count` finished children inside (at most capacity).
void add_map_hangar_children(CUnit* unit, int count);

// The secondary order 63: builds the queued children one by one, then repairs (carriers) or rests.
void hangar_train_step(CUnit* parent);

void order_carrier_attack(CUnit* unit);
void order_hangar_move_to_attack(CUnit* unit);
void order_launcher_attack(CUnit* unit);
void order_carrier_attack_unit(CUnit* unit);
void order_launcher_attack_unit(CUnit* unit);
void order_carrier_stop(CUnit* unit);
void order_launcher_stop(CUnit* unit);
void order_child_attack(CUnit* unit);
void order_child_strike(CUnit* unit);
void order_child_return(CUnit* unit);
