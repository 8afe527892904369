// The unit movement state machine: once a frame each unit on the map chooses how it moves (subunit, inside
// a bunker, hidden, flyer, ground unit), follows its path through the flingy motion step and reacts when the
// next step would run into a unit or into terrain. Orders only set the move target; this code carries it out.
#pragma once

#include <cstdint>

struct CUnit;

// The states of `movement_state`; 0 chooses the strategy again.
enum : uint8_t {
    kMoveStart             = 0,
    kMoveScriptBusy        = 1,
    kMoveDormant           = 2,
    kMoveSubunit           = 3,
    kMoveInBunker          = 4,
    kMoveTurnOnly          = 5,
    kMoveHidden            = 6,
    kMoveFlyer             = 7,
    kMoveDirect            = 9,
    kMoveAtRest            = 10,
    kMoveArrived           = 11,
    kMoveCheckOverlap      = 12,
    kMoveEscape            = 13,
    kMoveSettle            = 14,
    kMovePathFailed        = 15,
    kMoveRetryPath         = 16,
    kMoveRequestPath       = 17,
    kMoveStartDelay        = 18,
    kMoveRepathAround      = 19,
    kMoveTurnToPath        = 20,
    kMoveTargetChanged     = 21,
    kMoveNoPath            = 22,
    kMoveNewPath           = 23,
    kMovePathThroughMovers = 24,
    kMoveFollowPath        = 25,
    kMoveCheckCrowd        = 26,
    kMoveCrowded           = 27,
    kMoveBlocked           = 28,
    kMoveWaitBlocker       = 29,
    kMoveSlidePrepare      = 31,
    kMoveSlide             = 32,
    kMoveSlideBlocked      = 33,
    kMoveTerrainBlocked    = 34,
    kMoveTerrainSlide      = 35,
};

inline constexpr uint8_t kRandomMoveDelay = 51;  // synced random caller of start delays and waits

// unit_moved_tile: the last stepped unit entered another 32-pixel tile (or the frame refreshes every
// unit's sight); the unit step refreshes the unit's vision when it is set.
extern bool unit_moved_tile;

// unit_step_movement: one frame of the unit's movement state machine.
void unit_step_movement(CUnit* unit);

// unit_commit_move_step: applies the planned flingy step, moves the finder entry along and notes a change of
// tile; true when the position changed.
bool unit_commit_move_step(CUnit* unit);
// unit_commit_or_halt_step: halts where the unit stands when the planned step is blocked, else commits it.
bool unit_commit_or_halt_step(CUnit* unit);
// unit_stop_here: the unit stops on the spot and notes that its move gave up short of the target.
void unit_stop_here(CUnit* unit);
// unit_check_move_interrupt: the test every moving state makes first; true after it switched the state.
bool unit_check_move_interrupt(CUnit* unit);

/*
==========
blocked_move_decision

What a unit blocked by another does (movement state 28): 1 stop (it reached its target unit), 2 stop short
of a target the blocker covers, 3 a new path round the blocker, 4 a path with moving units as obstacles,
5 a path round it from a standstill, 6 wait for it, 7 slide along it.
==========
*/
int blocked_move_decision(CUnit* unit, CUnit* blocker);
// obstacle_slide_direction: the side along which the unit slides past the blocker, or -1.
int obstacle_slide_direction(CUnit* unit, CUnit* blocker);
// terrain_slide_direction: the direction along the terrain that blocks the planned step, or -1.
int terrain_slide_direction(CUnit* unit);

// measure_script_speed: a unit moved by its walk animation's steps (movement type 2) gets the average step
// of 32 frames of that animation, with its speed effects, as its top speed.
void measure_script_speed(CUnit* unit);
// unit_refresh_speed: the movement values again from the type's motion entry and the unit's modifiers.
void unit_refresh_speed(CUnit* unit);

// request_repath: the unit's path is to be remade (its move target changed).
void request_repath(CUnit* unit);
