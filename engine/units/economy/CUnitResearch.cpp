/*
 * Runs research and upgrades in a building from payment to result, and gives units the speed,
 * cooldown and armor effects of upgrades. A start function pays, stores the id and time in
 * `variant1.building` and marks the work as in progress for the player; the matching order then
 * counts the time down and grants the result. Cancelling or dying ends the work early with a full
 * or partial refund. Finished movement upgrades reach existing units through
 * `apply_upgrade_to_units`, while `unit_apply_type_upgrades` sets up a single unit from its
 * owner's levels.
 */
#include "units/economy/CUnitResearch.h"

#include "base/cheat_flags.h"
#include "base/play_shown_changes.h"
#include "base/program_state.h"
#include "motion/CFlingy.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitConstruct.h"
#include "units/events/unit_events.h"
#include "units/movement/CUnitMove.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "units/tech/research_bits.h"

namespace {

// The movement upgrades and the unit types they act on; `cooldown` marks the one that sets the cooldown
// bit in place of a speed change.
struct MovementUpgrade {
    int  upgrade;
    // -1 fills the second place when the upgrade acts on one type.
    int  types[2];
    bool cooldown;
};

// `unit_apply_type_upgrades` repeats these pairs in its switch, so a changed row needs the same
// change there. Type 48 differs: the switch gives it the speed without asking for upgrade 53.
constexpr MovementUpgrade kMovementUpgrades[] = {
    {17, {2, 19}, false},  {26, {42, -1}, false}, {27, {37, -1}, false}, {28, {37, -1}, true},
    {29, {38, -1}, false}, {34, {65, -1}, false}, {37, {69, -1}, false}, {39, {84, -1}, false},
    {42, {70, -1}, false}, {53, {39, 48}, false},
};

bool fast_build() {
    return (cheat_flags() & kCheatFastBuild) != 0;
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

void refund(int player, int32_t minerals, int32_t gas) {
    *player_minerals_entry(player_minerals, player) += minerals;
    *player_gas_entry(player_gas, player) += gas;
}

// A building with computer player data gets that player's idle order, so it does not fall back to
// the ordinary one.
void back_to_idle(CUnit* b) {
    if (b->ai != nullptr) {
        order_unit(b, kOrderComputerIdle);
    } else {
        unit_return_to_idle(b);
    }
}

int level(const CUnit* b, int upgrade) {
    return get_upgrade_level(b->owner, upgrade);
}

}  // namespace

// `kNoTech` lies inside the id range, not at its end, so ids on both sides of it are valid and it
// has to be left out by itself.
bool tech_id_is_valid(int tech) {
    return (tech >= 0 && tech < kNoTech) || (tech > kNoTech && tech < tech_count_value);
}

bool upgrade_id_is_valid(int upgrade) {
    return (upgrade >= 0 && upgrade < kNoUpgrade) || (upgrade > kNoUpgrade && upgrade < upgrade_count_value);
}

// The price of the next level, because the factor is multiplied by the level already reached: with
// base 100 and factor 75, a player at level 2 pays 100 + 2 * 75 = 250. Gas and time follow the
// same rule.
uint16_t upgrade_mineral_cost_for_player(int player, int upgrade) {
    return static_cast<uint16_t>(upgrades_dat.mineral_base[upgrade] +
                                 get_upgrade_level(player, upgrade) * upgrades_dat.mineral_factor[upgrade]);
}

uint16_t upgrade_gas_cost_for_player(int player, int upgrade) {
    return static_cast<uint16_t>(upgrades_dat.gas_base[upgrade] +
                                 get_upgrade_level(player, upgrade) * upgrades_dat.gas_factor[upgrade]);
}

uint16_t upgrade_time_for_player(int player, int upgrade) {
    return static_cast<uint16_t>(upgrades_dat.time_base[upgrade] +
                                 get_upgrade_level(player, upgrade) * upgrades_dat.time_factor[upgrade]);
}

// Returns false with nothing changed when the id is invalid or the tech cannot be afforded. The id
// test comes first because the id indexes the tables. No order is given here; the countdown runs
// only under `order_research`.
bool unit_start_research(CUnit* b, int tech) {
    if (!tech_id_is_valid(tech) || !can_afford_tech(b->owner, tech, true)) {
        return false;
    }
    b->variant1.building.tech_in_research   = static_cast<uint16_t>(tech);
    b->variant1.building.research_time_left = tech_dat.research_time[tech];
    spend_pending_cost(b->owner);
    set_tech_in_progress(tech, b->owner);
    play(b, 19);
    return true;
}

bool unit_start_upgrade(CUnit* b, int upgrade) {
    if (!upgrade_id_is_valid(upgrade) || !can_afford_upgrade(b->owner, upgrade, true)) {
        return false;
    }
    b->variant1.building.upgrade_in_research       = static_cast<uint16_t>(upgrade);
    // Time and target level are both taken from the present level, before anything raises it.
    b->variant1.building.research_time_left        = upgrade_time_for_player(b->owner, upgrade);
    b->variant1.building.upgrade_level_in_research = static_cast<uint8_t>(level(b, upgrade) + 1);
    spend_pending_cost(b->owner);
    set_upgrade_in_progress(upgrade, b->owner);
    play(b, 19);
    return true;
}

namespace {

// The refund is the cost times `shift_num`, divided by 2 to the power `shift`: 1 and 0 give all of
// it, 3 and 2 give three quarters. A cost of 150 gives 450 >> 2 = 112, rounded down. With no tech
// running it does nothing, so a second call pays nothing back.
void end_research(CUnit* b, int shift_num, int shift) {
    const int tech = b->variant1.building.tech_in_research;
    if (tech == kNoTech) {
        return;
    }
    refund(b->owner, (tech_dat.minerals[tech] * shift_num) >> shift,
           (tech_dat.gas[tech] * shift_num) >> shift);
    clear_tech_in_progress(tech, b->owner);
    b->variant1.building.research_time_left = 0;
    b->variant1.building.tech_in_research   = kNoTech;
}

void end_upgrade(CUnit* b, int shift_num, int shift) {
    const int upgrade = b->variant1.building.upgrade_in_research;
    if (upgrade == kNoUpgrade) {
        return;
    }
    // The price is worked out again from the player's level, so it matches what was paid as long
    // as the level has not risen since the start. `upgrade` and `b->owner` must still be those of
    // the start.
    refund(b->owner, (upgrade_mineral_cost_for_player(b->owner, upgrade) * shift_num) >> shift,
           (upgrade_gas_cost_for_player(b->owner, upgrade) * shift_num) >> shift);
    clear_upgrade_in_progress(upgrade, b->owner);
    b->variant1.building.research_time_left        = 0;
    b->variant1.building.upgrade_level_in_research = 0;
    b->variant1.building.upgrade_in_research       = kNoUpgrade;
}

}  // namespace

// The order is left alone: when `order_research` next runs, it finds no tech and sends the
// building to idle. The building flag is not tested here, so callers pass only units whose
// `variant1.building` is in use.
void unit_cancel_research(CUnit* b) {
    if (b->variant1.building.tech_in_research == kNoTech) {
        return;
    }
    end_research(b, 1, 0);
    play(b, 20);
}

void unit_cancel_upgrade(CUnit* b) {
    // The type flag is tested first, since the building fields are meaningful only for buildings.
    if (!(units_dat.flags[b->unit_type] & kTypeBuilding) ||
        b->variant1.building.upgrade_in_research == kNoUpgrade) {
        return;
    }
    end_upgrade(b, 1, 0);
    play(b, 20);
}

// A building that dies pays back three quarters, so 100 minerals return 75, and no cancel
// animation is played.
void refund_research_on_death(CUnit* b) {
    end_research(b, 3, 2);
}

void refund_upgrade_on_death(CUnit* b) {
    end_upgrade(b, 3, 2);
}

void order_research(CUnit* b) {
    const int tech = b->variant1.building.tech_in_research;
    if (tech != kNoTech) {
        const uint16_t before                   = b->variant1.building.research_time_left;
        b->variant1.building.research_time_left = static_cast<uint16_t>(before - 1);
        // The old value is tested because the stored one wraps to 65535 when 0 is decremented. A
        // time of 2 waits on 2 and 1 and finishes on 0. A tech the player already has, or the fast
        // build cheat, ends the wait at once.
        if (before != 0 && !get_tech_researched(b->owner, tech) && !fast_build()) {
            return;
        }
        // Raised before the tech is granted, so listeners still see it as not researched unless
        // the player had it already.
        unit_completed.raise({b, UnitCompleted::Kind::research});
        set_tech_researched(b->owner, tech, 1);
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        clear_tech_in_progress(tech, b->owner);
    }
    // Also reached without a tech, as after a cancel, and then it only returns the building to
    // idle.
    play(b, 20);
    b->variant1.building.tech_in_research = kNoTech;
    back_to_idle(b);
}

void order_upgrade(CUnit* b) {
    const int upgrade = b->variant1.building.upgrade_in_research;
    const int target  = b->variant1.building.upgrade_level_in_research;
    if ((b->status & kUnitGroundedBuilding) && upgrade != kNoUpgrade) {
        const uint16_t before                   = b->variant1.building.research_time_left;
        b->variant1.building.research_time_left = static_cast<uint16_t>(before - 1);
        // Waits as research does, but also stops once the player's level has reached the target by
        // other means.
        if (before != 0 && level(b, upgrade) < target && !fast_build()) {
            return;
        }
        unit_completed.raise({b, UnitCompleted::Kind::upgrade});
        // The level rises only while it is below both the target and the player's maximum. Going
        // from 1 to 2, a player already at 2 gets no second raise, and the units are not updated
        // again.
        if (level(b, upgrade) < target && level(b, upgrade) < get_upgrade_max(b->owner, upgrade)) {
            set_upgrade_level(b->owner, upgrade, static_cast<uint8_t>(target));
            apply_upgrade_to_units(b, upgrade);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
    play(b, 20);
    // After a cancel there is no upgrade left, and `kNoUpgrade` must not be used as an id to
    // clear.
    if (upgrade != kNoUpgrade) {
        clear_upgrade_in_progress(upgrade, b->owner);
    }
    b->variant1.building.upgrade_in_research       = kNoUpgrade;
    b->variant1.building.upgrade_level_in_research = 0;
    back_to_idle(b);
}

// Walks all units of the owner for the matching row; an upgrade that is not in the table changes
// no unit here.
void apply_upgrade_to_units(CUnit* unit, int upgrade) {
    for (const MovementUpgrade& m : kMovementUpgrades) {
        if (m.upgrade != upgrade) {
            continue;
        }
        for (CUnit* u = first_player_unit(unit->owner); u != nullptr; u = u->player_next) {
            if (u->unit_type != m.types[0] && u->unit_type != m.types[1]) {
                continue;
            }
            if (m.cooldown) {
                u->status |= kUnitCooldownUpgrade;
            } else {
                unit_apply_speed_upgrade(u);
            }
        }
    }
}

// Bits are only added, never taken away. Types in the last case group before 54 have the speed
// without an upgrade, and a type not listed returns before its speed is refreshed.
void unit_apply_type_upgrades(CUnit* u) {
    auto has   = [u](int upgrade) { return get_upgrade_level(u->owner, upgrade) > 0; };
    bool speed = false;
    switch (u->unit_type) {
        case 2:
        case 19:
            speed = has(17);
            break;
        case 37:
            speed = has(27);
            if (has(28)) {
                u->status |= kUnitCooldownUpgrade;
            }
            break;
        case 38:
            speed = has(29);
            break;
        case 39:
            speed = has(53);
            break;
        case 42:
            speed = has(26);
            break;
        case 48:
            // Without the expansion, type 48 is left untouched.
            if (expansion_mode == 0) {
                return;
            }
            speed = true;
            break;
        case 53:
        case 57:
        case 77:
        case 80:
        case 88:
        case 103:
            speed = true;
            break;
        case 54:
            speed = true;
            u->status |= kUnitCooldownUpgrade;
            break;
        case 65:
            speed = has(34);
            break;
        case 69:
            speed = has(37);
            break;
        case 70:
            speed = has(42);
            break;
        case 84:
            speed = has(39);
            break;
        default:
            return;
    }
    if (speed) {
        u->status |= kUnitSpeedUpgrade;
    }
    unit_refresh_speed(u);
}

void unit_apply_speed_upgrade(CUnit* u) {
    u->status |= kUnitSpeedUpgrade;
    unit_refresh_speed(u);
}

uint8_t unit_armor_upgrade_level(const CUnit* u) {
    int l = get_upgrade_level(u->owner, units_dat.armor_upgrade[u->unit_type]);
    // In the expansion, types 39 and 48 count two levels more when they are heroes or their owner
    // has upgrade 52, so level 3 becomes 5.
    if (expansion_mode != 0 && (u->unit_type == 39 || u->unit_type == 48) &&
        ((units_dat.flags[u->unit_type] & kTypeHero) || get_upgrade_level(u->owner, 52) != 0)) {
        l += 2;
    }
    return static_cast<uint8_t>(l);
}
