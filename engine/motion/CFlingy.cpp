/*
 * Moves flingies, the sprite-bearing movers, over the map in frame steps and keeps their data
 * table and record lists. A step has two halves: flingy_step_parts or a variant turns the heading,
 * sets the speed and works out the next position in the shared flingy_step_state, then
 * flingy_apply_step or flingy_apply_turn_only commits it to the record and sprite. Since that
 * state holds a single step, a mover must be applied before another one is stepped. Positions
 * exist twice, in whole pixels and in exact units of 1/256 pixel, and speeds use the exact unit.
 * Directions are bytes, 256 to the circle, so their arithmetic wraps.
 */
#include "motion/CFlingy.h"

#include <cstring>

#include "base/engine_capacities.h"
#include "base/game_random.h"
#include "base/gamedata.h"
#include "base/state_regions.h"
#include "motion/approx_distance.h"
#include "motion/mover_hooks.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "world/map_state.h"

FlingyDat       flingy_dat        = {};
FlingyTable     flingy_table      = {};
// Scratch shared by all movers: each step variant overwrites it, so its results are good only
// until the next mover is stepped.
FlingyStepState flingy_step_state = {};

namespace {

// Caller id of the synced random draw of `flingy_random_direction`.
constexpr uint8_t kRandomFlingyDirection = 2;

// Flingies whose turn rate grows each time they turn (homing effects that tighten their circle).
bool turn_rate_grows(uint16_t flingy_id) {
    // Both ranges include their ends. The growth itself happens in flingy_turn_facing, on the
    // record's own copy of the rate, so flingy_dat stays unchanged and flingy_init starts the next
    // flingy from the table's value again.
    return (flingy_id >= 141 && flingy_id <= 171) || (flingy_id >= 201 && flingy_id <= 206);
}

// Little-endian and read byte by byte, so p needs no alignment: the bytes 0x00 0x05 give 1280.
uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are joined as unsigned values, because a high byte of 0x80 or more would shift into
// the sign bit of an int.
int32_t read_i32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Compares whole pixels only. A mover counts as on x = 10 with an exact_x anywhere from 2560 to
// 2815.
bool at_point(const CFlingy* f, int32_t x, int32_t y) {
    return f->x == x && f->y == y;
}

// Leaves wanted_speed and velocity_direction alone, so a later speed change can still derive the
// velocity from the old heading.
void stop_now(CFlingy* f) {
    f->current_speed = 0;
    f->velocity_x    = 0;
    f->velocity_y    = 0;
}

// The far edges are exclusive: on a map 2048 pixels wide, x = 2047 is inside and x = 2048 outside.
bool sprite_outside_map(const CSprite* sprite) {
    const int32_t x = normalise_coordinate(sprite->x);
    const int32_t y = normalise_coordinate(sprite->y);
    return x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels;
}

// The fixed-point point ahead of the exact position, in pixels. Normalised rather than cut to 16 bits, so
// that a point past x = 32,767 on a 1,024-tile map does not wrap to the far side; under the classic mask
// both are the same.
void point_ahead(const CFlingy* f, uint8_t direction, int32_t length, int32_t* x, int32_t* y) {
    // The length is in 1/256 pixel. With exact_x 2560 and a vector x of 4096 the result is 6656 >>
    // 8 = 26, which is 16 pixels on from pixel 10.
    const DirectionVector v = direction_to_vector(direction, length);
    *x                      = normalise_coordinate((f->exact_x + v.x) >> 8);
    *y                      = normalise_coordinate((f->exact_y + v.y) >> 8);
}

}  // namespace

// --- flingy.dat and the table
// --------------------------------------------------------------------------------

bool load_flingy_dat(const uint8_t* data, size_t size, std::string* error) {
    // The size is checked before anything is written, so a rejected file leaves the earlier table
    // and the live flingies untouched. The reads below carry no bounds checks of their own and
    // rely on this test.
    if (data == nullptr || size != kFlingyDatFileSize) {
        if (error != nullptr) {
            *error = "flingy.dat has " + std::to_string(size) + " bytes, not " +
                     std::to_string(kFlingyDatFileSize);
        }
        return false;
    }
    constexpr int  n = kClassicFlingyCount;
    const uint8_t* p = data;
    // The file is stored column by column, not entry by entry: p runs through the whole of one
    // column before the next begins. The order and widths (2, 4, 2, 4, 1, 1, 1 bytes, 15 for each
    // flingy) must match the columns of flingy_dat_columns and load_flingy_dat_file.
    for (int i = 0; i < n; ++i, p += 2) {
        flingy_dat.sprite[i] = read_u16(p);
    }
    for (int i = 0; i < n; ++i, p += 4) {
        flingy_dat.top_speed[i] = read_i32(p);
    }
    for (int i = 0; i < n; ++i, p += 2) {
        flingy_dat.acceleration[i] = read_u16(p);
    }
    for (int i = 0; i < n; ++i, p += 4) {
        flingy_dat.halt_distance[i] = read_i32(p);
    }
    for (int i = 0; i < n; ++i) {
        flingy_dat.turn_radius[i] = *p++;
    }
    for (int i = 0; i < n; ++i) {
        flingy_dat.unused[i] = *p++;
    }
    for (int i = 0; i < n; ++i) {
        flingy_dat.movement_control[i] = *p++;
    }
    // The count is only raised here, so a larger one set for added entries survives loading the
    // classic part.
    if (flingy_dat.count < n) {
        flingy_dat.count = n;
    }
    // Live flingies carry values copied from the old table, so they are dropped along with it.
    reset_flingies();
    return true;
}

// The array is static, so the returned pointer stays valid after the call. Its entries point
// straight into flingy_dat, and count must not be null because it is written without a test.
const WideDatColumn* flingy_dat_columns(size_t* count) {
    constexpr uint32_t         n         = kClassicFlingyCount;
    static const WideDatColumn columns[] = {
        {flingy_dat.sprite, 2, 2, n, 0},           {flingy_dat.top_speed, 4, 4, n, 0},
        {flingy_dat.acceleration, 2, 2, n, 0},     {flingy_dat.halt_distance, 4, 4, n, 0},
        {flingy_dat.turn_radius, 1, 1, n, 0},      {flingy_dat.unused, 1, 1, n, 0},
        {flingy_dat.movement_control, 1, 1, n, 0},
    };
    *count = sizeof columns / sizeof columns[0];
    return columns;
}

// Fills the same seven columns from the archive file; the entry with the null pointer closes the
// list for load_dat_file.
void load_flingy_dat_file() {
    constexpr uint32_t n         = kClassicFlingyCount;
    const DatColumn    columns[] = {
           {flingy_dat.sprite, 2, n},           {flingy_dat.top_speed, 4, n},
           {flingy_dat.acceleration, 2, n},     {flingy_dat.halt_distance, 4, n},
           {flingy_dat.turn_radius, 1, n},      {flingy_dat.unused, 1, n},
           {flingy_dat.movement_control, 1, n}, {nullptr, 0, 0},
    };
    load_dat_file("arr\\flingy.dat", columns);
    if (flingy_dat.count < kClassicFlingyCount) {
        flingy_dat.count = kClassicFlingyCount;
    }
    reset_flingies();
}

// Forgets the flingies without touching their sprites: the records are simply zeroed, and the
// sprite pointers go with them.
void reset_flingies() {
    install_mover_script_hooks();
    std::memset(static_cast<void*>(flingy_table.records), 0, sizeof(flingy_table.records));
    flingy_table.free_list   = {};
    flingy_table.active_list = {};
    // After a reset the free list holds record 0 alone. The lists are emptied first, since their
    // old heads and tails would point at records whose links have just been zeroed.
    list_link_behind_head(flingy_table.free_list, &flingy_table.records[0]);
}

// hit_points is set to 1 even when no sprite can be made; the caller has to act on the false
// result.
bool flingy_create_sprite(CFlingy* f, int sprite_id, int32_t x, int32_t y, int player) {
    f->hit_points = 1;
    f->sprite     = create_sprite(sprite_id, x, y, player);
    return f->sprite != nullptr;
}

// Sets up a record without linking it into a list, so it also serves records that belong to other
// tables. current_speed, the velocity and velocity_direction are not set and keep what the record
// held before, which makes the contents of reused records part of the game state.
bool flingy_init(CFlingy* f, int flingy_id, int32_t x, int32_t y, int player, uint8_t facing) {
    // Classic ids pass whatever the loaded count is; ids above them must lie below
    // flingy_dat.count as well as inside the room of the arrays.
    if (flingy_id < 0 || flingy_id >= kFlingyRoom ||
        (flingy_id >= kClassicFlingyCount && flingy_id >= flingy_dat.count)) {
        return false;
    }
    // The flags are cleared before the move target is set, because flingy_set_move_target may
    // raise kFlingyTurning and a later clear would lose it.
    f->movement_flags   = 0;
    f->wanted_speed     = 0;
    f->flingy_id        = static_cast<uint16_t>(flingy_id);
    f->top_speed        = flingy_dat.top_speed[flingy_id];
    f->acceleration     = flingy_dat.acceleration[flingy_id];
    f->turn_rate        = flingy_dat.turn_radius[flingy_id];
    f->movement_control = flingy_dat.movement_control[flingy_id];
    f->exact_x          = x * 256;
    f->exact_y          = y * 256;
    f->x                = x;
    f->y                = y;
    // Target and waypoints are put on the start point, so the new flingy has nowhere to go until
    // it is given another target.
    flingy_set_move_target(f, x, y);
    f->facing             = facing;
    f->movement_direction = facing;
    if (!flingy_create_sprite(f, flingy_dat.sprite[flingy_id], x, y, player)) {
        return false;
    }
    // create_sprite is not given a direction, so the facing is handed over once the sprite exists.
    sprite_set_facing(f->sprite, f->facing);
    return true;
}

// Returns null when the free list is empty, the id is out of range or no sprite can be made.
CFlingy* create_flingy(int flingy_id, int32_t x, int32_t y, int player) {
    CFlingy* f = flingy_table.free_list.head;
    if (f == nullptr) {
        return nullptr;
    }
    if (flingy_id < 0 || (flingy_id >= kClassicFlingyCount && flingy_id >= flingy_dat.count)) {
        return nullptr;
    }
    if (!flingy_init(f, flingy_id, normalise_coordinate(x), normalise_coordinate(y), player, 0)) {
        return nullptr;
    }
    // The record changes lists only after flingy_init has succeeded. On the failures above it is
    // still the free list's head and will be the next one handed out.
    list_unlink(flingy_table.free_list, f);
    list_link_behind_head(flingy_table.active_list, f);
    return f;
}

// One frame for the active flingies: the images run first, so that a speed set by the image script
// takes effect in the same frame's motion.
void step_flingies() {
    CFlingy* f = flingy_table.active_list.head;
    while (f != nullptr) {
        // The successor is read before the body runs, because moving f to the free list rewrites
        // its links.
        CFlingy* next = f->next;
        // A false result is taken as the end of the sprite, so the pointer is dropped and the
        // record freed just below.
        if (f->sprite != nullptr && !sprite_step_images(f->sprite)) {
            f->sprite = nullptr;
        }
        if (f->sprite == nullptr) {
            list_unlink(flingy_table.active_list, f);
            list_link_behind_head(flingy_table.free_list, f);
        } else {
            flingy_step(f);
            // Arrival or leaving the map only starts the death animation. The record stays active
            // until a later frame in which its images have ended.
            if (sprite_outside_map(f->sprite) || flingy_at_move_target(f)) {
                sprite_play_animation(f->sprite, kAnimationDeath, true);
            }
        }
        f = next;
    }
}

// --- targets and waypoints
// ----------------------------------------------------------------------------------

void flingy_set_move_target_only(CFlingy* f, int32_t x, int32_t y) {
    x = normalise_coordinate(x);
    y = normalise_coordinate(y);
    // Giving the same point again changes nothing: the flags, the next waypoint and the target
    // unit stay, so an order repeated each frame does not restart the turn.
    if (f->move_target_x == x && f->move_target_y == y) {
        return;
    }
    f->move_target_x  = x;
    f->move_target_y  = y;
    // A new target cancels a pending braking run-out, and the turning flag lets flingy_turn_facing
    // bring the facing round while the mover moves.
    f->movement_flags = static_cast<uint8_t>((f->movement_flags & ~kFlingyOvershootPending) | kFlingyTurning);
    f->next_waypoint_x  = x;
    f->next_waypoint_y  = y;
    f->move_target_unit = nullptr;
}

void flingy_set_move_target(CFlingy* f, int32_t x, int32_t y) {
    // The next waypoint decides where the mover heads first; the target waypoint only matters once
    // it stands there, see flingy_update_direction.
    flingy_set_move_target_only(f, x, y);
    flingy_set_target_waypoint(f, x, y);
}

// Takes the unit's sprite position at the time of the call, so following a moving unit needs
// repeated calls. The target waypoint is left alone.
void flingy_set_move_target_unit(CFlingy* f, CUnit* unit) {
    const CFlingy* target = unit_flingy(unit);
    if (target == nullptr || target->sprite == nullptr) {
        return;
    }
    const int32_t x = target->sprite->x;
    const int32_t y = target->sprite->y;
    // Unlike the point version this also compares the unit, so a different unit on the same spot
    // still becomes the target.
    if (f->move_target_x == x && f->move_target_y == y && f->move_target_unit == unit) {
        return;
    }
    f->movement_flags = static_cast<uint8_t>((f->movement_flags & ~kFlingyOvershootPending) | kFlingyTurning);
    f->move_target_x  = x;
    f->move_target_y  = y;
    f->next_waypoint_x  = x;
    f->next_waypoint_y  = y;
    f->move_target_unit = unit;
}

void flingy_set_next_waypoint(CFlingy* f, int32_t x, int32_t y) {
    flingy_set_target_waypoint(f, x, y);
    // The turning flag is raised only for a real change; the move target is not touched.
    if (f->next_waypoint_x != x || f->next_waypoint_y != y) {
        f->next_waypoint_x = x;
        f->next_waypoint_y = y;
        f->movement_flags |= kFlingyTurning;
    }
}

void flingy_set_target_waypoint(CFlingy* f, int32_t x, int32_t y) {
    f->target_waypoint_x = x;
    f->target_waypoint_y = y;
}

void flingy_face_direction_point(CFlingy* f, uint8_t direction) {
    int32_t x;
    int32_t y;
    // Sets a point 16 pixels ahead as the target waypoint alone. A mover standing on its next
    // waypoint therefore turns towards it without leaving its place.
    point_ahead(f, direction, 16 * 256, &x, &y);
    flingy_set_target_waypoint(f, x, y);
}

// Aims at the place where a moving target is expected to be, not where it is. A target at rest on
// its move target, or a mover with a top speed below 128, gets the target's present position.
void flingy_intercept(CFlingy* mover, const CFlingy* target) {
    if (mover->sprite == nullptr || target->sprite == nullptr) {
        return;
    }
    const int32_t tx = target->sprite->x;
    const int32_t ty = target->sprite->y;
    int32_t       px = tx;
    int32_t       py = ty;
    // The lower bound of 128 also keeps the divisor below from being zero: 128 * 2 / 256 is 1,
    // while 127 would give 0.
    if (!at_point(target, target->move_target_x, target->move_target_y) && mover->top_speed >= 128) {
        // The target is already braking to a known halt point, so that point is taken without a
        // prediction.
        if (target->movement_flags & kFlingyOvershootPending) {
            px = target->move_target_x;
            py = target->move_target_y;
        } else {
            const int32_t distance = approx_distance_high(mover->sprite->x, tx, mover->sprite->y, ty);
            // The divisor is twice the top speed in pixels, so t is about half the frames of the
            // direct way: a distance of 100 at top speed 1280 gives 100 / 10 = 10.
            const int64_t t        = distance / (mover->top_speed * 2 / 256);
            int64_t       speed    = target->top_speed;
            if (mover->movement_control != kMovementScriptSpeed) {
                // The speed the target averages while accelerating for t frames, used when it is
                // lower than its top speed.
                const int64_t reachable = target->wanted_speed + t * target->acceleration / 2;
                if (speed > reachable) {
                    speed = reachable;
                }
            }
            const DirectionVector& v      = kDirectionTable[target->movement_direction];
            // Dividing by 65536 takes out the 1/256 scale of both the speed and the direction
            // vector: t = 10, speed 512 and v.x = 256 lead by 20 pixels. The 64-bit sum keeps long
            // products from overflowing, and the result is held inside the map.
            int64_t                lead_x = tx + t * speed * v.x / 65536;
            int64_t                lead_y = ty + t * speed * v.y / 65536;
            if (lead_x < 0) {
                lead_x = 0;
            } else if (lead_x > map_size.width_pixels - 1) {
                lead_x = map_size.width_pixels - 1;
            }
            if (lead_y < 0) {
                lead_y = 0;
            } else if (lead_y > map_size.height_pixels - 1) {
                lead_y = map_size.height_pixels - 1;
            }
            px = static_cast<int32_t>(lead_x);
            py = static_cast<int32_t>(lead_y);
        }
    }
    flingy_set_move_target(mover, px, py);
}

// --- position, speed, direction
// -----------------------------------------------------------------------------

void flingy_place(CFlingy* f, int32_t x, int32_t y) {
    // Pixel and exact position are set together, because the step works from the exact one and
    // would otherwise carry the mover back. Targets and waypoints stay as they are.
    f->x       = x;
    f->y       = y;
    f->exact_x = x * 256;
    f->exact_y = y * 256;
    if (f->sprite != nullptr) {
        sprite_move(f->sprite, x, y);
    }
}

void flingy_place_exact(CFlingy* f, int32_t exact_x, int32_t exact_y) {
    f->exact_x = exact_x;
    f->exact_y = exact_y;
    // The shift rounds down, so an exact value of 767 lies on pixel 2, and the fraction is kept in
    // exact_x for later steps.
    f->x       = normalise_coordinate(exact_x >> 8);
    f->y       = normalise_coordinate(exact_y >> 8);
    if (f->sprite != nullptr) {
        sprite_move(f->sprite, f->x, f->y);
    }
}

void flingy_recompute_velocity(CFlingy* f) {
    // Must follow each change of velocity_direction or current_speed, since flingy_next_position
    // adds the stored velocity and does not derive it again.
    const DirectionVector v = direction_to_vector(f->velocity_direction, f->current_speed);
    f->velocity_x           = v.x;
    f->velocity_y           = v.y;
}

void flingy_set_speed(CFlingy* f, int32_t speed) {
    // wanted_speed has to be set too: flingy_update_speed starts by taking it over as the current
    // speed and would undo this one.
    f->wanted_speed = speed;
    if (f->current_speed != speed) {
        f->current_speed = speed;
        flingy_recompute_velocity(f);
    }
}

void flingy_set_direction(CFlingy* f, uint8_t direction) {
    f->facing             = direction;
    f->movement_direction = direction;
    f->velocity_direction = direction;
    flingy_recompute_velocity(f);
    if (f->sprite != nullptr) {
        // With the target waypoint on the mover itself, flingy_update_direction finds nothing to
        // turn to when it stands still, and the direction set here holds.
        flingy_set_target_waypoint(f, f->sprite->x, f->sprite->y);
        sprite_set_facing(f->sprite, f->facing);
    }
}

// One unit of n is 8 of the circle's 256 steps, a 32nd of a turn. The byte wraps: facing 4 turned
// by n = 1 counter-clockwise gives 252.
void flingy_turn(CFlingy* f, int n, bool ccw) {
    const int step = 8 * n;
    flingy_set_direction(f, static_cast<uint8_t>(ccw ? f->facing - step : f->facing + step));
}

void flingy_random_direction(CFlingy* f) {
    // The draw is made before the sprite is tested, so the synced random sequence advances equally
    // with and without one.
    const uint8_t d       = static_cast<uint8_t>(game_random(kRandomFlingyDirection));
    f->facing             = d;
    f->movement_direction = d;
    if (f->sprite != nullptr) {
        const DirectionVector& v = kDirectionTable[d];
        flingy_set_move_target(f, f->sprite->x + v.x, f->sprite->y + v.y);
    }
}

// An axis that is out of range loses its fraction as well: on a map 2048 pixels wide, x = 2050
// becomes 2047 with exact_x 524032. An axis inside the map keeps its exact value.
void flingy_clamp_to_map(CFlingy* f) {
    bool changed = false;
    if (f->x < 0) {
        f->x       = 0;
        f->exact_x = 0;
        changed    = true;
    } else if (f->x >= map_size.width_pixels) {
        f->x       = map_size.width_pixels - 1;
        f->exact_x = f->x * 256;
        changed    = true;
    }
    if (f->y < 0) {
        f->y       = 0;
        f->exact_y = 0;
        changed    = true;
    } else if (f->y >= map_size.height_pixels) {
        f->y       = map_size.height_pixels - 1;
        f->exact_y = f->y * 256;
        changed    = true;
    }
    if (changed && f->sprite != nullptr) {
        sprite_move(f->sprite, f->x, f->y);
    }
}

// The way needed to brake from wanted_speed to rest, in 1/256 pixel; 0 for a mover that does not
// brake or is not moving.
int32_t flingy_halt_distance(const CFlingy* f) {
    if (f->wanted_speed == 0 || f->movement_control != kMovementBraking) {
        return 0;
    }
    // The table's distance applies only while speed and acceleration are both the table's own; an
    // altered mover gets the computed one.
    if (f->flingy_id < kFlingyRoom && f->wanted_speed == flingy_dat.top_speed[f->flingy_id] &&
        f->acceleration == flingy_dat.acceleration[f->flingy_id]) {
        return flingy_dat.halt_distance[f->flingy_id];
    }
    if (f->acceleration == 0) {
        // Without acceleration the mover cannot brake at all; it stops on its target like a mover without
        // braking instead of dividing by zero.
        return 0;
    }
    // Speed squared over twice the acceleration: 1280 with acceleration 64 gives 1638400 / 128 =
    // 12800, or 50 pixels. The square is taken in 64 bits because it passes the 32-bit range from
    // a speed of 46341 on.
    const int64_t speed = f->wanted_speed;
    return static_cast<int32_t>(speed * speed / (2 * static_cast<int64_t>(f->acceleration)));
}

bool flingy_at_target_waypoint(const CFlingy* f) {
    return at_point(f, f->target_waypoint_x, f->target_waypoint_y);
}

bool flingy_at_move_target(const CFlingy* f) {
    return at_point(f, f->move_target_x, f->move_target_y);
}

bool flingy_in_range_of_point(const CFlingy* f, int32_t distance, int32_t x, int32_t y) {
    // The distance is measured exactly and then cut to whole pixels, so 5 pixels and 255/256 still
    // count as in range of 5.
    return distance >= approx_distance(f->exact_x, x * 256, f->exact_y, y * 256) / 256;
}

void flingy_stop(CFlingy* f) {
    // A halt point has been set already. Computing it again on each call would push it further
    // ahead and the mover would not come to rest there.
    if (f->movement_flags & kFlingyOvershootPending) {
        return;
    }
    f->move_target_x    = f->x;
    f->move_target_y    = f->y;
    f->next_waypoint_x  = f->x;
    f->next_waypoint_y  = f->y;
    f->movement_flags   = static_cast<uint8_t>(f->movement_flags & ~kFlingyApproachBits);
    f->move_target_unit = nullptr;
    // A moving, braking mover cannot stop on the spot, so its target is moved on to where its
    // braking ends; the others keep the present position set above.
    if ((f->movement_flags & kFlingyMoving) && f->movement_control == kMovementBraking) {
        int32_t hx;
        int32_t hy;
        point_ahead(f, f->movement_direction, flingy_halt_distance(f), &hx, &hy);
        f->move_target_x   = hx;
        f->move_target_y   = hy;
        f->next_waypoint_x = hx;
        f->next_waypoint_y = hy;
        const int32_t sx   = f->sprite != nullptr ? f->sprite->x : f->x;
        const int32_t sy   = f->sprite != nullptr ? f->sprite->y : f->y;
        // The flag marks that a run-out is left to do. Reaching the target clears it in
        // flingy_update_speed, and a new move target clears it earlier.
        if (hx != sx || hy != sy) {
            f->movement_flags |= kFlingyOvershootPending;
        }
    }
}

void flingy_return_to_idle(CFlingy* f) {
    if (f->sprite != nullptr) {
        sprite_return_to_idle(f->sprite);
    }
    f->movement_flags = static_cast<uint8_t>(f->movement_flags & ~kFlingyNoWalkAnimations);
}

// --- the motion step
// ----------------------------------------------------------------------------------------

void flingy_update_velocity_direction(CFlingy* f) {
    uint8_t limit = f->turn_rate;
    if (f->movement_control != kMovementScriptSpeed) {
        // The heading turns at half the rate of the facing: with a turn rate of 40 the path bends
        // by at most 20 a step while flingy_turn_facing turns the body by up to 40.
        limit = static_cast<uint8_t>(limit / 2);
    }
    const uint8_t turned = static_cast<uint8_t>(
        f->velocity_direction + clamp_turn(f->velocity_direction, f->wanted_direction, limit));
    if (turned != f->velocity_direction) {
        f->velocity_direction = turned;
        flingy_recompute_velocity(f);
    }
}

void flingy_update_direction(CFlingy* f) {
    // The next waypoint comes first, then the target waypoint, and with both reached the mover
    // keeps its facing.
    if (!at_point(f, f->next_waypoint_x, f->next_waypoint_y)) {
        f->wanted_direction = direction_to_point(f->x, f->y, f->next_waypoint_x, f->next_waypoint_y);
    } else if (!flingy_at_target_waypoint(f)) {
        f->wanted_direction = direction_to_point(f->x, f->y, f->target_waypoint_x, f->target_waypoint_y);
    } else {
        f->wanted_direction = f->facing;
    }
    flingy_update_velocity_direction(f);
}

void flingy_change_speed(CFlingy* f, bool accelerate) {
    // Computed in 64 bits and held between 0 and top_speed, so neither a large acceleration nor
    // braking from a low speed can overflow or turn the speed negative.
    int64_t speed =
        static_cast<int64_t>(f->current_speed) + (accelerate ? f->acceleration : -f->acceleration);
    if (speed > f->top_speed) {
        speed = f->top_speed;
    }
    if (speed < 0) {
        speed = 0;
    }
    if (speed != f->current_speed) {
        f->current_speed = static_cast<int32_t>(speed);
        flingy_recompute_velocity(f);
    }
}

void flingy_update_speed(CFlingy* f) {
    const bool    on_target = flingy_at_move_target(f);
    // The flags as they were on entry. The approach tests below use this copy, and stopping writes
    // it back without the overshoot bit.
    const uint8_t flags     = f->movement_flags;
    switch (f->movement_control) {
        case kMovementBraking:
            // Under 192, three quarters of a pixel a frame, a braking mover on its target stops
            // dead. The approach flags suppress this, so that it can pass through the point at
            // speed.
            if (on_target && f->wanted_speed < 192 &&
                (flags & (kFlingyApproachKeepSpeed | kFlingyApproachOnTarget)) == 0) {
                f->movement_flags = static_cast<uint8_t>(flags & ~kFlingyOvershootPending);
                stop_now(f);
                return;
            }
            break;
        case kMovementNoBraking:
            if (on_target) {
                f->movement_flags = static_cast<uint8_t>(flags & ~kFlingyOvershootPending);
                stop_now(f);
                return;
            }
            break;
        case kMovementScriptSpeed:
            if (on_target) {
                f->movement_flags = static_cast<uint8_t>(flags & ~kFlingyOvershootPending);
                stop_now(f);
            } else if ((flags & kFlingyTurning) &&
                       direction_difference(f->facing, f->wanted_direction) > 31) {
                if (flags & kFlingyMoving) {
                    f->movement_flags =
                        static_cast<uint8_t>(flags & ~(kFlingyMoving | kFlingyOvershootPending));
                    stop_now(f);
                }
            } else if (f->current_speed != f->wanted_speed) {
                f->current_speed = f->wanted_speed;
                flingy_recompute_velocity(f);
            }
            return;
        default:
            break;
    }

    // wanted_speed carries the speed from the last committed step. After flingy_apply_turn_only it
    // is 0, so a mover that was held back accelerates from rest again.
    if (f->current_speed != f->wanted_speed) {
        f->current_speed = f->wanted_speed;
        flingy_recompute_velocity(f);
    }
    const int32_t distance = approx_distance(f->x, f->next_waypoint_x, f->y, f->next_waypoint_y);
    // Close to a waypoint it is not yet heading for, a fast mover could circle without reaching
    // it, so it slows down when the turn would take more way than is left.
    if (f->velocity_direction != f->wanted_direction && distance < 32) {
        // A turn rate of 0 would divide by zero here; such a mover turns as slowly as one with rate 1.
        const uint32_t rate = f->turn_rate == 0 ? 1u : f->turn_rate;
        const uint32_t angle =
            static_cast<uint32_t>(direction_difference(f->velocity_direction, f->wanted_direction));
        // Rounded up, with the angle doubled for the heading's half rate: rate 20 and angle 64
        // give 147 / 20 = 7 frames. At speed 1024 the run is 28 pixels and half as much again, 42,
        // so at a distance of 30 the mover brakes.
        const uint32_t frames = (rate - 1u + 2u * angle) / rate;
        const uint32_t run    = frames * static_cast<uint32_t>(f->wanted_speed) / 256u * 3u / 2u;
        if (run > static_cast<uint32_t>(distance)) {
            flingy_change_speed(f, false);
            return;
        }
    }
    const bool waypoint_on_target =
        f->next_waypoint_x == f->move_target_x && f->next_waypoint_y == f->move_target_y;
    // Any one reason is enough to accelerate: no braking control, an approach that keeps its speed
    // and is not held, an on-target approach whose waypoint is the target, or more way left than
    // braking needs. Otherwise the mover brakes.
    bool accelerate = f->movement_control != kMovementBraking;
    accelerate      = accelerate || ((flags & kFlingyApproachKeepSpeed) && !(flags & kFlingyApproachHold));
    accelerate      = accelerate || ((flags & kFlingyApproachOnTarget) && waypoint_on_target);
    accelerate =
        accelerate || flingy_halt_distance(f) < approx_distance(f->exact_x, f->next_waypoint_x * 256,
                                                                f->exact_y, f->next_waypoint_y * 256);
    flingy_change_speed(f, accelerate);
}

// Signals are raised only when the mover starts or stops, so that the walking animation is not
// restarted in each frame. This must run before flingy_next_position, which moves only with
// kFlingyMoving set.
void flingy_update_moving(CFlingy* f) {
    const bool on_target = flingy_at_move_target(f);
    if (f->movement_flags & kFlingyMoving) {
        if (on_target) {
            f->movement_flags = static_cast<uint8_t>(f->movement_flags & ~kFlingyMoving);
            if (!(f->movement_flags & kFlingyNoWalkAnimations)) {
                flingy_step_state.stop_signal = true;
            }
        }
    } else if (!on_target) {
        const bool no_walk = (f->movement_flags & kFlingyNoWalkAnimations) != 0;
        // A script-driven mover without walk animations gets no speed from a walk script, so it is
        // not marked as moving either.
        if (!(f->movement_control == kMovementScriptSpeed && no_walk)) {
            f->movement_flags |= kFlingyMoving;
        }
        if (!no_walk) {
            flingy_step_state.start_signal = true;
        }
    }
}

void flingy_next_position(CFlingy* f) {
    FlingyStepState& s = flingy_step_state;
    s.step_length      = f->current_speed;
    s.next_x           = f->x;
    s.next_y           = f->y;
    s.next_exact_x     = f->exact_x;
    s.next_exact_y     = f->exact_y;
    if ((f->movement_flags & kFlingyMoving) && f->current_speed != 0) {
        const int32_t d =
            approx_distance(f->exact_x, f->next_waypoint_x * 256, f->exact_y, f->next_waypoint_y * 256);
        // The rest of the way fits into this step, so the mover lands on the waypoint itself: with
        // 768 left and a speed of 1024 the step is 768 long. Adding the full velocity would carry
        // it past, and the equality tests for arrival would fail.
        if (f->current_speed >= d) {
            s.next_x       = normalise_coordinate(f->next_waypoint_x);
            s.next_y       = normalise_coordinate(f->next_waypoint_y);
            s.next_exact_x = s.next_x * 256;
            s.next_exact_y = s.next_y * 256;
            s.step_length  = d;
        } else {
            s.next_exact_x = f->exact_x + f->velocity_x;
            s.next_exact_y = f->exact_y + f->velocity_y;
            // Normalised rather than cut to 16 bits: the same under the classic mask, and no wrap at
            // x = 32,767 under the wide one.
            s.next_x = normalise_coordinate(s.next_exact_x >> 8);
            s.next_y = normalise_coordinate(s.next_exact_y >> 8);
        }
    }
    if (f->movement_control == kMovementScriptSpeed) {
        // The image script's `move` gives the speed again each frame it runs.
        stop_now(f);
    }
}

// Heading, speed and velocity are already changed on the record here, while position and flags
// only go to flingy_step_state. A caller can thus inspect the proposed step before applying it.
void flingy_step_parts(CFlingy* f) {
    flingy_step_state.saved_flags  = f->movement_flags;
    flingy_step_state.start_signal = false;
    flingy_step_state.stop_signal  = false;
    // The order matters: the speed test compares the heading with the new wanted direction, and
    // the next position needs the final velocity and the moving flag.
    flingy_update_direction(f);
    flingy_update_speed(f);
    flingy_update_moving(f);
    flingy_next_position(f);
    flingy_step_state.result_flags = f->movement_flags;
    // The old flags are put back; an apply function installs result_flags when the step is
    // accepted.
    f->movement_flags              = flingy_step_state.saved_flags;
}

void flingy_step_with_direction(CFlingy* f, uint8_t direction) {
    flingy_step_state.saved_flags  = f->movement_flags;
    flingy_step_state.start_signal = false;
    flingy_step_state.stop_signal  = false;
    // The caller's heading replaces the turn towards the waypoint and ignores the turn rate.
    // wanted_direction keeps its earlier value, and the facing goes on turning towards that.
    if (f->velocity_direction != direction) {
        f->velocity_direction = direction;
        flingy_recompute_velocity(f);
    }
    flingy_update_speed(f);
    flingy_update_moving(f);
    flingy_next_position(f);
    flingy_step_state.result_flags = f->movement_flags;
    f->movement_flags              = flingy_step_state.saved_flags;
}

void flingy_step_with_velocity(CFlingy* f, uint8_t direction, int32_t speed) {
    flingy_step_state.saved_flags  = f->movement_flags;
    flingy_step_state.start_signal = false;
    flingy_step_state.stop_signal  = false;
    // Heading and speed are both imposed, so neither the waypoint turn nor acceleration and
    // braking run. The step still ends on the next waypoint when that is within reach.
    f->velocity_direction          = direction;
    f->current_speed               = speed;
    flingy_recompute_velocity(f);
    flingy_update_moving(f);
    flingy_next_position(f);
    flingy_step_state.result_flags = f->movement_flags;
    f->movement_flags              = flingy_step_state.saved_flags;
}

bool flingy_step(CFlingy* f) {
    flingy_step_parts(f);
    return flingy_apply_step(f);
}

void flingy_turn_facing(CFlingy* f) {
    // A mover under way without a turn pending keeps its facing; one at rest or still turning goes
    // on.
    if ((f->movement_flags & (kFlingyTurning | kFlingyMoving)) == kFlingyMoving) {
        return;
    }
    f->facing = static_cast<uint8_t>(f->facing + clamp_turn(f->facing, f->wanted_direction, f->turn_rate));
    if (turn_rate_grows(f->flingy_id) && f->turn_rate < 255) {
        // The classic 8-bit rate wrapped to 0 after 255 and the braking test then divided by it.
        ++f->turn_rate;
    }
    // The turn is over only when facing and movement direction have both arrived, so
    // movement_direction must be up to date before this call.
    if (f->wanted_direction == f->movement_direction && f->wanted_direction == f->facing) {
        f->movement_flags = static_cast<uint8_t>(f->movement_flags & ~kFlingyTurning);
    }
}

void flingy_check_turn_done(CFlingy* f) {
    // Within 10 steps either way counts as done. The byte difference handles the wrap: facing 250
    // and wanted 4 give 10.
    const uint8_t d = static_cast<uint8_t>(f->wanted_direction - f->facing);
    if (d <= 10 || d >= 246) {
        f->movement_flags = static_cast<uint8_t>(f->movement_flags & ~kFlingyTurning);
    }
}

namespace {

void play_step_signals(CFlingy* f) {
    if (f->sprite == nullptr) {
        return;
    }
    // A stop is played without forcing the animation's restart flag, a start with it.
    if (flingy_step_state.stop_signal) {
        sprite_play_animation(f->sprite, kAnimationWalkingToIdle, false);
    } else if (flingy_step_state.start_signal) {
        sprite_play_animation(f->sprite, kAnimationWalking, true);
    }
}

}  // namespace

// Commits the step last computed, which must be that of the same mover. The result tells whether
// the whole-pixel position changed, so an advance within one pixel returns false.
bool flingy_apply_step(CFlingy* f) {
    const FlingyStepState& s = flingy_step_state;
    // Direction and flags go in before flingy_turn_facing, which reads both and may clear
    // kFlingyTurning; installing the flags later would bring that bit back.
    f->movement_direction    = f->velocity_direction;
    f->movement_flags        = s.result_flags;
    // Hands the speed on to the next step. For a script-driven mover it is 0 by now, so it stands
    // still until a speed is given again.
    f->wanted_speed          = f->current_speed;
    const bool moved         = f->x != s.next_x || f->y != s.next_y;
    f->x                     = s.next_x;
    f->y                     = s.next_y;
    f->exact_x               = s.next_exact_x;
    f->exact_y               = s.next_exact_y;
    if (f->sprite != nullptr) {
        sprite_move(f->sprite, f->x, f->y);
    }
    flingy_turn_facing(f);
    if (f->sprite != nullptr) {
        sprite_set_facing(f->sprite, f->facing);
    }
    play_step_signals(f);
    return moved;
}

// Accepts the turn of a computed step but not its position, for a mover that has to stay where it
// is.
void flingy_apply_turn_only(CFlingy* f) {
    f->movement_direction = f->velocity_direction;
    f->movement_flags     = flingy_step_state.result_flags;
    // The next flingy_update_speed takes this 0 over, so the speed computed for the dropped step
    // is not kept.
    f->wanted_speed       = 0;
    flingy_turn_facing(f);
    if (f->sprite != nullptr) {
        sprite_set_facing(f->sprite, f->facing);
    }
    play_step_signals(f);
}

CImage* unit_add_image(CUnit* unit, int image_id, int x, int y, int direction) {
    if (unit == nullptr) {
        return nullptr;
    }
    CUnit*   subunit = unit_subunit(unit);
    // The image goes on the subunit's sprite when there is one, otherwise on the unit's own.
    CFlingy* mover   = unit_flingy(subunit != nullptr ? subunit : unit);
    if (mover == nullptr || mover->sprite == nullptr) {
        return nullptr;
    }
    return sprite_add_image(mover->sprite, image_id, x, y, direction);
}

// Turns without a computed step: flingy_step_state is neither read nor written, and speed,
// position and animations stay as they are.
void flingy_turn_only(CFlingy* f) {
    f->movement_direction = f->velocity_direction;
    flingy_turn_facing(f);
    if (f->sprite != nullptr) {
        sprite_set_facing(f->sprite, f->facing);
    }
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&flingy_table, sizeof flingy_table) &&
    register_state_region(&flingy_step_state, sizeof flingy_step_state);

}  // namespace
