// The unit opcodes of the computer players' byte code: alliances toward the owners of units in the area,
// shared vision, turning the player into a rescuable one, and orders given straight to the player's units:
// group orders in the area, missile strikes, casts, arming a missile building, placing units.
//
// The "first unit" opcodes (89, 103, 104, 107, 109) walk the player's unit list in its order and act on the
// first unit that qualifies, never on more: which unit that is depends only on the list, so every copy of a
// game picks the same one.
#include <cstdint>

#include "ai/AiRegionOperations.h"
#include "ai/AiScriptActions.h"
#include "ai/AiScriptOpcodes.h"
#include "ai/AiTowns.h"
#include "ai/AiUnitOperations.h"
#include "ai/SAI_Banker.h"
#include "base/game_random.h"
#include "base/player_slot.h"
#include "units/combat/CUnitAiTargets.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitMissile.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

// Alliance entries.
constexpr uint8_t kEnemy          = 0;
constexpr uint8_t kAllied         = 1;
constexpr uint8_t kAlliedVictory  = 2;
constexpr int     kClassicSlots   = 12;  // opcode 37 allies the player with each of these
constexpr int     kOrderRescue    = 161;
constexpr int     kOrderDesignate = 126;
constexpr int     kOrderMuster187 = 187;
constexpr int     kNoCloakTech    = 44;
// The orders in which a unit counts as free for a strike or a cast: the computer's idle order, and the two
// orders a computer unit waits in.
constexpr uint16_t kFreeOrders[] = {156, 160, 2};
// Unit types the opcodes name.
constexpr int kMissileCaller   = 1;
constexpr int kMissile         = 14;
constexpr int kMissileBuilding = 108;
constexpr int kMusterTypeA     = 74;
constexpr int kMusterTypeB     = 61;
constexpr int kCasterA         = 60;  // opcode 103: tech 25, order 181
constexpr int kCasterATech     = 25;
constexpr int kCasterAOrder    = 181;
constexpr int kCasterB         = 71;  // opcode 104: tech 21, order 137
constexpr int kCasterBTech     = 21;
constexpr int kCasterBOrder    = 137;

bool in_free_order(const CUnit* unit) {
    for (uint16_t order : kFreeOrders) {
        if (unit->order_id == order) {
            return true;
        }
    }
    return false;
}

// Opcodes 32 and 33: the player's entry toward the owner of each other player's unit in the area; the
// other player's entry toward the player stays as it is.
void set_alliance_toward_units_in(const AiOpcodeCall& call, uint8_t value) {
    const int player = ai_call_player(call);
    CUnit**   found  = get_units_in_rect(ai_thread_rect(call.thread));
    for (CUnit** p = found; *p != nullptr; ++p) {
        if ((*p)->owner == player) {
            continue;
        }
        if (uint8_t* entry = player_alliance_entry(player, (*p)->owner)) {
            *entry = value;
        }
    }
    finder_pop_result();
}

// The first type-1 unit of the player that is free, with the launch building whose missile it may claim.
// Only that first unit is asked: a later one is not tried when it has no building.
bool first_missile_caller(int player, CUnit** caller, CUnit** building) {
    for (CUnit* unit = first_player_unit(player); unit != nullptr; unit = unit->player_next) {
        if (unit->unit_type == kMissileCaller && in_free_order(unit)) {
            *caller   = unit;
            *building = find_loaded_missile_building(unit, true, unit);
            return *building != nullptr;
        }
    }
    return false;
}

AiStep cast_at_area(AiOpcodeCall& call, int type, int tech, int order) {
    const uint16_t cost = tech_dat.energy[tech];
    for (CUnit* unit = first_player_unit(ai_call_player(call)); unit != nullptr; unit = unit->player_next) {
        if (unit->unit_type == type && (unit->energy >> 8) >= cost && in_free_order(unit)) {
            order_unit_at_point(unit, order, call.thread->centre_x, call.thread->centre_y);
            break;
        }
    }
    return AiStep::next;
}

}  // namespace

// --- alliances, vision and the player's slot

// 32 makes the player an enemy, 33 an ally with allied victory, of each owner of a unit in the area.
AiStep ai_op_set_alliance_in_area(AiOpcodeCall& call) {
    set_alliance_toward_units_in(call, call.opcode == 32 ? kEnemy : kAlliedVictory);
    return AiStep::next;
}

// 87 shares the other player's vision, 88 stops it; a player byte that names no slot in play changes
// nothing.
AiStep ai_op_set_vision(AiOpcodeCall& call) {
    if (ai_script_player_in_play(call.operands[0])) {
        set_player_vision(ai_call_player(call), static_cast<int>(call.operands[0]), call.opcode == 87);
    }
    return AiStep::next;
}

AiStep ai_op_become_rescuable(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    if (PlayerSlot* slot = get_player_slot(player_slots, player)) {
        slot->type = kSlotRescuable;
    }
    for (int other = 0; other < kClassicSlots; ++other) {
        for (uint8_t* entry : {player_alliance_entry(player, other), player_alliance_entry(other, player)}) {
            if (entry != nullptr) {
                *entry = kAllied;
            }
        }
    }
    for (CUnit* unit = first_player_unit(player); unit != nullptr; unit = unit->player_next) {
        if (!unit_is_dying(unit)) {
            ai_forget_unit(unit, false);
            order_unit(unit, kOrderRescue);
        }
    }
    return AiStep::next;
}

// --- group orders

AiStep ai_op_muster_types_74_61(AiOpcodeCall& call) {
    for (CUnit* unit = first_player_unit(ai_call_player(call)); unit != nullptr; unit = unit->player_next) {
        if ((unit->unit_type == kMusterTypeA || unit->unit_type == kMusterTypeB) && !unit_is_dying(unit)) {
            assign_to_captain_at(unit, call.thread->centre_x, call.thread->centre_y);
        }
    }
    return AiStep::next;
}

// 41, 81, 85, 86 and 101: one group operation over the player's units in the thread's area.
AiStep ai_op_group_order_in_area(AiOpcodeCall& call) {
    const int        player = ai_call_player(call);
    const FinderRect rect   = ai_thread_rect(call.thread);
    switch (call.opcode) {
        case 41:
            units_enter_carriers_in_area(player, rect);
            break;
        case 81:
            send_units_to_town_area(player, rect);
            break;
        case 85:
            load_into_nearby_transports(player, rect);
            break;
        case 86:
            unload_transports_in_area(player, rect);
            break;
        case 101:
            order_units_in_area(player, kOrderMuster187, rect);
            break;
        default:
            break;
    }
    return AiStep::next;
}

AiStep ai_op_alert_unit_regions(AiOpcodeCall& call) {
    const int player = ai_call_player(call);
    for (CUnit* unit = first_player_unit(player); unit != nullptr; unit = unit->player_next) {
        mark_base_region_of_unit(player, unit);
    }
    return AiStep::next;
}

// --- missiles and casts

AiStep ai_op_missile_at_area(AiOpcodeCall& call) {
    CUnit* caller   = nullptr;
    CUnit* building = nullptr;
    if (first_missile_caller(ai_call_player(call), &caller, &building)) {
        if (CUnit* target = ai_find_target_in_area(caller, ai_thread_rect(call.thread))) {
            order_unit_at_unit(caller, kOrderDesignate, target);
        } else {
            order_unit_at_point(caller, kOrderDesignate, call.thread->centre_x, call.thread->centre_y);
        }
        claim_missile(building, caller);
    }
    return AiStep::next;
}

// A point off the map is no target: the strike is not called.
AiStep ai_op_missile_at_point(AiOpcodeCall& call) {
    const int32_t x = static_cast<int32_t>(call.operands[0]);
    const int32_t y = static_cast<int32_t>(call.operands[1]);
    if (x >= map_size.width_pixels || y >= map_size.height_pixels) {
        return AiStep::next;
    }
    CUnit* caller   = nullptr;
    CUnit* building = nullptr;
    if (first_missile_caller(ai_call_player(call), &caller, &building)) {
        order_unit_at_point(caller, kOrderDesignate, x, y);
        claim_missile(building, caller);
    }
    return AiStep::next;
}

AiStep ai_op_cast_type60_at_area(AiOpcodeCall& call) {
    return cast_at_area(call, kCasterA, kCasterATech, kCasterAOrder);
}

AiStep ai_op_cast_type71_at_area(AiOpcodeCall& call) {
    return cast_at_area(call, kCasterB, kCasterBTech, kCasterBOrder);
}

// create_unit makes the missile complete already. It is ready at once: the building counts as loaded for
// the next strike, as one that built its missile itself would.
AiStep ai_op_arm_missile_building(AiOpcodeCall& call) {
    for (CUnit* building = first_player_unit(ai_call_player(call)); building != nullptr;
         building        = building->player_next) {
        if (building->unit_type != kMissileBuilding || building->variant2.link.linked != nullptr) {
            continue;
        }
        CUnit* missile = create_unit(kMissile, building->position_x, building->position_y, building->owner);
        if (missile != nullptr) {
            unit_hide(missile);
            building->variant2.link.linked        = missile;
            building->variant2.link.missile_ready = 1;
            missile->connected_unit               = building;
            ai_unit_made(building, missile);
        }
        break;
    }
    return AiStep::next;
}

AiStep ai_op_place_unit(AiOpcodeCall& call) {
    uint16_t type = 0;
    if (!ai_script_unit_type(call, call.operands[0], false, &type)) {
        return ai_action_bad_id(call, "unit type", call.operands[0]);
    }
    const int player = ai_call_player(call);
    CUnit*    unit   = create_unit(type, static_cast<int32_t>(call.operands[1]),
                                   static_cast<int32_t>(call.operands[2]), player);
    if (unit != nullptr) {
        const int tech = unit_cloak_tech(unit);
        if (tech != kNoCloakTech && tech_use_allowed(tech, player, unit) == 1) {
            unit_cloak(unit);
        }
    }
    return AiStep::next;
}

AiStep ai_op_reseed_random(AiOpcodeCall& call) {
    set_game_seed(static_cast<int32_t>(call.operands[0]));
    return AiStep::next;
}
