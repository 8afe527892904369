#include "motion/CBullet.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/engine_capacities.h"
#include "base/state_regions.h"

BulletTable bullet_table = {};

namespace {

// The capacity the table had at its last clear; it grows past it only by bullet_table_add_free.
int32_t cleared_capacity = 0;

}  // namespace

void clear_bullet_table() {
    const bool fresh = bullet_table.records == nullptr;
    if (fresh) {
        bullet_table.records = static_cast<CBullet*>(std::calloc(kBulletRoom, sizeof(CBullet)));
    }
    int32_t capacity = engine_capacities.bullets;
    if (capacity < 1) {
        capacity = 1;
    }
    if (capacity > kBulletRoom) {
        capacity = kBulletRoom;
    }
    // The same capacity again, not grown since the last clear: below the written bound the records hold the
    // clear's bytes already and past the capacity none was written, so only record 0 and those from the
    // bound on are set again; the clear costs what the game wrote, not the room.
    if (!fresh && bullet_table.capacity == capacity && cleared_capacity == capacity) {
        set_reset_records(bullet_table.records, capacity, bullet_table.untouched_end);
    } else {
        if (!fresh) {
            std::memset(static_cast<void*>(bullet_table.records), 0, sizeof(CBullet) * kBulletRoom);
        }
        set_reset_records(bullet_table.records, capacity, 0);
    }
    cleared_capacity          = capacity;
    bullet_table.capacity     = capacity;
    bullet_table.free_list    = {&bullet_table.records[0], &bullet_table.records[capacity > 1 ? 1 : 0]};
    bullet_table.active_list  = {};
    bullet_table.active_count = 0;
    ++bullet_table.generation;
    bullet_table.untouched_end = capacity;
}

bool bullet_as_reset(int32_t i) {
    const int32_t n = bullet_table.capacity;
    if (i < 1 || i >= n || bullet_table.records == nullptr) {
        return false;
    }
    const CBullet& b = bullet_table.records[i];
    if (b.prev != reset_link_prev<CBullet>(bullet_table.records, n, i) ||
        b.next != reset_link_next<CBullet>(bullet_table.records, n, i)) {
        return false;
    }
    // The set-up cleared every byte, padding too: a record whose bytes past its links are all zero again.
    return bytes_are_zero(reinterpret_cast<const unsigned char*>(&b) + offsetof(CBullet, hit_points),
                          sizeof(CBullet) - offsetof(CBullet, hit_points));
}

void find_untouched_bullets() {
    int32_t untouched = 1;
    while (untouched < bullet_table.capacity && bullet_as_reset(untouched)) {
        ++untouched;
    }
    bullet_table.untouched_end = untouched;
}

CBullet* bullet_table_add_free() {
    if (bullet_table.records == nullptr || bullet_table.capacity >= kBulletRoom) {
        return nullptr;
    }
    // Past the clear's capacity: the next clear sets the room whole, whatever a snapshot puts back.
    cleared_capacity = 0;
    CBullet* record  = &bullet_table.records[bullet_table.capacity++];
    std::memset(static_cast<void*>(record), 0, sizeof(CBullet));
    list_append(bullet_table.free_list, record);
    return record;
}

void release_bullet_table() {
    std::free(bullet_table.records);
    // The count of set-ups goes on across a release: an index built over an earlier game's table must see the
    // next game's table as new, even when that game was set up as often as the earlier one.
    const uint32_t generation = bullet_table.generation;
    bullet_table              = {};
    bullet_table.generation   = generation;
}

CFlingy* bullet_flingy(CBullet* bullet) {
    return reinterpret_cast<CFlingy*>(bullet);
}

uint32_t bullet_number(const CBullet* bullet) {
    if (bullet == nullptr || bullet_table.records == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(bullet - bullet_table.records) + 1;
}

CBullet* bullet_by_number(uint32_t number) {
    if (number == 0 || bullet_table.records == nullptr ||
        number > static_cast<uint32_t>(bullet_table.capacity)) {
        return nullptr;
    }
    return &bullet_table.records[number - 1];
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&bullet_table, sizeof bullet_table);

}  // namespace
