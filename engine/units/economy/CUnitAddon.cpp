/*
 * Ties add-ons to their buildings: attaching stores the link and passes the add-on to the
 * building's owner, detaching clears the link and hands the add-on to neutral. A listener on unit
 * removal cancels unfinished add-on work and detaches a finished add-on when a grounded building
 * goes. The lift-off flags are set here too, but that routine leaves the add-on link alone.
 */
#include "units/economy/CUnitAddon.h"

#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

inline constexpr int kOrderConstructAddon    = 37;
inline constexpr int kSoundAddonDisconnected = 130;
inline constexpr int kLinkingBuilding        = 108;

bool addon_unfinished(const CUnit* b) {
    return b->current_build_unit != nullptr && !(b->current_build_unit->status & kUnitCompleted);
}

// The add-on's sprite runs an animation with the add-on as the interpreter's unit.
void play_addon_animation(CUnit* addon, int animation) {
    if (addon->sprite == nullptr) {
        return;
    }
    // The active unit is a shared global, so the caller's value is put back once the animation has
    // been started for the add-on.
    CUnit* const saved = active_unit;
    set_active_unit(addon);
    sprite_play_animation(addon->sprite, animation, false);
    set_active_unit(saved);
}

}  // namespace

bool unit_is_building_addon(const CUnit* b) {
    return b->secondary_order_id == kOrderConstructAddon && (b->status & kUnitGroundedBuilding) &&
           addon_unfinished(b);
}

void cancel_addon_construction(CUnit* b) {
    if (addon_unfinished(b)) {
        unit_cancel_construction(b->current_build_unit);
    }
}

void unit_attach_addon(CUnit* b, CUnit* addon) {
    b->variant1.building.addon = addon;
    set_unit_owner(addon, b->owner, true);
    set_sprite_colour_chain(addon, b->owner);
    play_addon_animation(addon, 17);
    // A linked partner follows the building to the same owner, so the pair is not split between
    // players.
    if (b->unit_type == kLinkingBuilding && b->variant2.link.linked != nullptr) {
        set_unit_owner(b->variant2.link.linked, b->owner, true);
    }
}

void unit_attach_nearby_addon(CUnit* b) {
    if (CUnit* addon = find_abandoned_addon(b)) {
        unit_attach_addon(b, addon);
    }
}

void unit_detach_addon(CUnit* b) {
    CUnit* addon = b->variant1.building.addon;
    if (addon == nullptr) {
        return;
    }
    // The owner is read before the add-on turns neutral; afterwards the comparison with the local
    // player would no longer find who lost it.
    const int owner = addon->owner;
    give_unit_to_neutral(addon);
    b->variant1.building.addon = nullptr;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    if (owner == local_player_slot) {
        unit_sounded.raise({kSoundAddonDisconnected, nullptr});
    }
    play_addon_animation(addon, 18);
}

void unit_mark_lifted(CUnit* u) {
    u->status = (u->status & ~kUnitGroundedBuilding) | kUnitCanTurn;
    // A type flagged as a subunit may turn but not move. The movement layer is refreshed last,
    // from the finished flags.
    if (units_dat.flags[u->unit_type] & kTypeSubunit) {
        u->status &= ~kUnitCanMove;
    } else {
        u->status |= kUnitCanMove;
    }
    unit_update_movement_layer(u);
}

namespace {

// Initialising this constant registers the listener at start-up; the comma expression only
// supplies a value to store.
[[maybe_unused]] const bool kRemovalHeard =
    (unit_removed.listen(UnitRemovedPlace::addon,
                         [](const UnitRemoved& removed, void*) {
                             // A building already in the air fails the grounded test, so neither
                             // step runs for it.
                             if (removed.stage == UnitRemoved::Stage::going &&
                                 (removed.unit->status & kUnitGroundedBuilding)) {
                                 cancel_addon_construction(removed.unit);
                                 unit_detach_addon(removed.unit);
                             }
                         }),
     true);

}  // namespace
