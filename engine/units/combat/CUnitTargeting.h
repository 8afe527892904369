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

// flee_point: where a unit runs from its attacker: the first of the points 192, 128, 64, 32 and 16 pixels
// on from it, away from the attacker, that is on the map and (for a ground unit) reachable; else its own
// position.
void flee_point(int32_t* x, int32_t* y, const CUnit* attacker, CUnit* unit);
// unit_target_unreachable: a ground unit cannot walk to the target (another group of regions, or refused
// by its computer player).
bool unit_target_unreachable(CUnit* unit, const CUnit* target);
// ai_unit_gives_up_target: a computer player's ground unit leaves a target it gave up chasing (status 0x80)
// while that is out of its weapon range.
bool ai_unit_gives_up_target(const CUnit* unit, const CUnit* target);
// pick_better_target: the better of two target candidates for a computer unit: what it may attack and
// chase, armed before unarmed, what can hit back, what is in range, then the nearer; null when neither.
CUnit* pick_better_target(CUnit* unit, CUnit* first, CUnit* second);

// Chasing a moving unit: head 3 x the chaser's stopping distance ahead of it along its course, when that
// point is on the map. unit_lead_move_target leaves (x, y) alone unless the move target unit moves;
// unit_chase_point starts from the target's position and leads only a target the chaser's owner sees;
// unit_lead_chase moves the unit toward the chase point.
void unit_lead_move_target(CUnit* unit, int32_t* x, int32_t* y);
void unit_chase_point(CUnit* unit, const CUnit* target, int32_t* x, int32_t* y);
void unit_lead_chase(CUnit* unit, CUnit* target);

/*
==========
ai_unit_pick_target

The target choice of a computer player's unit: its computer player's proposals, its order target and its
auto target, merged by the computer player, else the unit's own proposal when a search is allowed. True
when the unit now has a target (it attacks it, self-started). False at once for a unit without a
computer-player record, without a weapon, or patrolling next.
==========
*/
bool ai_unit_pick_target(CUnit* unit, bool keep_order, bool allow_harmless, bool avoid_unreachable);
int  hold_position_order_for_type(int type);
