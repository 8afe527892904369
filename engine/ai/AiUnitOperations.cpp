#include "ai/AiUnitOperations.h"

#include "ai/AiLevel.h"
#include "ai/SAI_Banker.h"
#include "motion/approx_distance.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "units/combat/CUnitDetection.h"
#include "units/core/CUnitOrders.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kOrderEnterTransport = 92;
constexpr int kOrderCarryToPoint   = 112;
constexpr int kOrderMoveToArea     = 152;

// for_player_units_in: calls `act` for each of the player's units whose box meets the rectangle, in the
// finder's order.
template <typename Act>
void for_player_units_in(int player, const FinderRect& rect, Act act) {
    CUnit** found = get_units_in_rect(rect);
    for (CUnit** p = found; *p != nullptr; ++p) {
        if ((*p)->owner == player) {
            act(*p);
        }
    }
    finder_pop_result();
}

// nearest_own_unit: the owner's unit nearest to the unit (the first of equally near ones in the owner's
// list) that `fits` accepts; null when none does.
template <typename Fits>
CUnit* nearest_own_unit(const CUnit* unit, Fits fits) {
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* c = first_player_unit(unit->owner); c != nullptr; c = c->player_next) {
        if (c == unit || c->sprite == nullptr || !fits(c)) {
            continue;
        }
        const int32_t d = approx_distance(unit->position_x, c->position_x, unit->position_y, c->position_y);
        if (best == nullptr || d < best_dist) {
            best      = c;
            best_dist = d;
        }
    }
    return best;
}

// A shelter is a completed building of the unit's owner that takes it in now (the building rule of the
// cargo code: race-1 units of one space unit).
CUnit* find_shelter_for(const CUnit* unit) {
    return nearest_own_unit(unit, [unit](const CUnit* c) {
        return (c->status & kUnitGroundedBuilding) != 0 && unit_can_load_into(unit, c);
    });
}

CUnit* find_transport_to_enter(const CUnit* unit) {
    return nearest_own_unit(
        unit, [unit](const CUnit* c) { return unit_is_transport(c) && unit_can_load_into(unit, c); });
}

}  // namespace

void order_units_in_area(int player, int order, const FinderRect& rect) {
    for_player_units_in(player, rect, [order](CUnit* unit) {
        if (!ai_excluded_unit(unit)) {
            order_unit(unit, order);
        }
    });
}

void units_enter_carriers_in_area(int player, const FinderRect& rect) {
    for_player_units_in(player, rect, [](CUnit* unit) {
        if (CUnit* shelter = find_shelter_for(unit)) {
            order_unit_at_unit(unit, kOrderEnterTransport, shelter);
        }
    });
}

void load_into_nearby_transports(int player, const FinderRect& rect) {
    for_player_units_in(player, rect, [](CUnit* unit) {
        if (CUnit* transport = find_transport_to_enter(unit)) {
            order_unit_at_unit(unit, kOrderEnterTransport, transport);
        }
    });
}

void unload_transports_in_area(int player, const FinderRect& rect) {
    for_player_units_in(player, rect, [](CUnit* unit) {
        if (unit_is_transport(unit)) {
            order_unit_at_unit(unit, kOrderCarryToPoint, unit);
        }
    });
}

void send_units_to_town_area(int player, const FinderRect& rect) {
    const AiPlayer* record = ai_player(player);
    const int32_t   x      = record->area_left + (record->area_right - record->area_left) / 2;
    const int32_t   y      = record->area_top + (record->area_bottom - record->area_top) / 2;
    for_player_units_in(player, rect, [x, y](CUnit* unit) {
        if ((unit->status & kUnitCanMove) != 0) {
            order_unit_at_point(unit, kOrderMoveToArea, x, y);
        }
    });
}

void set_player_vision(int player, int other, bool on) {
    if (extended_players_enabled) {
        if (on) {
            set_shared_vision(other, player);
        } else {
            clear_shared_vision(other, player);
        }
        return;
    }
    // The classic mask is 32 bits wide and its players 12.
    if (player < 0 || player >= 32) {
        return;
    }
    uint32_t* mask = player_vision_entry(other);
    if (mask != nullptr) {
        *mask = on ? (*mask | (1u << player)) : (*mask & ~(1u << player));
    }
}

void claim_missile(CUnit* building, CUnit* caller) {
    if (CUnit* missile = building->variant2.link.linked) {
        missile->connected_unit = caller;
    }
}
