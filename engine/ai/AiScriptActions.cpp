// The opcodes of the computer players' byte code that act on the world: towns and build tasks, the attack
// force and attacks, the defence lists, the player's switches, alliances and unit orders.
//
// Each opcode's routine lives in its own group's file; this lookup is the one place that names them, so
// adding an opcode is adding its file and one case here. An id answered with null falls back to the
// step's not-built routine, which says so in the log and ends the thread.
#include "ai/AiScriptActions.h"

#include <cstdio>

#include "ai/AiScriptOpcodes.h"
#include "ai/SAI_Banker.h"

int ai_call_player(const AiOpcodeCall& call) {
    return static_cast<int>(call.thread->player);
}

AiPlayer* ai_call_record(const AiOpcodeCall& call) {
    return ai_player(ai_call_player(call));
}

FinderRect ai_thread_rect(const AiScriptThread* thread) {
    return FinderRect{thread->area_left, thread->area_top, thread->area_right, thread->area_bottom};
}

void ai_thread_area(const AiScriptThread* thread, int32_t area[4]) {
    area[0] = thread->area_left;
    area[1] = thread->area_top;
    area[2] = thread->area_right;
    area[3] = thread->area_bottom;
}

uint32_t ai_paired_count(uint32_t (*count)(int type, int player), int type, int player) {
    constexpr int kFormA = 5;
    constexpr int kFormB = 30;
    if (type == kFormA || type == kFormB) {
        return count(kFormA, player) + count(kFormB, player);
    }
    return count(type, player);
}

AiStep ai_action_bad_id(AiOpcodeCall& call, const char* kind, uint32_t raw) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "opcode %d names %s %u, which does not exist", call.opcode, kind,
                  raw);
    return ai_script_end_bad(call, reason);
}

/*
==========
ai_action_opcode_routine
==========
*/
AiOpcodeRoutine ai_action_opcode_routine(int opcode) {
    switch (opcode) {
        // towns and build tasks
        case 3:
            return ai_op_found_town;
        case 4:
            return ai_op_found_town_in_area;
        case 5:
            return ai_op_seek_expansion;
        case 6:
            return ai_op_town_needs_units;
        case 7:
            return ai_op_town_needs_upgrade;
        case 8:
            return ai_op_town_needs_tech;
        case 59:
            return ai_op_pull_workers;
        case 61:
            return ai_op_post_guard_at_town;
        case 63:
            return ai_op_post_guards_at_free_areas;
        case 69:
            return ai_op_town_needs_player_units;
        case 111:
            return ai_op_claim_area_and_run;
        // the attack force and attacks
        case 11:
            return ai_op_clear_attack_force;
        case 12:
            return ai_op_add_attack_units;
        case 13:
            return ai_op_stage_attack;
        case 14:
            return ai_op_stage_attack_retrying;
        case 16:
            return ai_op_defend_base_neighbours;
        case 31:
            return ai_op_launch_army;
        case 42:
            return ai_op_raise_alert_here;
        case 47:
            return ai_op_stand_down_in_area;
        case 55:
            return ai_op_repeat_attack_force;
        case 83:
            return ai_op_add_attack_from_count;
        case 91:
            return ai_op_settle_lone_captains;
        case 96:
            return ai_op_add_attack_units_at_level_0;
        case 100:
            return ai_op_stage_attack_and_arm;
        case 110:
            return ai_op_allies_defend_bases;
        // the defence lists and defence buildings
        case 17:
        case 52:
            return ai_op_want_defence_buildings;
        case 18:
        case 53:
            return ai_op_hold_until_defence_built;
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return ai_op_add_to_defence_list;
        case 27:
        case 28:
        case 29:
        case 30:
            return ai_op_clear_defence_lists;
        // the player's switches and values
        case 34:
        case 45:
        case 46:
        case 68:
        case 79:
            return ai_op_set_player_value;
        case 35:
        case 43:
        case 50:
        case 56:
        case 77:
            return ai_op_set_player_flag;
        case 44:
        case 51:
        case 54:
            return ai_op_clear_player_flag;
        case 67:
            return ai_op_set_type143_placement;
        case 75:
            return ai_op_set_type_limit;
        case 80:
            return ai_op_remember_area;
        case 82:
            return ai_op_top_up_resources;
        case 102:
            return ai_op_restart_missile_delay;
        // alliances, vision, the player's slot and unit orders
        case 32:
        case 33:
            return ai_op_set_alliance_in_area;
        case 37:
            return ai_op_become_rescuable;
        case 38:
            return ai_op_muster_types_74_61;
        case 41:
        case 81:
        case 85:
        case 86:
        case 101:
            return ai_op_group_order_in_area;
        case 87:
        case 88:
            return ai_op_set_vision;
        case 89:
            return ai_op_missile_at_area;
        case 92:
            return ai_op_alert_unit_regions;
        case 103:
            return ai_op_cast_type60_at_area;
        case 104:
            return ai_op_cast_type71_at_area;
        case 105:
            return ai_op_reseed_random;
        case 107:
            return ai_op_arm_missile_building;
        case 108:
            return ai_op_place_unit;
        case 109:
            return ai_op_missile_at_point;
        default:
            return nullptr;
    }
}
