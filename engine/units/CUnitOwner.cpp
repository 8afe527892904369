/*
 * Moves a unit from one player to another while keeping the counts, unit lists, selections and
 * targets in step. set_unit_owner is the core: it takes the unit out of the old owner's books,
 * changes the owner field, enters it in the new owner's books and then repairs what depended on
 * the owner, the turret included. give_unit_to_player and give_unit_to_neutral wrap it with the
 * work that has to come before the change and the orders that follow it.
 */
#include "units/CUnitOwner.h"

#include "base/player_slot.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/CUnit.h"
#include "units/CUnitBasicOrders.h"
#include "units/CUnitConstruct.h"
#include "units/CUnitOrders.h"
#include "units/CUnitProduction.h"
#include "units/CUnitQueries.h"
#include "units/CUnitResearch.h"
#include "units/CUnitSelect.h"
#include "units/CUnitTargeting.h"
#include "units/PlayerTables.h"
#include "units/TechState.h"
#include "units/UnitsDat.h"

namespace {

inline constexpr int kCarriedItemType = 215;
inline constexpr int kPowerRace       = 2;

// The players that have a colour and a place in the counts of a game: 8, or every slot of a 65-slot game.
int player_count() {
    return game_is_extended() ? kMaxPlayerSlots : 8;
}

// Keeps the value's share of its maximum: 30 of 60 becomes 45 when the new maximum is 90. The
// product is formed in 64 bits so that it can't overflow, the division drops the fraction, and an
// old maximum of 0 or less leaves the value alone.
int32_t rescale(int32_t value, int32_t old_max, int32_t new_max) {
    if (old_max <= 0) {
        return value;
    }
    return static_cast<int32_t>(static_cast<int64_t>(value) * new_max / old_max);
}

// Clears the unit's id from the hotkey groups of its present owner, so it has to run before the
// owner field changes. Owners without a selection row have no groups to clear.
void forget_in_hotkey_groups(CUnit* u) {
    if (u->owner >= selection_row_count()) {
        return;
    }
    const UnitId id = unit_to_id(u);
    const int    m  = selection_maximum();
    for (int g = 0; g < 18; ++g) {
        UnitId* group = hotkey_group(u->owner, g);
        for (int i = 0; i < m; ++i) {
            if (group[i] == id) {
                group[i] = 0;
            }
        }
    }
}

struct TechHandover {
    int old_owner;
    int player;
};

bool hand_over_tech(CUnit*, int tech, uint8_t researched, void* arg) {
    const auto* h = static_cast<const TechHandover*>(arg);
    if (researched != 0) {
        set_tech_researched(h->player, tech, 1);
    }
    return true;
}

// Levels are only raised: level 2 handed to a player at level 1 gives 2, while a player at level 3
// keeps 3.
bool hand_over_upgrade(CUnit*, int upgrade, uint8_t level, void* arg) {
    const auto* h = static_cast<const TechHandover*>(arg);
    if (get_upgrade_level(h->player, upgrade) < level) {
        set_upgrade_level(h->player, upgrade, level);
    }
    return true;
}

}  // namespace

void refresh_status_from_type(CUnit* u) {
    if (units_dat.flags[u->unit_type] & kTypeBattleReactions) {
        u->status |= kUnitCanMove;
    } else {
        u->status &= ~kUnitCanMove;
    }
}

// Follows the subunit links and stops at the end of the chain or when a link leads back to the
// first unit, which would otherwise loop forever.
void set_sprite_colour_chain(CUnit* u, int colour) {
    for (CUnit* part = u; part != nullptr; part = part->subunit) {
        if (part->sprite != nullptr) {
            sprite_set_player(part->sprite, colour);
        }
        if (part->subunit == u) {
            break;
        }
    }
}

// The order of steps matters: the removals need the old owner still in the record, the additions
// the new one. Giving a unit to its present owner returns at once and touches no count.
void set_unit_owner(CUnit* u, int p, bool keep) {
    if (p == u->owner) {
        return;
    }
    ai_forget_unit(u);
    const bool marked = unit_is_morphing_building(u);
    // A morphing building is marked completed for the length of the change, so that it leaves the
    // old owner's completed counts and enters the new owner's; the bit is taken off again after
    // the additions.
    if (marked) {
        u->status |= kUnitCompleted;
    }
    remove_existing_unit(u);
    if (u->status & kUnitCompleted) {
        remove_completed_unit(u, false);
    }
    const bool selected = unit_locally_selected(u);
    if (selected && u->sprite != nullptr) {
        sprite_hide_selection_circle(u->sprite);
    }
    // The maxima are read before the owner changes, because rescaling needs the old ones to work
    // out the unit's share.
    const int32_t old_hp_max = unit_max_hit_points(u);
    const int32_t old_sh_max = unit_max_shields(u);
    unlink_player_unit(u);
    u->owner = static_cast<uint8_t>(p);
    if (handicaps_on()) {
        // The handicap scales the maxima; the unit keeps its share of them.
        u->hit_points = rescale(u->hit_points, old_hp_max, unit_max_hit_points(u));
        u->shields    = rescale(u->shields, old_sh_max, unit_max_shields(u));
    }
    link_player_unit(u);
    add_existing_unit(u);
    if (u->status & kUnitCompleted) {
        add_completed_unit(u, keep);
    }
    if (marked) {
        u->status &= ~kUnitCompleted;
    }
    if (selected) {
        restore_selection_marks();
    }
    unit_drop_allied_targets(u);
    refresh_console();
    if ((u->status & kUnitGroundedBuilding) && unit_type_race(u->unit_type) == kPowerRace) {
        mark_power_dirty();
    }
    ai_unit_changed(u);
    // The turret goes through the same steps by recursion. Were its subunit link to lead back
    // here, the same-owner check would end the recursion.
    if (u->subunit != nullptr && (units_dat.flags[u->subunit->unit_type] & kTypeSubunit)) {
        set_unit_owner(u->subunit, p, keep);
    }
    unit_apply_type_upgrades(u);
    if ((units_dat.flags[u->unit_type] & kTypeWorker) && u->variant1.worker.carried_powerup != nullptr) {
        const CUnit* item = u->variant1.worker.carried_powerup;
        if (item->unit_type == kCarriedItemType &&
            (p == item->owner || p >= player_count() || p == kNeutralPlayer)) {
            drop_carried_powerup(u);
        }
    }
}

void give_unit_to_player(CUnit* u, int p) {
    // The old owner is captured, and techs, upgrades and hotkey groups are handled, while the unit
    // still belongs to that player.
    TechHandover h = {u->owner, p};
    for_each_type_tech(u, hand_over_tech, &h);
    for_each_type_upgrade(u, hand_over_upgrade, &h);
    forget_in_hotkey_groups(u);
    remove_unit_from_all_selections(u);
    const uint32_t type_flags = units_dat.flags[u->unit_type];
    if (type_flags & kTypeBuilding) {
        if (unit_queue_entry(u, 0) != kNoUnitType && unit_type_is_valid(unit_queue_entry(u, 0))) {
            unit_clear_queue(u);
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 20, false);
            }
        }
        unit_cancel_research(u);
        unit_cancel_upgrade(u);
    }
    const int t = u->unit_type;
    if (t == 72 || (t >= 81 && t <= 83)) {
        unit_clear_queue(u);
    }
    set_unit_owner(u, p, true);
    if (p < player_count() && p != kNeutralPlayer) {
        set_sprite_colour_chain(u, p);
    }
    const uint32_t flags = units_dat.flags[t];
    // Units caught here change owner but keep their present order.
    if ((u->status & kUnitHallucination) || !(u->status & kUnitCompleted) || (flags & kTypeSingleEntity) ||
        t == 14 || t == 73 || t == 85 || (u->status & kUnitInTransport)) {
        return;
    }
    // player_slots is read only for the classic slots. A higher player number counts as type 0,
    // which leaves the unit type's ordinary idle order.
    const int owner_type = p < kClassicPlayerSlots ? player_slots[p].type : 0;
    int       idle       = units_dat.idle_order[t];
    if (owner_type == 1) {
        idle = units_dat.ai_idle_order[t];
    } else if (owner_type == 3) {
        idle = 161;
    } else if (owner_type == 7) {
        idle = 162;
    }
    order_unit(u, idle);
}

void give_unit_to_neutral(CUnit* u) {
    // The unfinished construction is cancelled first, while the unit still has its old owner.
    if (u->current_build_unit != nullptr && !(u->current_build_unit->status & kUnitCompleted)) {
        unit_cancel_construction(u->current_build_unit);
    }
    set_unit_owner(u, kNeutralPlayer, true);
    if (!(u->status & kUnitHallucination)) {
        unit_set_secondary_order(u, kOrderNothing);
    }
}
