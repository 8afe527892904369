/*
 * Puts a unit underground and brings it back up. order_burrow works through its steps by
 * order_state, and its last step shares unit_finish_burrow with units placed burrowed and with
 * mines, so status and look change in one place. Rising starts in unit_unburrow, which only issues
 * order 118, while unit_finish_unburrow gives back the standing status and sprite id. Listeners
 * registered during static initialisation lead map placement, mine and attack events into these
 * same functions.
 */
#include "units/races/CUnitBurrow.h"

#include "base/play_shown_changes.h"
#include "motion/CFlingy.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/combat_events.h"
#include "units/core/CUnitShow.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

inline constexpr int      kOrderBurrow        = 116;
inline constexpr int      kOrderBurrowed      = 117;
inline constexpr int      kOrderUnburrow      = 118;
inline constexpr int      kSecondaryCloak     = 109;
inline constexpr int      kMineType           = 103;
inline constexpr int      kBurrowedSprite     = 300;
inline constexpr int      kBurrowedMineSprite = 504;
inline constexpr uint8_t  kBurrowedElevation  = 1;
inline constexpr int      kBurrowSound        = 16;
// The finish functions set and clear both bits through this one mask, so the two cannot drift
// apart there.
inline constexpr uint32_t kBurrowedStatus     = kUnitBurrowed | kUnitFieldCloaked;

// The burrowed look: the sprite stays where it is, under everything, with the burrowed sprite id.
void take_burrowed_look(CUnit* u) {
    if (u->sprite == nullptr) {
        return;
    }
    u->sprite->flags |= kSpriteBurrowed;
    u->sprite->sprite_id =
        static_cast<uint16_t>(u->unit_type == kMineType ? kBurrowedMineSprite : kBurrowedSprite);
    u->sprite->elevation = kBurrowedElevation;
}

// Direction (of 32) a unit faces to dig in; the worker and two soldiers dig at their own angle.
uint8_t burrow_direction(int type) {
    // The result counts 32 directions, and order_burrow multiplies it by 8 for a 256-step angle:
    // the default 12 becomes 96, type 41 gets 104, and types 46 and 52 get 88.
    if (type == 41) {
        return 13;
    }
    return (type == 46 || type == 52) ? 11 : 12;
}

// The images a burrowed unit keeps off: every image hidden, and a carried load's image gone.
void hide_images_for_burrow(CSprite* s) {
    // Images whose draw_if_cloaked entry is set stay visible. The redraw flag goes with the hidden
    // flag, so the place the image covered is drawn anew.
    for (CImage* image = s->first_image; image != nullptr; image = image->next) {
        if (!images_dat.draw_if_cloaked[image->image_id]) {
            image->flags |= kImageHidden | kImageRedraw;
        }
    }
    // The second id range is searched only when the first has no match. Freeing waits until the
    // loop above has ended, because the loop reads the next pointer of each image it visits.
    CImage* cargo = sprite_find_image(s, 392, 404);
    if (cargo == nullptr) {
        cargo = sprite_find_image(s, 958, 959);
    }
    if (cargo != nullptr) {
        image_free(cargo);
    }
}

}  // namespace

void unit_unburrow(CUnit* u) {
    // A unit that is neither burrowing nor burrowed is ignored, except the mine, which is let
    // through whatever its order is.
    if (u->order_id != kOrderBurrow && u->order_id != kOrderBurrowed && u->unit_type != kMineType) {
        return;
    }
    order_unit(u, kOrderUnburrow);
    if (u->order_id != kOrderUnburrow) {
        // The current order held the queue: it ends so that the unburrowing starts now.
        end_uninterruptible_order(u);
    }
    // Set after the switch of orders, so the flag covers the unburrowing and not the order before
    // it.
    if (u->unit_type == kMineType) {
        u->status |= kUnitUninterruptible;
    }
}

void unit_finish_burrow(CUnit* u) {
    unit_update_movement_layer(u);
    u->status |= kBurrowedStatus;
    take_burrowed_look(u);
}

void unit_finish_unburrow(CUnit* u) {
    unit_update_movement_layer(u);
    u->status &= ~kBurrowedStatus;
    // Without a sprite only the layer and the status change. The id comes from the type through
    // its flingy and replaces the one take_burrowed_look wrote.
    if (u->sprite != nullptr) {
        u->sprite->sprite_id = flingy_dat.sprite[units_dat.flingy[u->unit_type]];
    }
}

void order_burrow(CUnit* u) {
    // The states fall through, so one run can pass several of them when nothing has to be waited
    // for. An early return resumes at the same state on the next run.
    switch (u->order_state) {
        case 0:
            stop_unit(u);
            u->order_state = 1;
            [[fallthrough]];
        case 1:
            // A unit still moving is given time to reach speed 0 and is then stopped on the spot.
            // That run returns as well, so the digging starts on a later run, once the moving flag
            // is gone.
            if (u->movement_flags & kFlingyMoving) {
                if (u->current_speed != 0) {
                    return;
                }
                unit_stop_here(u);
                return;
            }
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 12, false);
            }
            flingy_face_direction_point(unit_flingy(u),
                                        static_cast<uint8_t>(burrow_direction(u->unit_type) * 8));
            u->order_state = 2;
            [[fallthrough]];
        case 2:
            if (!unit_faces_target_waypoint(u)) {
                return;
            }
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 25, false);
            }
            unit_sounded.raise({kBurrowSound, u});
            u->order_state = 3;
            [[fallthrough]];
        default:
            // State 3 waits here for bit 0x4 of order_signal. The bit is cleared once taken, so a
            // later order that waits for it does not see this one.
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            if (u->sprite != nullptr) {
                hide_images_for_burrow(u->sprite);
            }
            u->status |= kUnitNeverObstacle;
            unit_finish_burrow(u);
            unit_set_secondary_order(u, kSecondaryCloak);
            u->visibility = 0x80000000;
            unit_hide_effect_images(u);
            play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
            // Issued last, because order 117 takes the place of this order and expects a unit that
            // is already hidden and flagged.
            order_unit(u, kOrderBurrowed);
            return;
    }
}

namespace {

// The comma expression registers the listener during static initialisation and then yields true;
// the constant exists only to make that happen.
[[maybe_unused]] const bool kMapStateHeard =
    (unit_map_state_placed.listen(UnitMapStatePlacedPlace::burrow,
                                  [](const UnitMapStatePlaced& placed, void*) {
                                      if (placed.state == UnitMapStatePlaced::State::burrowed) {
                                          unit_finish_burrow(placed.unit);
                                      }
                                  }),
     true);

}  // namespace

namespace {

// A mine buried itself or rose: it finishes the burrow as any burrowing unit does.
void mine_burrow(const MineBurrowChanged& changed, void*) {
    if (changed.buried) {
        unit_finish_burrow(changed.mine);
    } else {
        unit_finish_unburrow(changed.mine);
    }
}
// A burrowed unit was attacked: it rises to meet the attacker.
void rise_to_attacker(const BurrowedUnitAttacked& attacked, void*) {
    unit_unburrow(attacked.unit);
}
[[maybe_unused]] const bool kCombatBurrowHeard =
    (mine_burrow_changed.listen(MineBurrowChangedPlace::burrow, mine_burrow),
     burrowed_unit_attacked.listen(BurrowedUnitAttackedPlace::burrow, rise_to_attacker), true);

}  // namespace
