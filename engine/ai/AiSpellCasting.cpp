// The computer players' spell casting: each caster type has a short list of tries, each an order with its
// tech and the target search that judges whether a cast is worth it now. The first try that finds a target
// no other computer unit has taken gives the order; the target is marked taken (unit flag 0x01) so that two
// casters of one player do not spend their energy on the same unit.
//
// The searches are the unit code's (CUnitAiTargets.h); the in-combat argument they take is the cast's
// forced mark: a cast forced by an attack on the caster searches with the short in-combat radii.
#include "ai/AiUnitOrders.h"

#include <algorithm>
#include <cstddef>

#include "ai/AiUnitOperations.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/game_random.h"
#include "motion/COrder.h"
#include "pathing/PathingData.h"
#include "port/svc/svc_moddata.h"
#include "units/combat/CUnitAiTargets.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitMissile.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitRequirements.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Target flags of the casts: taken by a caster, and carrying the mark of order 120.
constexpr uint8_t kTargetTaken  = 0x01;
constexpr uint8_t kTargetMarked = 0x04;

// The synced random generator's use id of the script-flag players' mark casts.
constexpr uint8_t kRandomMarkCast = 42;

constexpr int kOrderMove      = 6;
constexpr int kOrderDesignate = 126;

// What a try came to: nothing (the next try follows), a cast given or kept (1), or the end with 0.
enum class Try { next, cast, stop };

using Search = CUnit* (*)(CUnit* caster, bool in_combat);

bool has_full_energy(const CUnit* unit) {
    return unit->energy >= unit_max_energy(unit);
}

bool can_afford(const CUnit* unit, int order, int tech) {
    return !unit_lacks_energy(unit, order_energy_cost(order)) &&
           tech_use_allowed(tech, unit->owner, unit) == 1;
}

// The common rule of every try once its energy and tech are there: the unit already on the order at this
// target ends the casting with 0; a free target gets the order (a unit on the order keeps its own target).
Try cast_at(CUnit* unit, int order, CUnit* target) {
    if (target == nullptr) {
        return Try::next;
    }
    if (unit->order_id == order && unit->order_target_unit == target) {
        return Try::stop;
    }
    if ((target->ai_action_flag & kTargetTaken) != 0) {
        return Try::next;
    }
    if (unit->order_id != order) {
        order_unit_at_unit(unit, order, target);
        target->ai_action_flag |= kTargetTaken;
    }
    return Try::cast;
}

Try try_cast(CUnit* unit, int order, int tech, Search search, bool in_combat) {
    if (!can_afford(unit, order, tech)) {
        return Try::next;
    }
    return cast_at(unit, order, search(unit, in_combat));
}

int answer(Try t) {
    return t == Try::cast ? 1 : 0;
}

// The designator calls a missile when its player's missile delay has passed and a launch building of its
// owner holds a missile nobody else claimed, at the enemy that threatens an ally most.
Try try_missile(CUnit* unit) {
    AiPlayer* r = ai_player(unit->owner);
    if (game_seconds() < r->missile_stamp + static_cast<uint32_t>(r->missile_delay) * 60u) {
        return Try::next;
    }
    CUnit* building = find_loaded_missile_building(unit, true, unit);
    if (building == nullptr || !can_afford(unit, kOrderDesignate, 0)) {
        return Try::next;
    }
    const Try t = cast_at(unit, kOrderDesignate, ai_find_threatened_ally_target(unit));
    if (t == Try::cast) {
        claim_missile(building, unit);
        r->missile_stamp = game_seconds();
    }
    return t;
}

int cast_type45(CUnit* unit, bool in_combat) {
    const bool script = ai_script_flag_set(unit->owner);
    // The mark (120): at full energy, or for a player that follows its scripts on one random byte in 256.
    const bool mark_now = script ? (game_random(kRandomMarkCast) & 0xFF) == 1 : has_full_energy(unit);
    if (mark_now) {
        if (!can_afford(unit, 120, 18)) {
            if (script) {
                return 0;
            }
        } else if (CUnit* target = ai_spell_search_6(unit, in_combat)) {
            if ((target->ai_action_flag & kTargetMarked) != 0) {
                return 0;
            }
            const Try t = cast_at(unit, 120, target);
            if (t == Try::cast) {
                target->ai_action_flag |= kTargetMarked;
            }
            if (t != Try::next) {
                return answer(t);
            }
        }
    }
    Try t = try_cast(unit, 121, 13, ai_spell_search_5, in_combat);
    if (t == Try::cast) {
        // The caster steps aside after the cast instead of standing in what it cast.
        queue_unit_order_at_point(unit, kOrderMove, unit->position_x, unit->position_y, false);
    }
    if (t != Try::next) {
        return answer(t);
    }
    if (script || has_full_energy(unit)) {
        return answer(try_cast(unit, 146, 17, ai_spell_search_4, in_combat));
    }
    return 0;
}

int cast_type34(CUnit* unit, bool in_combat) {
    if (can_afford(unit, 180, 24)) {
        CUnit* target = find_cure_target(unit, in_combat);
        if (target == nullptr && ai_player(unit->owner)->lead_unit == unit) {
            target = find_marked_unit_to_cure(unit, in_combat);
        }
        const Try t = cast_at(unit, 180, target);
        if (t != Try::next) {
            return answer(t);
        }
    }
    if (has_full_energy(unit)) {
        return answer(try_cast(unit, 185, 30, ai_spell_search_13, in_combat));
    }
    return 0;
}

int cast_type63(CUnit* unit, bool in_combat) {
    Try t = try_cast(unit, 184, 29, ai_spell_search_14, in_combat);
    if (t == Try::next) {
        t = try_cast(unit, 182, 27, ai_spell_search_15, in_combat);
    }
    if (t != Try::next) {
        return answer(t);
    }
    // The crowd spell only while the unit keeps enough for the valuable-target spell after it.
    const uint32_t both = static_cast<uint32_t>(order_energy_cost(186)) + order_energy_cost(182);
    const uint32_t need = std::min<uint32_t>(both, unit_max_energy(unit));
    if (unit->energy < need) {
        return 0;
    }
    return answer(try_cast(unit, 186, 31, ai_spell_search_16, in_combat));
}

// The shields are recharged only while the caster's own region is clear of threats.
CUnit* shield_recharge_target(CUnit* caster, bool) {
    if (!ai_region_is_clear(caster->owner, unit_region(caster))) {
        return nullptr;
    }
    return ai_find_shield_recharge_target(caster);
}

// The mods' casters: the rows of their type, in order; kind 20 searches by the row's range.
int cast_mod_spells(CUnit* unit, bool in_combat) {
    size_t               count = 0;
    const ModAiSpellRow* rows  = mod_ai_spell_table(&count);
    for (size_t i = 0; i < count; ++i) {
        const ModAiSpellRow& row = rows[i];
        if (row.unit_type != unit->unit_type || !can_afford(unit, row.order, row.tech)) {
            continue;
        }
        const Try t = cast_at(unit, row.order, ai_spell_search(row.search, unit, in_combat, 0, row.range));
        if (t != Try::next) {
            return answer(t);
        }
    }
    return 0;
}

}  // namespace

int ai_cast_spells(CUnit* unit, bool forced) {
    if (!forced && ai_player(unit->owner)->spell_pause != 0) {
        return 0;
    }
    const int  type      = unit->unit_type;
    const bool in_combat = forced;
    if (type >= 256) {
        return type < unit_type_count() ? cast_mod_spells(unit, in_combat) : 0;
    }
    switch (type) {
        case 1: {
            const Try t = try_cast(unit, 115, 1, ai_spell_search_17, in_combat);
            return t != Try::next ? answer(t) : answer(try_missile(unit));
        }
        case 9: {
            Try t = try_cast(unit, 122, 2, ai_spell_search_8, in_combat);
            if (t == Try::next) {
                t = try_cast(unit, 141, 6, ai_spell_search_10, in_combat);
            }
            if (t == Try::next) {
                t = try_cast(unit, 143, 7, ai_spell_search_9, in_combat);
            }
            return answer(t);
        }
        case 12:
            return answer(try_cast(unit, 113, 8, ai_spell_search_1, in_combat));
        case 34:
            return cast_type34(unit, in_combat);
        case 45:
            return cast_type45(unit, in_combat);
        case 46: {
            const Try t = try_cast(unit, 144, 15, ai_spell_search_2, in_combat);
            return t != Try::next ? answer(t) : answer(try_cast(unit, 119, 14, ai_spell_search_3, in_combat));
        }
        case 60:
            return answer(try_cast(unit, 181, 25, ai_spell_search_11, in_combat));
        case 63:
            return cast_type63(unit, in_combat);
        case 67: {
            const Try t = try_cast(unit, 142, 19, ai_spell_search_0, in_combat);
            if (t != Try::next || !has_full_energy(unit)) {
                return answer(t);
            }
            return answer(try_cast(unit, 148, 20, ai_spell_search_18, in_combat));
        }
        case 71: {
            const Try t = try_cast(unit, 147, 22, ai_spell_search_7, in_combat);
            return t != Try::next ? answer(t)
                                  : answer(try_cast(unit, 137, 21, shield_recharge_target, in_combat));
        }
        default:
            return 0;
    }
}

void ai_note_spell_cast(CUnit* unit) {
    ai_player(unit->owner)->spell_pause = 1;
}

bool ai_unit_has_work(CUnit* unit) {
    return ai_cast_spells(unit, false) == 1;
}

void ai_designator_done(CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || !ai_is_computer_slot(unit->owner)) {
        return;
    }
    const int     idle = units_dat.return_to_idle_order[unit->unit_type];
    const COrder* head = unit->order_queue_head;
    const bool    only_idle_left =
        head == nullptr ? unit->order_id == idle : head->order_id == idle && head->next == nullptr;
    if (only_idle_left && idle != kOrderComputerIdle) {
        order_unit(unit, kOrderComputerIdle);
    }
}
