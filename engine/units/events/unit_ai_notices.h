// What the units ask the computer players: whether a computer's unit has work or may search, the captains'
// proposals of targets and a soldier's safe route. These are the computer players' own decisions, made from
// their own state, so the answer is the point; what the units tell them happened is an event
// (unit_events.h, unit_work_events.h), what the units read of a link (its kind, a guard's post) they read
// from the link itself (AiUnitRecord.h), a guard's return to its post is the units' own rule on that link
// (units/combat/CUnitAttackOrders.h) as the better of two targets is (units/combat/CUnitTargeting.h), and
// a worker's income ramp at its player's level is the economy's own
// per-player datum (units/economy/CUnitHarvest.h). The computer players' folder sits above the units
// and defines this table with its routines (each entry carries the routine's own name); the entries are
// constant from the start, so a unit never runs without them.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitAiNotices {
    // --- orders (the computer units' own orders' handlers: units/orders/CUnitStep.h)
    bool (*ai_unit_has_work)(CUnit* unit);

    // --- captains, soldiers and guards
    bool (*ai_allows_search)(CUnit* unit);
    CUnit* (*ai_air_proposal)(CUnit* unit);
    CUnit* (*ai_ground_proposal)(CUnit* unit);
    bool (*unit_safe_route_to)(const CUnit* unit, int32_t x, int32_t y);
};
extern const UnitAiNotices unit_ai_notices;
