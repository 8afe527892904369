/*
 * Puts a unit straight into the states its map record asks for, without playing through the orders
 * that normally lead there. Each bit is tested on its own, in a fixed order, so one call can apply
 * several. Sprite, status and orders are changed directly, and the rest goes to listeners of
 * `unit_map_state_placed`.
 */
#include "units/start/CUnitMapStates.h"

#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitTypeRules.h"
#include "units/events/unit_events.h"
#include "units/record/CUnit.h"

namespace {

constexpr int kOrderLiftOff         = 72;
constexpr int kFlightHeight         = 42;
constexpr int kAnimationInAir       = 13;
constexpr int kOrderBurrowed        = 117;
constexpr int kBurrowTech           = 11;
constexpr int kAnimationBurrowed    = 14;
constexpr int kSecondaryBurrowCloak = 109;  // a burrowed unit is its own cloak source

// A building placed in the air stands as one that has just risen: picture above its shadow, in the air layer.
void place_in_air(CUnit* u) {
    sprite_set_shadow_offset(u->sprite, kFlightHeight);
    sprite_play_animation(u->sprite, kAnimationInAir, false);
    unit_map_state_placed.raise({u, UnitMapStatePlaced::State::lifted});
}

}  // namespace

void apply_map_unit_states(CUnit* u, uint16_t states) {
    // The steps below use the sprite unchecked, so a unit without one gets no state at all.
    if (u == nullptr || u->sprite == nullptr) {
        return;
    }
    // Only a result of exactly 1 grants the state; any other skips it silently and the later bits
    // are still tried. With states 0x5, a refused cloak leaves the lift to be tested.
    if ((states & kMapStateCloaked) && tech_use_allowed(unit_cloak_tech(u), u->owner, u) == 1) {
        unit_cloak(u);
    }
    if ((states & kMapStateBurrowed) && tech_use_allowed(kBurrowTech, u->owner, u) == 1) {
        sprite_play_animation(u->sprite, kAnimationBurrowed, false);
        unit_map_state_placed.raise({u, UnitMapStatePlaced::State::burrowed});
        u->status |= kUnitNeverObstacle;
        unit_set_secondary_order(u, kSecondaryBurrowCloak);
        order_unit(u, kOrderBurrowed);
    }
    if ((states & kMapStateLifted) && order_allowed(kOrderLiftOff, u->owner, u) == 1) {
        place_in_air(u);
    }
    // Unlike the other three, this bit needs no tech or order check.
    if (states & kMapStateHallucinated) {
        unit_map_state_placed.raise({u, UnitMapStatePlaced::State::hallucinated});
    }
}
