// Flingies: sprite owners that move with a speed, an acceleration and a turn rate.
//
// The fields of `CFlingy` are, in this order, the leading fields of the unit and bullet records too, and
// every motion routine here works on all three: units call the steps one by one from their movement code,
// bullets through `flingy_step`, and the stand-alone flingies that animation scripts spawn are stepped by
// `step_flingies` once per simulation frame.
//
// A motion step runs in parts (direction, speed, start/stop, next position) whose results go into the
// engine-wide `flingy_step_state` before `flingy_apply_step` commits them, so unit movement can look at the
// next position (repulsion, collisions) between computing and applying it. One mover is stepped at a time.
//
// Positions are pixels, exact positions 1/256 pixel, speeds 1/256 pixel per frame; all of it integer
// arithmetic over the direction tables, because every game copy must take the same steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/UnitRef.h"
#include "base/record_list.h"

struct CImage;
struct CSprite;
struct CUnit;

// Movement flag bits.
enum : uint8_t {
    kFlingyTurning           = 0x01,
    kFlingyMoving            = 0x02,
    kFlingyOvershootPending  = 0x04,  // still running out the halt distance after a stop
    kFlingyNoWalkAnimations  = 0x08,
    kFlingyApproachKeepSpeed = 0x10,  // with bit 6 clear: keep accelerating
    kFlingyApproachOnTarget  = 0x20,  // with the waypoint on the move target: keep accelerating
    kFlingyApproachHold      = 0x40,
    kFlingyApproachBits      = 0x70,
};

// Movement control kinds (flingy.dat `movement_control`).
enum : uint8_t {
    kMovementBraking     = 0,  // the table's acceleration, braking by the halt distance
    kMovementNoBraking   = 1,  // the table's acceleration, stopping only on the move target
    kMovementScriptSpeed = 2,  // speed set by the image script's `move` each frame
};

struct CFlingy {
    CFlingy* prev;
    CFlingy* next;
    int32_t  hit_points;
    uint32_t gap;
    CSprite* sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    UnitRef  move_target_unit;
    int32_t  next_waypoint_x;
    int32_t  next_waypoint_y;
    int32_t  target_waypoint_x;
    int32_t  target_waypoint_y;
    uint8_t  movement_flags;
    uint8_t  facing;
    uint8_t  turn_rate;
    uint8_t  movement_direction;
    uint16_t flingy_id;
    uint8_t  reserved;
    uint8_t  movement_control;
    int32_t  x;
    int32_t  y;
    int32_t  exact_x;
    int32_t  exact_y;
    int32_t  top_speed;
    int32_t  current_speed;
    int32_t  wanted_speed;
    int32_t  velocity_x;
    int32_t  velocity_y;
    uint16_t acceleration;
    uint8_t  velocity_direction;
    uint8_t  wanted_direction;
};

// --- flingy.dat
// ---------------------------------------------------------------------------------------------

inline constexpr int kClassicFlingyCount = 209;
inline constexpr int kFlingyRoom         = 4096;  // rows mods may add, up to the flingy count

struct FlingyDat {
    uint16_t sprite[kFlingyRoom];
    int32_t  top_speed[kFlingyRoom];
    uint16_t acceleration[kFlingyRoom];
    int32_t  halt_distance[kFlingyRoom];
    uint8_t  turn_radius[kFlingyRoom];
    uint8_t  unused[kFlingyRoom];
    uint8_t  movement_control[kFlingyRoom];
    int32_t  count;  // rows in use: 209, or more with mod rows
};

extern FlingyDat flingy_dat;
// The columns of flingy.dat in file order, and their count (WideDatColumn, units/record/UnitsDat.h): what the
// mod tables read the classic file's layout from.
struct WideDatColumn;
const WideDatColumn* flingy_dat_columns(size_t* count);

// Size of "arr\flingy.dat": 209 rows of seven columns stored one after the other.
inline constexpr size_t kFlingyDatFileSize = kClassicFlingyCount * (2 + 4 + 2 + 4 + 1 + 1 + 1);

/*
==========
load_flingy_dat

Takes the file's bytes, fills the classic rows and resets the flingy table. A file of the wrong size is
refused with a plain error text and changes nothing.
==========
*/
bool load_flingy_dat(const uint8_t* data, size_t size, std::string* error);

// load_flingy_dat_file: "arr\flingy.dat" of the game's files through the game data loader (fatal when
// missing or of the wrong size), then the flingy table reset.
void load_flingy_dat_file();

// --- the stand-alone flingy table
// ----------------------------------------------------------------------------

struct FlingyTable {
    CFlingy             records[1];
    RecordList<CFlingy> free_list;
    RecordList<CFlingy> active_list;
};

extern FlingyTable flingy_table;

// reset_flingies: the one record zeroed and put into the free list.
void reset_flingies();

/*
==========
create_flingy

Returns a new stand-alone flingy of a flingy.dat row at the (normalised) position for the player, facing up,
or null when the table is full, the id is out of range or its sprite cannot be made.
==========
*/
CFlingy* create_flingy(int flingy_id, int32_t x, int32_t y, int player);

// flingy_init: sets a record up as a new mover of the row; false when the row or its sprite fails.
bool flingy_init(CFlingy* f, int flingy_id, int32_t x, int32_t y, int player, uint8_t facing);

// flingy_create_sprite: hit points 1 and a new sprite; false when the sprite cannot be made.
bool flingy_create_sprite(CFlingy* f, int sprite_id, int32_t x, int32_t y, int player);

// step_flingies: one simulation frame of every stand-alone flingy.
void step_flingies();

// --- targets and waypoints
// ----------------------------------------------------------------------------------

void flingy_set_move_target(CFlingy* f, int32_t x, int32_t y);
void flingy_set_move_target_only(CFlingy* f, int32_t x, int32_t y);
void flingy_set_move_target_unit(CFlingy* f, CUnit* unit);
void flingy_set_next_waypoint(CFlingy* f, int32_t x, int32_t y);
void flingy_set_target_waypoint(CFlingy* f, int32_t x, int32_t y);
void flingy_face_direction_point(CFlingy* f, uint8_t direction);

/*
==========
flingy_intercept

Aims the mover at where a moving target will be when the mover reaches it, or at the target itself when the
target stands or the mover is too slow to lead it.
==========
*/
void flingy_intercept(CFlingy* mover, const CFlingy* target);

// --- position, speed, direction
// -----------------------------------------------------------------------------

void flingy_place(CFlingy* f, int32_t x, int32_t y);
void flingy_place_exact(CFlingy* f, int32_t exact_x, int32_t exact_y);
void flingy_set_speed(CFlingy* f, int32_t speed);
void flingy_recompute_velocity(CFlingy* f);
// flingy_turn: by 8n steps, counter-clockwise when ccw.
void flingy_turn(CFlingy* f, int n, bool ccw);
void flingy_set_direction(CFlingy* f, uint8_t direction);
void flingy_random_direction(CFlingy* f);
void flingy_clamp_to_map(CFlingy* f);

// flingy_halt_distance: how far the mover runs on while braking from its wanted speed, in 1/256 pixel.
int32_t flingy_halt_distance(const CFlingy* f);
bool    flingy_at_target_waypoint(const CFlingy* f);
bool    flingy_at_move_target(const CFlingy* f);
bool    flingy_in_range_of_point(const CFlingy* f, int32_t distance, int32_t x, int32_t y);

// flingy_stop: stops where braking will let the mover stand (ahead of it under braking control).
void flingy_stop(CFlingy* f);
void flingy_return_to_idle(CFlingy* f);

// unit_add_image: on top of the sprite of the unit's subunit when it has one, else of the unit's own sprite;
// null when there is no such sprite or no free image.
CImage* unit_add_image(CUnit* unit, int image_id, int x, int y, int direction);

// --- the motion step
// ----------------------------------------------------------------------------------------

struct FlingyStepState {
    int32_t next_x;
    int32_t next_y;
    int32_t next_exact_x;
    int32_t next_exact_y;
    int32_t step_length;   // 1/256 pixel moved by this step
    uint8_t saved_flags;   // the flags before the parts ran
    uint8_t result_flags;  // the flags the parts left, committed by flingy_apply_step
    bool    start_signal;
    bool    stop_signal;
};

extern FlingyStepState flingy_step_state;

// flingy_step: the four parts, then flingy_apply_step; returns whether the position changed.
bool flingy_step(CFlingy* f);
void flingy_step_parts(CFlingy* f);
void flingy_step_with_direction(CFlingy* f, uint8_t direction);
void flingy_step_with_velocity(CFlingy* f, uint8_t direction, int32_t speed);

void flingy_update_direction(CFlingy* f);
void flingy_update_velocity_direction(CFlingy* f);
void flingy_update_speed(CFlingy* f);
// flingy_change_speed: one acceleration up or down, clamped to 0..top speed.
void flingy_change_speed(CFlingy* f, bool accelerate);
void flingy_update_moving(CFlingy* f);
void flingy_next_position(CFlingy* f);

bool flingy_apply_step(CFlingy* f);
void flingy_apply_turn_only(CFlingy* f);
void flingy_turn_only(CFlingy* f);
void flingy_turn_facing(CFlingy* f);
void flingy_check_turn_done(CFlingy* f);
