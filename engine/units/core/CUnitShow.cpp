/*
 * Moves a unit on and off the map by keeping its hidden flag, its place in the visible or hidden
 * list, its finder entry and its movement state in step. The flag on the unit's own sprite decides
 * whether a call has work to do, while changes to the flag also reach a turret's sprite. Taking
 * off and hiding clear references before the unit leaves the finder; the way back ends with a
 * fresh movement layer.
 */
#include "units/core/CUnitShow.h"

#include "motion/CFlingy.h"
#include "pathing/Sai_path.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// An elevation of 11 sets the ground bit and 12 clears it; a unit without a sprite counts as
// ground.
constexpr uint8_t kGroundElevationBelow = 12;

bool hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

// The subunit whose sprite goes with the unit's (a turret), or null.
CUnit* turret_of(const CUnit* u) {
    CUnit* s = u->subunit;
    if (s != nullptr && (units_dat.flags[s->unit_type] & kTypeSubunit) && s->sprite != nullptr) {
        return s;
    }
    return nullptr;
}

void set_hidden(CUnit* u, bool on) {
    for (CUnit* owner : {u, turret_of(u)}) {
        if (owner == nullptr || owner->sprite == nullptr) {
            continue;
        }
        if (on) {
            owner->sprite->flags |= kSpriteHidden;
        } else {
            owner->sprite->flags &= static_cast<uint8_t>(~kSpriteHidden);
        }
    }
}

}  // namespace

void unit_update_movement_layer(CUnit* unit) {
    release_path_record(unit);
    unit->movement_state = 0;
    const bool ground    = unit->sprite == nullptr || unit->sprite->elevation < kGroundElevationBelow;
    unit->path_flags     = static_cast<uint8_t>((unit->path_flags & ~0x1) | (ground ? 0x1 : 0));
}

void unit_take_off_map(CUnit* unit, bool hide) {
    // A unit without a sprite never counts as hidden, so it passes this test.
    if (unit == nullptr || hidden(unit)) {
        return;
    }
    clear_unit_references(unit, false);
    unit_remove_from_finder(unit);
    // Without hide the unit stays in the visible list with its flag clear, which is how unit_show
    // knows to leave the lists alone.
    if (hide) {
        unlink_visible_unit(unit);
        link_hidden_unit(unit);
        set_hidden(unit, true);
    }
    for (CUnit* owner : {unit, turret_of(unit)}) {
        if (owner != nullptr && owner->sprite != nullptr) {
            sprite_redraw_all(owner->sprite);
        }
    }
    unit_update_movement_layer(unit);
}

void unit_show(CUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    if (CUnit* turret = turret_of(unit)) {
        // The turret has its own position, so it is set on the unit's exact halt position before
        // its sprite is shown again.
        flingy_place_exact(unit_flingy(turret), unit->halt_x, unit->halt_y);
    }
    if (hidden(unit)) {
        set_hidden(unit, false);
        unlink_hidden_unit(unit);
        link_visible_unit(unit);
    }
    unit_shown.raise({unit});
    unit_add_to_finder(unit);
    unit_update_movement_layer(unit);
    if (CUnit* turret = turret_of(unit)) {
        unit_update_movement_layer(turret);
    }
}

void unit_hide(CUnit* unit) {
    if (unit == nullptr || hidden(unit)) {
        return;
    }
    clear_unit_references(unit, false);
    remove_unit_from_all_selections(unit);
    // The synchronised rows and this machine's local selection are separate, so the unit has to
    // leave both.
    deselect_unit(unit);
    unit_remove_from_finder(unit);
    unit_update_movement_layer(unit);
    unlink_visible_unit(unit);
    link_hidden_unit(unit);
    set_hidden(unit, true);
    for (CUnit* owner : {unit, turret_of(unit)}) {
        if (owner != nullptr && owner->sprite != nullptr) {
            sprite_set_visibility(owner->sprite, 0);
        }
    }
}

// Unlike unit_show, this does nothing for a unit that is not hidden, and it does not place the
// turret anew.
void unit_unhide(CUnit* unit) {
    if (unit == nullptr || !hidden(unit)) {
        return;
    }
    set_hidden(unit, false);
    unit_shown.raise({unit});
    unit_add_to_finder(unit);
    unit_update_movement_layer(unit);
    if (CUnit* turret = turret_of(unit)) {
        unit_update_movement_layer(turret);
    }
    unlink_hidden_unit(unit);
    link_visible_unit(unit);
}
