// UnitId: the compact reference to a unit that records, commands, saved games and scripts keep.
//
// The low `shift` bits hold the unit's 1-based table index and the bits above it the record's generation,
// which advances each time the record is taken for a new unit; a reference kept past the unit's death
// therefore goes stale instead of naming the record's next occupant. 0 means no unit. With the classic
// shift of 11 an id fits 16 bits (index up to 2,047, generation 0..31); larger unit tables use a wider
// shift, chosen with the table's capacity before a game starts.
//
// Resolving an id to a record (`unit_from_id`, `unit_slot_from_id`) belongs to the unit table; these are
// the id's own rules, shared by the table and by everyone who stores or checks ids.
#pragma once

#include <cstdint>

using UnitId = uint32_t;

// The classic number of index bits.
inline constexpr uint32_t kClassicUnitIdShift = 11;

// Generations advance modulo 32.
inline constexpr uint32_t kUnitGenerationCount = 32;

/*
==========
unit_id_make

Returns the id of the record at 1-based index with its generation, or 0 when the index is 0 or past the
capacity (a record outside the used table has no id).
==========
*/
constexpr UnitId unit_id_make(uint32_t index, uint32_t generation, uint32_t capacity,
                              uint32_t shift = kClassicUnitIdShift) {
    if (index == 0 || index > capacity) {
        return 0;
    }
    return index | (generation << shift);
}

/*
==========
unit_id_index

Returns the 1-based table index an id names (0 for no unit).
==========
*/
constexpr uint32_t unit_id_index(UnitId id, uint32_t shift = kClassicUnitIdShift) {
    return id & ((1u << shift) - 1u);
}

/*
==========
unit_id_generation

Returns the generation part as the unit table compares it: the id shifted right arithmetically, so bits
above the generation make the id match no record.
==========
*/
constexpr int32_t unit_id_generation(UnitId id, uint32_t shift = kClassicUnitIdShift) {
    return static_cast<int32_t>(id) >> shift;
}

/*
==========
unit_id_slot_index

Returns the 1-based index that resolving by slot alone may use, or 0 when the id names no slot. Under the
classic shift the capacity is not consulted: the table's room holds every index 11 bits can express.
==========
*/
constexpr uint32_t unit_id_slot_index(UnitId id, uint32_t capacity, uint32_t shift = kClassicUnitIdShift) {
    if (id == 0) {
        return 0;
    }
    const uint32_t index = unit_id_index(id, shift);
    if (shift == kClassicUnitIdShift || index - 1u < capacity) {
        return index;
    }
    return 0;
}

/*
==========
unit_id_names_generation

True when the id names a live record whose generation is the given one; the liveness of the record is the
caller's test.
==========
*/
constexpr bool unit_id_names_generation(UnitId id, uint32_t generation,
                                        uint32_t shift = kClassicUnitIdShift) {
    return unit_id_generation(id, shift) == static_cast<int32_t>(generation);
}

/*
==========
next_unit_generation

Returns the generation a record gets when it is taken again.
==========
*/
constexpr uint32_t next_unit_generation(uint32_t generation) {
    return (generation + 1u) % kUnitGenerationCount;
}
