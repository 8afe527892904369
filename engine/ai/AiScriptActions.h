// The opcodes of the computer players' byte code that act on the world, by group: towns and build tasks
// (AiScriptTowns.cpp), the attack force, attacks and the defence lists (AiScriptAttacks.cpp), the player's
// switches and values (AiScriptSwitches.cpp), and alliances, vision, the player's slot and unit orders
// (AiScriptUnitOrders.cpp). AiScriptActions.cpp is the one lookup that names them by id.
//
// Every routine reads only the operands the step decoded for it and checks each id before use: a count
// above the row's limit, or an id the row says it ignores, changes nothing and the thread goes on; a unit
// type, upgrade or tech that names nothing where the row gives no such rule ends the thread with a log line,
// as the control opcodes do, since a script that names no unit can have meant nothing sensible.
#pragma once

#include <cstdint>

#include "ai/AiScript.h"
#include "units/finder/UnitFinder.h"

struct AiPlayer;

// --- shared by the groups
// ai_call_player: the thread's player; ai_call_record: its AiPlayer record.
int       ai_call_player(const AiOpcodeCall& call);
AiPlayer* ai_call_record(const AiOpcodeCall& call);
// ai_thread_rect: the thread's area as a finder rectangle; ai_thread_area: as left, top, right, bottom.
FinderRect ai_thread_rect(const AiScriptThread* thread);
void       ai_thread_area(const AiScriptThread* thread, int32_t area[4]);
// ai_paired_count: a count of the player's units of a type (player_unit_count, player_completed_count) in
// which types 5 and 30, one unit in two forms, count together.
uint32_t ai_paired_count(uint32_t (*count)(int type, int player), int type, int player);
// ai_action_bad_id: ends the thread for an id operand of the named kind ("unit type", "upgrade", "tech")
// that names nothing, with one log line.
AiStep ai_action_bad_id(AiOpcodeCall& call, const char* kind, uint32_t raw);

// --- towns and build tasks (3, 4, 5, 6, 7, 8, 59, 61, 63, 69, 111)
AiStep ai_op_found_town(AiOpcodeCall& call);
AiStep ai_op_found_town_in_area(AiOpcodeCall& call);
AiStep ai_op_seek_expansion(AiOpcodeCall& call);
AiStep ai_op_town_needs_units(AiOpcodeCall& call);
AiStep ai_op_town_needs_upgrade(AiOpcodeCall& call);
AiStep ai_op_town_needs_tech(AiOpcodeCall& call);
AiStep ai_op_town_needs_player_units(AiOpcodeCall& call);
AiStep ai_op_pull_workers(AiOpcodeCall& call);
AiStep ai_op_post_guard_at_town(AiOpcodeCall& call);
AiStep ai_op_post_guards_at_free_areas(AiOpcodeCall& call);
AiStep ai_op_claim_area_and_run(AiOpcodeCall& call);

// --- the attack force and attacks (11, 12, 13, 14, 16, 31, 42, 47, 55, 83, 91, 96, 100, 110)
AiStep ai_op_clear_attack_force(AiOpcodeCall& call);
AiStep ai_op_add_attack_units(AiOpcodeCall& call);
AiStep ai_op_add_attack_from_count(AiOpcodeCall& call);
AiStep ai_op_add_attack_units_at_level_0(AiOpcodeCall& call);
AiStep ai_op_repeat_attack_force(AiOpcodeCall& call);
AiStep ai_op_stage_attack(AiOpcodeCall& call);
AiStep ai_op_stage_attack_retrying(AiOpcodeCall& call);
AiStep ai_op_stage_attack_and_arm(AiOpcodeCall& call);
AiStep ai_op_launch_army(AiOpcodeCall& call);
AiStep ai_op_defend_base_neighbours(AiOpcodeCall& call);
AiStep ai_op_raise_alert_here(AiOpcodeCall& call);
AiStep ai_op_stand_down_in_area(AiOpcodeCall& call);
AiStep ai_op_settle_lone_captains(AiOpcodeCall& call);
AiStep ai_op_allies_defend_bases(AiOpcodeCall& call);

// --- the defence lists and defence buildings (17..30, 52, 53)
AiStep ai_op_add_to_defence_list(AiOpcodeCall& call);       // 19..26, the list by the opcode
AiStep ai_op_clear_defence_lists(AiOpcodeCall& call);       // 27..30, the pair by the opcode
AiStep ai_op_want_defence_buildings(AiOpcodeCall& call);    // 17 (type 125), 52 (type 124)
AiStep ai_op_hold_until_defence_built(AiOpcodeCall& call);  // 18 (type 125), 53 (type 124)

// --- the player's switches and values (34, 35, 43..46, 50, 51, 54, 56, 67, 68, 75, 77, 79, 80, 82, 102)
AiStep ai_op_set_player_value(AiOpcodeCall& call);   // 34, 45, 46, 68, 79
AiStep ai_op_set_player_flag(AiOpcodeCall& call);    // 35, 43, 50, 56, 77
AiStep ai_op_clear_player_flag(AiOpcodeCall& call);  // 44, 51, 54
AiStep ai_op_set_type143_placement(AiOpcodeCall& call);
AiStep ai_op_restart_missile_delay(AiOpcodeCall& call);
AiStep ai_op_set_type_limit(AiOpcodeCall& call);
AiStep ai_op_remember_area(AiOpcodeCall& call);
AiStep ai_op_top_up_resources(AiOpcodeCall& call);

// --- alliances, vision, the player's slot and unit orders (32, 33, 37, 38, 41, 81, 85..89, 92, 101,
// 103..105, 107..109)
AiStep ai_op_set_alliance_in_area(AiOpcodeCall& call);  // 32, 33
AiStep ai_op_set_vision(AiOpcodeCall& call);            // 87, 88
AiStep ai_op_become_rescuable(AiOpcodeCall& call);
AiStep ai_op_muster_types_74_61(AiOpcodeCall& call);
AiStep ai_op_group_order_in_area(AiOpcodeCall& call);  // 41, 81, 85, 86, 101
AiStep ai_op_alert_unit_regions(AiOpcodeCall& call);
AiStep ai_op_missile_at_area(AiOpcodeCall& call);
AiStep ai_op_missile_at_point(AiOpcodeCall& call);
AiStep ai_op_cast_type60_at_area(AiOpcodeCall& call);
AiStep ai_op_cast_type71_at_area(AiOpcodeCall& call);
AiStep ai_op_arm_missile_building(AiOpcodeCall& call);
AiStep ai_op_place_unit(AiOpcodeCall& call);
AiStep ai_op_reseed_random(AiOpcodeCall& call);
