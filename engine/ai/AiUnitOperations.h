// Group orders and vision changes of the computer players' scripts: small operations over the player's
// units in a rectangle, each one order per unit, given at once.
//
// Only the player's own units are ever ordered. A unit list from the finder is its own copy on the finder's
// result stack, so the orders given while it is walked (and the searches they make) cannot disturb it.
#pragma once

#include <cstdint>

#include "units/finder/UnitFinder.h"

struct CUnit;

// order_units_in_area: every unit of the player in the rectangle that the computer AI may control (not
// `ai_excluded_unit`) gets the order.
void order_units_in_area(int player, int order, const FinderRect& rect);
// units_enter_carriers_in_area: every unit of the player in the rectangle that has a shelter to enter (the
// nearest completed building of its owner with room for it) gets order 92 at it.
void units_enter_carriers_in_area(int player, const FinderRect& rect);
// load_into_nearby_transports: every unit of the player in the rectangle gets order 92 at the nearest
// transport of its owner it may enter now, when there is one.
void load_into_nearby_transports(int player, const FinderRect& rect);
// unload_transports_in_area: every transport of the player in the rectangle gets order 112 at itself.
void unload_transports_in_area(int player, const FinderRect& rect);
// send_units_to_town_area: every unit of the player in the rectangle that can move gets order 152 at the
// centre of the player's remembered rectangle (opcode 80).
void send_units_to_town_area(int player, const FinderRect& rect);
// set_player_vision: `player` sees with `other`'s vision (the player's bit in other's shared-vision mask),
// or no longer does.
void set_player_vision(int player, int other, bool on);
// claim_missile: the launch building's missile is kept for the caller, so that no other caller's search
// takes it before the strike.
void claim_missile(CUnit* building, CUnit* caller);
