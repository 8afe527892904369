/*
 * Turns the local selection and the shown unit into an answer for a command-card button. Some
 * conditions ask just about the shown unit and hand back the requirement check's own answer, so a
 * disabled result survives. Others walk the selection through for_each_selected, on which the any,
 * all and cloak walks are built, and flatten the outcome to 0 or 1 with yes(). No routine here
 * keeps state between calls: selection, capacity and unit fields are read afresh.
 */
#include "console/statcmd_cond.h"

#include <initializer_list>

#include "console/statbtn.h"
#include "port/svc/svc_moddata.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitMissile.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// A capacity above 12 relaxes the rules: single_or_large and cond_can_make_unit then accept
// several selected units where a capacity of 12 or less demands one.
constexpr int kClassicCapacity = 12;
constexpr int kRallyOrder      = 40;
constexpr int kConstructOrder  = 33;
constexpr int kAddonBuildOrder = 31;
constexpr int kBurrowOrder     = 116;
constexpr int kUnburrowOrder   = 118;
constexpr int kMorphTech       = 32;
constexpr int kMergeTech       = 23;
constexpr int kMergeSecondTech = 28;
// Queue entries below 106 count as units in training. Mod types lie outside this split and are
// judged by mod_type_not_building instead.
constexpr int kFirstBuilding   = 106;

// Capacity and count as the card sees them: the capacity is read anew on every use, because a
// requirement check may run code that changes the selection rules.
int capacity() {
    return selection_maximum();
}

uint8_t selected_count() {
    // The count is narrowed to eight bits, so comparisons such as `== 1` hold true to the
    // selection as long as it has at most 255 units.
    return static_cast<uint8_t>(console_selection_count());
}

// for_each_selected: fn(unit) for the selection copy's units in slot order until fn answers true; whether
// one did.
template <typename Fn>
bool for_each_selected(Fn fn) {
    CUnit** list = console_selection();
    // The bound is a call, not a saved number, so a capacity that changes during fn takes effect
    // at the next slot. A null slot is skipped and does not end the walk, because gaps may lie
    // between units.
    for (int i = 0; i < capacity(); ++i) {
        // The null test comes first, so a callback may dereference its unit without a test of its
        // own.
        if (list[i] != nullptr && fn(list[i])) {
            return true;
        }
    }
    return false;
}

template <typename Pred>
bool any_selected(Pred pred) {
    return for_each_selected(pred);
}

// Built as "no unit fails", so an empty selection answers true. cond_all_constructing,
// cond_can_unburrow and the decloak conditions therefore give 1 when nothing is selected; a caller
// that needs a unit has to test for one itself.
template <typename Pred>
bool all_selected(Pred pred) {
    return !for_each_selected([&](const CUnit* u) { return !pred(u); });
}

// Yields 1 or 0 and so can never ask for a disabled button. Conditions that may disable return -1
// or a requirement answer directly.
int yes(bool b) {
    return b ? 1 : 0;
}

// Types exempt in cond_can_make_unit from the rule that several selected units hide the button at
// a capacity of 12 or less.
bool morphs_into_others(int type) {
    return type == 35 || type == 38 || type == 43;
}

bool is_hall(int type) {
    return type == 131 || type == 132 || type == 133;
}

// The two sides of one switch read this: cond_can_rodev hides its button when a selected unit has
// such a type, and cond_can_unsiege needs at least one.
bool is_rodev_type(int type) {
    return type == 30 || type == 25;
}

// Kinds 0 and 3 are both left out here, while cond_any_right_click leaves out just 0. A selection
// of kind 3 units thus passes that condition but fails cond_any_can_move.
bool moves_on_right_click(const CUnit* u) {
    const int kind = unit_right_click_kind(u);
    return kind != 0 && kind != 3;
}

bool carries_resource(const CUnit* u) {
    return (u->carried_kind & (kCarryGas | kCarryMinerals)) != 0;
}

bool burrowed(const CUnit* u) {
    return (u->status & kUnitBurrowed) != 0;
}

// Reads the type's flag, not the unit's state: it tells whether the type can burrow at all, and
// burrowed() tells whether this unit is down now.
bool burrowable(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBurrowable) != 0;
}

bool constructing(const CUnit* u) {
    return u->order_id == kConstructOrder;
}

// Tests another status bit than unit_status_800_unburrowed does. The cloak walks need both, since
// a unit may be cloaked through either.
bool cloaked_by_itself(const CUnit* u) {
    return (u->status & kUnitCloaked) != 0;
}

// A weapon alone is not enough: a unit whose right-click kind is 0 does not count as armed.
bool armed(const CUnit* u) {
    return unit_right_click_kind(u) != 0 && unit_has_weapon(u);
}

bool any_burrowed() {
    return any_selected(burrowed);
}

// The first type of the list the shown unit may make (an answer of -1 counts: the menu then shows it
// disabled).
int can_make_one_of(uint8_t player, const CUnit* shown, std::initializer_list<int> types) {
    for (const int type : types) {
        // Stops at the first nonzero answer, so no later check replaces the error code it left.
        // The result is 1 even when that answer was -1, which keeps the submenu button enabled.
        if (can_make_unit_type(type, player, shown) != 0) {
            return 1;
        }
    }
    return 0;
}

// cloak_walk: the first unit allowed its tech that is not cloaked decides; with skip_refused a refused
// unit is passed over, else its refusal ends the walk.
template <typename TechOf>
int cloak_walk(uint8_t player, TechOf tech_of, bool skip_refused) {
    // Stays 0 when the selection is empty or when the walk passes over each unit, for example
    // because they are cloaked already.
    int answer = 0;
    for_each_selected([&](const CUnit* u) {
        const int allowed = tech_use_allowed(tech_of(u), player, u);
        if (allowed != 1) {
            // A skipped refusal is not recorded, so with skip_refused a selection of refused units
            // ends at 0, hidden. Without it a first unit refused with -1 gives -1, shown disabled.
            if (skip_refused) {
                return false;
            }
            answer = allowed;
            return true;
        }
        // An allowed but already cloaked unit does not decide. With a cloaked first unit and an
        // uncloaked allowed second one, the walk goes on to the second and answers 1.
        if (!cloaked_by_itself(u) && !unit_status_800_unburrowed(u)) {
            answer = 1;
            return true;
        }
        return false;
    });
    return answer;
}

template <typename TechOf>
int decloak_all(uint8_t player, TechOf tech_of) {
    // One unit that is refused, not cloaked by itself, or cloaked through the other status bit
    // while unburrowed makes this 0. Cloak and decloak buttons are thus not simple opposites in a
    // mixed selection.
    return yes(all_selected([&](const CUnit* u) {
        return tech_use_allowed(tech_of(u), player, u) == 1 && cloaked_by_itself(u) &&
               !unit_status_800_unburrowed(u);
    }));
}

int merge(int tech, uint8_t player, CUnit* shown) {
    if (shown == nullptr || tech_use_allowed(tech, player, shown) != 1) {
        return 0;
    }
    // A merge needs a partner: one selected unit shows the button disabled (-1), two or more
    // enable it (1). Just the shown unit's right to the tech is checked.
    return selected_count() == 1 ? -1 : 1;
}

bool single_or_large() {
    return selected_count() == 1 || capacity() > kClassicCapacity;
}

}  // namespace

bool unit_status_800_unburrowed(const CUnit* unit) {
    return (unit->status & kUnitFieldCloaked) != 0 && (unit->status & kUnitBurrowed) == 0;
}

bool selection_is_mixed_large() {
    const CUnit* shown = console_shown_unit();
    return capacity() > kClassicCapacity && shown != nullptr &&
           any_selected([&](const CUnit* u) { return u->unit_type != shown->unit_type; });
}

int cond_always(uint16_t, uint8_t, CUnit*) {
    return 1;
}

int cond_can_make_unit(uint16_t value, uint8_t player, CUnit* shown) {
    if (shown == nullptr) {
        return 0;
    }
    // With capacity 12 and two units of type 37 the button is hidden; with two of type 35 the
    // shown unit's requirement decides. A capacity of 13 or more skips this test for each type.
    if (selected_count() > 1 && !morphs_into_others(shown->unit_type) && capacity() <= kClassicCapacity) {
        return 0;
    }
    return can_make_unit_type(value, player, shown);
}

int cond_can_make_unit_same_type(uint16_t value, uint8_t player, CUnit* shown) {
    // Every unit's type is checked before any requirement runs: a mixed selection hides the button even
    // when its first unit could make the type.
    if (shown == nullptr || any_selected([&](const CUnit* u) { return u->unit_type != shown->unit_type; })) {
        return 0;
    }
    int answer = 0;
    for_each_selected([&](const CUnit* u) {
        // An answer of 0 moves on to the next unit; 1 or -1 ends the walk. The first unit with a
        // visible answer therefore decides, and its check is the last to run.
        answer = can_make_unit_type(value, player, u);
        return answer != 0;
    });
    return answer;
}

int cond_any_can_move(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected(moves_on_right_click));
}

int cond_any_right_click(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected([](const CUnit* u) { return unit_right_click_kind(u) != 0; }));
}

int cond_any_armed(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected(armed));
}

int cond_any_armed_not_disabled(uint16_t, uint8_t, CUnit*) {
    // Differs from cond_any_armed in two ways: a disabled unit does not count, and the right-click
    // kind is not asked.
    return yes(any_selected([](const CUnit* u) { return !unit_is_disabled(u) && unit_has_weapon(u); }));
}

int cond_training_unit(uint16_t, uint8_t, CUnit* shown) {
    if (shown == nullptr) {
        return 0;
    }
    const int entry = unit_queue_entry(shown, 0);
    if (entry < kFirstBuilding) {
        return 1;
    }
    // The range tests stand before mod_type_not_building so that it is asked just about ids from
    // the first mod type up to the registered count.
    return yes(entry >= kFirstModUnitType && entry < unit_type_count_value && mod_type_not_building(entry));
}

int cond_building_addon(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && unit_is_building_addon(shown));
}

int cond_is_hall(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && is_hall(shown->unit_type));
}

int cond_rally_allowed(uint16_t, uint8_t player, CUnit* shown) {
    return shown != nullptr ? order_allowed(kRallyOrder, player, shown) : 0;
}

int cond_hall_rally_allowed(uint16_t, uint8_t player, CUnit* shown) {
    return shown != nullptr && is_hall(shown->unit_type) ? order_allowed(kRallyOrder, player, shown) : 0;
}

int cond_unfinished(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && (shown->status & kUnitCompleted) == 0);
}

int cond_upgrading(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && shown->variant1.building.upgrade_in_research != kNoUpgrade);
}

int cond_researching(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && shown->variant1.building.tech_in_research != kNoTech);
}

// One unit is enough, so a loaded and an empty worker selected together satisfy both this and
// cond_any_carrying, and both buttons can show.
int cond_any_empty_handed(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected([](const CUnit* u) { return !carries_resource(u); }));
}

int cond_any_carrying(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected(carries_resource));
}

int cond_transport_has_room(uint16_t, uint8_t, CUnit*) {
    int answer = 0;
    for_each_selected([&](const CUnit* u) {
        // A unit that is no transport ends the walk. The answer is still 0 at that point, since a
        // 1 would have stopped it earlier: full transport, soldier, empty transport gives 0.
        // cond_any_transport_loaded steps over such units instead.
        if (!unit_is_transport(u)) {
            return true;
        }
        answer = yes(transport_has_room(u));
        return answer != 0;
    });
    return answer;
}

int cond_any_transport_loaded(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected([](const CUnit* u) { return unit_is_transport(u) && transport_has_cargo(u); }));
}

int cond_can_research(uint16_t value, uint8_t player, CUnit* shown) {
    return shown != nullptr ? tech_research_allowed(value, player, shown) : 0;
}

int cond_can_use_tech(uint16_t value, uint8_t player, CUnit* shown) {
    return shown != nullptr ? tech_use_allowed(value, player, shown) : 0;
}

int cond_any_can_use_tech(uint16_t value, uint8_t player, CUnit*) {
    // Starts at 0 so that just a negative answer can lower it. Answers 0, -1, 0 give -1
    // (disabled), 0, 0 give 0 (hidden), and -1, 1 give 1, because one allowed unit outweighs
    // refusals.
    int        lowest  = 0;
    const bool allowed = for_each_selected([&](const CUnit* u) {
        const int answer = tech_use_allowed(value, player, u);
        if (answer < lowest) {
            lowest = answer;
        }
        return answer == 1;
    });
    return allowed ? 1 : lowest;
}

int cond_can_upgrade(uint16_t value, uint8_t player, CUnit* shown) {
    return shown != nullptr ? upgrade_research_allowed(value, player, shown) : 0;
}

// The button's tech holds for the whole selection, and the first refused unit ends the walk with
// its refusal.
int cond_can_cloak(uint16_t value, uint8_t player, CUnit*) {
    return cloak_walk(
        player, [&](const CUnit*) { return static_cast<int>(value); }, false);
}

int cond_can_decloak(uint16_t value, uint8_t player, CUnit*) {
    return decloak_all(player, [&](const CUnit*) { return static_cast<int>(value); });
}

// Asks each unit about its own cloak tech, so a mixed selection works; units refused theirs are
// passed over rather than allowed to hide the button.
int cond_any_can_cloak_own(uint16_t, uint8_t player, CUnit*) {
    return cloak_walk(
        player, [](const CUnit* u) { return static_cast<int>(unit_cloak_tech(u)); }, true);
}

int cond_all_can_decloak_own(uint16_t, uint8_t player, CUnit*) {
    return decloak_all(player, [](const CUnit* u) { return static_cast<int>(unit_cloak_tech(u)); });
}

int cond_can_rodev(uint16_t value, uint8_t player, CUnit* shown) {
    if (shown == nullptr) {
        return 0;
    }
    const int allowed = tech_use_allowed(value, player, shown);
    // The refusal goes back unchanged, so -1 shows the button disabled. cond_can_unsiege turns the
    // same refusal into 0 and hides its button.
    if (allowed != 1) {
        return allowed;
    }
    return yes(!any_selected([](const CUnit* u) { return is_rodev_type(u->unit_type); }));
}

int cond_can_unsiege(uint16_t value, uint8_t player, CUnit* shown) {
    if (shown == nullptr || tech_use_allowed(value, player, shown) != 1) {
        return 0;
    }
    return yes(any_selected([](const CUnit* u) { return is_rodev_type(u->unit_type); }));
}

int cond_none_sieged(uint16_t, uint8_t, CUnit*) {
    return yes(!any_selected([](const CUnit* u) { return is_rodev_type(u->unit_type); }));
}

int cond_has_missile(uint16_t, uint8_t, CUnit* shown) {
    // Answers 1 or -1 and never 0, so the button stays visible but disabled while nothing is
    // loaded, and also without a shown unit.
    return shown != nullptr && find_loaded_missile_building(shown, false, nullptr) != nullptr ? 1 : -1;
}

int cond_not_disabled(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && !unit_is_disabled(shown));
}

int cond_lifted(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && (shown->status & kUnitGroundedBuilding) == 0);
}

int cond_single_lifted(uint16_t, uint8_t, CUnit* shown) {
    return yes(selected_count() == 1 && shown != nullptr && (shown->status & kUnitGroundedBuilding) == 0);
}

// Lift-off needs a grounded unit with nothing under way: an empty queue head, no add-on being
// built, no tech and no upgrade in research.
int cond_can_lift_off(uint16_t, uint8_t, CUnit* shown) {
    if (shown == nullptr || (shown->status & kUnitGroundedBuilding) == 0) {
        return 0;
    }
    const CUnit* target = shown->order_target_unit;
    // An add-on order whose target is still unfinished blocks lift-off as well, beside
    // unit_is_building_addon. The target is tested for null before its status is read.
    const bool   building_addon =
        shown->order_id == kAddonBuildOrder && target != nullptr && (target->status & kUnitCompleted) == 0;
    return yes(unit_queue_entry(shown, 0) == kNoUnitType && !unit_is_building_addon(shown) &&
               !building_addon && shown->variant1.building.tech_in_research == kNoTech &&
               shown->variant1.building.upgrade_in_research == kNoUpgrade);
}

// Units that cannot burrow are stepped over. Among the rest a refusal decides at once, while a
// unit already down or carrying out a burrow or unburrow order leaves the decision to the next.
int cond_can_burrow(uint16_t value, uint8_t player, CUnit*) {
    int answer = 0;
    for_each_selected([&](const CUnit* u) {
        if (!burrowable(u)) {
            return false;
        }
        const int allowed = tech_use_allowed(value, player, u);
        if (allowed != 1) {
            answer = allowed;
            return true;
        }
        if (!burrowed(u) && u->order_id != kBurrowOrder && u->order_id != kUnburrowOrder) {
            answer = 1;
            return true;
        }
        return false;
    });
    return answer;
}

// Units that cannot burrow do not block the button, but each burrowable one must be down, allowed,
// and not in the middle of either order.
int cond_can_unburrow(uint16_t value, uint8_t player, CUnit*) {
    return yes(all_selected([&](const CUnit* u) {
        return !burrowable(u) || (burrowed(u) && u->order_id != kBurrowOrder &&
                                  u->order_id != kUnburrowOrder && tech_use_allowed(value, player, u) == 1);
    }));
}

// Ignores the button's condition value and asks for the fixed tech kMorphTech.
int cond_morph_tech_allowed(uint16_t, uint8_t player, CUnit* shown) {
    return shown != nullptr ? tech_use_allowed(kMorphTech, player, shown) : 0;
}

int cond_none_burrowed(uint16_t, uint8_t, CUnit*) {
    return yes(!any_burrowed());
}

int cond_armed_none_burrowed(uint16_t value, uint8_t player, CUnit* shown) {
    return any_burrowed() ? 0 : cond_any_armed(value, player, shown);
}

int cond_empty_handed_none_burrowed(uint16_t value, uint8_t player, CUnit* shown) {
    return any_burrowed() ? 0 : cond_any_empty_handed(value, player, shown);
}

int cond_carrying_none_burrowed(uint16_t value, uint8_t player, CUnit* shown) {
    return any_burrowed() ? 0 : cond_any_carrying(value, player, shown);
}

int cond_same_burrow_state(uint16_t, uint8_t, CUnit* shown) {
    // No shown unit means nothing is selected: every unit of none shares the state.
    if (shown == nullptr) {
        return 1;
    }
    return yes(all_selected([&](const CUnit* u) { return burrowed(u) == burrowed(shown); }));
}

int cond_no_addon(uint16_t, uint8_t, CUnit* shown) {
    return yes(shown != nullptr && shown->variant1.building.addon == nullptr);
}

int cond_skor_basic_builds(uint16_t, uint8_t player, CUnit* shown) {
    if (shown == nullptr || !single_or_large() || burrowed(shown)) {
        return 0;
    }
    return can_make_one_of(player, shown, {131, 143, 149, 142, 139, 135});
}

int cond_skor_advanced_builds(uint16_t, uint8_t player, CUnit* shown) {
    if (shown == nullptr || !single_or_large() || burrowed(shown)) {
        return 0;
    }
    return can_make_one_of(player, shown, {134, 141, 138, 140, 136});
}

int cond_any_hangar_filled(uint16_t, uint8_t, CUnit*) {
    return any_selected([](const CUnit* u) {
        // The sum is cut to eight bits before the test, and both children inside and outside
        // count.
        return (u->unit_type == 72 || u->unit_type == 82) &&
               static_cast<uint8_t>(u->variant1.hangar.inside_count + u->variant1.hangar.outside_count) != 0;
    })
               ? 1
               : -1;
}

int cond_any_drones_filled(uint16_t, uint8_t, CUnit*) {
    // A launcher's children die on impact, so only those still inside count.
    return any_selected([](const CUnit* u) {
        return (u->unit_type == 81 || u->unit_type == 83) && u->variant1.hangar.inside_count != 0;
    })
               ? 1
               : -1;
}

int cond_tech_refused_only(uint16_t value, uint8_t player, CUnit* shown) {
    // The reverse of a usual tech button: it appears just while the tech is refused with -1,
    // always disabled, and hides when the answer is 1 or 0.
    return shown != nullptr && tech_use_allowed(value, player, shown) == -1 ? -1 : 0;
}

int cond_merge(uint16_t, uint8_t player, CUnit* shown) {
    return merge(kMergeTech, player, shown);
}

int cond_merge_second(uint16_t, uint8_t player, CUnit* shown) {
    return merge(kMergeSecondTech, player, shown);
}

int cond_aurelic_basic_builds(uint16_t, uint8_t player, CUnit* shown) {
    if (shown == nullptr || !single_or_large()) {
        return 0;
    }
    return can_make_one_of(player, shown, {154, 156, 157, 160, 166, 162, 164, 172});
}

int cond_aurelic_advanced_builds(uint16_t, uint8_t player, CUnit* shown) {
    if (shown == nullptr || !single_or_large()) {
        return 0;
    }
    return can_make_one_of(player, shown, {155, 167, 163, 171, 169, 165, 159, 170});
}

int cond_all_constructing(uint16_t, uint8_t, CUnit*) {
    return yes(all_selected(constructing));
}

int cond_any_not_constructing(uint16_t, uint8_t, CUnit*) {
    return yes(any_selected([](const CUnit* u) { return !constructing(u); }));
}

int cond_empty_handed_not_constructing(uint16_t value, uint8_t player, CUnit* shown) {
    // The two halves may be met by different units: an empty-handed worker that is constructing
    // and a loaded one that is not give 1 together.
    return yes(cond_any_empty_handed(value, player, shown) != 0 &&
               cond_any_not_constructing(value, player, shown) != 0);
}

int cond_carrying_not_constructing(uint16_t value, uint8_t player, CUnit* shown) {
    return yes(cond_any_carrying(value, player, shown) != 0 &&
               cond_any_not_constructing(value, player, shown) != 0);
}

namespace {

int velkar_builds(uint8_t player, const CUnit* shown, std::initializer_list<int> types) {
    // Workers that are all constructing hide the build menus. One worker free of the construct
    // order is enough to go on to the type list, which is then checked for the shown unit.
    if (shown == nullptr || !single_or_large() || capacity() == 0 || all_selected(constructing)) {
        return 0;
    }
    return can_make_one_of(player, shown, types);
}

}  // namespace

int cond_velkar_basic_builds(uint16_t, uint8_t player, CUnit* shown) {
    return velkar_builds(player, shown, {106, 109, 110, 111, 122, 124, 112, 125});
}

int cond_velkar_advanced_builds(uint16_t, uint8_t player, CUnit* shown) {
    return velkar_builds(player, shown, {113, 114, 116, 123});
}

int cond_single_can_make_unit(uint16_t value, uint8_t player, CUnit* shown) {
    return shown != nullptr && single_or_large() ? can_make_unit_type(value, player, shown) : 0;
}
