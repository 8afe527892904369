/*
 * Turns a click into unit orders in two stages: a pure choice of order per unit, then a loop over
 * the selection that issues it. The choosing functions only return order ids, with 23 as "none"
 * and 189 as "ask the next rule". The loops share one SelectionFormation per command, filled
 * before the first unit is ordered. Its dest fields are scratch, rewritten for each unit that
 * needs a formation spot and read at once by order_one. Rally orders leave the loops early,
 * because they set a rally target and never become unit orders.
 */
#include "units/orders/CUnitRightClick.h"

#include <algorithm>

#include "motion/CThingy.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitProduction.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitCollision.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

inline constexpr int     kNoOrder            = 23;
inline constexpr int     kUndecided          = 189;
inline constexpr int     kMove               = 6;
inline constexpr int     kAttack             = 8;
inline constexpr int     kFollow             = 49;
inline constexpr int     kBoard              = 92;
inline constexpr int     kLoad               = 94;
inline constexpr int     kMoveToRemembered   = 133;
inline constexpr int     kRallyUnit          = 39;
inline constexpr int     kRallyPoint         = 40;
inline constexpr uint8_t kCarriesGas         = 1;
inline constexpr uint8_t kCarriesMinerals    = 2;
inline constexpr uint8_t kCarriesPowerup     = 4;
// Largest width and height, in pixels, of the box around the units' positions at which a group
// keeps its shape. Both limits are inclusive, and one ground unit in the group makes the smaller
// one apply: 192 by 192 keeps formation, 193 by 50 does not.
inline constexpr int     kFormationGroundBox = 192;
inline constexpr int     kFormationAirBox    = 256;
// The longest step, in pixels, of the walk from a blocked formation spot toward the group's point: a finer
// walk finds a spot closer to the unit's place in the group, a coarser one needs fewer probes.
inline constexpr int32_t kFormationWalkStep = 16;
inline constexpr int     kMineralFieldLast  = 178;
// A clicked unit or remembered building flashes for this many frames.
inline constexpr uint8_t kClickFlashFrames = 31;

bool grounded(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) != 0;
}

bool type_flag(const CUnit* u, uint32_t flag) {
    return (units_dat.flags[u->unit_type] & flag) != 0;
}

bool is_beacon(const CUnit* u) {
    return u->unit_type >= 194 && u->unit_type <= 199;
}

bool single_entity(const CUnit* u) {
    return type_flag(u, kTypeSingleEntity);
}

bool on_ground_layer(const CUnit* u) {
    return (u->path_flags & 1) != 0;
}

// The order of the tests is the priority: an enemy is attacked before boarding is considered, and
// boarding wins over following. A kMove returned with a target still goes out as an order at that
// unit, since order_one looks only at whether target is null.
int right_click_generic(CUnit* u, CUnit* target, int remembered_type) {
    if (grounded(u)) {
        return kNoOrder;
    }
    if (target == nullptr) {
        return remembered_type != kNoUnitType ? kMoveToRemembered : kMove;
    }
    if (is_beacon(target) || single_entity(target)) {
        return kMove;
    }
    if (unit_is_enemy_of_unit(u, target)) {
        return kAttack;
    }
    if (unit_can_load_into(u, target)) {
        return kBoard;
    }
    return (target->status & kUnitBurrowed) ? kMove : kFollow;
}

// A grounded building can only set rallies, so it returns before any movement rule. Once it is off
// the ground it acts as a mover, trying to pick the target up before trying to board it.
int right_click_building(CUnit* u, CUnit* target, int remembered_type) {
    if (grounded(u)) {
        if (!type_has_rally_point(u)) {
            return kNoOrder;
        }
        return target != nullptr ? kRallyUnit : kRallyPoint;
    }
    if (target == nullptr) {
        return (u->unit_type == 45 || u->unit_type == 49) && remembered_type != kNoUnitType
                   ? kMoveToRemembered
                   : kMove;
    }
    if (check_order_target_unit(u, kLoad, target, nullptr)) {
        return kLoad;
    }
    if (unit_can_load_into(u, target)) {
        return kBoard;
    }
    if (target->status & kUnitBurrowed) {
        return kMove;
    }
    // The sprite test must come first, as the tech check reads the target's position from it.
    // Order 27 runs order_take_over_approach in the order table.
    if ((u->unit_type == 45 || u->unit_type == 49) && target->sprite != nullptr &&
        tech_target_valid(u, 12, target, kNoUnitType, target->sprite->x, target->sprite->y, nullptr)) {
        return 27;
    }
    return u->unit_type == 34 ? 177 : kFollow;
}

// A miss, a beacon, a single-entity unit or a non-enemy all give the type's return-to-idle order,
// so this kind never follows or boards.
int right_click_attacker(CUnit* u, CUnit* target) {
    if (target != nullptr && !is_beacon(target) && !single_entity(target) &&
        unit_is_enemy_of_unit(u, target)) {
        return kAttack;
    }
    return units_dat.return_to_idle_order[u->unit_type];
}

int right_click_repairer(CUnit* u, CUnit* target, int remembered_type) {
    // worker_target_order and the tests below read the target, so an empty click has to leave
    // here.
    if (target == nullptr) {
        return right_click_generic(u, target, remembered_type);
    }
    const int rule = worker_target_order(u, target);
    if (rule != kUndecided) {
        return rule;
    }
    // An unfinished building is either taken on with order 33 or treated as a plain target; it
    // never reaches the repair test below. It counts as free when no builder is linked, or when
    // the linked builder's order no longer targets it.
    if ((target->status & kUnitGroundedBuilding) && !(target->status & kUnitCompleted)) {
        const CUnit* builder = target->connected_unit;
        if (target->owner == u->owner && unit_race(target) == 1 && !type_flag(target, kTypeAddon) &&
            (builder == nullptr || builder->order_target_unit != target) && !unit_is_warping_in(target)) {
            return 33;
        }
        return right_click_generic(u, target, remembered_type);
    }
    // For a non-building, boarding is tried before repair (34), so a click on a damaged transport
    // with room boards it. For a building the repair test comes first, and boarding is the
    // fallback.
    if (*player_alliance_entry(u->owner, target->owner) >= 1) {
        if (!type_flag(target, kTypeBuilding) && unit_can_load_into(u, target)) {
            return kBoard;
        }
        if (check_order_target_unit(u, 34, target, nullptr)) {
            return 34;
        }
        if (unit_can_load_into(u, target)) {
            return kBoard;
        }
    }
    return right_click_generic(u, target, remembered_type);
}

// A ground unit's spot must be standing room in the region of the group's point or next to it: a spot
// across a wall or a cliff would send the unit round the long way, away from its group.
bool formation_spot_usable(const CUnit* u, int32_t x, int32_t y, uint16_t home) {
    if (!terrain_allows_unit_at(u->unit_type, x, y)) {
        return false;
    }
    // Only the home region and its direct neighbours count; a region two steps away is refused
    // even when the unit could stand there.
    const uint16_t region = region_at(x, y);
    if (region == home) {
        return true;
    }
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list(home, &list);
    return std::find(list, list + count, region) != list + count;
}

// The destination of one unit when it may keep its place in the group.
void formation_point(const CUnit* u, const SelectionFormation* f, int32_t* x, int32_t* y) {
    // Indexes layer_x and layer_y: ground units use entry 1, which may have been clamped to the
    // map, and the others use entry 0.
    const int     layer = on_ground_layer(u) ? 1 : 0;
    const int32_t lx    = f->layer_x[layer];
    const int32_t ly    = f->layer_y[layer];
    // The click fell inside the group, so units close in instead of shifting: each keeps its own
    // position clamped to 32 pixels around the point. With the point at x 500, a unit at 510 keeps
    // 510 and one at 600 goes to 532.
    if (f->flags & 4) {
        *x = std::clamp(u->position_x, lx - 32, lx + 32);
        *y = std::clamp(u->position_y, ly - 32, ly + 32);
    } else {
        *x = (f->flags & 1) ? u->position_x + f->offset_x : f->target_x;
        *y = (f->flags & 2) ? u->position_y + f->offset_y : f->target_y;
    }
    clamp_point_for_type(u->unit_type, x, y);
    // Units off the ground layer need no standing room or region check, so the clamped spot is
    // final.
    if (!on_ground_layer(u)) {
        return;
    }
    const uint16_t home = region_at(lx, ly);
    if (formation_spot_usable(u, *x, *y, home)) {
        return;
    }
    // Walk from the spot toward the group's point and take the first usable point.
    const int32_t dx   = lx - *x;
    const int32_t dy   = ly - *y;
    // At least 1, because the walk divides by d even when the spot already lies on the group's
    // point.
    const int32_t d    = std::max(1, approx_distance(*x, lx, *y, ly));
    // A quarter of the distance, capped at 16; a quarter below 2 becomes one full stride, which
    // keeps the step above zero. For d = 40 the probes fall at 10, 20, 30 and 40. For d = 200 they
    // run from 16 to 192, and the group's point itself is then the fallback after the loop.
    int32_t       step = d / 4 >= 2 ? d / 4 : d;
    step               = std::min(step, kFormationWalkStep);
    for (int32_t h = step; h <= d; h += step) {
        const int32_t px = *x + h * dx / d;
        const int32_t py = *y + h * dy / d;
        if (formation_spot_usable(u, px, py, home)) {
            *x = px;
            *y = py;
            return;
        }
    }
    *x = lx;
    *y = ly;
}

bool order_without_selection_effect(int order) {
    switch (order) {
        case 0:
        case 15:
        case 20:
        case 25:
        case 36:
        case 46:
        case 155:
            return true;
        default:
            return (order >= 29 && order <= 33) || (order >= 71 && order <= 73) ||
                   (order >= 80 && order <= 83) || (order >= 85 && order <= 89);
    }
}

// A target unit takes precedence over the point. Without one, a remembered building type is sent
// with the exact clicked point, and only a plain point order is replaced by the unit's formation
// spot.
void order_one(CUnit* u, int order, CUnit* target, int type, int32_t x, int32_t y, bool queued,
               SelectionFormation* f) {
    if (target != nullptr) {
        order_unit_at_unit_queued(u, queued, order, target);
    } else {
        int32_t dx = x;
        int32_t dy = y;
        if (type == kNoUnitType) {
            unit_formation_target(u, f);
            dx = f->dest_x;
            dy = f->dest_y;
        }
        order_unit_at_point_queued(u, queued, order, type, dx, dy);
    }
}

bool tile_seen_by(int32_t x, int32_t y, int player) {
    // The bounds test must precede the tile lookup: a negative x or one past the right edge would
    // otherwise index another tile. On a map 128 tiles wide, pixel (70, 40) is tile 2 + 1 * 128 =
    // 130.
    if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
        return false;
    }
    return tile_visible_to(x / 32 + y / 32 * map_size.width_tiles, player);
}

// Rounds down by counting up from zero, so the cost grows with the root itself; a negative input
// gives 0.
int selection_isqrt(int64_t v) {
    int64_t r = 0;
    while ((r + 1) * (r + 1) <= v) {
        ++r;
    }
    return static_cast<int>(r);
}

}  // namespace

// Kinds 4 and 5 are the ones whose handlers consult worker_target_order, so mapping them to 1
// keeps hallucinations away from the harvest, cargo and repair orders. order_selection reads the
// unmapped kind, where only zero matters.
int right_click_handler_kind(const CUnit* u) {
    const int kind = unit_right_click_kind(u);
    if ((u->status & kUnitHallucination) && (kind == 4 || kind == 5)) {
        return 1;
    }
    return kind;
}

int worker_target_order(const CUnit* w, const CUnit* target) {
    // An exact comparison, unlike the bit tests below: a worker holding just a powerup moves to a
    // resource instead of harvesting it.
    const bool only_powerup = w->carried_kind == kCarriesPowerup;
    if (single_entity(target)) {
        return kMove;
    }
    if (target->unit_type >= 176 && target->unit_type <= 178) {
        return only_powerup ? kMove : 85;
    }
    // A gas building must be the worker's own and completed, while type 188 is accepted whatever
    // its owner or state.
    if ((is_gas_building_type(target->unit_type) && target->owner == w->owner &&
         (target->status & kUnitCompleted)) ||
        target->unit_type == 188) {
        return only_powerup ? kMove : 81;
    }
    if (type_flag(target, kTypeResourceDepot) && (target->status & kUnitCompleted) &&
        target->owner == w->owner) {
        // Minerals are tested before gas, so if both bits were set the order would be 90. With
        // neither bit set the result is undecided, and the caller applies its own rules to the
        // depot.
        if (w->carried_kind & kCarriesMinerals) {
            return 90;
        }
        if (w->carried_kind & kCarriesGas) {
            return 84;
        }
    }
    return kUndecided;
}

int right_click_order(CUnit* u, int32_t, int32_t, CUnit* target, int remembered_type, int* second) {
    *second = kNoOrder;
    switch (right_click_handler_kind(u)) {
        case 1:
            return right_click_generic(u, target, remembered_type);
        case 2:
            return right_click_building(u, target, remembered_type);
        case 3:
            return right_click_attacker(u, target);
        case 4:
            // worker_target_order reads the target without a null test, so an empty click goes
            // straight to the generic rules.
            if (target != nullptr) {
                const int rule = worker_target_order(u, target);
                if (rule != kUndecided) {
                    return rule;
                }
            }
            return right_click_generic(u, target, remembered_type);
        case 5:
            return right_click_repairer(u, target, remembered_type);
        default:
            return kNoOrder;
    }
}

bool unit_accepts_right_click(const CUnit* u) {
    if (unit_is_disabled(u)) {
        return false;
    }
    // Type 103 is the one type that still takes clicks while burrowed.
    if ((u->status & kUnitBurrowed) && u->unit_type != 103) {
        return false;
    }
    const int t = u->unit_type;
    // These pairs are units busy with an order a click must not replace; the same type under
    // another order is accepted.
    if (((t == 1 || t == 16 || t == 99 || t == 100 || t == 104) && u->order_id == 129) ||
        (t == 7 && u->order_id == 33) || (t == 68 && u->order_id == 106)) {
        return false;
    }
    return unit_right_click_kind(u) != 0;
}

void compute_selection_formation(SelectionFormation* f, int32_t x, int32_t y, bool keep_formation) {
    *f            = SelectionFormation{};
    f->target_x   = x;
    f->target_y   = y;
    int     count = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t sum_x = 0, sum_y = 0;
    bool    ground = false;
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        // Skipped units do not enter count either, so the averages below are taken over the same
        // units as the sums.
        if (u->sprite == nullptr) {
            continue;
        }
        if (count == 0) {
            left = right = u->position_x;
            top = bottom = u->position_y;
        }
        left   = std::min(left, u->position_x);
        right  = std::max(right, u->position_x);
        top    = std::min(top, u->position_y);
        bottom = std::max(bottom, u->position_y);
        sum_x += u->position_x;
        sum_y += u->position_y;
        ground              = ground || on_ground_layer(u);
        const UnitBounds& b = units_dat.bounds[u->unit_type];
        f->total_area += (b.up + b.down + 1) * (b.left + b.right + 1);
        ++count;
    }
    // The root of twice the summed box areas. Two units with 23 by 23 boxes give 1058, doubled
    // 2116, so the radius is 46. It is set before the early returns, so a single unit has one too.
    f->radius = static_cast<int16_t>(selection_isqrt(2 * static_cast<int64_t>(f->total_area)));
    for (int layer = 0; layer < 2; ++layer) {
        f->layer_x[layer] = x;
        f->layer_y[layer] = y;
    }
    if (keep_formation && ground) {
        // The reachable-spot search of the movement code moves the ground point; until it answers the
        // point stays where it was clicked, clamped to the map.
        f->layer_x[1] = std::clamp(f->layer_x[1], 0, std::max(0, map_size.width_pixels - 1));
        f->layer_y[1] = std::clamp(f->layer_y[1], 0, std::max(0, map_size.height_pixels - 1));
    }
    // A lone unit leaves with no flags set, so formation_point sends it to the clicked point
    // itself.
    if (count < 2) {
        return;
    }
    // The edges count as inside. Flag 4 excludes the offset flags, and formation_point tests it
    // first.
    if (x >= left && x <= right && y >= top && y <= bottom) {
        f->flags |= 4;
        return;
    }
    const int32_t width  = right - left;
    const int32_t height = bottom - top;
    bool          keep   = false;
    if (ground) {
        f->flags |= 8;
        keep = width <= kFormationGroundBox && height <= kFormationGroundBox;
    } else {
        keep = width <= kFormationAirBox && height <= kFormationAirBox;
    }
    if (keep) {
        f->flags |= 3;
        // The shift from the group's average position to the click. Units at x 100 and 200 average
        // 150; a click at 500 gives an offset of 350 and destinations of 450 and 550, so their
        // spacing survives.
        f->offset_x = static_cast<int16_t>(x - static_cast<int32_t>(sum_x / count));
        f->offset_y = static_cast<int16_t>(y - static_cast<int32_t>(sum_y / count));
    }
}

void unit_formation_target(const CUnit* u, SelectionFormation* f) {
    formation_point(u, f, &f->dest_x, &f->dest_y);
}

void right_click_selection(int32_t x, int32_t y, CUnit* target, int remembered_type, bool queued) {
    SelectionFormation f;
    compute_selection_formation(&f, x, y, true);
    // A live target outranks the remembered type. Clearing the type matters, because order_one
    // would otherwise skip the formation for point orders.
    if (target != nullptr) {
        remembered_type = kNoUnitType;
    } else if (remembered_type != kNoUnitType && tile_seen_by(x, y, acting_player())) {
        // The player sees the place again: the building is there to click or it is gone.
        target          = find_unit_of_type_at(x, y, remembered_type);
        remembered_type = kNoUnitType;
    }
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        int second = kNoOrder;
        int order  = right_click_order(u, x, y, target, remembered_type, &second);
        if (order == kNoOrder) {
            continue;
        }
        // Handled before the self test below, so a building can be given itself as its rally unit.
        if (order == kRallyUnit) {
            if (type_has_rally_point(u)) {
                set_rally_unit(u, target);
            }
            continue;
        }
        if (target == u) {
            continue;
        }
        if (order == kRallyPoint) {
            if (type_has_rally_point(u)) {
                set_rally_point(u, x, y);
            }
            continue;
        }
        // kAttack only stands for "attack": the unit's type supplies the real order, and a subunit
        // gets the one of its own type.
        if (order == kAttack) {
            order = units_dat.attack_unit_order[u->unit_type];
            if (u->subunit != nullptr && target != nullptr) {
                order_unit_at_unit_queued(u->subunit, queued,
                                          units_dat.attack_unit_order[u->subunit->unit_type], target);
            }
        } else if (order_allowed(order, acting_player(), u) != 1) {
            continue;
        }
        order_one(u, order, target, remembered_type, x, y, queued, &f);
        if (second != kNoOrder) {
            order_one(u, second, target, remembered_type, x, y, queued, &f);
        }
        u->user_action_flags |= kUserStartDelay;
    }
}

void order_selection(int32_t x, int32_t y, CUnit* target, int unit_type, int order, bool queued) {
    SelectionFormation f;
    compute_selection_formation(&f, x, y, orders_dat.can_be_obstructed[order] != 0);
    if (order_without_selection_effect(order)) {
        return;
    }
    const int tech = order >= 0 && order < kOrderRoom ? orders_dat.tech[order] : kNoTech;
    // With selections above 12, a tech order goes to one caster instead of the whole group. The
    // forced-unit test also ends the recursion: the inner call finds a forced unit and goes on to
    // the loop below.
    if (selection_maximum() > 12 && !has_forced_selection_unit() && tech != kNoTech) {
        CUnit*  best_energy = nullptr;
        CUnit*  best_any    = nullptr;
        int64_t d_energy = 0, d_any = 0;
        for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
            if (tech_use_allowed(tech, acting_player(), u) != 1) {
                continue;
            }
            const int64_t dx = u->position_x - x;
            const int64_t dy = u->position_y - y;
            const int64_t d  = dx * dx + dy * dy;
            // Squared distances in 64 bits are enough for comparing. The strict comparison lets
            // the earlier unit in the selection win a tie.
            if (best_any == nullptr || d < d_any) {
                best_any = u;
                d_any    = d;
            }
            if (u->energy >= order_energy_cost(order) && (best_energy == nullptr || d < d_energy)) {
                best_energy = u;
                d_energy    = d;
            }
        }
        // Energy outranks distance: a unit 100 pixels away that can pay is chosen over one at 30
        // that cannot. If nobody can pay, the nearest permitted unit is still given the order.
        CUnit* caster = best_energy != nullptr ? best_energy : best_any;
        if (caster != nullptr) {
            set_forced_selection_unit(caster);
            order_selection(x, y, target, unit_type, order, queued);
            // The forced unit must be cleared before returning, or it would stay in force for
            // later commands.
            set_forced_selection_unit(nullptr);
            return;
        }
    }
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        const int allowed = tech == kNoTech ? order_allowed(order, acting_player(), u)
                                            : tech_use_allowed(tech, acting_player(), u);
        if (allowed != 1) {
            continue;
        }
        // The orders a unit may aim at itself; any other order whose target is the unit is skipped
        // for that unit only.
        const bool self_ok = (grounded(u) && (order == kRallyUnit || order == kRallyPoint)) ||
                             ((u->unit_type == 46 || u->unit_type == 52) && order == 119) ||
                             (units_dat.space_provided[u->unit_type] != 0 && order == 112);
        if (target == u && !self_ok) {
            continue;
        }
        // Units that ignore right clicks ignore targeted orders too, except grounded buildings for
        // these four orders.
        if (unit_right_click_kind(u) == 0 &&
            !(grounded(u) && (order == 39 || order == 40 || order == 67 || order == 95))) {
            continue;
        }
        // Order 125 is the missile's flight, which only order 0, the die order, may interrupt.
        if (u->order_id == 125 && order != 0) {
            continue;
        }
        int given = order;
        int sub   = order;
        // Type 34 turns both attack orders into 177, order_heal_move in the order table.
        if (u->unit_type == 34 && (order == 14 || order == 8)) {
            given = sub = 177;
        } else if (order == kAttack) {
            given = target != nullptr ? units_dat.attack_unit_order[u->unit_type]
                                      : units_dat.attack_move_order[u->unit_type];
            // 23 in the attack tables means the type has no such attack, so the unit keeps its
            // current order.
            if (given == kNoOrder) {
                continue;
            }
            if (u->subunit != nullptr) {
                sub = target != nullptr ? units_dat.attack_unit_order[u->subunit->unit_type]
                                        : units_dat.attack_move_order[u->subunit->unit_type];
            }
        }
        if (given == kRallyUnit || given == kRallyPoint) {
            given == kRallyUnit ? set_rally_unit(u, target) : set_rally_point(u, x, y);
            u->user_action_flags |= kUserStartDelay;
            continue;
        }
        order_one(u, given, target, unit_type, x, y, queued, &f);
        if (u->subunit != nullptr && order == kAttack) {
            order_one(u->subunit, sub, target, unit_type, x, y, queued, &f);
        }
        u->user_action_flags |= kUserStartDelay;
    }
}

// A remembered building keeps its unit type in the low 16 bits of hit_points, so the mask drops
// whatever the upper half holds.
int fog_thingy_unit_type(const CThingy* thingy) {
    return thingy != nullptr ? static_cast<int>(thingy->hit_points & 0xFFFF) : kNoUnitType;
}

CThingy* show_click_feedback(int32_t x, int32_t y, CUnit* target) {
    // The remembered building is looked up first and flashes even when a target is passed; the
    // marker appears only when neither can flash.
    CThingy* remembered = find_fog_thingy_at(x, y);
    if (remembered != nullptr) {
        remembered->sprite->selection_timer = kClickFlashFrames;
    } else if (target != nullptr && target->sprite != nullptr) {
        target->sprite->selection_timer = kClickFlashFrames;
    } else {
        show_target_marker(x, y);
    }
    return remembered;
}
