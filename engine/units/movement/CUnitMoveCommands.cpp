/*
 * Sets where a unit is headed by writing its move target, next waypoint and turning waypoint
 * through the flingy calls. A fresh target asks for a new path and starts recent_order_timer at
 * 15; the commands that check that timer leave the target alone while it runs. Repeating the
 * present target only clears kUnitMoveGaveUp. Target setters return 1 when the target stands and 0
 * when there is no usable target unit.
 */
#include "units/movement/CUnitMoveCommands.h"

#include "motion/CFlingy.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "units/core/CUnitOrders.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMove.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// Sets the flag only when the next queued order has a stop_moving entry of 0. An empty queue or an
// id past the table clears it, so a flag from an earlier target does not linger.
void mark_keep_moving(CUnit* u) {
    const COrder* head = u->order_queue_head;
    if (head != nullptr && head->order_id < kOrderRoom && orders_dat.stop_moving[head->order_id] == 0) {
        u->movement_flags |= kFlingyApproachOnTarget;
    } else {
        u->movement_flags &= static_cast<uint8_t>(~kFlingyApproachOnTarget);
    }
}

}  // namespace

int set_move_target_unit(CUnit* u, CUnit* t) {
    if (t == nullptr || t->sprite == nullptr) {
        return 0;
    }
    // The target's pixel is compared too, so a target that has moved gets a new path although it
    // is the same unit.
    if (u->move_target_unit == t && u->move_target_x == t->sprite->x && u->move_target_y == t->sprite->y) {
        u->status &= ~kUnitMoveGaveUp;
        return 1;
    }
    request_repath(u);
    flingy_set_move_target_unit(unit_flingy(u), t);
    u->status &= ~kUnitMoveGaveUp;
    u->recent_order_timer = 15;
    mark_keep_moving(u);
    return 1;
}

int set_move_target_point(CUnit* u, int32_t x, int32_t y) {
    // Clamped before the comparison, so an off-map point is compared in the form in which it is
    // passed on as a target.
    clamp_to_map_for_type(u->unit_type, &x, &y);
    if (u->move_target_unit == nullptr && u->move_target_x == x && u->move_target_y == y) {
        u->status &= ~kUnitMoveGaveUp;
        return 1;
    }
    request_repath(u);
    flingy_set_move_target(unit_flingy(u), x, y);
    u->status &= ~kUnitMoveGaveUp;
    u->recent_order_timer = 15;
    mark_keep_moving(u);
    return 1;
}

int move_toward_unit(CUnit* u, CUnit* t) {
    const int r = set_move_target_unit(u, t);
    if (r && t->sprite != nullptr) {
        flingy_set_next_waypoint(unit_flingy(u), t->sprite->x, t->sprite->y);
    }
    return r;
}

int move_to_point(CUnit* u, int32_t x, int32_t y) {
    const int r = set_move_target_point(u, x, y);
    if (r) {
        // The clamp worked on copies inside set_move_target_point, so the stored target is read
        // here instead of x and y.
        flingy_set_next_waypoint(unit_flingy(u), u->move_target_x, u->move_target_y);
    }
    return r;
}

int move_unless_recently_ordered(CUnit* u, int32_t x, int32_t y) {
    return u->recent_order_timer != 0 ? 1 : set_move_target_point(u, x, y);
}

int approach_target_unit(CUnit* u, CUnit* t) {
    if (u->recent_order_timer != 0) {
        return 1;
    }
    if (t != nullptr && t->sprite != nullptr && u->sprite != nullptr) {
        const int32_t dx       = t->sprite->x - u->sprite->x;
        const int32_t dy       = t->sprite->y - u->sprite->y;
        const bool    in_sight = sprite_visible_to(t->sprite, u->owner);
        // Squares are compared to avoid a root: offsets of 300 and 330 give 198,900, within
        // 200,704, while 320 and 320 give 204,800 and fail unless the target is seen.
        if (in_sight || static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy <= 448 * 448) {
            return set_move_target_unit(u, t);
        }
    }
    // With the target gone, or unseen and far, the unit carries on to its last stored move target
    // and idles once there.
    if (flingy_at_move_target(unit_flingy(u))) {
        unit_return_to_idle(u);
        return 0;
    }
    return 1;
}

int unit_faces_target_waypoint(const CUnit* u) {
    if (u->position_x == u->next_target_waypoint_x && u->position_y == u->next_target_waypoint_y) {
        return 1;
    }
    if (u->sprite == nullptr) {
        return 0;
    }
    return u->facing == direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                           u->next_target_waypoint_y)
               ? 1
               : 0;
}

void set_unit_waypoint(CUnit* u, int32_t x, int32_t y) {
    flingy_set_target_waypoint(unit_flingy(u), x, y);
}

void stop_unit(CUnit* u) {
    if (u->path_flags & 0x2) {
        u->path_flags |= 0x4;
    }
    flingy_stop(unit_flingy(u));
    int32_t x = u->move_target_x;
    int32_t y = u->move_target_y;
    clamp_to_map_for_type(u->unit_type, &x, &y);
    // The flingy calls run only if the clamp changed something, that is, if the stop left the
    // target outside the limits of the type.
    if (x != u->move_target_x || y != u->move_target_y) {
        flingy_set_move_target(unit_flingy(u), x, y);
        flingy_set_next_waypoint(unit_flingy(u), x, y);
    }
    u->recent_order_timer = 15;
}

void stop_unit_here(CUnit* u) {
    stop_unit(u);
    flingy_set_target_waypoint(unit_flingy(u), u->move_target_x, u->move_target_y);
}

void move_unit_to(CUnit* u, int32_t x, int32_t y) {
    clamp_to_map_for_type(u->unit_type, &x, &y);
    // The distance must be taken before flingy_place changes the position, because finder_move
    // works from the difference.
    const int32_t dx = x - u->position_x;
    const int32_t dy = y - u->position_y;
    flingy_place(unit_flingy(u), x, y);
    set_move_target_point(u, x, y);
    flingy_set_next_waypoint(unit_flingy(u), x, y);
    if ((units_dat.flags[u->unit_type] & kTypeSubunit) == 0) {
        finder_move(u, dx, dy);
        if (u->subunit != nullptr) {
            flingy_place(unit_flingy(u->subunit), x, y);
        }
        if (u->sprite == nullptr || (u->sprite->flags & kSpriteHidden) == 0) {
            flag_units_under(u);
        }
    }
}
