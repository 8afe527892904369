// The switch opcodes of the computer players' byte code: the flags and values of the player's AiPlayer
// record that the town step, the captains and the unit AI read (SAI_Banker.h says what each one does).
#include <cstdint>

#include "ai/AiScriptActions.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/SAI_Banker.h"
#include "units/record/PlayerTables.h"

namespace {

// Opcode 67's value that selects the other placement rule for type-143 buildings.
constexpr uint32_t kType143OtherRule = 4;
// Opcode 82: a resource below the floor gets the gift.
constexpr int32_t kTopUpFloor = 500;
constexpr int32_t kTopUpGift  = 2000;

// The flag each set or clear opcode stands for.
uint16_t flag_of_opcode(int opcode) {
    switch (opcode) {
        case 35:
        case 54:
            return kAiNoSurplus;
        case 43:
        case 44:
            return kAiNoClosingRequests;
        case 50:
        case 51:
            return kAiSupplyWhenOut;
        case 56:
            return kAiScriptFlag;
        case 77:
            return kAiAttackCounterArmed;
        default:
            return 0;
    }
}

void top_up(int32_t* resource) {
    if (resource != nullptr && *resource < kTopUpFloor) {
        *resource += kTopUpGift;
    }
}

}  // namespace

// 34, 45, 46, 68 and 79: one byte or word of the record takes the operand.
AiStep ai_op_set_player_value(AiOpcodeCall& call) {
    AiPlayer*      record = ai_call_record(call);
    const uint32_t value  = call.operands[0];
    switch (call.opcode) {
        case 34:
            record->default_need = static_cast<uint8_t>(value);
            break;
        case 45:
            record->missile_delay = static_cast<uint8_t>(value);
            break;
        case 46:
            record->need_cap = static_cast<uint16_t>(value);
            break;
        case 68:
            record->expansion_script = static_cast<uint16_t>(value);
            break;
        case 79:
            record->attack_counter = static_cast<uint8_t>(value);
            break;
        default:
            break;
    }
    return AiStep::next;
}

AiStep ai_op_set_player_flag(AiOpcodeCall& call) {
    set_ai_player_flag(ai_call_player(call), flag_of_opcode(call.opcode));
    return AiStep::next;
}

AiStep ai_op_clear_player_flag(AiOpcodeCall& call) {
    clear_ai_player_flag(ai_call_player(call), flag_of_opcode(call.opcode));
    return AiStep::next;
}

AiStep ai_op_set_type143_placement(AiOpcodeCall& call) {
    AiPlayer* record = ai_call_record(call);
    record->flags    = call.operands[0] == kType143OtherRule
                           ? static_cast<uint16_t>(record->flags | kAiType143Placement)
                           : static_cast<uint16_t>(record->flags & ~kAiType143Placement);
    return AiStep::next;
}

// One second later than now: a type-1 unit may strike again once the delay has passed from here.
AiStep ai_op_restart_missile_delay(AiOpcodeCall& call) {
    ai_call_record(call)->missile_stamp = game_seconds() + 1;
    return AiStep::next;
}

// The limits are kept for the classic types only: a mod type, or an id naming no type, changes nothing.
AiStep ai_op_set_type_limit(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (ai_script_unit_type(call, call.operands[1], true, &type) && type < kAiTypeLimits) {
        ai_call_record(call)->type_limits[type] = static_cast<uint8_t>(call.operands[0]);
    }
    return AiStep::next;
}

AiStep ai_op_remember_area(AiOpcodeCall& call) {
    AiPlayer*             record = ai_call_record(call);
    const AiScriptThread* thread = call.thread;
    record->area_left            = thread->area_left;
    record->area_top             = thread->area_top;
    record->area_right           = thread->area_right;
    record->area_bottom          = thread->area_bottom;
    return AiStep::next;
}

AiStep ai_op_top_up_resources(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    top_up(player_minerals_entry(player_minerals, player));
    top_up(player_gas_entry(player_gas, player));
    return AiStep::next;
}
