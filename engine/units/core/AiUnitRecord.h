// The AI link of a unit: every unit a computer player manages carries exactly one (CUnit::ai), a worker or
// building link of a town, a soldier link of a captain or a guard link of a guard post. Every link record
// starts with this head, so the unit code and the AI read the kind through CUnit::ai whatever the record.
#pragma once

#include <cstdint>

#include "base/engine_capacities.h"

struct CUnit;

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

// A guard link's record (kind kAiLinkGuard): a post of a computer player's guard. The computer players place
// its post and move it; the record stands here, with the head, because a guard's own orders walk back to
// the post and stay there, and read it from the unit's link rather than asking the computer players.
struct AiGuard {
    AiUnitRecord link;        // next, prev and kind 1
    uint8_t      lost_count;  // times the post's unit was lost, stops at 100
    CUnit*       unit;        // the guard, or null for an empty post
    uint16_t     type;        // the unit type the post wants
    int32_t      post_x;      // where the guard returns to
    int32_t      post_y;
    int32_t      home_x;  // where the post was first placed
    int32_t      home_y;
    uint32_t     rebuild_stamp;  // game second of the last request for the post, 0 = none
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

// The post of a unit's guard link in (x, y); false, with (x, y) untouched, for a unit with another link or
// none.
inline bool ai_guard_post(const AiUnitRecord* link, int32_t* x, int32_t* y) {
    if (link == nullptr || link->kind != kAiLinkGuard) {
        return false;
    }
    const AiGuard* guard = reinterpret_cast<const AiGuard*>(link);
    *x                   = guard->post_x;
    *y                   = guard->post_y;
    return true;
}
