// The attack opcodes of the computer players' byte code: the attack force list, staging and launching
// attacks, the captains' alerts, and the defence lists and defence buildings a captain answers needs from.
//
// The attack force and the defence lists are the AiPlayer record's (SAI_Banker.h); staging, launching and
// the captains belong to the captain code, which the opcodes only call. The attack opcodes 13, 14 and 100
// act only once the player's difficulty level allows an attack (AiLevel.h): before that they go on at once.
#include <cstdint>

#include "ai/AiAttacks.h"
#include "ai/AiLevel.h"
#include "ai/AiRegionOperations.h"
#include "ai/AiReinforce.h"
#include "ai/AiScriptActions.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/SAI_Banker.h"
#include "units/record/PlayerTables.h"

namespace {

// The attack timer opcodes 31 and 100 arm: it fires 5 game seconds before a fresh timer's 180 would.
constexpr uint32_t kLaunchTimerHead = 5;
// The most entries one defence-list opcode may add.
constexpr uint32_t kDefenceAddMost = 10;
// The defence buildings opcodes 17/18 and 52/53 ask the captains for.
constexpr int kDefenceTypeA = 125;
constexpr int kDefenceTypeB = 124;
}  // namespace

// --- the attack force list

AiStep ai_op_clear_attack_force(AiOpcodeCall& call) {
    clear_attack_force(ai_call_player(call), true);
    return AiStep::next;
}

AiStep ai_op_add_attack_units(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[1], true, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[1]);
    }
    const int player = ai_call_player(call);
    add_to_attack_force(player, static_cast<int>(scale_ai_count(player, call.operands[0])), type);
    return AiStep::next;
}

// The count is taken as a signed number: a player with fewer units than `less` gets `least` entries.
AiStep ai_op_add_attack_from_count(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[2], true, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[2]);
    }
    const int     player = ai_call_player(call);
    const int64_t n      = static_cast<int64_t>(ai_paired_count(player_unit_count, type, player)) -
                      static_cast<int64_t>(call.operands[0]);
    const int64_t least = static_cast<int64_t>(call.operands[1]);
    const int64_t count = n > least ? n : least;
    // add_to_attack_force ignores counts of 63 and more; a count beyond int stays beyond it.
    add_to_attack_force(player, count > 255 ? 255 : static_cast<int>(count), type);
    return AiStep::next;
}

AiStep ai_op_add_attack_units_at_level_0(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[1], false, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[1]);
    }
    const int player = ai_call_player(call);
    if (ai_player(player)->level_byte == 0) {
        add_to_attack_force(player, static_cast<int>(call.operands[0]), type);
    }
    return AiStep::next;
}

AiStep ai_op_repeat_attack_force(AiOpcodeCall& call) {
    repeat_attack_force(ai_call_player(call), static_cast<int>(call.operands[0]));
    return AiStep::next;
}

// --- staging and launching

AiStep ai_op_stage_attack(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    if (ai_attack_allowed(player)) {
        prepare_attack(player, call.thread->centre_x, call.thread->centre_y, 1, 0);
    }
    return AiStep::next;
}

AiStep ai_op_stage_attack_retrying(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    if (ai_attack_allowed(player) &&
        prepare_attack(player, call.thread->centre_x, call.thread->centre_y, 1, 0) == 0) {
        return AiStep::retry;
    }
    return AiStep::next;
}

AiStep ai_op_stage_attack_and_arm(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    if (ai_attack_allowed(player)) {
        prepare_attack(player, call.thread->centre_x, call.thread->centre_y, 1, 0);
        arm_attack_timer(player, kLaunchTimerHead);
    }
    return AiStep::next;
}

AiStep ai_op_launch_army(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    clear_attack_force(player, true);
    send_army_to_attack(player, call.operands[0] != 0 ? 1 : 0);
    arm_attack_timer(player, kLaunchTimerHead);
    return AiStep::next;
}

// --- the captains' alerts

AiStep ai_op_defend_base_neighbours(AiOpcodeCall& call) {
    mark_defend_regions(ai_call_player(call));
    return AiStep::next;
}

AiStep ai_op_raise_alert_here(AiOpcodeCall& call) {
    alert_region_at(ai_call_player(call), call.thread->centre_x, call.thread->centre_y);
    return AiStep::next;
}

AiStep ai_op_stand_down_in_area(AiOpcodeCall& call) {
    int32_t area[4];
    ai_thread_area(call.thread, area);
    idle_captains_in_area(ai_call_player(call), area);
    return AiStep::next;
}

AiStep ai_op_settle_lone_captains(AiOpcodeCall& call) {
    settle_isolated_regions(ai_call_player(call));
    return AiStep::next;
}

AiStep ai_op_allies_defend_bases(AiOpcodeCall& call) {
    help_allied_bases(ai_call_player(call));
    return AiStep::next;
}

// --- the defence lists

// 19..26: the list is the opcode's place in the run. Type + 1 goes into the first empty entry and the ones
// after it, count times, up to the list's end; a full list takes nothing.
AiStep ai_op_add_to_defence_list(AiOpcodeCall& call) {
    const uint32_t count = call.operands[0];
    uint16_t       type  = 0;
    if (count > kDefenceAddMost || !ai_script_unit_type(call, call.operands[1], true, &type)) {
        return AiStep::next;
    }
    uint16_t* list = ai_call_record(call)->defence_lists[call.opcode - 19];
    int       at   = 0;
    while (at < kAiDefenceListSize && list[at] != 0) {
        ++at;
    }
    for (uint32_t n = 0; n < count && at < kAiDefenceListSize; ++n, ++at) {
        list[at] = static_cast<uint16_t>(type + 1);
    }
    return AiStep::next;
}

// 27..30: the build list and the use list of one need and one kind of region.
AiStep ai_op_clear_defence_lists(AiOpcodeCall& call) {
    AiPlayer* record = ai_call_record(call);
    const int build  = call.opcode - 27;
    for (int list : {build, build + kDefenceUseGround}) {
        for (uint16_t& entry : record->defence_lists[list]) {
            entry = 0;
        }
    }
    return AiStep::next;
}

// --- defence buildings

AiStep ai_op_want_defence_buildings(AiOpcodeCall& call) {
    mark_defence_build_regions(ai_call_player(call), call.opcode == 17 ? kDefenceTypeA : kDefenceTypeB);
    return AiStep::next;
}

AiStep ai_op_hold_until_defence_built(AiOpcodeCall& call) {
    const int type = call.opcode == 18 ? kDefenceTypeA : kDefenceTypeB;
    return defence_builds_done(ai_call_player(call), type) ? AiStep::next : AiStep::retry;
}
