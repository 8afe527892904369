// The unit record and the unit table.
//
// Every unit of a game (soldiers, buildings, turrets, resource fields, critters, effect units) is one record
// of a fixed 1-based table. A record is always in exactly one of five lists (free, visible, hidden, dead,
// revealer), except a living turret, which is reached through its base's `subunit`; every unit is also in
// its owner's list. The order of all these lists is synchronised game state: the link rule of
// base/record_list.h (a record joins a non-empty list right behind its head) makes a fresh table hand out
// records 1, capacity, capacity - 1, ..., 2, and every machine must take the same records in the same order.
//
// The record begins with the mover fields of `CFlingy`, in the same order and at the same offsets, so that
// the movement code steps a unit through `unit_flingy` as it steps any flingy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/UnitId.h"
#include "base/UnitRef.h"
#include "base/local_player.h"
#include "base/record_list.h"
#include "motion/CFlingy.h"

struct CSprite;
struct COrder;
struct PathRecord;
struct AiUnitRecord;

// `status` bits.
enum : uint32_t {
    kUnitCompleted          = 0x1,
    kUnitGroundedBuilding   = 0x2,
    kUnitInAir              = 0x4,
    kUnitSelfTargeted       = 0x8,
    kUnitBurrowed           = 0x10,
    kUnitInBuilding         = 0x20,
    kUnitInTransport        = 0x40,
    kUnitChaseGivenUp       = 0x80,
    kUnitCloaked            = 0x100,
    kUnitCloakBits          = 0x300,
    kUnitDisabled           = 0x400,
    kUnitFieldCloaked       = 0x800,
    kUnitUninterruptible    = 0x1000,
    kUnitAnimationHold      = 0x2000,
    kUnitOrderLock          = 0x3000,
    kUnitAwaitsCreepRelease = 0x4000,
    kUnitInAreaEffect       = 0x8000,
    kUnitCanTurn            = 0x10000,
    kUnitCanMove            = 0x20000,
    kUnitOverlapCheck       = 0x40000,
    kUnitMoveGaveUp         = 0x80000,
    kUnitGroundCollision    = 0x100000,
    kUnitNeverObstacle      = 0x200000,
    kUnitNoEnemyObstacle    = 0x400000,
    kUnitHarvesting         = 0x800000,
    kUnitTurretWalking      = 0x1000000,
    kUnitTurretFollows      = 0x2000000,
    kUnitInvincible         = 0x4000000,
    kUnitSelfStarted        = 0x8000000,
    kUnitSpeedUpgrade       = 0x10000000,
    kUnitCooldownUpgrade    = 0x20000000,
    kUnitHallucination      = 0x40000000,
    kUnitSuicideAttacker    = 0x80000000,
};

// `user_action_flags` bits.
enum : uint8_t {
    kUserOrderWaits     = 0x1,
    kUserStartDelay     = 0x2,
    kUserRemoveSilently = 0x4,
};

inline constexpr uint16_t kNoUnitType          = 228;
inline constexpr uint8_t  kNoPlayer8           = 8;  // "no player" of the classic byte fields
inline constexpr int      kNeutralPlayer       = 11;
inline constexpr int      kExtendedPlayerSlots = kMaxPlayerSlots - kClassicPlayerSlots;  // slots 12..64
inline constexpr int      kBuildQueueSize      = 5;

struct CUnit {
    // A whole record copied over another (a test restoring a unit) is copied byte for byte, and the
    // reference index learns what the copy names.
    CUnit& operator=(const CUnit& other);
    // A copy made outside the table (a test keeping a unit's state) is a plain snapshot: no index names it.
    CUnit()                   = default;
    CUnit(const CUnit& other) = default;

    // --- the mover head, shared with CFlingy
    CUnit*   prev;
    CUnit*   next;
    int32_t  hit_points;
    uint32_t gap;
    CSprite* sprite;
    int32_t  move_target_x;
    int32_t  move_target_y;
    UnitRef  move_target_unit;
    int32_t  next_waypoint_x;
    int32_t  next_waypoint_y;
    int32_t  next_target_waypoint_x;
    int32_t  next_target_waypoint_y;
    uint8_t  movement_flags;
    uint8_t  facing;
    uint8_t  turn_rate;
    uint8_t  velocity_direction;
    uint16_t flingy_id;
    uint8_t  reserved_0;
    uint8_t  movement_type;
    int32_t  position_x;
    int32_t  position_y;
    int32_t  halt_x;
    int32_t  halt_y;
    int32_t  top_speed;
    int32_t  current_speed;
    int32_t  current_speed_2;
    int32_t  speed_x;
    int32_t  speed_y;
    uint16_t acceleration;
    uint8_t  facing_2;
    uint8_t  velocity_direction_2;
    // --- the unit part
    uint8_t  owner;
    uint16_t order_id;
    uint8_t  order_state;
    uint8_t  order_signal;
    uint16_t order_target_type;
    uint8_t  reserved_1[2];
    uint8_t  order_timer;
    uint8_t  ground_cooldown;
    uint8_t  air_cooldown;
    uint8_t  spell_cooldown;
    uint8_t  overlay_state;
    // --- what every frame's step of an idle unit reads and writes, together after the orders so that the
    // walks of the visible list touch as few cache lines of the record as they can. The runs the saved form
    // copies whole (units/save/CUnitRefs.cpp) and the spans a new record clears (CUnitInit.cpp) keep their
    // fields together and in order wherever they lie.
    uint32_t status;
    uint8_t  carried_kind;
    uint8_t  wireframe_random;
    uint8_t  secondary_order_state;
    uint8_t  recent_order_timer;
    uint32_t visibility;
    uint32_t secondary_order_position;
    int32_t  shields;
    uint16_t unit_type;
    uint8_t  reserved_2[2];
    CUnit*   subunit;
    uint16_t secondary_order_id;
    uint8_t  order_queue_count;
    uint8_t  order_process_timer;
    uint8_t  reserved_3;
    uint8_t  attack_notify_timer;
    uint16_t previous_type;
    uint8_t  last_event_timer;
    uint8_t  last_event_colour;
    uint8_t  reserved_4[2];
    uint8_t  rank_increase;
    uint8_t  kill_count;
    uint8_t  last_attacking_player;
    uint8_t  detection_timer;
    uint8_t  ai_action_flag;
    uint8_t  user_action_flags;
    uint16_t button_set;
    uint8_t  cloak_sources;
    uint8_t  movement_state;
    uint16_t build_queue[kBuildQueueSize];
    uint16_t energy;
    uint8_t  build_queue_slot;
    uint8_t  generation;
    uint8_t  path_collision_interval;
    uint8_t  path_flags;
    uint8_t  reserved_5;
    uint8_t  being_healed;
    int16_t  contour_bounds[4];
    uint16_t death_timer;
    uint16_t barrier_hit_points;
    uint8_t  barrier_timer;
    uint8_t  haste_timer;
    uint8_t  slow_timer;
    uint8_t  lock_timer;
    uint8_t  dot_timer;
    uint8_t  freeze_timer;
    uint8_t  affliction_timer;
    uint8_t  area_hit_timer;
    uint8_t  dot_source_player;
    uint8_t  watcher_players;
    uint8_t  cycle_counter;
    uint8_t  blind;
    uint8_t  stun_timer;
    uint8_t  reserved_timer;
    uint8_t  armour_debuff_count;
    uint8_t  armour_debuff_timers[9];
    uint16_t attack_sequence;
    int32_t  order_target_x;
    int32_t  order_target_y;
    UnitRef  order_target_unit;
    uint16_t hp_gain;
    uint16_t shield_gain;
    uint16_t build_time_left;
    uint16_t previous_hit_points;
    // --- what a moving unit reads besides: its path and its place in the finder
    PathRecord* path;
    uint16_t    air_strength;
    uint16_t    ground_strength;
    int32_t     finder_left;
    int32_t     finder_right;
    int32_t     finder_top;
    int32_t     finder_bottom;
    uint8_t     repulse_a;
    uint8_t     repulse_direction;
    uint8_t     repulse_x;
    uint8_t     repulse_y;
    // --- the rest: links, queues, cargo and the kinds' own blocks
    AiUnitRecord* ai;
    UnitRef       dot_source_unit;
    CUnit*        player_prev;
    CUnit*        player_next;
    COrder*       order_queue_head;
    COrder*       order_queue_tail;
    UnitRef       auto_target;
    UnitRef       connected_unit;
    uint32_t      loaded_units[8];
    // First variant block: building, worker, hangar owner, hangar child, mine layer.
    union {
        uint64_t words[4];
        struct {
            UnitRef  addon;
            uint16_t addon_build_type;
            uint16_t research_time_left;
            uint16_t tech_in_research;
            uint16_t upgrade_in_research;
            uint8_t  spawn_timer;
            uint8_t  landing;
            uint8_t  reserved[2];
            uint8_t  creep_timer;
            uint8_t  upgrade_level_in_research;
        } building;
        struct {
            UnitRef  carried_powerup;
            int16_t  gather_target_x;
            int16_t  gather_target_y;
            UnitRef  gather_target_unit;
            uint16_t timer;
            uint8_t  in_gather_queue;
            uint8_t  carried_amount;
        } worker;
        struct {
            CUnit*  inside_head;
            CUnit*  outside_head;
            uint8_t inside_count;
            uint8_t reserved;
            uint8_t outside_count;
        } hangar;
        struct {
            UnitRef parent;
            CUnit*  next;
            CUnit*  prev;
            uint8_t outside;
        } hangar_child;
        struct {
            uint8_t mine_count;
        } mines;
    } variant1;
    // Second variant block: worker harvest links, resource fields, powerups, linked units, power fields,
    // spawn sides.
    union {
        uint64_t words[3];
        struct {
            UnitRef harvest_target;
            CUnit*  harvest_prev;
            CUnit*  harvest_next;
        } worker;
        struct {
            uint16_t resource_amount;
            uint8_t  look;
            uint8_t  busy;
            uint32_t reserved;
            CUnit*   first_waiting;
            uint8_t  area;  // the computer players' resource area, 0 none; saved in the block's third word
            uint8_t  spare[7];
        } resource;
        struct {
            int32_t home_x;
            int32_t home_y;
            UnitRef carrier;
        } powerup;
        struct {
            UnitRef linked;
            uint8_t missile_ready;
        } link;
        struct {
            CSprite* field_sprite;
        } power;
        struct {
            uint16_t side_left;
            uint16_t side_top;
            uint16_t reserved[2];
            uint16_t side_right;
            uint16_t side_bottom;
        } spawn;
    } variant2;
    UnitRef current_build_unit;
    CUnit*  cloak_prev;
    CUnit*  cloak_next;
    // Third variant block: rally point of producing buildings, two unit links, or the power list's links.
    union {
        uint64_t words[2];
        struct {
            int32_t x;
            int32_t y;
            UnitRef unit;
        } rally;
        struct {
            UnitRef first;
            UnitRef second;
        } links;
        struct {
            CUnit* prev;
            CUnit* next;
        } power;
    } variant3;
    // Up to a whole 512 bytes: with the table's records on cache lines (reset_unit_table), the fields an
    // idle unit's step reads, bytes 0-255, are always four lines of a record and the sight walk's two; at
    // 488 bytes most records straddled a fifth and a third. Nothing reads or saves these bytes.
    uint8_t reserved_tail[24];
};
static_assert(sizeof(CUnit) == 512);

// The mover head must lie exactly where CFlingy keeps it.
static_assert(offsetof(CUnit, sprite) == offsetof(CFlingy, sprite));
static_assert(offsetof(CUnit, movement_flags) == offsetof(CFlingy, movement_flags));
static_assert(offsetof(CUnit, flingy_id) == offsetof(CFlingy, flingy_id));
static_assert(offsetof(CUnit, movement_type) == offsetof(CFlingy, movement_control));
static_assert(offsetof(CUnit, position_x) == offsetof(CFlingy, x));
static_assert(offsetof(CUnit, halt_x) == offsetof(CFlingy, exact_x));
static_assert(offsetof(CUnit, speed_y) == offsetof(CFlingy, velocity_y));
static_assert(offsetof(CUnit, velocity_direction_2) == offsetof(CFlingy, wanted_direction));
static_assert(offsetof(CUnit, owner) >= sizeof(CFlingy));

// The unit lists report joins and departures to the reference index (units/record/UnitRefIndex.h), which must
// know which records the removal of a unit walks.
void record_joined_list(RecordList<CUnit>& list, CUnit* unit);
void record_left_list(RecordList<CUnit>& list, CUnit* unit);

// The unit table: record 0 exists and is never used. Its room is the larger of the capacity and the 2,047
// indices that a classic 11-bit id can name, so that resolving such an id by slot never reads past it.
struct UnitTable {
    CUnit*            records;   // on a 64-byte boundary inside `block`
    void*             block;     // the allocation that holds them
    int32_t           room;      // records 0 .. room - 1
    int32_t           capacity;  // engine_capacities.units at the last reset
    int32_t           id_shift;  // engine_capacities.unit_id_shift at the last reset
    int32_t           units_in_use;
    RecordList<CUnit> free_list;
    RecordList<CUnit> visible_list;
    RecordList<CUnit> hidden_list;
    RecordList<CUnit> dead_list;
    RecordList<CUnit> revealer_list;
    CUnit*            player_heads[kClassicPlayerSlots];
    // Records 1 + untouched.begin .. untouched.end hold what reset_unit_table left in them, untouched since:
    // the free list hands out record 1, then from the top down, so a game writes a few records at the top and
    // the next reset sets again only those. Cut by every link the list operations write (record_links_written
    // below), by every record asked by index and by note_unit_written, which code that writes a record in any
    // other way calls.
    UntouchedSpan untouched;
    // Record 0 or one past the capacity written since the reset (a memory-address map may reach them).
    bool outer_written;
};

extern UnitTable unit_table;

// note_unit_written: the record may no longer hold what the reset left in it.
inline void note_unit_written(const CUnit* unit) {
    if (unit == nullptr || unit_table.records == nullptr) {
        return;
    }
    const auto      at = reinterpret_cast<uintptr_t>(unit) - reinterpret_cast<uintptr_t>(unit_table.records);
    const uintptr_t i  = at / sizeof(CUnit);
    if (i >= static_cast<uintptr_t>(unit_table.room)) {
        return;
    }
    if (i == 0 || i > static_cast<uintptr_t>(unit_table.capacity)) {
        unit_table.outer_written = true;
        return;
    }
    note_span_written(unit_table.untouched, static_cast<int64_t>(i) - 1);
}
inline void record_links_written(CUnit* unit) {
    note_unit_written(unit);
}

// unit_as_reset: whether record index (2 .. capacity) holds exactly the reset's bytes.
bool unit_as_reset(int32_t index);
// find_untouched_units: the span set afresh to the records still as the reset left them (a load, which writes
// records of its own, calls it once the lists are back).
void find_untouched_units();

// The active unit: the one whose scripts and order handlers run now.
extern CUnit* active_unit;

// set_active_unit: the unit whose scripts and handlers run now, for the unit code and the interpreter alike.
void set_active_unit(CUnit* unit);

/*
==========
reset_unit_table

Sizes the table from the engine's capacities, clears every record and every list (the per-player heads,
the extended ones too) and links records 1 .. capacity into the free list in that order, so they are
handed out as 1, capacity, capacity - 1, ..., 2. No unit is in use.
==========
*/
void reset_unit_table();

// release_unit_table: frees the table's storage (program end; tests).
void release_unit_table();

CUnit* unit_table_base();
// unit_index: the 1-based table index of a record, 0 for null. unit_index_in: the same against the table's
// records as a caller read them once.
inline uint32_t unit_index_in(const CUnit* records, const CUnit* unit) {
    if (unit == nullptr || records == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(unit - records);
}
inline uint32_t unit_index(const CUnit* unit) {
    return unit_index_in(unit_table.records, unit);
}
// unit_by_index: the record of a 1-based index, null for 0 or past the capacity.
CUnit* unit_by_index(uint32_t index);

/*
==========
unit_id_of_record

Returns the id of a record of the table with its generation (taken from generations[index] when a copy is
given, else from the record), 0 for null or a record outside the used table: the rule of unit_record_id,
inline for a walk that names many units and reads the generation copy once.
==========
*/
inline UnitId unit_id_of_record(const CUnit* unit, const uint8_t* generations) {
    if (unit == nullptr || unit_table.records == nullptr) {
        return 0;
    }
    const auto index    = static_cast<uint32_t>(unit - unit_table.records);
    const auto capacity = static_cast<uint32_t>(unit_table.capacity);
    if (index == 0 || index > capacity) {
        return 0;
    }
    const uint32_t generation = generations != nullptr ? generations[index] : unit->generation;
    return unit_id_make(index, generation, capacity, static_cast<uint32_t>(unit_table.id_shift));
}

// UnitRecordIds: unit_id_of_record's rule with the table's place, size and id shift and the generation copy
// (null: from the records) taken once: a saved form stored through a byte pointer would otherwise read them
// again for each of its references, since such a store may reach them.
struct UnitRecordIds {
    const CUnit*   records;
    uint32_t       capacity;
    uint32_t       shift;
    const uint8_t* generations;

    UnitId operator()(const CUnit* unit) const {
        if (unit == nullptr || records == nullptr) {
            return 0;
        }
        const auto index = static_cast<uint32_t>(unit - records);
        if (index == 0 || index > capacity) {
            return 0;
        }
        return unit_id_make(index, generations != nullptr ? generations[index] : unit->generation, capacity,
                            shift);
    }
};
inline UnitRecordIds unit_record_ids(const uint8_t* generations) {
    return UnitRecordIds{unit_table.records, static_cast<uint32_t>(unit_table.capacity),
                         static_cast<uint32_t>(unit_table.id_shift), generations};
}

CUnit* first_visible_unit();
CUnit* last_visible_unit();
CUnit* first_hidden_unit();
CUnit* last_hidden_unit();
CUnit* first_dead_unit();
CUnit* last_dead_unit();
CUnit* first_revealer_unit();
CUnit* last_revealer_unit();

// first_player_unit: the head of a player's unit list (slots 12..64 from the extended heads while 65-slot
// games are on); null for a slot outside the table.
CUnit* first_player_unit(int player);
CUnit* player_unit_head(uint8_t player);
// player_unit_head_slot: the slot that holds a player's head, null outside the table.
CUnit** player_unit_head_slot(int player);
// extended_player_unit_heads: the 53 heads of slots 12..64, registered for snapshots on first use.
CUnit** extended_player_unit_heads();

void link_visible_unit(CUnit* unit);
void unlink_visible_unit(CUnit* unit);
void link_hidden_unit(CUnit* unit);
void unlink_hidden_unit(CUnit* unit);
void link_player_unit(CUnit* unit);
void unlink_player_unit(CUnit* unit);

// count_units_in_use: recomputes the count from the free list's length and returns it.
int32_t count_units_in_use();

// unit_is_dead: the unit has no sprite, or it has run the first step of its Die order.
bool unit_is_dead(const CUnit* unit);
// unit_is_dying: the unit has no sprite or its order is Die.
bool unit_is_dying(const CUnit* unit);
// unit_can_act: neither disabled nor held by a lock, freeze or stun timer.
bool unit_can_act(const CUnit* unit);

// game_is_extended: the game has player slots beyond 8 or a map side over 256 tiles.
bool game_is_extended();
