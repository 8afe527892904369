/*
 * Keeps a few spawnlings around a main hall and moves them about. A hall's secondary order runs
 * spawn_step, which counts the hall's own spawnlings, waits out a timer, asks find_spawn_spot for
 * a place and links the new unit back through connected_unit. That link and the side kept in the
 * spawnling's order_state steer order_spawnling_wander. Worker deliveries reach
 * record_worker_side, which keeps a counter for each side of the hall.
 */
#include "units/races/CUnitSpawnling.h"
#include "units/core/CUnitQueries.h"

#include "base/fatal_error.h"
#include "base/game_random.h"
#include "base/player_slot.h"
#include "map/Creep.h"
#include "sprites/CSprite.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitInit.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

inline constexpr uint32_t kTileCreep      = 0x400000;
inline constexpr int      kSpawnlingsKept = 3;
inline constexpr int32_t  kNearBox        = 256;
inline constexpr uint8_t  kSpawnPause     = 37;
inline constexpr uint8_t  kSpawnRetry     = 3;
inline constexpr uint8_t  kCreepPause     = 15;
inline constexpr int32_t  kStep           = 10;  // one random step of a wandering spawnling
inline constexpr uint8_t  kWanderRandom   = 20;
inline constexpr int      kOrderWander    = 77;
inline constexpr int      kSecondarySpawn = 78;
inline constexpr int      kSecondaryCreep = 102;
inline constexpr uint16_t kSideGain       = 25;

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The producer's box edges around its sprite, from its type's extents.
Box producer_box(const CUnit* p) {
    const UnitBounds& b = units_dat.bounds[p->unit_type];
    return {p->sprite->x - b.left, p->sprite->y - b.up, p->sprite->x + b.right, p->sprite->y + b.down};
}

// Guards producer_box, which reads the sprite without a test of its own.
bool has_box(const CUnit* p) {
    return p != nullptr && p->sprite != nullptr;
}

bool on_creep(int32_t x, int32_t y) {
    return tile_flags_match_at_pixel(x, y, kTileCreep, 0);
}

bool computer_controlled(const CUnit* u) {
    return player_is_computer(u->owner);
}

struct NearCount {
    const CUnit* producer;
    int          found;
};

bool count_spawnling(CUnit* u, void* data) {
    NearCount* near = static_cast<NearCount*>(data);
    // Only visible spawnlings linked to this very producer count, so those of a neighbouring hall
    // do not hold up spawning. The result turns true at the third, when further counting could not
    // change the outcome.
    if (u->unit_type != kSpawnlingType || u->connected_unit != near->producer || u->sprite == nullptr ||
        (u->sprite->flags & kSpriteHidden)) {
        return false;
    }
    return ++near->found >= kSpawnlingsKept;
}

// Steps 1 to 4 of a spawning run; `order_spawn_spawnlings` and the creep-spreading form share them.
void spawn_step(CUnit* p) {
    if (p->order_process_timer != 0 || p->owner == kNeutralPlayer || p->sprite == nullptr) {
        return;
    }
    NearCount near = {p, 0};
    find_unit_near_point(p->sprite->x, p->sprite->y, kNearBox, count_spawnling, &near);
    if (near.found >= kSpawnlingsKept) {
        return;
    }
    // The timer stands still while three are near, because the count above returns first. Set to
    // 37, it takes 37 counting runs to reach 0, and the run after those spawns again.
    if (p->variant1.building.spawn_timer != 0) {
        --p->variant1.building.spawn_timer;
        return;
    }
    // The full pause is set before the search, so a failed creation waits it out too; only a
    // missing spot shortens it to 3.
    p->variant1.building.spawn_timer = kSpawnPause;
    int32_t x                        = 0;
    int32_t y                        = 0;
    if (!find_spawn_spot(p, &x, &y)) {
        p->variant1.building.spawn_timer = kSpawnRetry;
        return;
    }
    CUnit* s = create_unit_with_subunit(kSpawnlingType, x, y, p->owner);
    if (s == nullptr) {
        return;
    }
    finish_unit(s);
    // The link has to come before unit_set_stray_side, which finds the box through connected_unit
    // and sets no side when there is none.
    s->connected_unit = p;
    unit_set_stray_side(s);
    if (computer_controlled(p)) {
        building_placed.raise({p, s});
    }
}

}  // namespace

bool check_spawnling_stray(const CUnit* s, int32_t x, int32_t y) {
    const CUnit* p = s->connected_unit;
    if (!has_box(p)) {
        return true;
    }
    const Box b = producer_box(p);
    // The edge itself belongs to the side: with a left edge at 100, x = 100 still passes. Only one
    // axis is tested, so a side reaches past the corners without limit.
    switch (s->order_state) {
        case kSideLeft:
            return x <= b.left;
        case kSideTop:
            return y <= b.top;
        case kSideRight:
            return x >= b.right;
        case kSideBottom:
            return y >= b.bottom;
        default:
            fatal_errorf("ChkSpawnlingStray: 1");
    }
}

void unit_set_stray_side(CUnit* s) {
    const CUnit* p = s->connected_unit;
    if (!has_box(p) || s->sprite == nullptr) {
        return;
    }
    const Box     b = producer_box(p);
    const int32_t x = s->sprite->x;
    const int32_t y = s->sprite->y;
    // Left is tested before top: beside a box from 100 to 200 on both axes, (90, 90) is left. A
    // point inside the box ends up as bottom.
    if (x < b.left) {
        s->order_state = kSideLeft;
    } else if (y < b.top) {
        s->order_state = kSideTop;
    } else {
        s->order_state = x <= b.right ? kSideBottom : kSideRight;
    }
}

void record_worker_side(CUnit* p, const CUnit* worker) {
    auto& side = p->variant2.spawn;
    // All four counters decay before any position is looked at, so a delivery whose side cannot be
    // told still ages them. The test for 0 keeps the unsigned values from wrapping.
    for (uint16_t* c : {&side.side_left, &side.side_top, &side.side_right, &side.side_bottom}) {
        if (*c != 0) {
            --*c;
        }
    }
    if (!has_box(p) || worker->sprite == nullptr) {
        return;
    }
    const Box     b = producer_box(p);
    const int32_t x = worker->sprite->x;
    const int32_t y = worker->sprite->y;
    // Top and bottom win over left and right here, unlike in unit_set_stray_side: beside a box
    // from 100 to 200, a worker at (90, 90) counts as top. One inside the box counts as right.
    uint16_t*     c = y < b.top      ? &side.side_top
                      : y > b.bottom ? &side.side_bottom
                      : x < b.left   ? &side.side_left
                                     : &side.side_right;
    // The limit is tested before the gain, so the sum can end up to 24 above kBusySpawnSide. A
    // counter of 10 first decays to 9 and then becomes 34.
    if (*c < kBusySpawnSide) {
        *c = static_cast<uint16_t>(*c + kSideGain);
    }
}

void order_spawn_spawnlings(CUnit* p) {
    spawn_step(p);
}

void order_spawn_and_spread_creep(CUnit* p) {
    if (is_type_131_to_133(p)) {
        spawn_step(p);
    }
    // A reference, so the countdown stays in the building between runs. Creep is tried on one run
    // in 16: 15 runs count down and the next one acts.
    uint8_t& timer = p->variant1.building.creep_timer;
    if (timer != 0) {
        --timer;
        return;
    }
    timer = kCreepPause;
    // A result of 0 ends this order: the halls go on with spawning alone, other types with no
    // secondary order.
    if (p->sprite != nullptr && spread_creep_step(133, p->sprite->x, p->sprite->y) == 0) {
        unit_set_secondary_order(p, is_type_131_to_133(p) ? kSecondarySpawn : kOrderNothing);
    }
}

void order_start_spawning(CUnit* u) {
    // Spawning alone is not set directly: order 102 spreads creep as well and hands over to 78 by
    // itself.
    order_unit(u, unit_idle_order(u));
    unit_set_secondary_order(u, kSecondaryCreep);
}

void order_stop_secondary(CUnit* u) {
    order_unit(u, unit_idle_order(u));
    unit_set_secondary_order(u, kOrderNothing);
}

void order_spawnling_wander(CUnit* s) {
    CUnit* p = s->connected_unit;
    if (s->sprite == nullptr) {
        return;
    }
    if (has_box(p) && !unit_in_range_of_unit(s, kSpawnlingGap, p)) {
        move_toward_unit(s, p);
    }
    // A spawnling under way is left alone while its goal holds good: a plain point, a unit still
    // standing where the move was aimed, or a target on creep. Otherwise the tests below decide
    // about it at once.
    const bool on_its_way = s->sprite->x != s->move_target_x || s->sprite->y != s->move_target_y;
    if (on_its_way) {
        const CUnit* goal = s->move_target_unit;
        if (goal == nullptr ||
            (goal->sprite != nullptr && goal->sprite->x == s->move_target_x &&
             goal->sprite->y == s->move_target_y) ||
            on_creep(s->move_target_x, s->move_target_y)) {
            return;
        }
    }
    // Off creep it dies unless it is heading for its own producer; without a producer there is no
    // such exception.
    if ((p == nullptr || s->move_target_unit != p) && !on_creep(s->sprite->x, s->sprite->y)) {
        kill_unit(s);
        return;
    }
    // Bits 0x8 and 0x80 choose the two signs, so each step is diagonal: r = 0x08 gives x + 10 and
    // y - 10. The number is drawn before the step is tested, so a rejected step uses one up too.
    const int     r = game_random(kWanderRandom);
    const int32_t x = s->sprite->x + ((r & 0x8) ? kStep : -kStep);
    const int32_t y = s->sprite->y + ((r & 0x80) ? kStep : -kStep);
    if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels || !on_creep(x, y)) {
        return;
    }
    // A false result implies a producer with a sprite, and the code below relies on that when it
    // reads p. A step that would leave the side is simply dropped while the spawnling itself still
    // stands on it.
    if (!check_spawnling_stray(s, x, y)) {
        if (check_spawnling_stray(s, s->sprite->x, s->sprite->y)) {
            return;
        }
        // Off its side already: back to 10 pixels outside the producer's box on its side.
        const Box b = producer_box(p);
        // With the left edge at 100 and a gap of 10, the goal is x = 90, level with the producer's
        // sprite.
        switch (s->order_state) {
            case kSideLeft:
                move_to_point(s, b.left - kSpawnlingGap, p->sprite->y);
                return;
            case kSideTop:
                move_to_point(s, p->sprite->x, b.top - kSpawnlingGap);
                return;
            case kSideRight:
                move_to_point(s, b.right + kSpawnlingGap, p->sprite->y);
                return;
            case kSideBottom:
                move_to_point(s, p->sprite->x, b.bottom + kSpawnlingGap);
                return;
            default:
                fatal_errorf("ChkSpawnlingStray: 2");
        }
    }
    move_to_point(s, x, y);
}
