// The AI link of a unit: every unit a computer player manages carries exactly one (CUnit::ai), a worker or
// building link of a town, a soldier link of a captain or a guard link of a guard post. Every link record
// starts with this head, so the unit code and the AI read the kind through CUnit::ai whatever the record.
#pragma once

#include <cstdint>

#include "base/engine_capacities.h"

// Kinds of AI link.
enum : uint8_t {
    kAiLinkGuard    = 1,
    kAiLinkWorker   = 2,
    kAiLinkBuilding = 3,
    kAiLinkSoldier  = 4,
};

// The head every link record puts first (standard layout: a record and its head share one address).
// next and prev link the record into its owner's list or into its pool's free list.
struct AiUnitRecord {
    AiUnitRecord* next;
    AiUnitRecord* prev;
    uint8_t       kind;
};

// The record count of each of the computer players' unit pools (guards, soldiers, workers, buildings): 1,000
// in the classic configuration (a unit capacity of 1,700 or less), else the unit capacity. It follows the
// unit table's size alone, so a saved unit's link is numbered from it without asking the computer players.
inline int32_t ai_unit_pool_capacity() {
    const int32_t units = engine_capacities.units;
    return units <= kClassicCapacities.units ? kClassicCapacities.ai_unit_pool : units;
}

// The kind of a unit's AI link (CUnit::ai), 0 for a unit without one: read from the link's own head, so the
// units need not ask the computer players.
inline int ai_link_kind(const AiUnitRecord* link) {
    return link != nullptr ? link->kind : 0;
}
