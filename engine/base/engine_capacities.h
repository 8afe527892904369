// The run-time sizes of the engine's fixed tables and the coordinate form.
//
// The classic engine had compile-time limits (1,700 units, 2,500 sprites, 5,000 images, ...). Here every
// table is a fixed room whose used capacity is read from this record, so that larger games can size their
// tables at set-up; nothing changes the record while a game runs, and every table is rebuilt from it at the
// next game's set-up. The coordinate mask and shift define how a stored 32-bit position is read: with the
// classic 0xFFFF and 16 a position is the signed 16-bit value of its low half, exactly as the classic engine
// stored it; wider games use 0x7FFFFFFF and 1.
#pragma once

#include <cstdint>

struct EngineCapacities {
    int32_t  units;
    int32_t  unit_finder_entries;
    int32_t  sprites;
    int32_t  images;
    int32_t  bullets;
    int32_t  thingies;
    int32_t  order_nodes;
    int32_t  path_records;
    int32_t  unit_id_shift;  // low bits of a unit id that hold the table index
    int32_t  ai_unit_pool;   // computer players' worker, building, soldier and guard links
    int32_t  ai_town_pool;   // computer players' towns and script threads
    int32_t  position_shift;
    uint32_t position_mask;
};

// The classic configuration; every field matches the limits that classic saved games and replays assume.
inline constexpr EngineCapacities kClassicCapacities = {
    1700,    // units
    3400,    // unit finder entries: two box edges per unit
    2500,    // sprites
    5000,    // images
    100,     // bullets
    500,     // thingies
    2000,    // order nodes
    1024,    // path records
    11,      // unit id shift
    1000,    // ai unit pool
    100,     // ai town pool
    16,      // position shift
    0xFFFF,  // position mask
};

extern EngineCapacities engine_capacities;

// The image, sprite and order tables keep room for as many records again as their capacity: a
// memory-address map may rebuild a free list over memory of its own, and the records for its nodes are
// added within the game without moving the others.
inline constexpr int32_t kTableRoomFactor = 2;

// reset_engine_capacities: back to the classic configuration (program start, and before a classic game).
void reset_engine_capacities();

// The largest unit table an extended game may ask for.
inline constexpr int32_t kMaxUnitCapacity = 262144;

/*
==========
extended_capacities

Returns the tables of a game with room for `units` units (clamped to 1..262,144), each classic table
scaled by units / 1,700 and rounded up. The id keeps the classic 11 index bits below 2,048 units and takes
24 from there; path records are at least 25,600 and the computer players' pools follow the units and the
bullets, except in a classic game of at most 1,700 units, which keeps the classic pools. An extended game
(`extended_game`) stores its positions in the 31-bit form.
==========
*/
EngineCapacities extended_capacities(int32_t units, bool extended_game = true);

// set_extended_capacities: the extended configuration for `units`, set once at a game's set-up.
void set_extended_capacities(int32_t units);

// normalise_coordinate: a stored 32-bit coordinate read through the current mask and shift, that is the
// masked value sign-extended from bit (32 - shift).
inline int32_t normalise_coordinate(int32_t value) {
    uint32_t masked = static_cast<uint32_t>(value) & engine_capacities.position_mask;
    int      shift  = engine_capacities.position_shift;
    return static_cast<int32_t>(masked << shift) >> shift;
}
