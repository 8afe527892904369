// The town opcodes of the computer players' byte code: founding the thread's town, its build tasks, its
// workers and guard posts, and the expansions a script starts.
//
// The opcodes that work on the thread's town expect the script to have founded it (opcode 3 or 4) or to
// have inherited it (opcode 72). In a thread without a town they change nothing and the thread goes on: the
// task, worker and guard they would give have no town to go to, and ending the thread would also end
// whatever else the script does after them.
#include <cstdint>

#include "ai/AiGuards.h"
#include "ai/AiScriptActions.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "pathing/PathingData.h"
#include "units/record/PlayerTables.h"

namespace {

// The most units of a type a town task may keep.
constexpr uint32_t kTownTaskMostUnits = 30;
// The priority of opcode 69's whole-player unit tasks.
constexpr int kPlayerUnitsTaskPriority = 80;
// The resources under which a player looks for an expansion (unless it follows its scripts closely).
constexpr int32_t kExpandBelowMinerals = 5000;
constexpr int32_t kExpandBelowGas      = 3000;
// Town task kinds.
constexpr int kTaskUnit    = 0;
constexpr int kTaskUpgrade = 1;
constexpr int kTaskTech    = 2;

uint32_t thread_area_id(const AiScriptThread* thread) {
    return thread->flags >> kAiThreadAreaShift;
}

// The second half of opcodes 3 and 4: the new town drives the thread, the player becomes active with the
// level byte of a founding, and a computer slot's captains each take a step at once.
AiStep town_founded(AiOpcodeCall& call, AiTown* town) {
    if (town == nullptr) {
        return AiStep::ended;
    }
    const int player   = ai_call_player(call);
    call.thread->town  = town;
    AiPlayer* record   = ai_player(player);
    record->flags      = static_cast<uint16_t>(record->flags | kAiHasTown);
    record->level_byte = ai_frame_state.founding_level;
    if (ai_is_computer_slot(player)) {
        for (int region = 0; region < region_count(); ++region) {
            step_captain(player, region);
        }
    }
    return AiStep::next;
}

}  // namespace

AiStep ai_op_found_town(AiOpcodeCall& call) {
    const AiScriptThread* thread = call.thread;
    return town_founded(call, found_town_at(ai_call_player(call), thread->centre_x, thread->centre_y,
                                            thread_area_id(thread)));
}

AiStep ai_op_found_town_in_area(AiOpcodeCall& call) {
    int32_t area[4];
    ai_thread_area(call.thread, area);
    return town_founded(call, found_town_in_rect(ai_call_player(call), area, thread_area_id(call.thread)));
}

AiStep ai_op_seek_expansion(AiOpcodeCall& call) {
    AiTown* town = call.thread->town;
    if (town == nullptr) {
        return AiStep::next;
    }
    const int      player   = ai_call_player(call);
    const int32_t* minerals = player_minerals_entry(player_minerals, player);
    const int32_t* gas      = player_gas_entry(player_gas, player);
    const bool     poor     = (minerals != nullptr && *minerals < kExpandBelowMinerals) ||
                      (gas != nullptr && *gas < kExpandBelowGas) || ai_script_flag_set(player);
    if (town_count(player) > static_cast<int>(call.operands[0]) || !poor) {
        return AiStep::next;
    }
    const int from = town_resource_area(town);
    if (from == 0) {
        return AiStep::next;
    }
    const int area = ai_choose_expansion(player, from, static_cast<int>(call.operands[0]));
    if (area != 0) {
        start_area_script(call.thread, area, call.operands[1]);
    }
    return AiStep::next;
}

AiStep ai_op_town_needs_units(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (call.operands[0] > kTownTaskMostUnits || !ai_script_unit_type(call, call.operands[1], true, &type)) {
        return AiStep::next;
    }
    if (call.thread->town != nullptr) {
        add_town_task(call.thread->town, kTaskUnit, static_cast<int>(call.operands[0]), type,
                      static_cast<int>(call.operands[2]), false);
    }
    return AiStep::next;
}

AiStep ai_op_town_needs_upgrade(AiOpcodeCall& call) {
    uint16_t upgrade = 0;
    if (!ai_script_upgrade(call, call.operands[1], &upgrade)) {
        return ai_action_bad_id(call, "upgrade", call.operands[1]);
    }
    if (call.thread->town != nullptr) {
        add_town_task(call.thread->town, kTaskUpgrade, static_cast<int>(call.operands[0]), upgrade,
                      static_cast<int>(call.operands[2]), false);
    }
    return AiStep::next;
}

AiStep ai_op_town_needs_tech(AiOpcodeCall& call) {
    uint16_t tech = 0;
    if (!ai_script_tech(call, call.operands[0], &tech)) {
        return ai_action_bad_id(call, "tech", call.operands[0]);
    }
    if (call.thread->town != nullptr) {
        add_town_task(call.thread->town, kTaskTech, 1, tech, static_cast<int>(call.operands[1]), false);
    }
    return AiStep::next;
}

// The same limits as opcode 6: the unit task form takes at most 30 units of a type that exists.
AiStep ai_op_town_needs_player_units(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (call.operands[0] > kTownTaskMostUnits || !ai_script_unit_type(call, call.operands[1], true, &type)) {
        return AiStep::next;
    }
    if (call.thread->town != nullptr) {
        add_town_task(call.thread->town, kTaskUnit, static_cast<int>(call.operands[0]), type,
                      kPlayerUnitsTaskPriority, true);
    }
    return AiStep::next;
}

AiStep ai_op_pull_workers(AiOpcodeCall& call) {
    if (call.thread->town != nullptr) {
        town_pull_workers(call.thread->town, static_cast<int>(call.operands[0]));
    }
    return AiStep::next;
}

AiStep ai_op_post_guard_at_town(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[0], true, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[0]);
    }
    int32_t x = 0;
    int32_t y = 0;
    if (call.thread->town != nullptr &&
        town_place(call.thread->town, static_cast<int>(call.operands[1]), &x, &y)) {
        add_guard_post(ai_call_player(call), type, x, y);
    }
    return AiStep::next;
}

AiStep ai_op_post_guards_at_free_areas(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[0], true, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[0]);
    }
    const int player = ai_call_player(call);
    const int areas  = ai_area_count();
    for (int area = 1; area <= areas; ++area) {
        if ((area_flags(area) & (kAreaOccupied | kAreaClaimed)) != 0) {
            continue;
        }
        const int32_t x = area_x(area);
        const int32_t y = area_y(area);
        if (!guard_post_near(player, x, y)) {
            add_guard_post(player, type, x, y);
        }
    }
    return AiStep::next;
}

// An area byte naming no resource area of the map changes nothing: there is nothing to claim.
AiStep ai_op_claim_area_and_run(AiOpcodeCall& call) {
    const int area = static_cast<int>(call.operands[0]);
    if (area >= 1 && claim_area(area) != 0) {
        start_area_script(call.thread, area, call.operands[1]);
    }
    return AiStep::next;
}
