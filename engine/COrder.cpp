/*
 * Hands out order records from one array of fixed capacity, so taking an order moves a record off
 * the free list and allocates nothing. reset_orders must run before the first alloc_order, because
 * a zeroed pool has an empty free list. in_use follows each take and return.
 */
#include "engine/COrder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/engine_capacities.h"

OrderPool order_pool = {};

void reset_orders() {
    int32_t capacity = engine_capacities.order_nodes;
    if (capacity < 1) {
        capacity = 1;
    }
    // An unchanged capacity reuses the array; either way, orders handed out earlier are void.
    if (order_pool.records == nullptr || order_pool.capacity != capacity) {
        // Releasing first leaves an empty pool of capacity 0 if calloc fails.
        release_orders();
        order_pool.records = static_cast<COrder*>(std::calloc(static_cast<size_t>(capacity), sizeof(COrder)));
        if (order_pool.records == nullptr) {
            throw std::bad_alloc();
        }
        order_pool.capacity = capacity;
    } else {
        std::memset(order_pool.records, 0, sizeof(COrder) * static_cast<size_t>(capacity));
    }
    order_pool.free_list = {};
    order_pool.in_use    = 0;
    for (int32_t i = 0; i < capacity; ++i) {
        list_link_behind_head(order_pool.free_list, &order_pool.records[i]);
    }
}

COrder* alloc_order(uint16_t order_id, uint16_t unit_type, const OrderTarget& target) {
    COrder* record = order_pool.free_list.head;
    // Every record is in use; the caller gets null.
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
    // Whole-number division: a capacity of 15 gives true from 13 in use.
    return order_pool.in_use >= order_pool.capacity * 9 / 10;
}

// Numbers start at 1, so 0 means no order: 1 gives records[0].
COrder* order_by_index(uint32_t index) {
    if (index == 0 || order_pool.records == nullptr || index > static_cast<uint32_t>(order_pool.capacity)) {
        return nullptr;
    }
    return &order_pool.records[index - 1];
}

uint32_t order_index(const COrder* record) {
    if (record == nullptr || order_pool.records == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(record - order_pool.records) + 1;
}

void release_orders() {
    std::free(order_pool.records);
    order_pool = {};
}
