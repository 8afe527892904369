// Target acquisition and being attacked.
//
// When a unit looks for something to attack on its own, every visible, attackable enemy within its seek
// range is sorted into one of six priority classes (enemies that can fight back first, harmless and
// unfinished ones last) and the unit takes the nearest member of the best non-empty class. Classes, the cap
// of 16 members per class, the finder's visiting order and the tie rules decide the result, so every game
// copy picks the same target. A unit that is hit learns its attacker, may take it as its auto target, and
// rallies its neighbours.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr int kTargetClasses      = 6;
inline constexpr int kTargetClassMembers = 16;

int    attack_target_class(const CUnit* attacker, const CUnit* target);
CUnit* find_attack_target(CUnit* attacker);
CUnit* find_random_attack_target(CUnit* attacker);
CUnit* find_nearest_ground_enemy(CUnit* unit);
bool   unit_under_threat(CUnit* unit);
CUnit* find_nearest_enemy_of_type(CUnit* unit, int type);
CUnit* find_armed_enemy_near(CUnit* unit);

// unit_same_region_group: both stand in regions of one ground group (true without pathing data).
bool unit_same_region_group(const CUnit* a, const CUnit* b);

void unit_notify_attacked(CUnit* unit, CUnit* attacker, bool reveal);
bool unit_prefer_new_target(const CUnit* unit, const CUnit* current, const CUnit* candidate);
void unit_react_to_attacker(CUnit* unit, CUnit* attacker);
void unit_attack_target(CUnit* unit, CUnit* target, bool self_started, bool keep_order);
void unit_choose_attack_target(CUnit* unit);
bool unit_attack_auto_target(CUnit* unit);
void unit_clear_target(CUnit* unit);
void unit_drop_target_if_allied(CUnit* unit);
// unit_drop_allied_targets: after the unit changed owner, the attacks between it and units that are no
// longer its enemies end (its own order target, and every weapon holder's that targets it).
void unit_drop_allied_targets(CUnit* unit);
bool unit_is_threat(const CUnit* unit, const CUnit* other);
int  hold_position_order_for_type(int type);
