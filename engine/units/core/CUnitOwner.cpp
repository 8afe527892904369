#include "units/core/CUnitOwner.h"

#include <algorithm>
#include <cstring>

#include "base/UnitId.h"
#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "pathing/Sai_path.h"
#include "port/base/port_handicaps.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitLists.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

inline constexpr int kCarriedItemType = 215;
inline constexpr int kPowerRace       = 2;

// The players that have a colour and a place in the counts of a game: 8, or every slot of a 65-slot game.
int player_count() {
    return game_is_extended() ? kMaxPlayerSlots : 8;
}

// rescale_unit_for_owner: a unit given to a player of another handicap keeps its share of life and
// shields under the new owner's maxima.
void rescale_unit_for_owner(CUnit* u, int previous_owner) {
    rescale_for_new_owner(units_dat.hit_points[u->unit_type], units_dat.shields[u->unit_type], previous_owner,
                          u->owner, &u->hit_points, &u->shields);
}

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

void set_unit_owner(CUnit* u, int p, bool keep) {
    if (p == u->owner) {
        return;
    }
    const int from = u->owner;
    unit_leaving_owner.raise({u, from, p});
    const bool marked = unit_is_morphing_building(u);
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
    unlink_player_unit(u);
    u->owner = static_cast<uint8_t>(p);
    rescale_unit_for_owner(u, from);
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
    // Only marked here: the power list is rebuilt on its own turn, and nothing that hears the change reads
    // it.
    if ((u->status & kUnitGroundedBuilding) && unit_type_race(u->unit_type) == kPowerRace) {
        mark_power_dirty();
    }
    unit_owner_changed.raise({u, from, p});
    if (u->subunit != nullptr && (units_dat.flags[u->subunit->unit_type] & kTypeSubunit)) {
        set_unit_owner(u->subunit, p, keep);
    }
    unit_owner_settled.raise({u, from, p});
    if ((units_dat.flags[u->unit_type] & kTypeWorker) && u->variant1.worker.carried_powerup != nullptr) {
        const CUnit* item = u->variant1.worker.carried_powerup;
        if (item->unit_type == kCarriedItemType &&
            (p == item->owner || p >= player_count() || p == kNeutralPlayer)) {
            carried_item_let_go.raise({u});
        }
    }
}

void give_unit_to_player(CUnit* u, int p) {
    TechHandover h = {u->owner, p};
    for_each_type_tech(u, hand_over_tech, &h);
    for_each_type_upgrade(u, hand_over_upgrade, &h);
    forget_in_hotkey_groups(u);
    remove_unit_from_all_selections(u);
    const int t = u->unit_type;
    unit_owner_changing.raise({u, u->owner, p});
    set_unit_owner(u, p, true);
    if (p < player_count() && p != kNeutralPlayer) {
        set_sprite_colour_chain(u, p);
    }
    const uint32_t flags = units_dat.flags[t];
    if ((u->status & kUnitHallucination) || !(u->status & kUnitCompleted) || (flags & kTypeSingleEntity) ||
        t == 14 || t == 73 || t == 85 || (u->status & kUnitInTransport)) {
        return;
    }
    const PlayerSlot* owner_slot = get_player_slot(player_slots, p);
    const int         owner_type = owner_slot != nullptr ? owner_slot->type : 0;
    int               idle       = units_dat.idle_order[t];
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
    unit_passing_to_neutral.raise({u});
    set_unit_owner(u, kNeutralPlayer, true);
    if (!(u->status & kUnitHallucination)) {
        unit_set_secondary_order(u, kOrderNothing);
    }
}

// --- change of type ------------------------------------------------------------------------------------

namespace {

int32_t whole_points(int32_t fixed) {
    return (fixed + 255) >> 8;
}

bool is_turret_type(int type) {
    return (units_dat.flags[type] & kTypeSubunit) != 0;
}

bool on_map(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) == 0;
}

// The turret type a base of this type carries, or -1.
int turret_type_of(int type) {
    const int sub = units_dat.subunit[type];
    return sub == kNoUnitType || !unit_type_is_valid(sub) || !is_turret_type(sub) ? -1 : sub;
}

// A type change happens outside the unit's counts, so that the old type's entries go and the new type's
// come in.
void leave_counts(CUnit* u) {
    remove_existing_unit(u);
    if (u->status & kUnitCompleted) {
        remove_completed_unit(u, false);
    }
}

void enter_counts(CUnit* u) {
    add_existing_unit(u);
    if (u->status & kUnitCompleted) {
        add_completed_unit(u, false);
    }
}

// What a player sees of a sprite: it carries over to the sprite of the new form.
struct SpriteLooks {
    uint8_t       elevation;
    uint8_t       flags;
    uint8_t       visibility;
    uint8_t       selection_index;
    uint8_t       flash_timer;
    uint8_t       colour;
    VisionMask128 mask;
};

SpriteLooks remember_looks(const CSprite* s) {
    return {s->elevation,
            s->flags,
            s->visibility,
            s->selection_index,
            s->selection_timer,
            s->player,
            get_sprite_vision_mask(s)};
}

void restore_looks(CUnit* u, const SpriteLooks& looks) {
    CSprite* s = u->sprite;
    if (s == nullptr) {
        return;
    }
    s->elevation       = looks.elevation;
    s->visibility      = looks.visibility;
    s->selection_index = looks.selection_index;
    s->selection_timer = looks.flash_timer;
    set_sprite_vision_mask(s, looks.mask);
    sprite_set_player(s, looks.colour);
    // The marks are images of their own: the new sprite gets them again rather than only their flags.
    s->flags =
        static_cast<uint8_t>(looks.flags & ~(kSpriteSelectionCircle | kSpriteTeamCircleMask | kSpriteBars));
    if (looks.flags & kSpriteSelectionCircle) {
        sprite_show_selection_circle(s, kOwnCircleColour);
    }
    for (int n = (looks.flags & kSpriteTeamCircleMask) >> 1; n > 0; --n) {
        sprite_team_circle_add(s, kAllyCircleColour);
    }
    if (looks.flags & kSpriteBars) {
        sprite_show_bars(s, u, looks.selection_index, kOwnCircleColour);
    }
    if (u->status & kUnitCloakBits) {
        unit_refresh_cloak(u);
    }
}

// The turret follows its base into the new form: the new type's turret type, its picture on the base's
// turret point, seen as the base is seen. A new form without a turret type loses the old turret, which would
// otherwise be left as a subunit of a base that has none.
void change_turret_type(CUnit* base) {
    CUnit* turret = base->subunit;
    if (turret == nullptr || !is_turret_type(turret->unit_type) || base->sprite == nullptr) {
        return;
    }
    const int type = turret_type_of(base->unit_type);
    if (type < 0) {
        base->subunit   = nullptr;
        turret->subunit = nullptr;
        destroy_unit_and_subunit(turret);
        return;
    }
    CUnit* const saved = active_unit;
    set_active_unit(turret);
    const bool changed = change_type_core(turret, type);
    set_active_unit(saved);
    if (!changed || turret->sprite == nullptr) {
        return;
    }
    turret->sprite->flags |= kSpriteSubunit;
    if (turret->status & kUnitCloakBits) {
        unit_refresh_cloak(turret);
    }
    sprite_move(turret->sprite, base->sprite->x, base->sprite->y);
    turret->sprite->elevation = base->sprite->elevation;
    set_sprite_vision_mask(turret->sprite, get_sprite_vision_mask(base->sprite));
    turret->sprite->visibility = base->sprite->visibility;
}

}  // namespace

bool change_type_core(CUnit* u, int type) {
    if (!unit_type_is_valid(type) || u->sprite == nullptr) {
        return false;
    }
    CUnit* const  target_unit = u->order_target_unit;
    const int32_t target_x    = u->order_target_x;
    const int32_t target_y    = u->order_target_y;
    const int     order       = u->order_id;
    const uint8_t order_state = u->order_state;
    const int32_t old_maximum = unit_max_hit_points(u);
    const int32_t old_points  = whole_points(u->hit_points);
    const int32_t x           = u->sprite->x;
    const int32_t y           = u->sprite->y;
    const uint8_t colour      = u->sprite->player;
    const bool    was_worker  = (units_dat.flags[u->unit_type] & kTypeWorker) != 0;
    // The new body clears the first block, where a worker keeps its hold on a resource's slot: the worker
    // lets the resource go first, or the slot would stay taken for good and the second block would keep a
    // resource the new type never reads as a unit, only as raw words of its own.
    unit_type_changing.raise({u, type});
    u->previous_type       = u->unit_type;
    u->previous_hit_points = static_cast<uint16_t>(old_points < 1 ? 1 : old_points);
    if (u->sprite->first_image != nullptr) {
        sprite_free(u->sprite);
        u->sprite = nullptr;
    }
    if (u->path != nullptr) {
        release_path_record(u);
        u->path = nullptr;
    }
    if (!init_unit_body(u, type, x, y, u->owner)) {
        // The sprite record just freed makes this a fault of the new type's data (its script ends at once);
        // a unit without a sprite cannot stay in the game.
        kill_unit(u);
        return false;
    }
    u->status &= ~kUnitDisabled;
    // A unit that becomes a worker reads its second block as harvest links: what another kind kept there
    // is no unit to follow.
    if (!was_worker && (units_dat.flags[type] & kTypeWorker) != 0) {
        std::memset(static_cast<void*>(&u->variant2), 0, sizeof u->variant2);
    }
    const int32_t new_maximum = unit_max_hit_points(u);
    if (old_maximum < 256) {
        u->hit_points = 256;
    } else {
        const int64_t points = int64_t{old_points} * whole_points(new_maximum) / whole_points(old_maximum);
        u->hit_points        = std::max<int32_t>(static_cast<int32_t>(points * 256), 1);
    }
    unit_type_changed.raise({u});
    u->status &= ~kUnitOrderLock;
    if (!order_is_interruptible(order)) {
        u->status |= kUnitUninterruptible;
    }
    sprite_set_player(u->sprite, colour);
    if (units_dat.flags[type] & kTypeBuilding) {
        u->build_queue[u->build_queue_slot % kBuildQueueSize] = kNoUnitType;
    }
    u->order_target_unit = target_unit;
    u->order_target_x    = target_x;
    u->order_target_y    = target_y;
    u->order_id          = static_cast<uint16_t>(order);
    u->order_state       = order_state;
    u->button_set        = (u->status & kUnitCompleted) ? static_cast<uint16_t>(type) : kNoUnitType;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    return true;
}

bool change_type_keeping_looks(CUnit* u, int type) {
    if (!unit_type_is_valid(type) || u->sprite == nullptr) {
        return false;
    }
    const SpriteLooks looks = remember_looks(u->sprite);
    leave_counts(u);
    const bool changed = change_type_core(u, type);
    enter_counts(u);
    if (changed) {
        restore_looks(u, looks);
    }
    return changed;
}

bool change_unit_type(CUnit* u, int type) {
    if (!unit_type_is_valid(type) || u->sprite == nullptr) {
        return false;
    }
    const bool was_on_map = on_map(u);
    if (was_on_map) {
        unit_remove_from_finder(u);
    }
    if (!change_type_keeping_looks(u, type)) {
        return false;
    }
    if ((units_dat.flags[type] & kTypeBuilding) && (u->status & kUnitCloakBits)) {
        unit_set_secondary_order(u, kOrderNothing);
        unit_set_cloak_state(u, 0);
    }
    if (unit_locally_selected(u) && local_selection_count() > 1 &&
        !unit_fits_group_selection(u, selection_maximum()) && type != 36) {
        deselect_unit(u);
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    int32_t x = u->sprite->x;
    int32_t y = u->sprite->y;
    clamp_to_map_for_type(type, &x, &y);
    if (x != u->sprite->x || y != u->sprite->y) {
        unit_set_down.raise({u, x, y});
    }
    if (was_on_map) {
        unit_add_to_finder(u);
    }
    change_turret_type(u);
    unit_look_changed.raise({u});
    return true;
}
