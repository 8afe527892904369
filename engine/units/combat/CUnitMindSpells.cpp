/*
 * Turns units into hallucinations, takes over or drains a target, and freezes or stuns units that
 * an area effect hits. The three order functions first let unit_cast_at_target decide whether the
 * cast happens on this step, return while it answers false, and only then apply the effect and
 * spend the energy. Copies and units placed by a map share one scheme: a status bit, a death timer
 * capped at kHallucinationLife, and secondary order 149, which kills the unit once a timed state
 * touches it. The freeze, by contrast, lives in the victim's own timer and status bits.
 */
#include "units/combat/CUnitMindSpells.h"

#include <algorithm>
#include <iterator>

#include "base/game_random.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/game/port_vision.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kTechHallucination = 20;
constexpr int kTechMindControl   = 27;
constexpr int kTechFeedback      = 29;
// The freeze, mind control and feedback images are bases: unit_overlay_size is added to pick the
// drawing that fits the target. A size of 2 turns 973 into 975.
constexpr int kImageFreeze       = 365;
constexpr int kImageMindControl  = 973;
constexpr int kImageFeedback     = 979;
constexpr int kWeaponFeedback    = 106;
constexpr int kHallucinationDraw = 16;

bool hallucination(const CUnit* u) {
    return (u->status & kUnitHallucination) != 0;
}

uint32_t type_flags(const CUnit* u) {
    return units_dat.flags[u->unit_type];
}

// Sight is scaled by 32 into the distance the cast test takes, so a sight of 8 gives 256.
int32_t cast_range(const CUnit* u) {
    return unit_sight_range(u, false) * 32;
}

// Every image without a drawing of its own is drawn in the hallucination style.
void draw_as_hallucination(CUnit* u) {
    if (u->sprite == nullptr) {
        return;
    }
    // Only images with draw function 0 change, so one that already has a special drawing keeps it.
    for (CImage* image = u->sprite->first_image; image != nullptr; image = image->next) {
        if (image->draw_function == 0) {
            image_set_draw_function(image, kHallucinationDraw);
        }
    }
}

// Unlike the map variant, this forces full hit points and the completed bit. The unit is taken out
// of the counts before its flags change and put back afterwards, so each call sees the flags that
// belong to it.
void make_one_hallucination(CUnit* u) {
    remove_existing_unit(u);
    u->button_set = kHallucinationButtons;
    u->hit_points = unit_max_hit_points(u);
    u->status |= kUnitHallucination | kUnitCompleted;
    add_existing_unit(u);
    add_completed_unit(u, false);
    order_unit(u, units_dat.idle_order[u->unit_type]);
    draw_as_hallucination(u);
}

// Freeze and stun share this filter. It spares the source itself, buildings, burrowed units and
// invincible ones, and since a freeze sets the invincible bit, a frozen unit is turned away too.
bool not_frozen_target(const CUnit* u, const CUnit* source) {
    return u != source && !(u->status & kUnitInvincible) && !(type_flags(u) & kTypeBuilding) &&
           !(u->status & kUnitBurrowed);
}

// A map's hallucination keeps the completed bit it was placed with; it only leaves the counts.
void make_one_map_hallucination(CUnit* u) {
    remove_existing_unit(u);
    // Removal and re-adding both depend on the completed bit, which this function never changes,
    // so the two calls stay paired.
    if (u->status & kUnitCompleted) {
        remove_completed_unit(u, false);
    }
    u->status |= kUnitHallucination;
    u->button_set = kHallucinationButtons;
    add_existing_unit(u);
    if (u->status & kUnitCompleted) {
        add_completed_unit(u, false);
    }
    draw_as_hallucination(u);
}

}  // namespace

void make_hallucination_from_map(CUnit* u) {
    make_one_map_hallucination(u);
    // A subunit gets the look and the status bit only. The timer and the watching order belong to
    // the main unit.
    if (type_flags(u) & kTypeSubunit) {
        return;
    }
    // Zero means no time limit was set, so it gets the full life, and longer times are cut to it.
    // A timer of 500 stays 500, while 0 and 2000 both become 1350.
    if (u->death_timer == 0 || u->death_timer > kHallucinationLife) {
        u->death_timer = kHallucinationLife;
    }
    // A hallucination at less than full life counts for nothing to the computer players' strength sums.
    unit_strength_changed.raise({u});
    unit_set_secondary_order(u, 149);
    if (u->subunit != nullptr) {
        make_one_map_hallucination(u->subunit);
    }
    const int type = u->unit_type;
    if (type == 72 || type == 82) {
        hangar_release_children(u);
    } else if (type == 81 || type == 83) {
        // Children inside a launcher are converted by the same function, so each gets its own
        // timer and watch. Children outside are not visited.
        for (CUnit* child = u->variant1.hangar.inside_head; child != nullptr;
             child        = child->variant1.hangar_child.next) {
            make_hallucination_from_map(child);
        }
    }
}

void make_hallucination(CUnit* u) {
    make_one_hallucination(u);
    if (type_flags(u) & kTypeSubunit) {
        return;
    }
    if (u->subunit != nullptr) {
        make_one_hallucination(u->subunit);
    }
    unit_strength_changed.raise({u});
    unit_set_secondary_order(u, 149);
}

CUnit* create_hallucination(CUnit* model, int player) {
    if (model->sprite == nullptr) {
        return nullptr;
    }
    // The copy is made at the model's own position, so the caller still has to find it a free spot
    // and show it.
    CUnit* copy = create_unit_with_subunit(model->unit_type, model->sprite->x, model->sprite->y, player);
    if (copy == nullptr) {
        report_unit_error(player);
        return nullptr;
    }
    make_hallucination(copy);
    if (copy->death_timer == 0 || copy->death_timer > kHallucinationLife) {
        copy->death_timer = kHallucinationLife;
    }
    if (model->unit_type == 81 || model->unit_type == 83) {
        // Children in flight count as well: a launcher with three inside and one outside gives a
        // copy with four, all added through hangar_add_child. If one cannot be created, the copy
        // is kept with those it has.
        const int children = model->variant1.hangar.inside_count + model->variant1.hangar.outside_count;
        for (int i = 0; i < children; ++i) {
            CUnit* child = create_unit_with_subunit(hangar_child_type(model), model->sprite->x,
                                                    model->sprite->y, player);
            if (child == nullptr) {
                report_unit_error(player);
                break;
            }
            make_hallucination(child);
            hangar_add_child(copy, child);
        }
    }
    unit_created.raise({copy, UnitCreated::Kind::hallucination});
    return copy;
}

// One nonzero field is enough to kill. The death timer is deliberately absent from the test,
// because every hallucination made here carries one from the start.
void secondary_hallucination_watch(CUnit* u) {
    if (u->barrier_hit_points != 0 || u->haste_timer != 0 || u->slow_timer != 0 || u->lock_timer != 0 ||
        u->dot_timer != 0 || u->freeze_timer != 0 || u->watcher_players != 0 ||
        get_unit_parasite_ext(u).any() || u->area_hit_timer != 0 || u->affliction_timer != 0 ||
        u->blind != 0 || get_unit_blind_mask(u).any() || u->stun_timer != 0) {
        kill_unit(u);
    }
}

void order_hallucinate(CUnit* u) {
    uint16_t cost = 0;
    if (!unit_cast_at_target(u, kTechHallucination, cast_range(u), 899, &cost)) {
        return;
    }
    CUnit* target = u->order_target_unit;
    for (int i = 0; i < 2; ++i) {
        CUnit* copy = create_hallucination(target, u->owner);
        if (copy == nullptr) {
            // A failed creation or placement ends the loop, but copies already placed stay and the
            // energy is still spent below.
            break;
        }
        int32_t x = 0;
        int32_t y = 0;
        if (!find_free_spot_for_unit(copy, target->sprite->x, target->sprite->y, &x, &y, nullptr, 0, 0)) {
            // The copy was never shown, so it is destroyed outright instead of being killed.
            destroy_unit_and_subunit(copy);
            break;
        }
        move_unit_to(copy, x, y);
        if (copy->status & kUnitCanTurn) {
            const int r = game_random(30) % 32;
            flingy_set_direction(reinterpret_cast<CFlingy*>(copy), static_cast<uint8_t>(8 * r));
            if (copy->sprite != nullptr) {
                sprite_set_facing(copy->sprite, 8 * r);
            }
        }
        unit_unhide(copy);
    }
    unit_spend_energy(u, cost);
    unit_sounded.raise({618, target});
    unit_add_image(target, 545, 0, 0, 0);
    unit_return_to_idle(u);
}

void order_mind_control(CUnit* u) {
    CUnit* target = u->order_target_unit;
    if (target != nullptr && target->owner == u->owner) {
        return;
    }
    uint16_t cost = 0;
    if (!unit_cast_at_target(u, kTechMindControl, cast_range(u), 1326, &cost)) {
        return;
    }
    // A hallucination cannot be taken over and simply dies, yet the caster pays the same price:
    // all its shields and the energy.
    if (hallucination(target)) {
        kill_unit(target);
    } else {
        unit_add_image(target, kImageMindControl + unit_overlay_size(target), 0, 0, 0);
        give_unit_to_player(target, u->owner);
        if (target->unit_type == 63) {
            target->energy = 0;
        }
        // The target drops what it was doing, since those orders came from its former owner.
        unit_return_to_idle(target);
    }
    u->shields = 0;
    unit_spend_energy(u, cost);
    unit_sounded.raise({1062, target});
    unit_return_to_idle(u);
}

void order_feedback(CUnit* u) {
    CUnit* target = u->order_target_unit;
    // Tested on every step before the cast, so the caster gives up as soon as the target is lost
    // or unsuitable.
    if (target == nullptr || !(type_flags(target) & kTypeSpellcaster) || hallucination(target)) {
        unit_return_to_idle(u);
        return;
    }
    uint16_t cost = 0;
    if (!unit_cast_at_target(u, kTechFeedback, cast_range(u), kSpellTextNeedsSpellcaster, &cost)) {
        return;
    }
    // A target without energy costs the caster nothing.
    if (target->energy != 0) {
        // The energy value is passed on unscaled as the damage, so it must be read before the next
        // line clears it.
        unit_take_weapon_damage(target, target->energy, kWeaponFeedback, 1, 0, u, u->owner);
        target->energy = 0;
        unit_spend_energy(u, cost);
        unit_sounded.raise({1061, target});
        if (unit_is_dying(target)) {
            // The effect outlives the unit's sprite, so it is a sprite of its own.
            if (target->sprite != nullptr) {
                create_thingy(500 + unit_overlay_size(target), target->sprite->x, target->sprite->y,
                              target->owner);
            }
        } else {
            unit_add_image(target, kImageFeedback + unit_overlay_size(target), 0, 0, 0);
        }
    }
    unit_return_to_idle(u);
}

void freeze_hit_unit(CUnit* u, CUnit* source) {
    if (!not_frozen_target(u, source)) {
        return;
    }
    if (u->freeze_timer == 0) {
        unit_add_image(u, kImageFreeze + unit_overlay_size(u), 0, 0, 0);
        u->status |= kUnitInvincible;
    }
    // The larger value wins, so a freeze never shortens one: with 131 steps, a timer of 40 becomes
    // 131 and one of 200 stays.
    u->freeze_timer = std::max<uint8_t>(kFreezeSteps, u->freeze_timer);
    unit_disable(u);
}

void stun_hit_unit(CUnit* u, CUnit* source) {
    // This comes before the filter, so hallucinations that the filter would spare die as well.
    if (hallucination(u)) {
        kill_unit(u);
        return;
    }
    if (not_frozen_target(u, source) && (type_flags(u) & kTypeOrganic)) {
        unit_apply_stun(u, kStunSteps);
    }
}

// The timer is left alone, so the freeze still ends when it would have.
void reapply_freeze(CUnit* u) {
    unit_add_image(u, kImageFreeze + unit_overlay_size(u), 0, 0, 0);
    u->status |= kUnitInvincible;
    unit_disable(u);
}

namespace {

// The initializer registers the handler at program start. The comma expression discards the result
// of listen and yields true, which gives the constant a value.
[[maybe_unused]] const bool kMapStateHeard =
    (unit_map_state_placed.listen(UnitMapStatePlacedPlace::hallucination,
                                  [](const UnitMapStatePlaced& placed, void*) {
                                      if (placed.state == UnitMapStatePlaced::State::hallucinated) {
                                          make_hallucination_from_map(placed.unit);
                                      }
                                  }),
     true);

}  // namespace
