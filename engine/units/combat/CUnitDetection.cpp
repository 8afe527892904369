/*
 * Decides which players detect a unit and, separately, which players see the map through it.
 * update_unit_detection gathers a player bit mask from nearby detectors, revealers and the unit's
 * own side, and acts only when it differs from the stored `visibility` word: players who lost the
 * unit forget it, then the local screen is adjusted. apply_unit_vision does not use that mask; it
 * runs from the unit_shown event, builds its own set of players and hands it to the sight
 * functions. In both, a carried powerup of type 215 can open the set to everybody.
 */
#include "units/combat/CUnitDetection.h"

#include "base/local_player.h"
#include "map/los.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

bool unit_blinded(const CUnit* unit) {
    return unit->blind != 0;
}

struct DetectSearch {
    CUnit*   unit;
    uint32_t mask;
};

void add_detector(DetectSearch& s, CUnit* d) {
    CUnit* u = s.unit;
    // The detector's owner must itself see the spot where the unit stands, so a detector whose
    // owner has no sight there lends nothing; hallucinations and the unit itself are left out too.
    if (d == u || (d->status & kUnitHallucination) || !unit_can_detect(d) || d->sprite == nullptr ||
        u->sprite == nullptr || !sprite_visible_to(u->sprite, d->owner)) {
        return;
    }
    // Sight is counted in tiles of 32 pixels: a sight of 11 gives 352, the half side of the
    // searched square, while a grounded building gets its fixed 224 whatever its sight.
    const uint32_t range = (d->status & kUnitGroundedBuilding)
                               ? kBuildingDetectRange
                               : static_cast<uint32_t>(unit_sight_range(d, false) * 32);
    if (unit_in_range_of_unit(d, range, u)) {
        s.mask |= (1u << (d->owner & 31)) | *player_vision_entry(d->owner) | d->watcher_players;
    }
}

// The local screen follows a change of who detects the unit that concerns its viewers (the local player, or
// the players a replay shows): the cloak's detected look, or the unit hidden and let go from the selection.
void show_detection_to_viewer(CUnit* u, uint32_t change, uint32_t detected_by) {
    const uint32_t viewers = view_unseen_bits & 0xFF;
    if ((change & viewers) == 0 || u->sprite == nullptr) {
        return;
    }
    CSprite* turret = u->subunit != nullptr ? u->subunit->sprite : nullptr;
    if (detected_by & viewers) {
        sprite_cloak_shift_on(u->sprite);
        if (turret != nullptr) {
            sprite_cloak_shift_on(turret);
        }
        return;
    }
    if (unit_locally_selected(u)) {
        selection_remove_unit(u);
    }
    sprite_hide_selection_circle(u->sprite);
    sprite_cloak_shift_off(u->sprite);
    if (turret != nullptr) {
        sprite_cloak_shift_off(turret);
    }
}

}  // namespace

// Detection is off while the unit is disabled or blinded or while its lock, freeze or stun timer
// runs. It is worked out anew on each call, so it comes back by itself afterwards.
bool unit_can_detect(const CUnit* unit) {
    return (units_dat.flags[unit->unit_type] & kTypeDetector) && (unit->status & kUnitCompleted) &&
           !(unit->status & kUnitDisabled) && !unit->lock_timer && !unit->freeze_timer && !unit->stun_timer &&
           !unit_blinded(unit);
}

namespace {

bool worker_carries_beacon(const CUnit* unit) {
    const CUnit* powerup = unit->variant1.worker.carried_powerup;
    // The pointer counts only for worker types, so the type flag is tested before anything is read
    // through it.
    return (units_dat.flags[unit->unit_type] & kTypeWorker) && powerup != nullptr &&
           powerup->unit_type == 215;
}

// The beacon powerup is seen by everybody, in a worker's hands or in a transport with that worker.
bool unit_carries_powerup_215(const CUnit* unit) {
    if (worker_carries_beacon(unit)) {
        return true;
    }
    if (units_dat.space_provided[unit->unit_type] == 0) {
        return false;
    }
    for (uint32_t id : unit->loaded_units) {
        // Id 0 is an empty slot, and an id that yields no unit is skipped. Only direct cargo is
        // looked at, not cargo of cargo.
        if (const CUnit* cargo = id != 0 ? unit_slot_from_id(id) : nullptr;
            cargo != nullptr && worker_carries_beacon(cargo)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void update_unit_detection(CUnit* u) {
    uint32_t mask = 0;
    if (u->dot_timer || u->slow_timer || u->lock_timer || u->stun_timer || u->freeze_timer ||
        u->affliction_timer || u->armour_debuff_count || u->barrier_hit_points ||
        unit_carries_powerup_215(u)) {
        // A unit under any status effect, or carrying the beacon, shows its outline to everybody.
        mask = 0xFF;
    } else {
        DetectSearch s{u, 0};
        if (u->sprite != nullptr) {
            find_unit_near_point(
                u->sprite->x, u->sprite->y, kDetectorRange,
                [](CUnit* d, void* data) {
                    add_detector(*static_cast<DetectSearch*>(data), d);
                    // False keeps the search going, so that each detector in the square adds its
                    // bits instead of the first one ending it.
                    return false;
                },
                &s);
        }
        for (CUnit* d = first_revealer_unit(); d != nullptr; d = d->next) {
            add_detector(s, d);
        }
        mask = s.mask | (1u << (u->owner & 31)) | u->watcher_players | *player_vision_entry(u->owner);
        for (int p = 0; p < kClassicPlayerSlots; ++p) {
            if (u->watcher_players & (1u << p)) {
                mask |= *player_vision_entry(p);
            }
        }
    }
    uint32_t old = u->visibility;
    if (old == mask) {
        return;
    }
    // On the first evaluation the old word is made the opposite of the new one: a mask of 0x05
    // gives 0xFA, so all eight classic bits count as changed and the six missing ones as lost.
    if (old == kVisibilityUnevaluated) {
        old = ~mask & 0xFF;
    }
    u->visibility       = mask;
    const uint32_t lost = old & ~mask;
    if (lost & 0xFFF) {
        forget_unit_for_player_bits(u, static_cast<uint16_t>(lost & 0xFFF));
    }
    show_detection_to_viewer(u, old ^ mask, mask);
}

void apply_unit_vision(CUnit* u) {
    if (u == nullptr || u->unit_type == 14 || u->sprite == nullptr) {
        return;
    }
    const bool beacon = unit_carries_powerup_215(u) || (u->unit_type == 215 && u->order_id == 17);
    const bool air    = (u->status & kUnitInAir) != 0;
    const int  range  = unit_sight_range(u, false);
    const int  x = u->sprite->x, y = u->sprite->y;
    if (extended_players_enabled) {
        const VisionMask128 marks = get_unit_parasite_mask(u);
        if (u->owner == kNeutralPlayer && !marks.any()) {
            return;
        }
        VisionMask128 seeing = beacon ? VisionMask128{~uint64_t{0}, ~uint64_t{0}} : marks;
        if (!beacon) {
            if (u->owner != kNeutralPlayer) {
                seeing = seeing | get_shared_vision_mask(u->owner);
            }
            for (int p = 0; p < kMaxPlayerSlots; ++p) {
                if (marks.has(p)) {
                    seeing = seeing | get_shared_vision_mask(p);
                }
            }
        }
        // The classic tile words take just the low eight players; the extended call below gets the
        // whole set.
        if (seeing.low & 0xFF) {
            apply_unit_sight(x, y, air, static_cast<uint32_t>(seeing.low & 0xFF), range);
        }
        apply_unit_sight_extended(x, y, air, seeing, range);
        return;
    }
    if (u->owner > 7 && u->watcher_players == 0) {
        return;
    }
    uint32_t seeing = 0xFF;
    if (!beacon) {
        seeing = u->watcher_players | (u->owner <= 7 ? *player_vision_entry(u->owner) : 0);
        for (int p = 0; p < kClassicPlayerSlots; ++p) {
            if (u->watcher_players & (1u << p)) {
                seeing |= *player_vision_entry(p);
            }
        }
    }
    // Players 8..31 of the shared-vision words have no fog bytes; only the classic eight reveal tiles.
    apply_unit_sight(x, y, air, seeing & 0xFF, range);
}

namespace {

// The constant exists for its initializer, which registers the listener when the program starts;
// the comma operator then yields true.
[[maybe_unused]] const bool kShownHeard =
    (unit_shown.listen(UnitShownPlace::vision,
                       [](const UnitShown& shown, void*) { apply_unit_vision(shown.unit); }),
     true);

}  // namespace
