// The bullet record and the bullet table.
//
// A bullet is the projectile or effect of one weapon shot. Its record begins with the mover fields of
// `CFlingy`, in the same order and at the same offsets, so the motion code steps it as any flingy; behind
// them come the owner, a small state machine, the target and the weapon's bookkeeping. The table is a fixed
// room of records whose used capacity is `engine_capacities.bullets`, with a free and an active list under
// the classic link rule (base/record_list.h): the order in which records are handed out is game state.
//
// What a bullet does (creation from a weapon, the per-frame states, the damage it deals) is unit logic and
// lives in units/combat/Bullets.h; this file only holds the records, so that the saved object tables can
// reach them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/record_list.h"
#include "motion/CFlingy.h"

struct CSprite;
struct CUnit;

// Bullet states.
enum : uint16_t {
    kBulletInit         = 0,  // waits for the launch signal of its script
    kBulletToPosition   = 1,
    kBulletFollowUnit   = 2,
    kBulletBouncing     = 3,
    kBulletStaying      = 4,
    kBulletDying        = 5,
    kBulletToUnitOffset = 6,
};

// Hit flag bits.
enum : uint8_t {
    kBulletMissed       = 0x1,
    kBulletHallucinated = 0x2,
};

struct CBullet {
    // --- the mover head, shared with CFlingy
    CBullet* prev;
    CBullet* next;
    int32_t  hit_points;
    uint32_t gap;
    CSprite* sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    CUnit*   move_target_unit;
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
    // --- the bullet part
    uint8_t  player;
    uint8_t  unused_byte;
    uint16_t state;
    uint8_t  order_state;
    uint8_t  order_signal;  // bit 0: the script launched the bullet
    uint16_t order_unit_type;
    uint8_t  unused[8];
    int32_t  target_x;
    int32_t  target_y;
    CUnit*   target_unit;
    uint16_t weapon;
    uint8_t  time_left;
    uint8_t  hit_flags;
    uint8_t  bounces_left;
    CUnit*   source_unit;
    CUnit*   previous_target;
    uint8_t  offset_index;
};

static_assert(offsetof(CBullet, sprite) == offsetof(CFlingy, sprite));
static_assert(offsetof(CBullet, movement_flags) == offsetof(CFlingy, movement_flags));
static_assert(offsetof(CBullet, x) == offsetof(CFlingy, x));
static_assert(offsetof(CBullet, wanted_direction) == offsetof(CFlingy, wanted_direction));
static_assert(offsetof(CBullet, player) >= sizeof(CFlingy));

// The room of the table: the largest capacity a game may ask for (the saved form's 16-bit indexes).
inline constexpr int32_t kBulletRoom = 65535;

struct BulletTable {
    CBullet*            records;   // kBulletRoom records once set up
    int32_t             capacity;  // engine_capacities.bullets at the last reset, at most kBulletRoom
    RecordList<CBullet> free_list;
    RecordList<CBullet> active_list;
    int32_t             active_count;
    uint32_t generation;  // counts the table's set-ups, so that indexes over it know when to rebuild
    // Records 1 .. untouched_end - 1 hold what clear_bullet_table left in them, untouched since: records
    // are handed out from the top and taken back behind the free list's head, so a game writes a few
    // records above this bound and the state hash reads only those. Lowered by every link the list
    // operations write (record_links_written below) and by note_bullet_written, which code that writes a
    // record in any other way calls; found afresh once a load has put the lists back.
    int32_t untouched_end;
};

extern BulletTable bullet_table;

// note_bullet_written: the record may no longer hold what the table's set-up left in it.
inline void note_bullet_written(const CBullet* record) {
    const auto at = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(bullet_table.records);
    const uintptr_t i = at / sizeof(CBullet);
    if (record != nullptr && i != 0 && i < static_cast<uintptr_t>(bullet_table.untouched_end)) {
        bullet_table.untouched_end = static_cast<int32_t>(i);
    }
}
inline void record_links_written(CBullet* record) {
    note_bullet_written(record);
}

// bullet_as_reset: whether record i (1 .. capacity - 1) holds exactly what clear_bullet_table wrote.
bool bullet_as_reset(int32_t i);
// find_untouched_bullets: untouched_end set to the first record from 1 on that is not as the set-up left
// it (a load, which writes records of its own, calls it once the lists are back).
void find_untouched_bullets();

/*
==========
clear_bullet_table

Sizes the table from the engine's capacities, zeroes every record and builds the free list so that records
are handed out as 0, capacity - 1, ..., 1; no active bullets.
==========
*/
void clear_bullet_table();

// bullet_table_add_free: one more zeroed record past the capacity, appended behind the free list's tail (the
// capacity grows by one), or null at kBulletRoom: the memory-address maps' rebuilt free lists.
CBullet* bullet_table_add_free();

// release_bullet_table: frees the table's storage (program end; tests).
void release_bullet_table();

// bullet_flingy: the leading mover fields of a bullet, null for null.
CFlingy* bullet_flingy(CBullet* bullet);

// bullet_number / bullet_by_number: a 1-based table index (0 for null) and back (null for 0 or past the
// capacity).
uint32_t bullet_number(const CBullet* bullet);
CBullet* bullet_by_number(uint32_t number);

// visit_plain_bullet_fields: every plain field of a bullet record (its references left out), in one fixed
// order. A free record keeps what its last bullet left, and a new bullet takes some of it over (its speed,
// its velocity and their direction are not set afresh), so saved games and the state hash both need them.
template <typename Visit>
void visit_plain_bullet_fields(CBullet& b, Visit visit) {
    visit(b.hit_points);
    visit(b.move_target_x);
    visit(b.move_target_y);
    visit(b.next_waypoint_x);
    visit(b.next_waypoint_y);
    visit(b.target_waypoint_x);
    visit(b.target_waypoint_y);
    visit(b.movement_flags);
    visit(b.facing);
    visit(b.turn_rate);
    visit(b.movement_direction);
    visit(b.flingy_id);
    visit(b.reserved);
    visit(b.movement_control);
    visit(b.x);
    visit(b.y);
    visit(b.exact_x);
    visit(b.exact_y);
    visit(b.top_speed);
    visit(b.current_speed);
    visit(b.wanted_speed);
    visit(b.velocity_x);
    visit(b.velocity_y);
    visit(b.acceleration);
    visit(b.velocity_direction);
    visit(b.wanted_direction);
    visit(b.player);
    visit(b.unused_byte);
    visit(b.state);
    visit(b.order_state);
    visit(b.order_signal);
    visit(b.order_unit_type);
    for (uint8_t& byte : b.unused) {
        visit(byte);
    }
    visit(b.target_x);
    visit(b.target_y);
    visit(b.weapon);
    visit(b.time_left);
    visit(b.hit_flags);
    visit(b.bounces_left);
    visit(b.offset_index);
}
