// Order-queue records: the one engine-wide pool from which units take the records of their queued orders.
//
// The pool hands records out and takes them back by the engine's link rule (record_list.h); which unit
// queue a record sits in is the order code's business, the pool only knows its free list and how many
// records are out. The order code asks `orders_nearly_full` before queueing, so the pool keeps a tenth in
// reserve for orders the engine itself must be able to give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/record_list.h"
#include "port/formats/port_formats.h"

struct CUnit;

struct COrder {
    COrder*  prev;
    COrder*  next;
    uint16_t order_id;
    uint8_t  reserved;
    uint16_t unit_type;
    int32_t  target_x;
    int32_t  target_y;
    CUnit*   target_unit;
};

struct OrderTarget {
    int32_t x;
    int32_t y;
    CUnit*  unit;
};

struct OrderPool {
    COrder* records;          // capacity records
    int32_t capacity;         // from engine_capacities.order_nodes at the last reset, grown by
                              // order_pool_add_free within a game
    int32_t            room;  // records allocated: kTableRoomFactor x the capacity at the reset
    RecordList<COrder> free_list;
    int32_t            in_use;
    // Records 1 .. untouched_end - 1 hold what reset_orders left in them, untouched since: the pool hands
    // records out from the top and takes them back behind the head, so a game writes a few records above
    // this bound and the state hash reads only those. Lowered by every link the list operations write
    // (record_links_written below) and found afresh by a load; code that writes a record in any other way
    // calls note_order_written.
    int32_t untouched_end;
};

extern OrderPool order_pool;

// note_order_written: the record may no longer hold what the reset left in it.
inline void note_order_written(const COrder* record) {
    const auto at     = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(order_pool.records);
    const uintptr_t i = at / sizeof(COrder);
    if (record != nullptr && i != 0 && i < static_cast<uintptr_t>(order_pool.untouched_end)) {
        order_pool.untouched_end = static_cast<int32_t>(i);
    }
}
inline void record_links_written(COrder* record) {
    note_order_written(record);
}

// order_as_reset: whether record i (1 .. capacity - 1) holds exactly what reset_orders wrote into it.
bool order_as_reset(int32_t i);

/*
==========
reset_orders

Game set-up: sizes the pool from the engine's capacities, clears every record and links all of them into
the free list by the link rule, so they are handed out as 0, n - 1, ..., 1. No record is in use.
==========
*/
void reset_orders();

/*
==========
alloc_order

Returns the free list's head filled with the order, unlinked and counted in use, or null when the pool is
empty. The record is not linked anywhere yet.
==========
*/
COrder* alloc_order(uint16_t order_id, uint16_t unit_type, const OrderTarget& target);

/*
==========
free_order

Returns a record taken by alloc_order (and unlinked from its queue) to the free list, right behind its head.
==========
*/
void free_order(COrder* record);

/*
==========
orders_nearly_full

True when at least nine tenths of the pool's records are in use.
==========
*/
bool orders_nearly_full();

// order_by_index: the record of a 1-based index, null for 0 or past the capacity.
COrder* order_by_index(uint32_t index);

// order_index: the 1-based index of a record of the pool, 0 for null. Inline: the state hash numbers every
// node's links each frame. order_index_in: the same against the pool's records as a caller read them once
// (a walk of every node, whose stores the compiler would otherwise let change the pool's place).
inline uint32_t order_index_in(const COrder* records, const COrder* record) {
    if (record == nullptr || records == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(record - records) + 1;
}
inline uint32_t order_index(const COrder* record) {
    return order_index_in(order_pool.records, record);
}

// order_pool_add_free: one more zeroed record past the capacity, appended behind the free list's tail (the
// capacity grows by one), or null at the room. A memory-address map that rebuilds the free list over memory
// of its own gets records for its nodes this way; the next reset sizes the pool anew.
COrder* order_pool_add_free();

// release_orders: frees the pool's storage (program end; tests).
void release_orders();

/*
==========
save_orders / load_orders

The pool's part of a saved game: the records as one block of classic saved records, target units as ids and
links as 1-based indexes, then the free list's head and tail. Layouts before kSaveLayoutSpans keep every
record (used or not); from it on, the block is led by untouched_end and leaves out records 1 ..
untouched_end - 1, which the load's reset of the pool makes again: a game's save and load cost with the
records it wrote, not with the pool. Loading sizes the pool from the engine's capacities first and refuses,
with a plain text, a short or damaged block, a bound or a link or list end past the capacity and a free list
that loops or does not hang together; the pool is left empty then.
==========
*/
bool save_orders(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
bool load_orders(FILE* file, std::string* error = nullptr, uint32_t layout = kSaveLayoutVersion);
