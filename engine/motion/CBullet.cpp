#include "motion/CBullet.h"

#include <cstdlib>
#include <cstring>

#include "base/engine_capacities.h"
#include "base/state_regions.h"

BulletTable bullet_table = {};

void clear_bullet_table() {
    if (bullet_table.records == nullptr) {
        bullet_table.records = static_cast<CBullet*>(std::calloc(kBulletRoom, sizeof(CBullet)));
    }
    int32_t capacity = engine_capacities.bullets;
    if (capacity < 1) {
        capacity = 1;
    }
    if (capacity > kBulletRoom) {
        capacity = kBulletRoom;
    }
    bullet_table.capacity = capacity;
    std::memset(static_cast<void*>(bullet_table.records), 0, sizeof(CBullet) * kBulletRoom);
    bullet_table.free_list    = {};
    bullet_table.active_list  = {};
    bullet_table.active_count = 0;
    ++bullet_table.generation;
    for (int32_t i = 0; i < capacity; ++i) {
        list_link_behind_head(bullet_table.free_list, &bullet_table.records[i]);
    }
}

CBullet* bullet_table_add_free() {
    if (bullet_table.records == nullptr || bullet_table.capacity >= kBulletRoom) {
        return nullptr;
    }
    CBullet* record = &bullet_table.records[bullet_table.capacity++];
    std::memset(static_cast<void*>(record), 0, sizeof(CBullet));
    list_append(bullet_table.free_list, record);
    return record;
}

void release_bullet_table() {
    std::free(bullet_table.records);
    bullet_table = {};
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
