/*
 * Moves each unit by one frame as a state machine. `unit_step_movement` runs handlers through
 * `run_state` until one ends the frame, and each handler picks the next state. A handler that
 * moves the unit plans a step into the shared `flingy_step_state`, tests it against units and
 * terrain, and only then commits it, so no other plan may come in between. Blocked walkers go
 * through waiting, sliding along the obstacle or asking for another path. Handlers that read the
 * path record rely on `unit_check_move_interrupt` having returned false first.
 */
#include "units/movement/CUnitMove.h"

#include <algorithm>
#include <cstdlib>

#include "base/engine_capacities.h"
#include "base/frame_counter.h"
#include "base/game_random.h"
#include "motion/CFlingy.h"
#include "motion/approx_distance.h"
#include "pathing/Sai_path.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/UnitStepState.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitEscape.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/movement/repulse.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

// Set at the start of each unit's step and raised when a commit crosses a tile border, so it
// describes the unit stepped last.
bool unit_moved_tile = false;

namespace {

constexpr uint8_t kGroundElevationBelow = 12;
constexpr uint8_t kPathGroundLayer      = 0x1;
constexpr uint8_t kPathEscaping         = 0x2;
constexpr uint8_t kPathEscapeCancelled  = 0x4;
constexpr uint8_t kBraking              = kFlingyOvershootPending;
constexpr uint8_t kStartDelayAsked      = 0x2;  // user_action_flags
// Stands for "no slide direction" in the record's unsigned byte, where -1 does not fit.
constexpr uint8_t kNoSide               = 255;

// `kContinue` runs the newly chosen state in the same frame; `kEnd` leaves it for the next one.
enum Next { kEnd, kContinue };

CFlingy* fl(CUnit* u) {
    return unit_flingy(u);
}

bool hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

bool is_subunit(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSubunit) != 0;
}

bool at_target(const CUnit* u) {
    return u->sprite != nullptr && u->move_target_x == u->sprite->x && u->move_target_y == u->sprite->y;
}

bool braking(const CUnit* u) {
    return (u->movement_flags & kBraking) != 0;
}

bool moving(const CUnit* u) {
    return (u->movement_flags & kFlingyMoving) != 0;
}

bool overlap_check_asked(const CUnit* u) {
    // Both bits must be set: a request on a unit without ground collision is ignored.
    return (u->status & (kUnitOverlapCheck | kUnitGroundCollision)) ==
           (kUnitOverlapCheck | kUnitGroundCollision);
}

void count_up(CUnit* u) {
    // The counter is a byte; stopping at 255 keeps a long blockade from wrapping to 0 and looking
    // like free movement.
    if (u->path_collision_interval < 255) {
        ++u->path_collision_interval;
    }
}

// Frames spent blocked count down again while the unit moves freely; a fresh walk starts from 2 at most.
void count_down(CUnit* u) {
    // A count of 30 goes to 2 at the first free step, then to 1 and 0, so one good step is enough
    // to fall below the thresholds for a stuck unit.
    if (u->path_collision_interval > 2) {
        u->path_collision_interval = 2;
    } else if (u->path_collision_interval > 0) {
        --u->path_collision_interval;
    }
}

PathRecord* path_of(CUnit* u) {
    return u->path;
}

uint8_t direction_to_waypoint(const CUnit* u) {
    return direction_to_point(u->sprite->x, u->sprite->y, u->next_waypoint_x, u->next_waypoint_y);
}

// Fills `flingy_step_state` with the step the unit would take; the position changes only at a
// commit. `unit_obstacle_at_step` and `terrain_blocks_step` judge this planned step.
void plan(CUnit* u) {
    flingy_step_parts(fl(u));
}

void turn(CUnit* u) {
    flingy_turn_only(fl(u));
}

void steer(CUnit* u) {
    flingy_update_direction(fl(u));
}

void update_moving_flag(CUnit* u) {
    // Moving follows the speed alone for units that do not walk.
    if (u->current_speed != 0) {
        u->movement_flags |= kFlingyMoving;
    } else {
        u->movement_flags &= static_cast<uint8_t>(~kFlingyMoving);
    }
}

void stop_animation(CUnit* u) {
    // The walk animation survives the first two blocked frames, so that a brief stop does not make
    // the sprite flicker between walking and standing.
    if (moving(u) && u->path_collision_interval > 2 && !(u->status & kUnitOrderLock)) {
        u->movement_flags &= static_cast<uint8_t>(~kFlingyMoving);
        if (u->sprite != nullptr) {
            sprite_play_animation(u->sprite, 12, false);
        }
    }
}

void set_speed(CUnit* u, int32_t speed) {
    flingy_set_speed(fl(u), speed);
}

bool step_changes_position(const CUnit* u) {
    return flingy_step_state.next_x != u->position_x || flingy_step_state.next_y != u->position_y;
}

bool request_path(CUnit* u) {
    // The record table is made with the first path of a game: the map's pathing data frees it when it goes.
    if (!ensure_path_records()) {
        return false;
    }
    return unit_path_step(u, u->move_target_x, u->move_target_y);
}

void release_path(CUnit* u) {
    release_path_record(u);
}

void avoid_blocker_and_release(CUnit* u) {
    // The blocker has to be read before the record is released. It stays in the global until
    // `request_path_avoiding` clears it, so a caller that makes no request must clear it itself.
    if (PathRecord* p = path_of(u)) {
        path_also_avoid_unit = unit_from_id(p->blocker);
        release_path(u);
    }
}

bool request_path_avoiding(CUnit* u) {
    const bool ok        = request_path(u);
    // Cleared whether or not a path was found, or the next unit's search would avoid this blocker
    // as well.
    path_also_avoid_unit = nullptr;
    return ok;
}

// --- the states ----------------------------------------------------------------------------------------

Next move_start(CUnit* u) {
    // The cached free rectangle belongs to an earlier position, and the unit may have been placed
    // somewhere else since.
    u->contour_bounds[0] = u->contour_bounds[1] = u->contour_bounds[2] = u->contour_bounds[3] = 0;
    const bool ground = u->sprite == nullptr || u->sprite->elevation < kGroundElevationBelow;
    u->path_flags     = static_cast<uint8_t>((u->path_flags & ~(kPathGroundLayer | kPathEscaping)) |
                                         (ground ? kPathGroundLayer : 0));
    // The order of these tests is the priority: an animation hold comes before death, death before
    // being inside a building, and that before being hidden. Only then do the movement abilities
    // count.
    if (!is_subunit(u) && (u->status & kUnitAnimationHold)) {
        u->movement_state = kMoveScriptBusy;
    } else if (unit_is_dead(u)) {
        u->movement_state = kMoveDormant;
    } else if (u->status & kUnitInBuilding) {
        u->movement_state = kMoveInBunker;
    } else if (hidden(u)) {
        // A hidden unit with movement left over is stopped and takes one last step, so that it
        // does not carry old speed into its next appearance.
        if (moving(u) || !at_target(u)) {
            unit_stop_here(u);
            plan(u);
            unit_commit_move_step(u);
        }
        u->movement_state = kMoveHidden;
    } else if (!(u->status & kUnitBurrowed) && (u->status & (kUnitCanTurn | kUnitCanMove))) {
        if (u->status & kUnitCanMove) {
            u->movement_state = (u->path_flags & kPathGroundLayer) ? kMoveDirect : kMoveFlyer;
        } else {
            u->movement_state = is_subunit(u) ? kMoveSubunit : kMoveTurnOnly;
        }
    } else if ((u->path_flags & kPathGroundLayer) && (moving(u) || !at_target(u))) {
        u->movement_state = kMoveSettle;
    } else {
        u->movement_state = kMoveDormant;
    }
    return kContinue;
}

Next move_subunit(CUnit* u) {
    unit_moved_tile  = false;
    // A subunit does not travel by itself, so its target is kept at its own sprite.
    u->move_target_x = u->sprite->x;
    u->move_target_y = u->sprite->y;
    if (direction_difference(u->velocity_direction_2, u->facing) <= 10) {
        u->movement_flags &= static_cast<uint8_t>(~kFlingyTurning);
    }
    if (u->status & kUnitTurretFollows) {
        update_moving_flag(u);
    } else {
        steer(u);
        update_moving_flag(u);
        turn(u);
    }
    return kEnd;
}

Next move_turn_only(CUnit* u, bool clear_tile) {
    if (clear_tile) {
        unit_moved_tile = false;
    }
    steer(u);
    update_moving_flag(u);
    turn(u);
    return kEnd;
}

Next move_flyer(CUnit* u) {
    if (!at_target(u)) {
        int32_t x = u->move_target_x;
        int32_t y = u->move_target_y;
        clamp_to_map_for_type(u->unit_type, &x, &y);
        if (x != u->move_target_x || y != u->move_target_y) {
            // The target itself is pulled into the map, not only the step, so the flyer can
            // arrive; the flag records that the point asked for was not reachable.
            flingy_set_move_target(fl(u), x, y);
            u->status |= kUnitMoveGaveUp;
        }
    }
    plan(u);
    FlingyStepState& s = flingy_step_state;
    RepulseStep      r{s.next_exact_x, s.next_exact_y, s.next_x, s.next_y};
    // The push changes the planned position before anything is committed. It can carry the unit
    // over the map edge, hence the second clamp.
    const bool       pushed = repulse_push(u, &r);
    int32_t          x      = r.x;
    int32_t          y      = r.y;
    clamp_to_map_for_type(u->unit_type, &x, &y);
    if (x != r.x || y != r.y) {
        // After a clamp the exact position is rebuilt in 1/256 pixel, so that it and the pixel
        // position name the same place.
        r.exact_x = x * 256;
        r.exact_y = y * 256;
    }
    s.next_x       = x;
    s.next_y       = y;
    s.next_exact_x = r.exact_x;
    s.next_exact_y = r.exact_y;
    unit_commit_move_step(u);
    // The cell is updated after the commit because it has to follow the position the unit really
    // took.
    repulse_update_cell(u, pushed, RepulseStep{s.next_exact_x, s.next_exact_y, s.next_x, s.next_y});
    return kEnd;
}

Next move_direct(CUnit* u) {
    // Sampled before any step: a unit that reaches its target during this frame is still treated
    // as travelling below.
    const bool here = at_target(u);
    if (here) {
        u->path_collision_interval = 0;
    } else {
        count_down(u);
    }
    bool stepped = false;
    if (braking(u)) {
        plan(u);
        stepped = unit_commit_or_halt_step(u);
    } else if (here) {
        if (moving(u)) {
            plan(u);
            // The unit stands at its target but has another waypoint to look at, so it plans steps
            // only to turn that way.
            stepped = unit_commit_or_halt_step(u);
        } else if (u->next_target_waypoint_x != u->sprite->x || u->next_target_waypoint_y != u->sprite->y) {
            const uint8_t d = direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                                 u->next_target_waypoint_y);
            if (d != u->facing || d != u->velocity_direction) {
                plan(u);
                unit_commit_or_halt_step(u);
                // Turning counts as a step whatever the commit returned; otherwise the unit would
                // go to rest before it had finished turning.
                stepped = true;
            }
        }
    }
    if (overlap_check_asked(u)) {
        u->movement_state = kMoveCheckOverlap;
        return kEnd;
    }
    if (!here && !braking(u)) {
        u->movement_state = kMoveRequestPath;
        return kContinue;
    }
    if (stepped) {
        return kEnd;
    }
    set_speed(u, 0);
    flingy_set_target_waypoint(fl(u), u->sprite->x, u->sprite->y);
    u->movement_state = kMoveAtRest;
    return kEnd;
}

Next move_at_rest(CUnit* u) {
    // A resting unit costs only these comparisons per frame. A new target, a new waypoint or an
    // overlap request wakes it in the same frame.
    if (!overlap_check_asked(u) && at_target(u) && u->next_target_waypoint_x == u->sprite->x &&
        u->next_target_waypoint_y == u->sprite->y) {
        return kEnd;
    }
    u->movement_state = kMoveDirect;
    return kContinue;
}

Next move_arrived(CUnit* u) {
    release_path(u);
    if (u->next_waypoint_x != u->move_target_x || u->next_waypoint_y != u->move_target_y) {
        flingy_set_next_waypoint(fl(u), u->move_target_x, u->move_target_y);
    }
    // Where a ground unit comes to a stop, it is checked for overlap. Units outside ground
    // collision and units still braking skip that.
    u->movement_state = (!(u->status & kUnitGroundCollision) || braking(u)) ? kMoveDirect : kMoveCheckOverlap;
    return kContinue;
}

Next move_check_overlap(CUnit* u) {
    // Cleared before the attempt because `start_overlap_escape` sets it again when it wants
    // another try. A unit at its target then passes through `move_direct`, which ends the frame,
    // so the retry comes later and does not loop within the frame.
    u->status &= ~kUnitOverlapCheck;
    if (start_overlap_escape(u)) {
        u->path_flags |= kPathEscaping;
        u->movement_state = kMoveEscape;
        return kEnd;
    }
    u->path_flags &= static_cast<uint8_t>(~(kPathEscaping | kPathEscapeCancelled));
    u->movement_state = (at_target(u) || braking(u)) ? kMoveDirect : kMoveNoPath;
    return kContinue;
}

Next move_escape(CUnit* u) {
    PathRecord* p = path_of(u);
    if (p == nullptr) {
        u->movement_state = kMoveCheckOverlap;
        return kContinue;
    }
    // A cancelled escape drops its straight path and asks for a new overlap check, since the unit
    // may have stopped halfway out.
    if (u->path_flags & kPathEscapeCancelled) {
        u->status |= kUnitOverlapCheck;
        u->path_flags &= static_cast<uint8_t>(~kPathEscapeCancelled);
        release_path(u);
        u->movement_state = kMoveDirect;
        return kContinue;
    }
    if (p->repath || u->next_waypoint_x != p->destination_x || u->next_waypoint_y != p->destination_y) {
        flingy_set_next_waypoint(fl(u), p->destination_x, p->destination_y);
    }
    if (escape_step(u)) {
        release_path(u);
        // The spot reached may cover other units, so they are told to check themselves, and this
        // unit is checked once more too.
        flag_units_under(u);
        u->status |= kUnitOverlapCheck;
        u->movement_state = kMoveCheckOverlap;
    }
    return kEnd;
}

Next move_settle(CUnit* u) {
    if (!at_target(u) || moving(u)) {
        plan(u);
        unit_commit_or_halt_step(u);
        return kEnd;
    }
    u->movement_state = kMoveDormant;
    return kContinue;
}

Next move_path_failed(CUnit* u) {
    // `move_retry_path` counts from here to 20 before it asks again, so a failed search is
    // repeated after about ten frames and not every frame.
    u->path_collision_interval = 10;
    if (moving(u) && !(u->status & kUnitOrderLock)) {
        u->movement_flags &= static_cast<uint8_t>(~kFlingyMoving);
        if (u->sprite != nullptr) {
            sprite_play_animation(u->sprite, 12, false);
        }
    }
    u->movement_state = kMoveRetryPath;
    return kEnd;
}

Next move_retry_path(CUnit* u) {
    if (at_target(u) || braking(u)) {
        u->movement_state = kMoveArrived;
        return kContinue;
    }
    if (overlap_check_asked(u)) {
        release_path(u);
        u->movement_state = kMoveCheckOverlap;
        return kContinue;
    }
    if (path_of(u) != nullptr && path_of(u)->repath) {
        u->movement_state = kMoveTargetChanged;
        return kContinue;
    }
    if (u->path_collision_interval < 20) {
        ++u->path_collision_interval;
        return kEnd;
    }
    // A second failure ends the journey: the unit gives up where it stands.
    if (!request_path(u)) {
        unit_stop_here(u);
        u->movement_state = kMoveArrived;
        return kEnd;
    }
    u->movement_state = kMoveFollowPath;
    return kContinue;
}

Next move_request_path(CUnit* u) {
    if (!request_path(u)) {
        u->movement_state = kMovePathFailed;
        return kEnd;
    }
    if (u->user_action_flags & kStartDelayAsked) {
        // The request is used up here, so only the first path after an order is delayed. The
        // remainder by 3 gives 0, 1 or 2 frames, which keeps a group from setting off in step.
        u->user_action_flags &= static_cast<uint8_t>(~kStartDelayAsked);
        if (u->movement_type == kMovementScriptSpeed) {
            set_path_delay(u, game_random(kRandomMoveDelay) % 3);
            u->movement_state = kMoveStartDelay;
            return kContinue;
        }
    }
    u->movement_state = kMoveFollowPath;
    return kContinue;
}

Next move_start_delay(CUnit* u) {
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    if (path_of(u)->delay > 0) {
        --path_of(u)->delay;
        return kEnd;
    }
    u->movement_state = kMoveFollowPath;
    return kContinue;
}

Next move_repath_around(CUnit* u) {
    avoid_blocker_and_release(u);
    if (at_target(u) || braking(u)) {
        // No path request follows on this way out, so the unit to avoid has to be cleared here.
        path_also_avoid_unit = nullptr;
        u->movement_state    = kMoveArrived;
        return kContinue;
    }
    if (request_path_avoiding(u)) {
        u->movement_state = kMoveTurnToPath;
        return kEnd;
    }
    u->movement_state = kMovePathFailed;
    return kContinue;
}

Next move_turn_to_path(CUnit* u) {
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    if (at_target(u) || braking(u)) {
        u->movement_state = kMoveArrived;
        return kContinue;
    }
    // The unit turns on the spot until it faces the waypoint exactly, and only then follows the
    // path.
    if (u->velocity_direction != direction_to_waypoint(u)) {
        plan(u);
        turn(u);
        return kEnd;
    }
    u->movement_state = path_of(u)->repath ? kMoveTargetChanged : kMoveFollowPath;
    return kContinue;
}

Next move_target_changed(CUnit* u) {
    if (PathRecord* p = path_of(u)) {
        // Cleared before the interrupt check, which would otherwise answer the same flag by asking
        // for a changed target again and again within the frame.
        p->repath = 0;
    }
    if (!unit_check_move_interrupt(u)) {
        release_path(u);
        u->movement_state = kMoveNewPath;
    }
    return kContinue;
}

Next move_no_path(CUnit* u) {
    u->movement_state = request_path(u) ? kMoveFollowPath : kMovePathFailed;
    return kEnd;
}

Next move_new_path(CUnit* u) {
    avoid_blocker_and_release(u);
    u->movement_state = request_path_avoiding(u) ? kMoveFollowPath : kMovePathFailed;
    return kContinue;
}

Next move_path_through_movers(CUnit* u) {
    release_path(u);
    // The target is saved because it is put back when the request fails or gives up, so that the
    // following repath aims at the original goal.
    const int32_t x    = u->move_target_x;
    const int32_t y    = u->move_target_y;
    CUnit* const  unit = u->move_target_unit;
    // The flag is global and raised for this one search only; left set, it would change the paths
    // of other units.
    path_movers_block  = true;
    const bool ok      = request_path(u);
    path_movers_block  = false;
    if (!ok || (u->status & kUnitMoveGaveUp)) {
        u->move_target_x    = x;
        u->move_target_y    = y;
        u->move_target_unit = unit;
        u->movement_state   = kMoveRepathAround;
        return kEnd;
    }
    u->movement_state = kMoveTurnToPath;
    return kContinue;
}

void record_blocker(CUnit* u, CUnit* blocker, int32_t speed) {
    PathRecord* p  = path_of(u);
    // The blocker is kept as an id, not a pointer, and is looked up anew each frame, because it
    // may be gone by then.
    p->blocker     = unit_to_id(blocker);
    p->saved_speed = speed;
}

Next move_follow_path(CUnit* u) {
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    // Called on every followed frame, not only at the start; without a record afterwards the code
    // below has nothing to work with.
    if (!request_path(u) || path_of(u) == nullptr) {
        u->movement_state = kMoveNoPath;
        return kContinue;
    }
    // Taken before `plan`, which can change the speed. It goes into the record as the speed to
    // resume with after a blockade.
    const int32_t keep = u->movement_type == kMovementBraking ? u->current_speed : u->current_speed_2;
    plan(u);
    FlingyStepState& s       = flingy_step_state;
    CUnit*           blocker = unit_obstacle_at_step(u);
    const bool       terrain = terrain_blocks_step(u);
    if (blocker != nullptr) {
        if (terrain || (u->speed_x < 32 && u->speed_y < 32) || s.step_length < u->current_speed) {
            record_blocker(u, blocker, keep);
            u->movement_state = kMoveBlocked;
            return kContinue;
        }
        // A fast unit may still have room for a shorter step, so half and then a quarter of the
        // velocity are tried. With `speed_x` 1024 these are 512 and 256 in 1/256 pixel, or 2
        // pixels and 1. Terrain needs no new test, since the full step was already clear of it.
        const FlingyStepState planned = s;
        bool                  clear   = false;
        for (int part = 2; part <= 4 && !clear; part += 2) {
            s.next_exact_x = u->halt_x + u->speed_x / part;
            s.next_exact_y = u->halt_y + u->speed_y / part;
            s.next_x       = normalise_coordinate(s.next_exact_x >> 8);
            s.next_y       = normalise_coordinate(s.next_exact_y >> 8);
            clear          = unit_obstacle_at_step(u) == nullptr;
        }
        if (!clear) {
            // The shortened attempts overwrote the shared step, so the full plan is put back
            // before leaving.
            s = planned;
            record_blocker(u, blocker, keep);
            u->movement_state = kMoveBlocked;
            return kContinue;
        }
    } else if (terrain) {
        path_of(u)->saved_speed = keep;
        u->movement_state       = kMoveTerrainBlocked;
        return kContinue;
    }
    // A step too short to change the pixel position does not count as free movement, so the
    // blocked count stays.
    if (step_changes_position(u)) {
        count_down(u);
    }
    unit_commit_move_step(u);
    if (at_target(u)) {
        u->movement_state = kMoveArrived;
    } else if (path_delay_tick(u)) {
        set_path_delay(u, 30);
        u->movement_state = kMoveCheckCrowd;
    }
    return kEnd;
}

Next move_check_crowd(CUnit* u) {
    if (!unit_check_move_interrupt(u)) {
        u->movement_state = kMoveCrowded;
    }
    return kContinue;
}

// The blocker's heading points away from the unit, in quarter turns.
bool unit_not_heading_away(const CUnit* u, const CUnit* b) {
    // Rounds a direction to the nearest quarter turn: 40 becomes 64, and 230 wraps round to 0.
    auto          quarter    = [](uint8_t d) { return static_cast<uint8_t>(((d + 32) & 0xff) / 64 * 64); };
    const uint8_t to_blocker = direction_to_point(u->sprite->x, u->sprite->y, b->sprite->x, b->sprite->y);
    // Rounded headings differ by 0, 64 or 128, so this holds only when the blocker faces the
    // opposite way, towards the unit. One crossing sideways does not count.
    return direction_difference(quarter(to_blocker), quarter(b->velocity_direction)) > 64;
}

enum Side { kRight, kLeft, kBelow, kAbove };

struct Box {
    int32_t left, top, right, bottom;
};

Box box_of(const CUnit* u) {
    const UnitBounds& b = units_dat.bounds[u->unit_type];
    return {u->sprite->x - b.left, u->sprite->y - b.up, u->sprite->x + b.right, u->sprite->y + b.down};
}

// The side of the blocker on which the unit lies.
Side side_of_obstacle(const CUnit* u, const CUnit* blocker) {
    const Box a = box_of(u);
    const Box b = box_of(blocker);
    // The horizontal sides are tested first, so a unit standing diagonally off a corner counts as
    // right or left, not as above or below.
    if (b.right < a.left) {
        return kRight;
    }
    if (b.left > a.right) {
        return kLeft;
    }
    if (b.bottom < a.top) {
        return kBelow;
    }
    if (b.top > a.bottom) {
        return kAbove;
    }
    // The boxes overlap, so the side with the shallowest overlap decides. With depths right 5,
    // left 20, top 12 and bottom 9 the answer is `kRight`. On a tie between right and left, left
    // wins.
    const int32_t right  = b.right - a.left;
    const int32_t left   = a.right - b.left;
    const int32_t top    = a.bottom - b.top;
    const int32_t bottom = b.bottom - a.top;
    Side          side   = right < left ? kRight : kLeft;
    int32_t       least  = right < left ? right : left;
    if (top < least) {
        side  = kAbove;
        least = top;
    }
    if (bottom < least) {
        side = kBelow;
    }
    return side;
}

bool heading_away_from_side(const CUnit* b, Side side) {
    // Directions run clockwise with 0 up, 64 right, 128 down and 192 left. Each case takes the
    // half circle leading away from the unit, including both headings that run along the side.
    const uint8_t h = b->velocity_direction;
    switch (side) {
        case kBelow:
            return h < 65 || h > 191;
        case kLeft:
            return h <= 128;
        case kAbove:
            return h >= 64 && h <= 192;
        case kRight:
            return h >= 128 || h == 0;
    }
    return false;
}

bool blocker_would_cover(const CUnit* u, const CUnit* b, int32_t x, int32_t y) {
    // Tests the blocker where it is going, not where it is now: if its own target covers the
    // point, waiting for it to leave is useless.
    return point_overlaps_box_at(b, b->move_target_x, b->move_target_y, u->unit_type, x, y);
}

}  // namespace

int blocked_move_decision(CUnit* u, CUnit* b) {
    // The result steers `move_blocked`: 1 arrived at the target unit, 2 give up, 3 new path, 4
    // path with movers as obstacles, 5 stop and path around, 6 wait, 7 slide along the blocker. An
    // oncoming blocker gives 4, because two units waiting for each other would both stand still.
    const int away_or_wait = unit_not_heading_away(u, b) ? 4 : 6;
    if (u->move_target_unit != nullptr && u->move_target_unit->sprite != nullptr &&
        unit_box_distance(u, u->move_target_unit) == 0) {
        return 1;
    }
    if (point_overlaps_unit_box(b, u->unit_type, u->move_target_x, u->move_target_y)) {
        // A blocker on the target that has been stuck for 30 frames, or is itself going to end
        // there, will not clear it. The unit then gives up, unless it follows a target unit and
        // can look for another way to it.
        if (b->path_collision_interval >= 30 ||
            blocker_would_cover(u, b, u->move_target_x, u->move_target_y)) {
            return u->move_target_unit != nullptr ? 3 : 2;
        }
        return away_or_wait;
    }
    // The same reasoning for the next waypoint. A waypoint can be replaced, so the answer is a new
    // path and not giving up.
    if (point_overlaps_unit_box(b, u->unit_type, u->next_waypoint_x, u->next_waypoint_y)) {
        if (b->path_collision_interval < 30 &&
            !blocker_would_cover(u, b, u->next_waypoint_x, u->next_waypoint_y)) {
            return away_or_wait;
        }
        return 3;
    }
    // Only a blocker on the move goes away: a standing one (a building above all) keeps its heading for
    // ever, and waiting for it would hold the unit at its side.
    if (moving(b) && heading_away_from_side(b, side_of_obstacle(u, b))) {
        return 6;
    }
    // A blocker stuck for more than two frames is treated as waiting whatever state it is in, so
    // it is slid around instead of waited for.
    const int state = b->path_collision_interval > 2 ? static_cast<int>(kMoveWaitBlocker) : b->movement_state;
    if (at_target(b) || !moving(b) || state == kMoveWaitBlocker) {
        return obstacle_slide_direction(u, b) != -1 ? 7 : 5;
    }
    if (state == kMoveFollowPath || state == kMoveCheckCrowd) {
        return 6;
    }
    return 4;
}

namespace {

Next move_blocked(CUnit* u) {
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    count_up(u);
    CUnit* b = unit_from_id(path_of(u)->blocker);
    // The blocker may have died, hidden, lifted off or stopped being an obstacle since it was
    // recorded. The path is then simply followed again.
    if (b == nullptr || b->sprite == nullptr || hidden(b) || !unit_on_ground_layer(b) ||
        (b->status & kUnitNeverObstacle) || b == u || !unit_blocks_unit(b, u)) {
        u->movement_state = kMoveFollowPath;
        return kEnd;
    }
    const int decision = blocked_move_decision(u, b);
    // Decisions 3 to 5 all cost a new path search. While the present path is at most 6 frames old
    // they are put off, and the state stays the same so that the decision is made afresh next
    // frame.
    if (game_frame_count() - path_of(u)->frame <= 6 && decision >= 3 && decision <= 5) {
        if (u->path_collision_interval >= 3) {
            stop_animation(u);
        }
        return kEnd;
    }
    switch (decision) {
        case 1:
            unit_stop_here(u);
            // `unit_stop_here` marks the move as given up, but touching the target unit is a
            // success, so the mark is removed after the call.
            u->status &= ~kUnitMoveGaveUp;
            u->movement_state = kMoveArrived;
            break;
        case 2:
            unit_stop_here(u);
            u->movement_state = kMoveArrived;
            break;
        case 3:
            u->movement_state = kMoveNewPath;
            break;
        case 4:
            u->movement_state = kMovePathThroughMovers;
            break;
        case 5:
            set_speed(u, 0);
            u->movement_state = kMoveRepathAround;
            break;
        case 6:
            u->movement_state = kMoveWaitBlocker;
            break;
        default:
            // Decision 7 is made only when a slide direction was found, and nothing has moved
            // since, so the cast does not meet -1 here.
            path_of(u)->slide_direction = static_cast<uint8_t>(obstacle_slide_direction(u, b));
            u->movement_state           = kMoveSlidePrepare;
            break;
    }
    return kEnd;
}

Next move_wait_blocker(CUnit* u) {
    count_up(u);
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    // The speed is set to 0 while waiting, so the saved one is restored first; otherwise the
    // planned step would not show whether the way is clear.
    set_speed(u, path_of(u)->saved_speed);
    plan(u);
    if (unit_obstacle_at_step_any(u) != nullptr) {
        stop_animation(u);
        set_speed(u, 0);
        if (u->velocity_direction != direction_to_waypoint(u)) {
            turn(u);
        }
        // After 25 blocked frames a random draw picks one of two ways out, so that units stuck on
        // each other need not keep making the same choice.
        if (u->path_collision_interval >= 25) {
            if (game_random(kRandomMoveDelay) < 16383) {
                u->movement_state = kMoveSlideBlocked;
            } else {
                set_speed(u, 0);
                u->movement_state = kMovePathThroughMovers;
            }
        }
    } else if (terrain_blocks_step(u)) {
        u->movement_state = kMoveNewPath;
    } else {
        unit_commit_move_step(u);
        u->movement_state = kMoveFollowPath;
    }
    return kEnd;
}

Next move_slide_prepare(CUnit* u) {
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    PathRecord* p = path_of(u);
    if (u->movement_type == kMovementBraking) {
        // Braking units enter the slide slower, but this does not take them below 256, one pixel
        // per frame: 1000 becomes 500, 400 becomes 256, and 200 stays.
        if (p->saved_speed > 511) {
            p->saved_speed /= 2;
        } else if (p->saved_speed > 256) {
            p->saved_speed = 256;
        }
    }
    u->current_speed   = p->saved_speed;
    u->current_speed_2 = p->saved_speed;
    // The velocity is recomputed from this heading and the speeds above, so all three have to be
    // set first.
    u->facing_2        = u->velocity_direction;
    flingy_recompute_velocity(fl(u));
    u->movement_state = kMoveSlide;
    return kContinue;
}

struct Motion {
    int32_t speed;
    uint8_t heading;
    uint8_t velocity_heading;
    int32_t vx, vy;
};

// The probing steps of `move_slide` overwrite speed, heading and velocity. This copy lets the unit
// leave the slide with its own motion.
Motion remember(const CUnit* u) {
    return {u->current_speed, u->velocity_direction, u->facing_2, u->speed_x, u->speed_y};
}

void put_back(CUnit* u, const Motion& m) {
    u->current_speed      = m.speed;
    u->velocity_direction = m.heading;
    u->facing_2           = m.velocity_heading;
    u->speed_x            = m.vx;
    u->speed_y            = m.vy;
}

bool blocked_any(CUnit* u) {
    return unit_obstacle_at_step_any(u) != nullptr || terrain_blocks_step(u);
}

Next move_slide(CUnit* u) {
    count_up(u);
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    PathRecord*   p     = path_of(u);
    const uint8_t slide = p->slide_direction;
    CUnit* const  from  = unit_from_id(p->blocker);
    u->movement_flags |= kFlingyTurning;
    u->velocity_direction_2 = slide;
    steer(u);
    turn(u);
    if (u->movement_type == kMovementScriptSpeed) {
        set_speed(u, u->top_speed);
    } else {
        flingy_update_speed(fl(u));
    }
    const Motion m    = remember(u);
    int32_t      left = m.speed;
    while (left > 0) {
        // The frame's movement is cut into pieces of at most 256, one pixel: a speed of 600 gives
        // 256, 256 and 88. The unit can thus turn off at the first gap instead of sliding past it.
        const int32_t piece = left < 256 ? left : 256;
        left -= piece;
        flingy_step_with_velocity(fl(u), slide, piece);
        if (blocked_any(u)) {
            put_back(u, m);
            u->movement_state = kMoveSlideBlocked;
            return kEnd;
        }
        unit_commit_move_step(u);
        // After each piece a full step towards the waypoint is probed but not committed. The slide
        // goes on only while the same blocker is in the way.
        flingy_step_with_velocity(fl(u), direction_to_waypoint(u), m.speed);
        if (unit_obstacle_at_step_any(u) != from) {
            break;
        }
    }
    put_back(u, m);
    flingy_step_with_velocity(fl(u), direction_to_waypoint(u), m.speed);
    // Another obstacle is in the way, or the same one still is, so the state is kept and the slide
    // continues next frame.
    if (unit_obstacle_at_step_any(u) != nullptr) {
        return kEnd;
    }
    u->movement_flags |= kFlingyTurning;
    // A path older than 150 frames is not resumed: the unit has spent too long on it and asks for
    // a new one.
    u->movement_state = game_frame_count() - p->frame < 150 ? kMoveFollowPath : kMoveRepathAround;
    return kEnd;
}

Next move_slide_blocked(CUnit* u) {
    count_up(u);
    if (at_target(u) || braking(u)) {
        u->movement_state = kMoveArrived;
        return kEnd;
    }
    set_speed(u, 0);
    release_path(u);
    u->movement_state = kMoveRepathAround;
    return kContinue;
}

Next move_terrain_blocked(CUnit* u) {
    count_up(u);
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    set_speed(u, path_of(u)->saved_speed);
    plan(u);
    if (blocked_any(u)) {
        stop_animation(u);
        // The slide direction is derived from the heading, so the unit first has to face the
        // waypoint. Until then it turns on the spot.
        if (u->velocity_direction == direction_to_waypoint(u)) {
            const int d                 = terrain_slide_direction(u);
            path_of(u)->slide_direction = static_cast<uint8_t>(d < 0 ? kNoSide : d);
            u->movement_state           = kMoveTerrainSlide;
        } else {
            turn(u);
        }
        return kEnd;
    }
    unit_commit_move_step(u);
    u->movement_flags |= kFlingyTurning;
    u->movement_state = kMoveFollowPath;
    return kEnd;
}

Next move_terrain_slide(CUnit* u) {
    count_up(u);
    if (unit_check_move_interrupt(u)) {
        return kContinue;
    }
    PathRecord*   p     = path_of(u);
    const uint8_t slide = p->slide_direction;
    flingy_step_with_velocity(fl(u), slide, u->current_speed);
    u->velocity_direction_2 = slide;
    // The signed cast picks the shorter way round: from 250 to 10 the difference is +16, not -240.
    // It is then limited to the turn rate.
    u->velocity_direction   = static_cast<uint8_t>(
        u->velocity_direction +
        std::clamp<int>(static_cast<int8_t>(static_cast<uint8_t>(slide - u->velocity_direction)),
                        -u->turn_rate, u->turn_rate));
    // `kNoSide` was passed to the step above as if it were a direction, so it has to be caught
    // before the commit.
    if (slide == kNoSide || blocked_any(u)) {
        u->movement_state = kMoveSlideBlocked;
        return kEnd;
    }
    unit_commit_move_step(u);
    // Probes a step towards the waypoint at the speed from before the blockade. While terrain
    // still stops it, the unit stays in this state and slides on.
    flingy_step_with_velocity(fl(u), direction_to_waypoint(u), p->saved_speed);
    if (!terrain_blocks_step(u)) {
        u->movement_flags |= kFlingyTurning;
        u->movement_state = kMoveFollowPath;
    }
    return kEnd;
}

Next run_state(CUnit* u) {
    switch (u->movement_state) {
        case kMoveStart:
            return move_start(u);
        case kMoveScriptBusy:
            if (u->status & kUnitAnimationHold) {
                return kEnd;
            }
            u->movement_state = kMoveStart;
            return kContinue;
        case kMoveSubunit:
            return move_subunit(u);
        case kMoveInBunker:
            return move_turn_only(u, true);
        case kMoveTurnOnly:
            return move_turn_only(u, false);
        case kMoveHidden:
            unit_moved_tile = false;
            return kEnd;
        case kMoveFlyer:
            return move_flyer(u);
        case kMoveDirect:
            return move_direct(u);
        case kMoveAtRest:
            return move_at_rest(u);
        case kMoveArrived:
            return move_arrived(u);
        case kMoveCheckOverlap:
            return move_check_overlap(u);
        case kMoveEscape:
            return move_escape(u);
        case kMoveSettle:
            return move_settle(u);
        case kMovePathFailed:
            return move_path_failed(u);
        case kMoveRetryPath:
            return move_retry_path(u);
        case kMoveRequestPath:
            return move_request_path(u);
        case kMoveStartDelay:
            return move_start_delay(u);
        case kMoveRepathAround:
            return move_repath_around(u);
        case kMoveTurnToPath:
            return move_turn_to_path(u);
        case kMoveTargetChanged:
            return move_target_changed(u);
        case kMoveNoPath:
            return move_no_path(u);
        case kMoveNewPath:
            return move_new_path(u);
        case kMovePathThroughMovers:
            return move_path_through_movers(u);
        case kMoveFollowPath:
            return move_follow_path(u);
        case kMoveCheckCrowd:
            return move_check_crowd(u);
        // Leads straight back to the path; the work of the crowd check is the interrupt test made
        // one state earlier.
        case kMoveCrowded:
            u->movement_state = kMoveFollowPath;
            return kContinue;
        case kMoveBlocked:
            return move_blocked(u);
        case kMoveWaitBlocker:
            return move_wait_blocker(u);
        case kMoveSlidePrepare:
            return move_slide_prepare(u);
        case kMoveSlide:
            return move_slide(u);
        case kMoveSlideBlocked:
            return move_slide_blocked(u);
        case kMoveTerrainBlocked:
            return move_terrain_blocked(u);
        case kMoveTerrainSlide:
            return move_terrain_slide(u);
        default:
            return kEnd;  // 2, 8 and anything past the last state
    }
}

}  // namespace

void unit_step_movement(CUnit* u) {
    // Starts out true on vision frames, even if the unit does not move; the states for subunits,
    // bunkers and hidden units clear it again.
    unit_moved_tile = unit_step_state.vision_frame;
    if (u->sprite == nullptr) {
        return;
    }
    // Every chain of continues reaches a state that ends; the bound only keeps a broken record from hanging
    // the frame.
    for (int rounds = 0; rounds < 64 && run_state(u) == kContinue; ++rounds) {
    }
}

bool unit_commit_move_step(CUnit* u) {
    const int32_t x     = u->position_x;
    const int32_t y     = u->position_y;
    const bool    moved = flingy_apply_step(fl(u));
    if (moved) {
        if (finder_unit_registered(u)) {
            // The finder keeps its own record of box edges, so it has to be shifted by the same
            // distance as the unit. Unregistered units have no entry to move.
            finder_move(u, u->position_x - x, u->position_y - y);
        }
        // Tiles are 32 pixels wide: going from x 63 to 64 changes the tile from 1 to 2, while 40
        // to 60 stays in tile 1.
        if ((u->position_x >> 5) != (x >> 5) || (u->position_y >> 5) != (y >> 5)) {
            unit_moved_tile = true;
        }
    }
    return moved;
}

bool unit_commit_or_halt_step(CUnit* u) {
    if (unit_obstacle_at_step(u) != nullptr || terrain_blocks_step(u)) {
        // A refused step still hands over the flags it planned. Speed, target and order movement
        // are then all ended at the sprite's position, so the unit does not push against the
        // obstacle next frame.
        u->movement_flags  = flingy_step_state.result_flags;
        u->current_speed_2 = 0;
        set_speed(u, 0);
        flingy_set_move_target(fl(u), u->sprite->x, u->sprite->y);
        stop_unit(u);
        return false;
    }
    return unit_commit_move_step(u);
}

void unit_stop_here(CUnit* u) {
    set_speed(u, 0);
    stop_unit(u);
    // The sprite's position becomes the target, so `at_target` holds and the following state
    // treats the journey as finished. The start delay is dropped along with it.
    set_move_target_point(u, u->sprite->x, u->sprite->y);
    u->status |= kUnitMoveGaveUp;
    u->user_action_flags &= static_cast<uint8_t>(~kStartDelayAsked);
}

bool unit_check_move_interrupt(CUnit* u) {
    // The range test relies on the order of the state constants: all blocked and sliding states
    // have to lie between these two.
    const bool sliding = u->movement_state >= kMoveBlocked && u->movement_state <= kMoveTerrainSlide;
    // Earlier tests win: arriving or braking comes before an overlap check, and that before a
    // changed target. When the result is true the new state is already set and the caller must
    // return `kContinue`.
    if (at_target(u) || braking(u)) {
        u->movement_state = kMoveArrived;
    } else if (overlap_check_asked(u)) {
        release_path(u);
        u->movement_state = kMoveCheckOverlap;
    } else if (path_of(u) != nullptr && path_of(u)->repath) {
        u->movement_state = sliding ? kMoveRepathAround : kMoveTargetChanged;
    } else if (path_of(u) == nullptr) {
        u->movement_state = sliding ? kMoveRepathAround : kMoveNoPath;
    } else {
        // Reached only with a path record present, so callers may use `path_of` without testing it
        // for null.
        return false;
    }
    return true;
}

void measure_script_speed(CUnit* u) {
    if (u->movement_type != kMovementScriptSpeed || u->sprite == nullptr || u->sprite->primary == nullptr) {
        return;
    }
    CImage* const  image = u->sprite->primary;
    const uint32_t walk  = iscript_animation_offset(image->script.header, kAnimationWalking);
    if (walk == 0) {
        return;
    }
    // A dry run on a copy of the script state: the image itself goes on as it was, and the move steps pass
    // through the unit's speed effects because the unit is the scripts' current unit meanwhile.
    IscriptState state   = image->script;
    state.pc             = walk;
    state.animation      = kAnimationWalking;
    state.wait           = 0;
    CUnit* const before  = iscript_context.unit;
    iscript_context.unit = u;
    int32_t sum          = 0;
    // Averages the move distances over 32 script steps, since a walk animation moves unevenly: a
    // total of 4096 gives a top speed of 128.
    for (int i = 0; i < 32; ++i) {
        int step = 0;
        run_iscript(image, &state, true, &step);
        sum += step;
    }
    iscript_context.unit = before;
    u->top_speed         = sum / 32;
}

void unit_refresh_speed(CUnit* u) {
    const int flingy = units_dat.flingy[u->unit_type];
    // Such units take their speed from their animation script, so the table values for speed,
    // acceleration and turning are left unset.
    if (flingy_dat.movement_control[flingy] > 1) {
        measure_script_speed(u);
        return;
    }
    u->top_speed    = unit_top_speed(u);
    u->acceleration = static_cast<uint16_t>(unit_acceleration(u));
    u->turn_rate    = unit_turn_rate(u);
}

void request_repath(CUnit* u) {
    if (u != nullptr && u->path != nullptr) {
        // Only leaves a mark; the unit reacts when its own movement state next looks at the
        // record.
        u->path->repath = 1;
    }
}

int obstacle_slide_direction(CUnit* u, CUnit* b) {
    if (hidden(b) || b->sprite == nullptr) {
        return -1;
    }
    const uint8_t m = direction_to_waypoint(u);
    // A unit still moving 80 or more directions away from its waypoint would slide the wrong way,
    // so it gets no side.
    if (direction_difference(u->facing_2, m) >= 80) {
        return -1;
    }
    // The blocker's box around its sprite: the edges the finder keeps for it.
    const Box         bb       = box_of(b);
    const int32_t     edges[4] = {bb.left, bb.right, bb.top, bb.bottom};
    const UnitBounds& e        = units_dat.bounds[u->unit_type];
    // These are sprite positions at which the unit's box just clears the blocker's. With the
    // blocker's right edge at 120 and `e.left` 8, `right_x` is 129 and the unit's left edge 121.
    const int32_t     right_x  = edges[1] + e.left + 1;
    const int32_t     left_x   = edges[0] - e.right - 1;
    const int32_t     top_y    = edges[2] - e.down - 1;
    const int32_t     low_y    = edges[3] + e.up + 1;
    struct Try {
        int32_t x, y;
        int     dir;
    };
    // Quarter of the circle towards the waypoint: 0 up to right, 1 right to down, 2 down to left,
    // 3 left to up.
    const int q = m / 64;
    Try       first{};
    Try       second{};
    // A slide makes sense only if the waypoint lies beyond the blocker: from its right side the
    // unit must be heading left, quarter 2 or 3. The corner nearer the heading is tried first, so
    // heading left and up tries the top corner before the bottom one.
    switch (side_of_obstacle(u, b)) {
        case kRight:
            if (q == 3) {
                first = {right_x, top_y, 0}, second = {right_x, low_y, 128};
            } else if (q == 2) {
                first = {right_x, low_y, 128}, second = {right_x, top_y, 0};
            } else {
                return -1;
            }
            break;
        case kLeft:
            if (q == 0) {
                first = {left_x, top_y, 0}, second = {left_x, low_y, 128};
            } else if (q == 1) {
                first = {left_x, low_y, 128}, second = {left_x, top_y, 0};
            } else {
                return -1;
            }
            break;
        case kBelow:
            if (q == 0) {
                first = {right_x, low_y, 64}, second = {left_x, low_y, 192};
            } else if (q == 3) {
                first = {left_x, low_y, 192}, second = {right_x, low_y, 64};
            } else {
                return -1;
            }
            break;
        case kAbove:
            if (q == 1) {
                first = {right_x, top_y, 64}, second = {left_x, top_y, 192};
            } else if (q == 2) {
                first = {left_x, top_y, 192}, second = {right_x, top_y, 64};
            } else {
                return -1;
            }
            break;
    }
    for (const Try& t : {first, second}) {
        // Only the corner position is tested, for units and terrain alike; obstacles on the way
        // there are found by `move_slide` itself.
        if (unit_obstacle_at(u, t.x, t.y) == nullptr) {
            return t.dir;
        }
    }
    return -1;
}

int terrain_slide_direction(CUnit* u) {
    const FlingyStepState& s = flingy_step_state;
    const int32_t          x = u->sprite->x;
    const int32_t          y = u->sprite->y;
    // True when the vertical part of the step is what hits terrain: there is no horizontal part,
    // or that part alone would pass. The unit then slides right or left, otherwise up or down.
    const bool    vertical   = s.next_x == x || (s.next_y != y && !terrain_blocks_offset(u, s.next_x - x, 0));
    const uint8_t h          = u->facing_2;
    if (vertical) {
        if (s.next_y < y) {
            // The heading picks the nearer side: moving up with heading 40 slides right (64), with
            // 220 left (192). A heading that does not match the step gives -1, which the caller
            // stores as `kNoSide`.
            return h < 64 ? 64 : h >= 192 ? 192 : -1;
        }
        return h >= 64 && h < 128 ? 64 : h >= 128 && h < 192 ? 192 : -1;
    }
    if (s.next_x > x) {
        return h < 64 ? 0 : h < 128 ? 128 : -1;
    }
    return h >= 192 ? 0 : h >= 128 ? 128 : -1;
}
