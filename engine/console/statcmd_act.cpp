/*
 * Carries out what a command button does once it is clicked or its hotkey pressed. An action takes
 * the button's value and a shift byte and ends in one of three ways: it queues a command at once
 * through send, starts target selection through target, or starts building placement through
 * place. Checks on cost, energy or hit points come first, so a refused action starts no
 * interaction and queues nothing. The functions keep no state of their own; they read the
 * console's shown unit and selection afresh on each call.
 */
#include "console/statcmd_act.h"

#include <vector>

#include "base/local_player.h"
#include "console/placebox.h"
#include "console/statbtn.h"
#include "console/statcmd_cond.h"
#include "console/textbox.h"
#include "game/UnitSounds.h"
#include "net/TurnBuffer.h"
#include "sprites/CSprite.h"
#include "units/combat/CUnitEnergy.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/finder/UnitFinder.h"
#include "units/mods/RaceRules.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"

namespace {

// The orders of the targeted actions.
constexpr int kOrderAttackUnit     = 8;
constexpr int kOrderAttackOther    = 9;
constexpr int kOrderAttackMove     = 14;
constexpr int kOrderAttackFixed    = 2;
constexpr int kOrderMove           = 6;
constexpr int kOrderBuildAddon     = 36;
constexpr int kOrderPlaceExit      = 46;
constexpr int kOrderLand           = 71;
constexpr int kOrderPlaceBeacon    = 155;
// The three defaults are handed to worker_build_order, which gives the order that placement really
// starts with.
constexpr int kDefaultSkorBuild    = 25;
constexpr int kDefaultVelkarBuild  = 30;
constexpr int kDefaultAurelicBuild = 31;

// The no-energy notice: status text 156 + race, sound 864 + race.
constexpr int kNoEnergyText  = 156;
constexpr int kNoEnergySound = 864;
// The self-boost's refusal: stat_txt 874.
constexpr int     kBoostRefusedText  = 874;
// Hit points are compared in 1/256 steps, so ten points are 2560.
constexpr int32_t kBoostMinHitPoints = 10 * 256;
constexpr int     kSpawnlingType     = 35;
// Measured from the unit's position to each side, so the searched box is 256 across.
constexpr int32_t kSpawnlingReach    = 128;

bool shifted(uint8_t shift) {
    return shift != 0;
}

// All three parameters are plain ints, so the compiler won't catch a swap: the order is unit,
// ground, other at each call.
void target(int unit_order, int ground_order, int other_order) {
    begin_target_order(unit_order, ground_order, other_order);
}

// The command builders answer false when the command could not be queued; an action has no one to tell
// (the turn buffer logs the drop), so their answers are not read here.
template <typename Fn>
void send(Fn fn) {
    // The callable runs here, before send returns; it may be a plain command builder or a lambda
    // that binds the button's value or shift.
    static_cast<void>(fn());
}

// Walks all slots up to the selection maximum instead of stopping at the first null, so gaps in
// the list do no harm. An empty selection gives false.
template <typename Pred>
bool any_selected(Pred pred) {
    CUnit** list = console_selection();
    for (int i = 0; i < selection_maximum(); ++i) {
        // The null test has to stay in front, since the predicates read the unit's fields
        // directly.
        if (list[i] != nullptr && pred(list[i])) {
            return true;
        }
    }
    return false;
}

// A grounded building never counts as movable, whatever its right-click kind; for other units
// kinds 0 and 3 rule movement out.
bool can_move(const CUnit* u) {
    const int kind = unit_right_click_kind(u);
    return (u->status & kUnitGroundedBuilding) == 0 && kind != 0 && kind != 3;
}

// Affordable: the cost check for the shown unit's owner with the supply check; the check shows its own
// refusal.
bool affordable(uint16_t type) {
    // With no shown unit there is no owner to charge, so the answer is false and no refusal
    // appears.
    const CUnit* shown = console_shown_unit();
    return shown != nullptr && can_afford_unit(shown->owner, type, true, true);
}

// The race is added to both bases: race 2 gives sound 866 and text 158.
void no_energy_notice() {
    const CUnit* shown = console_shown_unit();
    if (shown == nullptr) {
        return;
    }
    const int race = unit_race(shown);
    player_notice(shown->owner, kNoEnergySound + race, kNoEnergyText + race);
}

// Scales the table's cost to the 1/256 steps the energy check is given: a cost of 100 becomes
// 25600. The result is 16 bits wide, so a table cost must not exceed 255. A tech outside the table
// costs 0, and the range test guards the index.
uint16_t tech_energy_cost(int tech) {
    return static_cast<uint16_t>(tech >= 0 && tech < kTechRoom ? tech_dat.energy[tech] * 256 : 0);
}

template <typename TechOf>
bool some_unit_has_energy(TechOf tech_of) {
    // One unit with enough energy is sufficient. The tech is asked for per unit, because units in
    // one selection may need different techs and so different costs.
    if (any_selected([&](const CUnit* u) { return !unit_lacks_energy(u, tech_energy_cost(tech_of(u))); })) {
        return true;
    }
    no_energy_notice();
    return false;
}

void place(int order, int type) {
    begin_building_placement(order, type);
}

// The cost check runs before placement starts, so a player who can't pay never gets a building to
// place.
void build_by_worker(uint16_t type, int default_order) {
    const CUnit* shown = console_shown_unit();
    if (shown == nullptr || !affordable(type)) {
        return;
    }
    place(worker_build_order(shown, default_order), type);
}

// A large mixed selection falls back to the general attack orders; the special orders passed in
// are used only otherwise.
void attack_like(uint16_t value, uint8_t shift, int unit_order, int ground_order, int other_order) {
    if (selection_is_mixed_large()) {
        act_attack(value, shift);
        return;
    }
    target(unit_order, ground_order, other_order);
}

// Ties one tech to the orders its cast starts. A tech without a row, such as 5, makes spell_orders
// answer false.
struct SpellRow {
    int         tech;
    SpellOrders orders;
};
// The targeted spells by tech; every other tech casts nothing.
constexpr SpellRow kSpells[] = {
    {1, {115, 115, 115}},  {2, {122, 122, 122}},  {3, {132, 132, 132}},  {4, {139, 139, 139}},
    {6, {141, 141, 141}},  {7, {143, 143, 143}},  {8, {113, 113, 114}},  {12, {27, 6, 28}},
    {13, {121, 121, 121}}, {14, {119, 119, 119}}, {15, {144, 144, 144}}, {16, {145, 145, 145}},
    {17, {146, 146, 146}}, {18, {120, 120, 120}}, {19, {142, 142, 142}}, {20, {148, 148, 148}},
    {21, {137, 137, 137}}, {22, {147, 147, 147}}, {24, {180, 180, 180}}, {25, {181, 181, 181}},
    {27, {182, 182, 182}}, {29, {184, 184, 184}}, {30, {185, 185, 185}}, {31, {186, 186, 186}},
};

}  // namespace

// Not a silent query: on failure it also shows the no-energy notice.
bool selection_has_energy_for_tech(int tech) {
    return some_unit_has_energy([tech](const CUnit*) { return tech; });
}

// On false, *orders is left as it was, so callers must test the answer before using it.
bool spell_orders(int tech, SpellOrders* orders) {
    for (const SpellRow& row : kSpells) {
        if (row.tech == tech) {
            *orders = row.orders;
            return true;
        }
    }
    return false;
}

void act_attack(uint16_t, uint8_t) {
    // A single movable unit is enough to give a ground click the attack-move order 14; if none can
    // move it gets order 2.
    if (any_selected(can_move)) {
        target(kOrderAttackUnit, kOrderAttackMove, kOrderAttackOther);
    } else {
        target(kOrderAttackUnit, kOrderAttackFixed, kOrderAttackOther);
    }
}

void act_attack_unit(uint16_t, uint8_t) {
    // A ground click gets the same order as a click on a unit, unlike in act_attack.
    target(kOrderAttackUnit, kOrderAttackUnit, kOrderAttackOther);
}

void act_lift_off(uint16_t, uint8_t) {
    send(send_cmd_lift_off);
}

void act_train(uint16_t value, uint8_t) {
    send([value] { return send_cmd_train(value); });
}

void act_train_hangar_child(uint16_t, uint8_t) {
    send(send_cmd_hangar_build);
}

void act_burrow(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_burrow(shifted(shift)); });
}

void act_cancel_addon(uint16_t, uint8_t) {
    send(send_cmd_cancel_addon);
}

void act_cancel_research(uint16_t, uint8_t) {
    send(send_cmd_cancel_research);
}

void act_cancel_upgrade(uint16_t, uint8_t) {
    send(send_cmd_cancel_upgrade);
}

void act_cancel_nuke(uint16_t, uint8_t) {
    send(send_cmd_secondary_action);
}

void act_hangar_attack(uint16_t value, uint8_t shift) {
    attack_like(value, shift, 53, kOrderAttackMove, 54);
}

void act_hangar_move(uint16_t, uint8_t) {
    // Only the ground and other orders change for a large mixed selection, from 51 to the ordinary
    // move; a click on a unit gives 49 either way.
    const int ground = selection_is_mixed_large() ? kOrderMove : 51;
    target(49, ground, ground);
}

void act_hangar_stop(uint16_t, uint8_t shift) {
    if (selection_is_mixed_large()) {
        send([shift] { return send_cmd_queued_order_1(shifted(shift)); });
    } else {
        send(send_cmd_order_52);
    }
}

void act_cloak(uint16_t, uint8_t shift) {
    // The cloak tech is looked up for each unit, so the cost tested is that unit's own.
    if (some_unit_has_energy([](const CUnit* u) { return static_cast<int>(unit_cloak_tech(u)); })) {
        send([shift] { return send_cmd_cloak(shift); });
    }
}

void act_unburrow(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_unburrow(shift); });
}

void act_decloak(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_decloak(shift); });
}

void act_load(uint16_t, uint8_t) {
    const CUnit* shown = console_shown_unit();
    // A grounded building can't go to its passenger, so it gets orders 95 and 23 where other units
    // get 94 and a plain move.
    if (shown != nullptr && (shown->status & kUnitGroundedBuilding) != 0) {
        target(95, 23, 23);
    } else {
        target(94, kOrderMove, kOrderMove);
    }
}

void act_gather(uint16_t, uint8_t) {
    target(79, kOrderMove, 80);
}

void act_heal(uint16_t value, uint8_t shift) {
    attack_like(value, shift, 177, 177, 177);
}

void act_hold_position(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_unit_own_order(shifted(shift)); });
}

void act_cancel_construction(uint16_t, uint8_t) {
    send(send_cmd_cancel_construction);
}

void act_cancel_morph(uint16_t, uint8_t) {
    send(send_cmd_cancel_morph);
}

void act_land(uint16_t value, uint8_t) {
    const CUnit* shown = console_shown_unit();
    // A lifted mod building lands as its own type where it looks like the button's.
    place(kOrderLand, landing_unit_type(shown, value));
}

void act_morph(uint16_t value, uint8_t) {
    if (affordable(value)) {
        send([value] { return send_cmd_morph(value); });
    }
}

void act_move(uint16_t, uint8_t) {
    target(49, kOrderMove, kOrderMove);
}

void act_nuke(uint16_t, uint8_t) {
    target(126, 126, 126);
}

void act_place_exit(uint16_t value, uint8_t) {
    place(kOrderPlaceExit, value);
}

void act_patrol(uint16_t, uint8_t) {
    target(152, 152, 152);
}

void act_build_velkar(uint16_t value, uint8_t) {
    build_by_worker(value, kDefaultVelkarBuild);
}

void act_build_addon(uint16_t value, uint8_t) {
    if (affordable(value)) {
        place(kOrderBuildAddon, value);
    }
}

void act_place_beacon(uint16_t, uint8_t) {
    const CUnit* shown = console_shown_unit();
    if (shown != nullptr) {
        // The placed type is the shown unit's own; the button's value is not used.
        place(kOrderPlaceBeacon, shown->unit_type);
    }
}

void act_build_aurelic(uint16_t value, uint8_t) {
    build_by_worker(value, kDefaultAurelicBuild);
}

void act_rally(uint16_t, uint8_t) {
    target(39, 40, 40);
}

void act_drone_attack(uint16_t value, uint8_t shift) {
    attack_like(value, shift, 59, kOrderAttackMove, 60);
}

void act_recharge(uint16_t, uint8_t) {
    target(67, 67, 67);
}

void act_repair(uint16_t, uint8_t) {
    target(34, kOrderMove, 35);
}

void act_return_cargo(uint16_t, uint8_t shift) {
    const CUnit* shown = console_shown_unit();
    if (shown != nullptr) {
        play_unit_select_sound(shown);
    }
    // The command goes out even with no shown unit; only the sound depends on one.
    send([shift] { return send_cmd_state_order(shifted(shift)); });
}

void act_research(uint16_t value, uint8_t) {
    // Ids from 256 go in the wide command (0x97); the classic one (0x30) holds a byte.
    send([value] { return send_cmd_research(value); });
}

void act_select_spawnlings(uint16_t, uint8_t) {
    CUnit* shown = console_shown_unit();
    if (shown == nullptr) {
        return;
    }
    // For a unit at (1000, 500) the box runs from 872 to 1128 across and from 372 to 628 down.
    const FinderRect    reach{shown->position_x - kSpawnlingReach, shown->position_y - kSpawnlingReach,
                           shown->position_x + kSpawnlingReach, shown->position_y + kSpawnlingReach};
    std::vector<CUnit*> spawnlings;
    CUnit**             found = get_units_in_rect(reach);
    // The finder's list ends with a null pointer. Collecting also stops at the selection maximum,
    // so units found beyond it are dropped.
    for (CUnit** u = found; *u != nullptr && static_cast<int>(spawnlings.size()) < selection_maximum(); ++u) {
        // Keeps only spawnlings linked to the shown unit, not others nearby. The sprite is tested
        // for null before its flags are read.
        if ((*u)->unit_type == kSpawnlingType && (*u)->connected_unit == shown && (*u)->sprite != nullptr &&
            ((*u)->sprite->flags & kSpriteHidden) == 0) {
            spawnlings.push_back(*u);
        }
    }
    // Releases the finder's result, so it must follow the last read of found; any exit added
    // between the search and here would have to pop it too. The collected pointers live in the
    // vector and stay usable.
    finder_pop_result();
    select_units_or_recent_group(static_cast<int>(spawnlings.size()), spawnlings.data(), true, true);
}

void act_rodev(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_order_98(shifted(shift)); });
}

void act_self_boost(uint16_t, uint8_t) {
    // The test is strict: 2561 passes, exactly 2560 doesn't. One unit above the limit sends the
    // command for the selection, and the notice appears only when there is none.
    if (any_selected([](const CUnit* u) { return u->hit_points > kBoostMinHitPoints; })) {
        send(send_cmd_self_boost);
        return;
    }
    const CUnit* shown = console_shown_unit();
    if (shown != nullptr) {
        player_race_notice(shown, kBoostRefusedText, local_player_slot);
    }
}

void act_stop(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_queued_order_1(shifted(shift)); });
}

void act_cancel_train(uint16_t value, uint8_t) {
    send([value] { return send_cmd_cancel_queue_slot(value); });
}

void act_merge(uint16_t, uint8_t) {
    send(send_cmd_pair_order_105);
}

void act_merge_second(uint16_t, uint8_t) {
    send(send_cmd_pair_order_183);
}

void act_unsiege(uint16_t, uint8_t shift) {
    send([shift] { return send_cmd_order_99(shifted(shift)); });
}

void act_cast(uint16_t value, uint8_t) {
    SpellOrders orders{};
    // The lookup comes before the energy check, so a tech without orders ends quietly, with no
    // energy notice.
    if (!spell_orders(value, &orders)) {
        return;
    }
    if (selection_has_energy_for_tech(value)) {
        target(orders.unit, orders.ground, orders.other);
    }
}

void act_tower_attack(uint16_t, uint8_t) {
    target(19, 18, 18);
}

void act_drone_stop(uint16_t, uint8_t shift) {
    if (selection_is_mixed_large()) {
        send([shift] { return send_cmd_queued_order_1(shifted(shift)); });
    } else {
        send(send_cmd_order_7);
    }
}

void act_unload_all(uint16_t, uint8_t shift) {
    const CUnit* shown = console_shown_unit();
    // A grounded building unloads where it stands, so its command is sent at once; other units
    // first need a target for order 112.
    if (shown != nullptr && (shown->status & kUnitGroundedBuilding) != 0) {
        send([shift] { return send_cmd_cargo_order(shifted(shift)); });
    } else {
        target(112, 112, 112);
    }
}

void act_upgrade(uint16_t value, uint8_t) {
    send([value] { return send_cmd_upgrade(value); });
}

void act_building_morph(uint16_t value, uint8_t) {
    if (affordable(value)) {
        send([value] { return send_cmd_building_morph(value); });
    }
}

void act_build_skor(uint16_t value, uint8_t) {
    build_by_worker(value, kDefaultSkorBuild);
}

void act_cancel_target(uint16_t, uint8_t) {
    // Does nothing unless target selection is active, so a stray call is harmless;
    // act_cancel_placement guards placement the same way.
    if (is_targeting()) {
        cancel_target_order();
    }
}

void act_cancel_placement(uint16_t, uint8_t) {
    if (is_placing_building()) {
        cancel_building_placement();
    }
}
