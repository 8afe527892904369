// The control opcodes of the computer players' byte code: jumps, tests, waits, calls and thread control.
//
// A jump only sets the thread's position: the step checks every position when it reads the opcode there,
// so a target past the end of the file ends the thread with a log line at its next opcode.
#include <cstdint>

#include "ai/AiAttacks.h"
#include "ai/AiLevel.h"
#include "ai/AiScript.h"
#include "ai/AiScriptActions.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/AiTowns.h"
#include "ai/SAI_Banker.h"
#include "base/fatal_error.h"
#include "base/frame_counter.h"
#include "base/game_random.h"
#include "base/player_messages.h"
#include "pathing/PathingData.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"

namespace {

// The random draw of opcode 48 is counted under this caller id.
constexpr uint8_t kRandomIdJumpAtRandom = 52;
// How long opcode 39's chat line shows.

AiStep jump_to(AiOpcodeCall& call, uint32_t position) {
    call.thread->position = position;
    return AiStep::next;
}

// A type operand that names no unit type: the script is broken, so its thread ends rather than jumping or
// waiting on a count that can never be had.
AiStep bad_type(AiOpcodeCall& call, uint32_t raw) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "opcode %d names unit type %u, which does not exist", call.opcode,
                  raw);
    return ai_script_end_bad(call, reason);
}

int32_t minerals_of(int player) {
    int32_t* entry = player_minerals_entry(player_minerals, player);
    return entry != nullptr ? *entry : 0;
}

int32_t gas_of(int player) {
    int32_t* entry = player_gas_entry(player_gas, player);
    return entry != nullptr ? *entry : 0;
}

// Types 5 and 30 are one unit in two forms, so the player counts hold them together.
constexpr int kPairedTypeA = 5;
constexpr int kPairedTypeB = 30;

uint32_t paired_count(uint32_t (*count)(int, int), int type, int player) {
    if (type == kPairedTypeA || type == kPairedTypeB) {
        return count(kPairedTypeA, player) + count(kPairedTypeB, player);
    }
    return count(type, player);
}

// --- jumps and tests --------------------------------------------------------------------------------------

AiStep op_jump(AiOpcodeCall& call) {
    return jump_to(call, call.operands[0]);
}

AiStep op_jump_if_no_units(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[0], true, &type)) {
        return bad_type(call, call.operands[0]);
    }
    return player_unit_count(type, ai_call_player(call)) == 0 ? jump_to(call, call.operands[1])
                                                              : AiStep::next;
}

AiStep op_jump_if_units(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[0], true, &type)) {
        return bad_type(call, call.operands[0]);
    }
    return player_unit_count(type, ai_call_player(call)) != 0 ? jump_to(call, call.operands[1])
                                                              : AiStep::next;
}

AiStep op_jump_at_random(AiOpcodeCall& call) {
    uint32_t r = static_cast<uint32_t>(game_random(kRandomIdJumpAtRandom)) & 0xFF;
    return r <= call.operands[0] ? jump_to(call, call.operands[1]) : AiStep::next;
}

AiStep op_jump_after_minutes(AiOpcodeCall& call) {
    return elapsed_game_seconds >= call.operands[0] * 60 ? jump_to(call, call.operands[1]) : AiStep::next;
}

AiStep op_jump_if_enemy_can_reach(AiOpcodeCall& call) {
    int player = ai_call_player(call);
    for (const CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        if (unit_is_dying(unit) || (unit->status & kUnitGroundedBuilding) == 0 ||
            !unit_is_enemy_of(player, unit)) {
            continue;
        }
        if (unit_can_reach_point(unit, call.thread->centre_x, call.thread->centre_y)) {
            return jump_to(call, call.operands[0]);
        }
    }
    return AiStep::next;
}

AiStep op_jump_if_rich(AiOpcodeCall& call) {
    int  player = ai_call_player(call);
    bool rich   = minerals_of(player) >= static_cast<int32_t>(call.operands[0]) &&
                gas_of(player) >= static_cast<int32_t>(call.operands[1]);
    return rich ? jump_to(call, call.operands[2]) : AiStep::next;
}

AiStep op_jump_by_level_byte(AiOpcodeCall& call) {
    uint32_t level = ai_player(ai_call_player(call))->level_byte;
    bool     jump  = call.operands[0] == 0 ? level < call.operands[1] : level > call.operands[1];
    return jump ? jump_to(call, call.operands[2]) : AiStep::next;
}

AiStep op_jump_if_enemy_owns(AiOpcodeCall& call) {
    int player = ai_call_player(call);
    for (const CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        if (unit->unit_type == call.operands[0] && unit_is_enemy_of(player, unit)) {
            return jump_to(call, call.operands[1]);
        }
    }
    return AiStep::next;
}

// Only the owner of the first enemy unit in the map's list is asked, not every enemy: classic behaviour.
AiStep op_jump_if_enemy_rich(AiOpcodeCall& call) {
    int player = ai_call_player(call);
    for (const CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        if (!unit_is_enemy_of(player, unit)) {
            continue;
        }
        bool rich = minerals_of(unit->owner) >= static_cast<int32_t>(call.operands[0]) &&
                    gas_of(unit->owner) >= static_cast<int32_t>(call.operands[1]);
        return rich ? jump_to(call, call.operands[2]) : AiStep::next;
    }
    return AiStep::next;
}

// --- waits ------------------------------------------------------------------------------------------------

AiStep op_pause(AiOpcodeCall& call) {
    call.thread->wait = scale_ai_wait(ai_call_player(call), call.operands[0]);
    return AiStep::wait;
}

AiStep op_hold_until_captains_content(AiOpcodeCall& call) {
    return (ai_player(ai_call_player(call))->flags & kAiCaptainsContent) != 0 ? AiStep::next : AiStep::retry;
}

AiStep op_hold_until_research_done(AiOpcodeCall& call) {
    return (ai_player(ai_call_player(call))->flags & kAiResearchDone) != 0 ? AiStep::next : AiStep::retry;
}

// Opcodes 62, 70 and 76: short of the count, the type is the one the player's surplus production should make
// next (its wanted type, type + 1); 62 and 76 then wait for it, 70 goes on.
AiStep want_units(AiOpcodeCall& call, uint32_t (*count)(int, int), AiStep when_short) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[1], true, &type)) {
        return bad_type(call, call.operands[1]);
    }
    int player = ai_call_player(call);
    if (paired_count(count, type, player) >= call.operands[0]) {
        return AiStep::next;
    }
    ai_player(player)->wanted_type = static_cast<uint16_t>(type + 1);
    return when_short;
}

AiStep op_hold_until_player_has(AiOpcodeCall& call) {
    return want_units(call, player_completed_count, AiStep::retry);
}

AiStep op_want_units(AiOpcodeCall& call) {
    return want_units(call, player_completed_count, AiStep::next);
}

AiStep op_hold_until_player_started(AiOpcodeCall& call) {
    return want_units(call, player_unit_count, AiStep::retry);
}

AiStep op_hold_until_player_has_all(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[1], true, &type)) {
        return bad_type(call, call.operands[1]);
    }
    return paired_count(player_completed_count, type, ai_call_player(call)) >= call.operands[0]
               ? AiStep::next
               : AiStep::retry;
}

// --- the thread's town
// ------------------------------------------------------------------------------------------

// Opcodes 9, 10, 57 and 58 ask the thread's town; scripts found one first (opcodes 3, 4) or inherit it (72).
// A thread without one runs a broken script: it ends, logged, rather than waiting on a town it never gets.
AiStep needs_town(AiOpcodeCall& call) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "opcode %d needs the thread's town, and it has none", call.opcode);
    return ai_script_end_bad(call, reason);
}

AiStep hold_until_town(AiOpcodeCall& call, bool completed_only) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[1], true, &type)) {
        return bad_type(call, call.operands[1]);
    }
    if (call.thread->town == nullptr) {
        return needs_town(call);
    }
    return town_counts_reached(call.thread->town, type, static_cast<int>(call.operands[0]), completed_only)
               ? AiStep::next
               : AiStep::retry;
}

AiStep op_hold_until_town_has(AiOpcodeCall& call) {
    return hold_until_town(call, true);
}

AiStep op_hold_until_town_started(AiOpcodeCall& call) {
    return hold_until_town(call, false);
}

// Opcode 57: by the race of the owner of the enemy unit nearest to the town: the human race, or no enemy,
// to the first position, the swarm race to the second, the psionic race to the third.
AiStep op_jump_by_enemy_race(AiOpcodeCall& call) {
    if (call.thread->town == nullptr) {
        return needs_town(call);
    }
    switch (nearest_enemy_race(call.thread->town)) {
        case 1:
            return jump_to(call, call.operands[0]);
        case 0:
            return jump_to(call, call.operands[1]);
        case 2:
            return jump_to(call, call.operands[2]);
        default:
            return AiStep::next;
    }
}

// The ring of opcode 58's walk, and the most regions it takes. The walk keeps no record of the regions it
// has seen, so among regions of no size it could go round for ever; past the bound it ends as a walk that
// found too little ground.
constexpr int kGroundWalkRing  = 625;
constexpr int kGroundWalkBound = 65536;

// Opcode 58: jumps when the ground reachable around the town, walked breadth-first through the regions'
// first neighbour lists and counted again each time a region is reached, stays below amount x 32 tiles.
AiStep op_jump_if_small_ground(AiOpcodeCall& call) {
    if (call.thread->town == nullptr) {
        return needs_town(call);
    }
    const uint32_t wanted = call.operands[0] * 32;
    if (wanted == 0) {
        return AiStep::next;
    }
    if (pathing_data == nullptr || region_count() <= 0) {
        return jump_to(call, call.operands[1]);
    }
    uint16_t ring[kGroundWalkRing];
    int      take = 0;
    int      put  = 0;
    uint32_t sum  = 0;
    ring[put]     = region_at(call.thread->town->centre_x, call.thread->town->centre_y);
    put           = (put + 1) % kGroundWalkRing;
    for (int taken = 0; taken < kGroundWalkBound; ++taken) {
        const uint16_t region = ring[take];
        take                  = (take + 1) % kGroundWalkRing;
        if (region >= region_count()) {
            break;
        }
        const PathRegion& r = pathing_data->regions[region];
        sum += r.tile_count;
        if (sum >= wanted) {
            return AiStep::next;
        }
        const uint16_t* neighbours = region_neighbors(r);
        for (int n = 0; n < r.walkable_neighbor_count; ++n) {
            ring[put] = neighbours[n];
            put       = (put + 1) % kGroundWalkRing;
        }
        if (take == put) {
            break;
        }
    }
    return jump_to(call, call.operands[1]);
}

AiStep op_jump_if_town_count(AiOpcodeCall& call) {
    return town_count(ai_call_player(call)) == static_cast<int>(call.operands[0])
               ? jump_to(call, call.operands[1])
               : AiStep::next;
}

// The attack tests stage an attack at the thread's centre to find their target; the staging belongs to the
// attack code, which also clears what a test staged.
AiStep op_jump_unless_force_stronger(AiOpcodeCall& call) {
    const AiScriptThread* t = call.thread;
    return attack_force_stronger(ai_call_player(call), t->centre_x, t->centre_y)
               ? AiStep::next
               : jump_to(call, call.operands[0]);
}

AiStep op_jump_unless_rush(AiOpcodeCall& call) {
    const AiScriptThread* t       = call.thread;
    const int             pattern = static_cast<int>(call.operands[0]);
    return check_enemy_rush(ai_call_player(call), pattern, t->centre_x, t->centre_y)
               ? AiStep::next
               : jump_to(call, call.operands[1]);
}

AiStep op_hold_while_attacking(AiOpcodeCall& call) {
    return attack_under_way(ai_call_player(call)) ? AiStep::retry : AiStep::next;
}

// --- calls, text and thread control -----------------------------------------------------------------------

AiStep op_enter_subscript(AiOpcodeCall& call) {
    ai_script_return_position = call.thread->position;
    return jump_to(call, call.operands[0]);
}

// One return position for every thread and every depth: a return without a call goes to position 0, the
// file's table offset, exactly as the classic game did.
AiStep op_leave_subscript(AiOpcodeCall& call) {
    uint32_t position         = ai_script_return_position;
    ai_script_return_position = 0;
    return jump_to(call, position);
}

AiStep op_chat_and_jump(AiOpcodeCall& call) {
    player_message_given.raise(
        {.kind = PlayerMessageGiven::Kind::chat, .text = call.text, .player = ai_call_player(call)});
    return jump_to(call, call.operands[0]);
}

[[noreturn]] void illegal_is_fatal(const char* text) {
    fatal_errorf("%s", text);
}

AiStep op_illegal(AiOpcodeCall&) {
    ai_script_illegal("Illegal AI script executed.");
    return AiStep::ended;
}

AiStep op_end_thread(AiOpcodeCall&) {
    return AiStep::ended;
}

AiStep op_no_operation(AiOpcodeCall&) {
    return AiStep::next;
}

AiStep op_spawn_thread(AiOpcodeCall& call) {
    AiScriptThread* thread  = call.thread;
    int32_t         area[4] = {thread->area_left, thread->area_top, thread->area_right, thread->area_bottom};
    AiScriptThread* spawned = start_ai_thread(ai_call_player(call), call.operands[0], area,
                                              static_cast<int>(thread->flags & kAiThreadExpansionFile));
    if (spawned != nullptr) {
        spawned->town = thread->town;
    }
    return AiStep::next;
}

AiStep op_stop_marked_threads(AiOpcodeCall&) {
    for (AiScriptThread* thread = ai_thread_run_list.head; thread != nullptr; thread = thread->next) {
        if ((thread->flags & kAiThreadMark) != 0) {
            thread->flags |= kAiThreadStop;
        }
    }
    return AiStep::next;
}

AiStep op_mark_thread(AiOpcodeCall& call) {
    call.thread->flags |= kAiThreadMark;
    return AiStep::next;
}

}  // namespace

void (*ai_script_illegal)(const char* text) = illegal_is_fatal;

/*
==========
ai_control_opcode_routine
==========
*/
AiOpcodeRoutine ai_control_opcode_routine(int opcode) {
    switch (opcode) {
        case 0:
            return op_jump;
        case 1:
            return op_jump_if_no_units;
        case 2:
            return op_pause;
        case 9:
            return op_hold_until_town_has;
        case 10:
            return op_hold_until_town_started;
        case 15:
            return op_hold_until_captains_content;
        case 36:
            return op_end_thread;
        case 39:
            return op_chat_and_jump;
        case 40:
            return op_illegal;
        case 48:
            return op_jump_at_random;
        case 49:
            return op_jump_after_minutes;
        case 60:
            return op_jump_if_enemy_can_reach;
        case 62:
            return op_hold_until_player_has;
        case 64:
            return op_enter_subscript;
        case 65:
            return op_leave_subscript;
        case 70:
            return op_want_units;
        case 71:
            return op_hold_until_research_done;
        case 72:
            return op_spawn_thread;
        case 74:
        case 90:
            return op_no_operation;
        case 76:
            return op_hold_until_player_started;
        case 78:
            return op_hold_until_player_has_all;
        case 84:
            return op_jump_if_rich;
        case 93:
            return op_jump_if_enemy_owns;
        case 94:
            return op_jump_if_enemy_rich;
        case 95:
            return op_jump_by_level_byte;
        case 57:
            return op_jump_by_enemy_race;
        case 58:
            return op_jump_if_small_ground;
        case 112:
            return op_jump_if_town_count;
        case 66:
            return op_jump_unless_force_stronger;
        case 73:
            return op_jump_unless_rush;
        case 99:
            return op_hold_while_attacking;
        case 97:
            return op_stop_marked_threads;
        case 98:
            return op_mark_thread;
        case 106:
            return op_jump_if_units;
        default:
            return nullptr;
    }
}
