/*
 * Runs the orders by which units cast spells, plant mines, scan and heal, and holds the target
 * rules they share. An order function is run again and again and keeps its progress in the unit:
 * `order_state`, `order_signal`, `order_target_unit` and the target point. Weapon-style casts go
 * through `order_cast_spell` and have their targets judged by `spell_order_blocked`; the barrier
 * goes through `unit_cast_at_target`, and both can end in `tech_target_valid`. Energy is tested
 * first and spent only when the cast goes ahead. Healing is built on `find_heal_target`, which
 * picks a patient, and `unit_heal_step`, whose result code steers the heal orders.
 */
#include "units/combat/CUnitSpells.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/game_random.h"
#include "base/player_messages.h"
#include "map/Gamemap.h"
#include "motion/CFlingy.h"
#include "motion/COrder.h"
#include "motion/approx_distance.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/AiUnitRecord.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_ai_notices.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

constexpr int kTypeMine           = 13;
constexpr int kTypeScanner        = 33;
constexpr int kTypeWeakHall       = 106;
constexpr int kTechMine           = 3;
constexpr int kTechBarrier        = 6;
constexpr int kTechScan           = 4;
constexpr int kTechConsume        = 16;
constexpr int kTechHeal           = 34;
constexpr int kFirstModOrder      = 190;
constexpr int kNeutral            = 11;
constexpr int kHealReach          = 30;
constexpr int kMaxHealStep        = 200;  // 8.8: 25/32 of a point a frame
constexpr int kCastCooldownRandom = 49;

CFlingy* as_flingy(CUnit* u) {
    return reinterpret_cast<CFlingy*>(u);
}

// The result is added to `kSpellTextNotEnoughEnergy` to pick one of three neighbouring messages,
// so any race outside 0 to 2 falls back to 0 rather than reaching some other text.
int caster_race(const CUnit* u) {
    const int race = unit_race(u);
    return race >= 0 && race <= 2 ? race : 0;
}

bool is_building(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBuilding) != 0;
}

bool is_hallucination(const CUnit* u) {
    return (u->status & kUnitHallucination) != 0;
}

// The energy a mod's own order costs comes from its tech column; the classic orders cost their tech's.
uint16_t instant_cast_cost(const CUnit* u, int tech) {
    if (u->order_id >= kFirstModOrder && u->order_id < order_count_value) {
        return order_energy_cost(u->order_id);
    }
    // The table holds whole points and unit energy is 8.8, so 50 becomes 12800. The 16-bit result
    // has room for 255 points at most.
    return static_cast<uint16_t>(tech_dat.energy[tech] << 8);
}

void set_heading_target(CUnit* u, int32_t x, int32_t y) {
    flingy_set_target_waypoint(as_flingy(u), x, y);
}

// Copies the target's present position into the order's point. With no target, or one without a
// sprite, the old point stays, so callers can go on using the point in either case.
void follow_order_target(CUnit* u) {
    if (u->order_target_unit != nullptr && u->order_target_unit->sprite != nullptr) {
        u->order_target_x = u->order_target_unit->sprite->x;
        u->order_target_y = u->order_target_unit->sprite->y;
    }
}

// A null target is allowed: it clears the unit but leaves the order's point where it was.
void set_order_target_unit(CUnit* u, CUnit* target) {
    u->order_target_unit = target;
    follow_order_target(u);
}

// Slots 0 to 7 count normally and up to `kMaxPlayerSlots` with extended players; the neutral slot
// 11 is left out even then.
bool player_is_real(int player) {
    const int count = extended_players_enabled ? kMaxPlayerSlots : 8;
    return player < count && player != kNeutral;
}

// Whether a computer caster's target already carries what the order's weapon would give it.
bool target_already_affected(const CUnit* t, int weapon) {
    // A running `dot_timer` is enough by itself for each weapon listed below, whatever else that
    // weapon is checked for.
    const bool dot = t->dot_timer != 0;
    switch (weapon) {
        case 32:
        case 108:
            return dot || unit_is_disabled(t);
        case 34:
            return dot;
        case 56:
            return dot || get_unit_parasite_mask(t).any();
        case 58:
            return dot || t->slow_timer != 0;
        case 60:
            return dot || t->affliction_timer != 0;
        case 107:
            return dot || get_unit_blind_mask(t).any();
        default:
            return false;
    }
}

// An extra veto for computer casters, on top of the target rules. Most orders listed here are
// blocked without a target unit, but 122 and 146 let a null target through, and orders not listed
// are not vetoed.
bool computer_spell_blocked(const CUnit* u) {
    const CUnit* t = u->order_target_unit;
    switch (u->order_id) {
        case 115:
        case 147:
            return t == nullptr || unit_is_disabled(t);
        case 120:
            return t == nullptr || get_unit_parasite_mask(t).any();
        case 122:
            if (t == nullptr) {
                return false;
            }
            // Order 122 is worth casting only on a spellcaster with at least 100 energy or a
            // shielded unit with at least 100 shields. Both are 8.8, so the limit is 25600; a
            // target with 99 of each is turned down.
            return !((unit_is_spellcaster(t) && t->energy >= 100 * 256) ||
                     (units_dat.shields_enabled[t->unit_type] && t->shields >= 100 * 256));
        case 143:
            return t == nullptr || t->dot_timer != 0;
        case 144:
            return t == nullptr || t->affliction_timer != 0;
        case 146:
            return t != nullptr && t->slow_timer != 0;
        default:
            return false;
    }
}

// Returns false whatever happens, so a check can refuse and give its reason in one return
// statement. A null `error` is for callers that want only the yes or no.
bool fail(int* error, int text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool no_building(const CUnit* t, int* error) {
    return is_building(t) ? fail(error, kSpellTextNotOnBuildings) : true;
}

}  // namespace

bool unit_is_spellcaster(const CUnit* unit) {
    return (units_dat.flags[unit->unit_type] & kTypeSpellcaster) != 0;
}

// Checks run from general to particular and the first that fails writes its text to `error`; on
// success `error` is left untouched. `type` can stand in for the target when there is no unit. The
// caster is read only for techs 16 and 27, where ownership matters.
bool tech_target_valid(const CUnit* caster, int tech, const CUnit* target, int type, int32_t x, int32_t y,
                       int* error) {
    switch (tech) {
        // These techs return before the target or the point is looked at, so a null unit is fine
        // for them.
        case 2:
        case 4:
        case 14:
        case 15:
        case 17:
        case 19:
        case 21:
        case 22:
        case 25:
        case 31:
            return true;
        default:
            break;
    }
    if (tech == kTechMine) {
        // The bounds come first because the tile lookup below must get a tile on the map. The
        // point is in pixels, 32 to a tile: 100, 70 is tile 3, 2.
        if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
            return fail(error, kSpellTextNeedsGround);
        }
        // Either of the two bits in the mask is enough to accept the tile.
        return (tile_flags_at(x / 32, y / 32) & 0x410000) != 0 ? true : fail(error, kSpellTextNeedsGround);
    }
    // With no unit, a type must be given and must be vulnerable. An invincible unit is refused as
    // well, unless the caller also passes a vulnerable type.
    if (target == nullptr) {
        if (type == kNoUnitType) {
            return fail(error, kSpellTextMustTargetUnits);
        }
        if (!unit_type_is_vulnerable(type)) {
            return fail(error, kSpellTextInvalidTarget);
        }
    } else if ((target->status & kUnitInvincible) &&
               (type == kNoUnitType || !unit_type_is_vulnerable(type))) {
        return fail(error, kSpellTextInvalidTarget);
    }
    // With a type alone only tech 12 on type 106 can succeed. The other cases differ just in the
    // refusal text they choose.
    if (target == nullptr) {
        switch (tech) {
            case 6:
            case 7:
                return fail(error, kSpellTextNotOnBuildings);
            case 12:
                return type == kTypeWeakHall ? true : fail(error, kSpellTextNeedsWeakHall);
            case kTechConsume:
                return fail(error, kSpellTextConsumeOwnSwarm);
            default:
                return fail(error, kSpellTextInvalidTarget);
        }
    }
    if (target->freeze_timer != 0) {
        return fail(error, kSpellTextTargetFrozen);
    }
    // Unit targets are accepted only for techs 6 to 30. Healing, tech 34, is therefore refused
    // here; its rules are in `unit_can_heal_target`.
    if (tech < 6 || tech > 30) {
        return fail(error, kSpellTextInvalidTarget);
    }
    switch (tech) {
        case 12:
            return unit_is_weak_type_106(target) ? true : fail(error, kSpellTextNeedsWeakHall);
        case kTechConsume:
            // The victim must be the caster's own, of race 0, not a building and not type 35.
            if (is_building(target) || target->owner != caster->owner || unit_race(target) != 0 ||
                target->unit_type == 35) {
                return fail(error, kSpellTextConsumeOwnSwarm);
            }
            return true;
        case 20:
            return target->unit_type == 73 ? fail(error, kSpellTextInvalidTarget)
                                           : no_building(target, error);
        case 6:
        case 7:
        case 24:
        case 30:
            return no_building(target, error);
        case 27:
            // Only the same owner is refused, so an ally's unit passes this test. Buildings and
            // the types listed below are refused whoever owns them.
            if (target->owner == caster->owner) {
                return fail(error, kSpellTextOwnUnit);
            }
            if (is_building(target)) {
                return fail(error, kSpellTextNotOnBuildings);
            }
            switch (target->unit_type) {
                case 13:
                case 35:
                case 36:
                case 59:
                case 73:
                case 85:
                case 97:
                    return fail(error, kSpellTextInvalidTarget);
                default:
                    return true;
            }
        case 29:
            if (is_building(target)) {
                return fail(error, kSpellTextNotOnBuildings);
            }
            return unit_is_spellcaster(target) ? true : fail(error, kSpellTextNeedsSpellcaster);
        default:
            return fail(error, kSpellTextInvalidTarget);
    }
}

// The order's table entry chooses the judge: zero in `use_weapon_targeting` means the tech's
// rules, anything else means the weapon's. The computer's veto comes before both.
bool spell_order_blocked(const CUnit* u) {
    if (u->ai != nullptr && computer_spell_blocked(u)) {
        return true;
    }
    const int order = u->order_id;
    // The id indexes the order tables below, so one outside them is reported as not blocked before
    // any lookup.
    if (order < 0 || order >= kOrderRoom) {
        return false;
    }
    if (orders_dat.use_weapon_targeting[order] == 0) {
        const int tech = orders_dat.tech[order];
        // The target rules are the classic techs' own: a mod's new tech has none of them, so its cast goes
        // where its order was given.
        if (tech == kNoTech || tech >= tech_count_value || tech >= kClassicTechs) {
            return false;
        }
        return !tech_target_valid(u, tech, u->order_target_unit, kNoUnitType, u->order_target_x,
                                  u->order_target_y, nullptr);
    }
    return !weapon_can_target(u, orders_dat.weapon[order], u->order_target_unit);
}

// Judges the target again at the moment the weapon is used, since it may have changed since the
// order began. A blocked cast does nothing, and energy is not touched here: `order_cast_spell`
// spends it when the cast animation starts.
void unit_cast_order_spell(CUnit* unit) {
    if (!spell_order_blocked(unit)) {
        unit_use_weapon(unit, orders_dat.weapon[unit->order_id]);
    }
}

// State 0 is the first run, state 1 the approach and state 2 the cast under way. The checks before
// the cast are repeated on each run of states 0 and 1, so a target that turns invalid or energy
// lost on the way ends the order.
void order_cast_spell(CUnit* u) {
    const int order  = u->order_id;
    const int weapon = orders_dat.weapon[order];
    if (u->order_state == 2) {
        // Signal bit 0x2 marks the end of the cast. It is cleared here once used, and also just
        // before state 2 is entered, so that a stale one cannot end a new cast at once.
        if (u->order_signal & 0x2) {
            u->order_signal &= static_cast<uint8_t>(~0x2);
            unit_return_to_idle(u);
            return;
        }
        // The caster keeps turning after a moving target while the cast plays.
        if (u->order_target_unit != nullptr) {
            follow_order_target(u);
            set_heading_target(u, u->order_target_x, u->order_target_y);
        }
        return;
    }
    if (spell_order_blocked(u)) {
        unit_action_refused.raise({UnitActionRefused::Why::cannot, u, kSpellTextInvalidTarget, u->owner});
        stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    // Only looked up and compared here. The spending waits until the cast starts, so a caster
    // stopped on the way has paid nothing.
    const uint16_t cost = order_energy_cost(order);
    if (unit_lacks_energy(u, cost)) {
        player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                    .player   = u->owner,
                                    .stat_txt = kSpellTextNotEnoughEnergy + caster_race(u)});
        unit_return_to_idle(u);
        return;
    }
    CUnit* t = u->order_target_unit;
    follow_order_target(u);
    // Stays false while the target is out of sight, so the caster keeps closing in even if the
    // distance alone would do.
    bool in_range = false;
    if (unit_sees_order_target(u)) {
        const int32_t range = unit_weapon_range(u, weapon);
        if (t != nullptr) {
            in_range = unit_in_range_with_lead(u, range, t);
        } else {
            // The halt distance is 8.8, so the shift gives pixels. Adding it lets a moving caster
            // begin to stop early: range 288 with a halt distance of 2560 counts as in range at
            // 298.
            const int32_t stopping = flingy_halt_distance(as_flingy(u)) >> 8;
            in_range = flingy_in_range_of_point(as_flingy(u), range + stopping, u->order_target_x,
                                                u->order_target_y);
        }
    }
    if (!in_range) {
        if (t != nullptr) {
            // The first run sets the target outright; later runs only keep up the approach already
            // begun.
            if (u->order_state == 0) {
                set_move_target_unit(u, t);
            } else {
                approach_target_unit(u, t);
            }
        } else {
            move_unless_recently_ordered(u, u->order_target_x, u->order_target_y);
        }
    } else if (!(u->movement_flags & 0x4)) {
        stop_unit(u);
    }
    set_heading_target(u, u->order_target_x, u->order_target_y);
    if (u->order_state == 0) {
        u->order_state = 1;
    }
    if (!in_range) {
        // A result of 2 while still out of range ends the attempt; with any other result the
        // approach goes on.
        if (unit_at_move_target(u) == 2) {
            unit_return_to_idle(u);
        }
        return;
    }
    // None of these ends the order: the caster stays in state 1 and tries again on the next run.
    if (u->spell_cooldown != 0 || !unit_can_fire_now(u, weapon) || (u->movement_flags & 0x2) ||
        unit_at_move_target(u) == 0) {
        return;
    }
    // Tested last, just before paying, so a computer caster does not waste energy on a target that
    // was affected while it approached.
    if (u->ai != nullptr && t != nullptr && target_already_affected(t, weapon)) {
        unit_return_to_idle(u);
        return;
    }
    unit_spend_energy(u, cost);
    // The random part is 0 to 3 less 1, so a weapon cooldown of 22 becomes 21 to 24 and casters
    // who start together drift apart.
    u->spell_cooldown =
        static_cast<uint8_t>(unit_weapon_cooldown(u, weapon) + (game_random(kCastCooldownRandom) & 3) - 1);
    u->movement_flags |= 0x8;
    u->order_signal &= static_cast<uint8_t>(~0x2);
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, orders_dat.animation[order], false);
    }
    u->order_state = 2;
    spell_cast.raise({u});
}

// Brings the caster into range and sight, then waits for it to turn. True means the cast can
// happen now. False means either not yet or that the order has already been ended, so the caller
// should just return.
bool unit_face_cast_target(CUnit* u, int32_t range) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        stop_unit(u);
        unit_return_to_idle(u);
        return false;
    }
    follow_order_target(u);
    set_heading_target(u, u->order_target_x, u->order_target_y);
    if (unit_sees_order_target(u) && unit_in_range_with_lead(u, range, t)) {
        stop_unit(u);
        if (u->sprite == nullptr) {
            return false;
        }
        const int32_t hx = u->next_target_waypoint_x;
        const int32_t hy = u->next_target_waypoint_y;
        // Standing exactly on the waypoint gives no direction to compare, so it counts as facing
        // it.
        if (u->sprite->x == hx && u->sprite->y == hy) {
            return true;
        }
        const uint8_t want = direction_to_point(u->sprite->x, u->sprite->y, hx, hy);
        // Directions are bytes that wrap at 256, and the signed cast gives the shorter turn.
        // Wanted 2 with facing 254 gives 4, which is close enough; wanted 250 with facing 10 gives
        // -16, which is not.
        const int     gap  = static_cast<int8_t>(static_cast<uint8_t>(want - u->facing));
        return gap >= -5 && gap <= 5;
    }
    const bool at_move_target =
        u->sprite != nullptr && u->sprite->x == u->move_target_x && u->sprite->y == u->move_target_y;
    // The approach is dropped only when the unit stands at its move target and its movement has
    // given up; either one alone keeps it trying.
    if (!at_move_target || !(u->status & kUnitMoveGaveUp)) {
        approach_target_unit(u, t);
        return false;
    }
    stop_unit(u);
    unit_return_to_idle(u);
    return false;
}

// Checks the target, then the energy, then range and facing. It spends nothing: on true the caller
// must spend `*cost`, which is written only once the target has passed. On a refusal or too little
// energy it ends the order itself.
bool unit_cast_at_target(CUnit* u, int tech, int32_t range, int default_text, uint16_t* cost) {
    CUnit* t    = u->order_target_unit;
    int    text = 0;
    if (t != nullptr && t->sprite != nullptr &&
        tech_target_valid(u, tech, t, kNoUnitType, t->sprite->x, t->sprite->y, &text)) {
        *cost = instant_cast_cost(u, tech);
        if (!unit_lacks_energy(u, *cost)) {
            return unit_face_cast_target(u, range);
        }
        player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                    .player   = u->owner,
                                    .stat_txt = kSpellTextNotEnoughEnergy + caster_race(u)});
        unit_return_to_idle(u);
        return false;
    }
    // `text` is still 0 when the target or its sprite is gone, as no rule was asked; the caller's
    // default text is used then.
    unit_action_refused.raise({UnitActionRefused::Why::cannot, u, text != 0 ? text : default_text, u->owner});
    unit_return_to_idle(u);
    return false;
}

void order_cast_barrier(CUnit* u) {
    uint16_t cost = 0;
    // The sight range is multiplied by 32 to get pixels, so a sight of 10 lets the barrier be cast
    // from 320.
    if (!unit_cast_at_target(u, kTechBarrier, unit_sight_range(u, false) * 32, kSpellTextBarrierRefused,
                             &cost)) {
        return;
    }
    // Past the check above the target is known to be non-null and `cost` is filled in, so both are
    // used without another test.
    unit_spend_energy(u, cost);
    unit_apply_barrier(u->order_target_unit);
    unit_sounded.raise({349, u});
    unit_add_image(u, 539, 0, 0, 0);
    unit_return_to_idle(u);
}

// State 0 starts the move and state 1 waits to arrive. Coming within 20 pixels of the point plants
// one mine and ends the order.
void order_place_mine(CUnit* u) {
    if (u->order_state == 0) {
        const int issued = u->order_target_unit != nullptr
                               ? move_toward_unit(u, u->order_target_unit)
                               : move_to_point(u, u->order_target_x, u->order_target_y);
        // If the move was not accepted the state stays 0 and the next run asks again.
        if (issued != 0) {
            u->order_state = 1;
        }
        return;
    }
    // The tech is asked for on each run of state 1, so losing permission on the way drops through
    // to idle without planting.
    if (u->order_state == 1 && tech_use_allowed(kTechMine, u->owner, u) == 1) {
        const bool gave_up = unit_at_move_target(u) != 0 && (u->status & kUnitMoveGaveUp);
        if (!gave_up) {
            if (u->sprite != nullptr &&
                flingy_in_range_of_point(as_flingy(u), 20, u->order_target_x, u->order_target_y)) {
                stop_unit_here(u);
                int32_t x = u->order_target_x;
                int32_t y = u->order_target_y;
                // The point is adjusted for the mine's type, not the carrier's, before the mine is
                // created there.
                clamp_point_for_type(kTypeMine, &x, &y);
                CUnit* mine = create_unit_with_subunit(kTypeMine, x, y, u->owner);
                if (mine != nullptr) {
                    finish_unit(mine);
                    flingy_set_direction(as_flingy(mine), u->facing);
                    // Taken off only after a mine was really created, so a failed creation costs
                    // the carrier nothing.
                    u->variant1.mines.mine_count = static_cast<uint8_t>(u->variant1.mines.mine_count - 1);
                } else {
                    report_unit_error(u->owner);
                }
            } else if (u->ai == nullptr || unit_at_move_target(u) == 0) {
                // Still out of range: a player's unit keeps waiting until its movement gives up,
                // while a computer's unit also stops trying once `unit_at_move_target` is no
                // longer 0.
                return;
            }
        }
    }
    unit_return_to_idle(u);
}

// Finishes in a single run with no approach or facing, since the scanner is created straight at
// the point.
void order_cast_scan(CUnit* u) {
    const uint16_t cost = instant_cast_cost(u, kTechScan);
    if (unit_lacks_energy(u, cost)) {
        player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                    .player   = u->owner,
                                    .stat_txt = kSpellTextNotEnoughEnergy + caster_race(u)});
    } else {
        int32_t x = u->order_target_x;
        int32_t y = u->order_target_y;
        clamp_point_for_type(kTypeScanner, &x, &y);
        CUnit* scanner = create_unit_with_subunit(kTypeScanner, x, y, u->owner);
        if (scanner != nullptr) {
            finish_unit(scanner);
            unit_sounded.raise({388, u});
            // Spent only after the scanner exists; if creation fails the energy is kept and an
            // error is reported instead.
            unit_spend_energy(u, cost);
        } else {
            report_unit_error(u->owner);
        }
    }
    unit_return_to_idle(u);
}

// Does nothing until signal bit 0x4 arrives, so the unit's death waits for whatever raises it.
void order_die_on_signal(CUnit* u) {
    if (u->order_signal & 0x4) {
        u->order_signal &= static_cast<uint8_t>(~0x4);
        kill_unit(u);
    }
}

// --- healing ---------------------------------------------------------------------------------------------

bool unit_can_heal_target(const CUnit* healer, const CUnit* t) {
    if (t == nullptr || t == healer || is_hallucination(healer)) {
        return false;
    }
    const uint32_t flags = units_dat.flags[t->unit_type];
    // The patient must be organic, on the ground, hurt, not a building, not an enemy and not
    // disabled, and both owners must be real players, which rules out neutral units.
    return (flags & kTypeOrganic) && !(flags & kTypeBuilding) && !(t->status & kUnitInAir) &&
           !unit_is_enemy_of_unit(healer, t) && player_is_real(healer->owner) && player_is_real(t->owner) &&
           t->hit_points < unit_max_hit_points(t) && !unit_is_disabled(t);
}

// Tries one step of healing. Returns 0 when there is nothing to heal, 1 when a step was done, 2
// when energy is short, and 3 when the target is out of reach or was just exchanged for another.
// Because of that exchange, callers must read `order_target_unit` again afterwards.
int unit_heal_step(CUnit* healer, CUnit* t) {
    if (tech_use_allowed(kTechHeal, healer->owner, healer) != 1 || !unit_can_heal_target(healer, t)) {
        return 0;
    }
    // The flag keeps two healers from serving one patient at once. The later one looks for
    // somebody else and reports 0 if there is nobody.
    if (t->being_healed != 0) {
        CUnit* other = find_heal_target(healer);
        if (other == nullptr) {
            return 0;
        }
        set_order_target_unit(healer, other);
        set_move_target_unit(healer, other);
        return 3;
    }
    if (!unit_in_range_of_unit(healer, kHealReach, t)) {
        return 3;
    }
    // Heals the missing points up to the limit, at half the amount in energy, all in 8.8. With
    // 1000 missing it heals 200 for 100; with 50 missing it heals 50 for 25, so it does not go
    // past the maximum.
    const int32_t  amount = std::min<int32_t>(unit_max_hit_points(t) - t->hit_points, kMaxHealStep);
    const uint16_t cost   = static_cast<uint16_t>(amount / 2);
    if (unit_lacks_energy(healer, cost)) {
        return 2;
    }
    unit_spend_energy(healer, cost);
    unit_add_hit_points(t, amount);
    t->being_healed = 1;
    return 1;
}

namespace {

void heal_now(CUnit* u) {
    if (u->sprite != nullptr && !(u->order_signal & 0x1)) {
        sprite_play_animation(u->sprite, 13, false);
    }
    // This runs after each successful step, so order 179 is pushed only when it is not already
    // first; otherwise the queue would grow with every step.
    if (first_queued_order(u) != 179) {
        push_order_front(u, 179);
    }
    follow_order_target(u);
    set_heading_target(u, u->order_target_x, u->order_target_y);
}

// Order 176 is also the one `find_heal_target` looks for when it works out which patients are
// already taken.
void give_heal_order(CUnit* u, CUnit* target) {
    order_unit(u, 176);
    set_order_target_unit(u, target);
    set_move_target_unit(u, target);
}

}  // namespace

// State 0 walks to the patient and state 1 heals on the spot. The heal step comes first in both,
// so a healer already within reach heals on its very first run.
void order_heal(CUnit* u) {
    const int r = unit_heal_step(u, u->order_target_unit);
    if (r == 0) {
        stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    if (u->order_state == 0) {
        // Read only now, as the heal step may have put another patient in its place.
        CUnit* t = u->order_target_unit;
        if (t != nullptr && approach_target_unit(u, t) != 0 && unit_at_move_target(u) != 2) {
            if (unit_in_range_of_unit(u, kHealReach, t)) {
                stop_unit(u);
                u->order_state = 1;
            }
            return;
        }
        unit_return_to_idle(u);
        return;
    }
    // Out of energy, out of reach or a new patient: go back to approaching. Healing resumes once
    // state 0 finds the patient within reach.
    if (r != 1) {
        u->order_state = 0;
        return;
    }
    heal_now(u);
}

// Heals without leaving its place: patients are taken as they come within reach and are not
// followed.
void order_heal_wait(CUnit* u) {
    if (u->order_state == 0) {
        stop_unit_here(u);
        u->status |= kUnitSelfStarted;
        if (u->subunit != nullptr) {
            u->subunit->status |= kUnitSelfStarted;
        }
        u->order_state = 1;
        if (u->sprite != nullptr) {
            sprite_play_animation(u->sprite, 12, false);
        }
    }
    const int r = unit_heal_step(u, u->order_target_unit);
    if (r == 1) {
        heal_now(u);
    } else {
        if (r == 3) {
            // The patient is out of reach or was just swapped in, and this order does not walk to
            // it, so it is let go until the next search.
            u->order_target_unit = nullptr;
        }
        if (u->sprite != nullptr) {
            sprite_play_animation(u->sprite, 12, false);
        }
    }
    // The search runs only when the timer has run out, which keeps it from being done on each run.
    // It may find nobody, which leaves the target null.
    if (u->order_timer == 0) {
        u->order_timer = 15;
        set_order_target_unit(u, find_heal_target(u));
    }
}

// Travels to its target and turns aside to heal on the way. If the target itself can be healed,
// the order becomes a plain heal order at once.
void order_heal_move(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t != nullptr && unit_can_heal_target(u, t)) {
        give_heal_order(u, t);
        return;
    }
    follow_order_target(u);
    if (move_unless_recently_ordered(u, u->order_target_x, u->order_target_y) == 0) {
        return;
    }
    if (u->sprite != nullptr && u->sprite->x == u->move_target_x && u->sprite->y == u->move_target_y) {
        unit_return_to_idle(u);
        return;
    }
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = 15;
    CUnit* found   = find_heal_target(u);
    if (found == nullptr) {
        return;
    }
    // The destination is saved before the heal order is given, because setting the patient
    // overwrites the order's point. Order 177 is then queued with it so the journey is not lost.
    const OrderTarget first =
        t != nullptr ? order_target_at_unit(t) : order_target_at_point(u->order_target_x, u->order_target_y);
    order_unit_with_target(u, 176, first);
    set_order_target_unit(u, found);
    set_move_target_unit(u, found);
    queue_unit_order_with_target(u, 177, first, false);
}

// A computer's healer sees to its other work first. With no patient, a player's healer stays put,
// while a computer's returns to its guard post or, having none, goes to the computer idle order.
void order_heal_idle(CUnit* u) {
    if (u->ai != nullptr && unit_ai_notices.ai_unit_has_work(u)) {
        return;
    }
    if (CUnit* t = find_heal_target(u)) {
        give_heal_order(u, t);
        return;
    }
    if (u->ai == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (!ai_guard_post(u->ai, &x, &y)) {
        order_unit(u, kOrderComputerIdle);
    } else if (u->sprite != nullptr && (u->sprite->x != x || u->sprite->y != y)) {
        order_unit_at_point(u, 163, x, y);
    }
}

void order_heal_finish(CUnit* u) {
    if (u->sprite != nullptr && !(u->movement_flags & 0x2)) {
        sprite_play_animation(u->sprite, 12, false);
    }
    start_next_order(u);
}

namespace {

// Stricter than `unit_can_heal_target`: a search also passes over hallucinations and patients
// somebody is already healing.
bool healable(CUnit* healer, CUnit* u) {
    return u->being_healed == 0 && !(u->status & kUnitHallucination) && unit_can_heal_target(healer, u);
}

// `data` is the healer, handed through the radius search unchanged.
bool heal_test(CUnit* u, void* data) {
    return healable(static_cast<CUnit*>(data), u);
}

}  // namespace

CUnit* find_heal_target(CUnit* healer) {
    if (tech_use_allowed(34, healer->owner, healer) == 0) {
        return nullptr;
    }
    if (healer->ai == nullptr) {  // a human player's healer takes the nearest
        return find_nearest_unit_in_radius(healer, 160, heal_test, healer);
    }
    // A computer's healer looks through all of its owner's units with no limit on distance, and
    // does not consider those of allies.
    std::vector<CUnit*> candidates;
    CUnit*              h = nullptr;
    for (CUnit* u = first_player_unit(healer->owner); u != nullptr; u = u->player_next) {
        if (unit_is_dying(u) || u->sprite == nullptr || (u->sprite->flags & kSpriteHidden) ||
            !(u->status & kUnitCompleted) || !healable(healer, u)) {
            continue;
        }
        if (h == nullptr && u->unit_type == 34) {
            h = u;
        }
        if (units_dat.flags[u->unit_type] & kTypeOrganic) {
            candidates.push_back(u);
        }
    }
    // Units another healer of the owner is already ordered to heal are struck, looking from H onward.
    for (CUnit* u = h; u != nullptr; u = u->player_next) {
        CUnit* target = nullptr;
        if (u->order_id == 176) {
            target = u->order_target_unit;
        } else if (u->order_queue_head != nullptr && u->order_queue_head->order_id == 176) {
            target = u->order_queue_head->target_unit;
        }
        for (CUnit*& c : candidates) {
            if (c != nullptr && c == target) {
                // Struck entries are set to null rather than erased, so the loop below has to skip
                // them. A unit is in the list once, hence the break.
                c = nullptr;
                break;
            }
        }
    }
    CUnit*  best   = nullptr;
    int32_t best_d = 0;
    for (CUnit* c : candidates) {
        if (c == nullptr || healer->sprite == nullptr) {
            continue;
        }
        const int32_t d = approx_distance(c->sprite->x, healer->sprite->x, c->sprite->y, healer->sprite->y);
        // Strictly nearer, so of two patients at equal distance the earlier in the owner's list is
        // kept.
        if (best == nullptr || d < best_d) {
            best   = c;
            best_d = d;
        }
    }
    return best;
}
