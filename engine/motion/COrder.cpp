#include "motion/COrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/engine_capacities.h"
#include "base/saved_values.h"
#include "base/state_regions.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_formats.h"
#include "sprites/unit_links.h"

OrderPool order_pool = {};

namespace {

// The capacity the pool had at its last reset; the pool grows past it only by order_pool_add_free.
int32_t reset_capacity = 0;

}  // namespace

void reset_orders() {
    int32_t capacity = engine_capacities.order_nodes;
    if (capacity < 1) {
        capacity = 1;
    }
    const int32_t room = capacity * kTableRoomFactor;
    // The same pool again, not grown since its reset: below the written bound its records hold the reset's
    // bytes already, and past the capacity nothing was written, so only the records from the bound on (and
    // record 0, the first handed out) are set again. A game uses a few of the records of a pool sized for the
    // largest one; its next reset costs what it wrote.
    const bool same_pool = order_pool.records != nullptr && order_pool.room == room &&
                           order_pool.capacity == capacity && reset_capacity == capacity;
    if (same_pool) {
        set_reset_records(order_pool.records, capacity, order_pool.untouched_end);
    } else {
        if (order_pool.records == nullptr || order_pool.room != room) {
            release_orders();
            order_pool.records = static_cast<COrder*>(
                kovel_alloc(static_cast<uint32_t>(sizeof(COrder) * static_cast<size_t>(room)), "COrder.cpp",
                            __LINE__, 0));
            order_pool.room = room;
        }
        std::memset(static_cast<void*>(order_pool.records), 0, sizeof(COrder) * static_cast<size_t>(room));
        set_reset_records(order_pool.records, capacity, 0);
    }
    reset_capacity           = capacity;
    order_pool.capacity      = capacity;
    order_pool.free_list     = {&order_pool.records[0], &order_pool.records[capacity > 1 ? 1 : 0]};
    order_pool.in_use        = 0;
    order_pool.untouched_end = capacity;
}

bool order_as_reset(int32_t i) {
    const int32_t n = order_pool.capacity;
    if (i < 1 || i >= n || order_pool.records == nullptr) {
        return false;
    }
    const COrder& o = order_pool.records[i];
    if (o.prev != reset_link_prev<COrder>(order_pool.records, n, i) ||
        o.next != reset_link_next<COrder>(order_pool.records, n, i)) {
        return false;
    }
    // The reset cleared every byte, padding too: a record whose bytes past its links are all zero again.
    return bytes_are_zero(reinterpret_cast<const unsigned char*>(&o) + offsetof(COrder, order_id),
                          sizeof(COrder) - offsetof(COrder, order_id));
}

COrder* alloc_order(uint16_t order_id, uint16_t unit_type, const OrderTarget& target) {
    COrder* record = order_pool.free_list.head;
    if (record == nullptr) {
        return nullptr;
    }
    record->order_id    = order_id;
    record->unit_type   = unit_type;
    record->target_x    = target.x;
    record->target_y    = target.y;
    record->target_unit = target.unit;
    list_unlink(order_pool.free_list, record);
    ++order_pool.in_use;
    return record;
}

void free_order(COrder* record) {
    if (record == nullptr) {
        return;
    }
    --order_pool.in_use;
    list_link_behind_head(order_pool.free_list, record);
}

bool orders_nearly_full() {
    return order_pool.in_use >= order_pool.capacity * 9 / 10;
}

COrder* order_by_index(uint32_t index) {
    if (index == 0 || order_pool.records == nullptr || index > static_cast<uint32_t>(order_pool.capacity)) {
        return nullptr;
    }
    return &order_pool.records[index - 1];
}

COrder* order_pool_add_free() {
    if (order_pool.records == nullptr || order_pool.capacity >= order_pool.room) {
        return nullptr;
    }
    // Past the reset's capacity: the next reset sets the room whole, whatever a snapshot puts back.
    reset_capacity = 0;
    COrder* record = &order_pool.records[order_pool.capacity++];
    *record        = COrder{};
    list_append(order_pool.free_list, record);
    return record;
}

void release_orders() {
    if (order_pool.records != nullptr) {
        kovel_free(order_pool.records, "COrder.cpp", __LINE__, 0);
    }
    order_pool = {};
}

// --- saved games
// --------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kOrderLayout = 9;

// The pool record with its pointers replaced by numbers, as the saved layout packs it.
struct SavedOrder {
    uint64_t prev;
    uint64_t next;
    uint16_t order_id;
    uint8_t  reserved;
    uint16_t unit_type;
    int32_t  target_x;
    int32_t  target_y;
    uint64_t target_unit;
};

const SavedField kSavedOrderFields[] = {
    {0, offsetof(SavedOrder, prev), 4, kSavedSigned32, 0},
    {4, offsetof(SavedOrder, next), 4, kSavedSigned32, 0},
    {8, offsetof(SavedOrder, order_id), 1, kSavedWideByte, 0},
    {9, offsetof(SavedOrder, reserved), 1, kSavedRaw, 0},
    {10, offsetof(SavedOrder, unit_type), 2, kSavedRaw, 0},
    {12, offsetof(SavedOrder, target_x), 2, kSavedSigned16, 0},
    {14, offsetof(SavedOrder, target_y), 2, kSavedSigned16, 0},
    {16, offsetof(SavedOrder, target_unit), 4, kSavedUnsigned32, 0},
};

bool define_order_layout() {
    return define_saved_layout(kOrderLayout, sizeof(SavedOrder), kSavedOrderFields,
                               sizeof(kSavedOrderFields) / sizeof(kSavedOrderFields[0]));
}

// A saved link: 0 is none; anything past the pool was not written by the engine.
bool order_from_saved(uint64_t number, COrder** out) {
    const uint32_t index = static_cast<uint32_t>(number);
    if (number > 0xFFFFFFFFull || index > static_cast<uint32_t>(order_pool.capacity)) {
        return false;
    }
    *out = index == 0 ? nullptr : &order_pool.records[index - 1];
    return true;
}

bool fail_load(std::string* error, const std::string& text) {
    reset_orders();
    return save_refusal(error, "order records: " + text);
}

}  // namespace

bool save_orders(FILE* file, std::string* error, uint32_t layout) {
    if (order_pool.records == nullptr) {
        return save_refusal(error, "order records: the pool is not set up");
    }
    if (!define_order_layout()) {
        return save_refusal(error, "order records: the saved layout cannot be defined");
    }
    const int32_t n = order_pool.capacity;
    // Records 1 .. from - 1 still hold the reset's bytes and are left out: those below the pool's bound, and
    // those above it that came back to the reset's bytes, so that the same records give the same save
    // whatever bound the game keeps (a loaded game finds the bound afresh).
    const bool spans = layout >= kSaveLayoutSpans;
    int32_t    from  = spans ? std::clamp(order_pool.untouched_end, 1, std::max(n, 1)) : 1;
    while (spans && from < n && order_as_reset(from)) {
        ++from;
    }
    if (spans && !write_saved_u32(file, static_cast<uint32_t>(from))) {
        return save_refusal(error, "order records: the bound of the records as reset cannot be written");
    }
    std::vector<SavedOrder> saved;
    saved.reserve(static_cast<size_t>(n - from + 1));
    for (int32_t i = 0; i < n; i = i == 0 ? from : i + 1) {
        const COrder& o = order_pool.records[i];
        saved.push_back({order_index(o.prev), order_index(o.next), o.order_id, o.reserved, o.unit_type,
                         o.target_x, o.target_y, unit_to_id(o.target_unit)});
    }
    if (write_saved_records(kOrderLayout, saved.data(), static_cast<uint32_t>(saved.size()), file) != 1) {
        return save_refusal(error, "order records: the block cannot be written");
    }
    if (!write_saved_u32(file, order_index(order_pool.free_list.head)) ||
        !write_saved_u32(file, order_index(order_pool.free_list.tail))) {
        return save_refusal(error, "order records: the free list's ends cannot be written");
    }
    return true;
}

bool load_orders(FILE* file, std::string* error, uint32_t layout) {
    reset_orders();
    // Every record the save holds is written from here on: a load refused half way leaves none of them the
    // reset's, and the next reset must set them all again. Those it leaves out stay as the reset made them.
    order_pool.untouched_end = 1;
    if (!define_order_layout()) {
        return fail_load(error, "the saved layout cannot be defined");
    }
    const int32_t n    = order_pool.capacity;
    uint32_t      from = 1;
    if (layout >= kSaveLayoutSpans &&
        (!read_saved_u32(file, &from) || from < 1 || from > static_cast<uint32_t>(std::max(n, 1)))) {
        return fail_load(error, "the bound of the records as reset is missing or past the pool");
    }
    const auto first_written = static_cast<int32_t>(from);
    order_pool.untouched_end = first_written;
    std::vector<SavedOrder> saved(static_cast<size_t>(n - first_written + 1));
    if (read_saved_records(kOrderLayout, saved.data(), static_cast<uint32_t>(saved.size()), file) != 1) {
        return fail_load(error, "the block is short or damaged");
    }
    size_t k = 0;
    for (int32_t i = 0; i < n; i = i == 0 ? first_written : i + 1, ++k) {
        COrder& o = order_pool.records[i];
        if (!order_from_saved(saved[k].prev, &o.prev) || !order_from_saved(saved[k].next, &o.next)) {
            return fail_load(error, "record " + std::to_string(i + 1) + " links past the pool");
        }
        o.order_id    = saved[k].order_id;
        o.reserved    = saved[k].reserved;
        o.unit_type   = saved[k].unit_type;
        o.target_x    = saved[k].target_x;
        o.target_y    = saved[k].target_y;
        o.target_unit = unit_slot_from_id(static_cast<UnitId>(saved[k].target_unit));
    }
    uint32_t head = 0;
    uint32_t tail = 0;
    if (!read_saved_u32(file, &head) || !read_saved_u32(file, &tail)) {
        return fail_load(error, "the free list's ends are missing");
    }
    RecordList<COrder> free_list;
    if (!order_from_saved(head, &free_list.head) || !order_from_saved(tail, &free_list.tail)) {
        return fail_load(error, "the free list's ends lie past the pool");
    }

    // The free list must be one straight chain from head to tail: a loop would make every later walk
    // endless, and a broken back link would let an unlink write into a unit's queue.
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    int32_t              reached = 0;
    const COrder*        before  = nullptr;
    for (COrder* o = free_list.head; o != nullptr; o = o->next) {
        const size_t i = static_cast<size_t>(o - order_pool.records);
        if (seen[i] != 0) {
            return fail_load(error, "the free list loops");
        }
        seen[i] = 1;
        if (o->prev != before) {
            return fail_load(error, "the free list's back links do not match");
        }
        before = o;
        ++reached;
        if (i >= 1 && i < from) {
            // A record the load left as the reset made it: the list goes on as the reset linked it, straight
            // down to record 1, its end. Its back link matched, so the list entered at the top of those
            // records (the one below the bound, or the pool's last after record 0): none was reached before.
            reached += static_cast<int32_t>(i) - 1;
            before = &order_pool.records[1];
            break;
        }
    }
    if (before != free_list.tail) {
        return fail_load(error, "the free list does not end at its tail");
    }
    order_pool.free_list = free_list;
    order_pool.in_use    = n - reached;
    // Every record was written from the save: the untouched ones are those that came back as the reset
    // left them.
    int32_t untouched = first_written;
    while (untouched < n && order_as_reset(untouched)) {
        ++untouched;
    }
    order_pool.untouched_end = untouched;
    return true;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&order_pool, sizeof order_pool);

}  // namespace
