// The object tables of memory-address maps: the images, sprites, bullets and orders tables in their 1.16.1
// layouts, the pools' free-list heads, the free lists that maps rebuild over memory of their own, and the
// translation of pointers between the engine's records and 1.16.1 addresses.
//
// A map that rebuilds a free list writes its own first-free head and chains nodes of its own memory. The
// engine's heads are never touched: after the pass the engine's table gets one record for each of the
// map's nodes that its own free list does not already match, and from then on those records stand for the
// map's nodes whenever a pointer crosses between the two address spaces.
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "engine/game/game_loop.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "platform/little_endian.h"
#include "port/eud/port_eud.h"

namespace {

// How one engine table looks to the pools' code: its records, its used count and room, and its free list.
struct PoolTable {
    const char* name;
    uint32_t    first_head;  // 1.16.1 addresses of the two heads
    uint32_t    last_head;
    uint32_t    classic_base;  // 1.16.1 address of the table
    uint32_t    classic_size;  // 1.16.1 element size
    uint32_t    classic_count;
    // Size of the engine's own record, which steps through the engine's table; classic_size steps
    // through the 1.16.1 addresses. The same index must be scaled by the right one of the two.
    size_t      engine_size;
    // These are functions rather than stored values, so every use asks for the table, its counts
    // and its list ends as they are at that moment.
    const uint8_t* (*records)();
    uint32_t (*used)();
    uint32_t (*room)();
    const void* (*first_free)();
    const void* (*last_free)();
    const void* (*next_of)(const void* record);
    bool (*add_free)();
};

template <typename T>
const uint8_t* bytes_of(const T* p) {
    return reinterpret_cast<const uint8_t*>(p);
}

// The rows are looked up by pool number, so their order has to match the kEudPool constants that
// fill switches on. Images and sprites hand out their records from index 1, so that record is
// index 0 in this code.
const PoolTable kPools[kEudPoolCount] = {
    {"images", 0x57EB68, 0x57EB70, 0x52F568, 64, 5000, sizeof(CImage),
     [] { return bytes_of(image_from_index(1)); },
     [] { return static_cast<uint32_t>(image_table_capacity()); },
     [] { return static_cast<uint32_t>(image_table_room()); },
     [] { return static_cast<const void*>(image_free_ends().head); },
     [] { return static_cast<const void*>(image_free_ends().tail); },
     [](const void* r) { return static_cast<const void*>(static_cast<const CImage*>(r)->next); },
     [] { return image_table_add_free() != nullptr; }},
    {"sprites", 0x63FE30, 0x63FE34, 0x629D98, 36, 2500, sizeof(CSprite),
     [] { return bytes_of(sprite_from_index(1)); },
     [] { return static_cast<uint32_t>(sprite_table_capacity()); },
     [] { return static_cast<uint32_t>(sprite_table_room()); },
     [] { return static_cast<const void*>(sprite_free_ends().head); },
     [] { return static_cast<const void*>(sprite_free_ends().tail); },
     [](const void* r) { return static_cast<const void*>(static_cast<const CSprite*>(r)->next); },
     [] { return sprite_table_add_free() != nullptr; }},
    {"bullets", 0x64EED8, 0x64EEDC, 0x64B2E8, 112, 100, sizeof(CBullet),
     [] { return bytes_of(bullet_table.records); },
     [] { return static_cast<uint32_t>(bullet_table.records != nullptr ? bullet_table.capacity : 0); },
     [] { return static_cast<uint32_t>(bullet_table.records != nullptr ? kBulletRoom : 0); },
     [] { return static_cast<const void*>(bullet_table.free_list.head); },
     [] { return static_cast<const void*>(bullet_table.free_list.tail); },
     [](const void* r) { return static_cast<const void*>(static_cast<const CBullet*>(r)->next); },
     [] { return bullet_table_add_free() != nullptr; }},
    {"orders", 0x64B2E0, 0x64B2E4, 0x6416A0, 20, 2000, sizeof(COrder),
     [] { return bytes_of(order_pool.records); },
     [] { return static_cast<uint32_t>(order_pool.records != nullptr ? order_pool.capacity : 0); },
     [] { return static_cast<uint32_t>(order_pool.records != nullptr ? order_pool.room : 0); },
     [] { return static_cast<const void*>(order_pool.free_list.head); },
     [] { return static_cast<const void*>(order_pool.free_list.tail); },
     [](const void* r) { return static_cast<const void*>(static_cast<const COrder*>(r)->next); },
     [] { return order_pool_add_free() != nullptr; }},
};

// What a map has done to each pool: whether its heads are taken over, the head values it wrote,
// and which engine records stand for its nodes. A first_map_built of 0 means none do.
PortEudPool pools[kEudPoolCount];

// Limit on the walk along a map's chain, whose links the map writes itself: a chain that runs in a
// circle still ends.
constexpr uint32_t kMaxMapChain = 1048576;

// The 0-based index of a record of the pool's table below its used count, or -1.
int64_t index_in(int pool, const void* pointer) {
    const PoolTable& t    = kPools[pool];
    const uint8_t*   base = t.records();
    if (base == nullptr || pointer == nullptr) {
        return -1;
    }
    // Compared as integers, since the pointer may belong to another table altogether. Testing p <
    // b first keeps the unsigned subtraction from wrapping, and the remainder turns away a pointer
    // into the middle of a record.
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    if (p < b || (p - b) % t.engine_size != 0) {
        return -1;
    }
    const uintptr_t index = (p - b) / t.engine_size;
    return index < t.used() ? static_cast<int64_t>(index) : -1;
}

// The reverse of index_in, with null for an index at or past the used count. Bullets and orders
// report 0 used while they have no records, so no offset is added to a null table there.
const void* record_at(int pool, uint32_t index) {
    const PoolTable& t = kPools[pool];
    return index < t.used() ? t.records() + static_cast<size_t>(index) * t.engine_size : nullptr;
}

// Gives the 1.16.1 address for a 0-based index. With no map-built records, order 3 is 0x6416A0 + 3
// * 20 = 0x6416DC. If first_map_built is 2000, order 2003 is map_base + 3 * 20, the fourth node of
// the map's chain.
uint32_t pool_pointer_address(int pool, int64_t index) {
    const PoolTable&   t = kPools[pool];
    const PortEudPool& m = pools[pool];
    // Tested before the classic range, because a record built for the map may have an index below
    // classic_count and must still be shown as the map's node. With map_base 0 the nodes have no
    // common base, so the pointer ends in the log line and 0.
    if (m.first_map_built > 0 && index >= m.first_map_built) {
        if (m.map_base != 0) {
            return m.map_base + static_cast<uint32_t>(index - m.first_map_built) * t.classic_size;
        }
    } else if (index < static_cast<int64_t>(t.classic_count)) {
        return t.classic_base + static_cast<uint32_t>(index) * t.classic_size;
    }
    // The 7 in the high bits keeps these keys apart from those of unserved accesses, pointers and
    // undrawn images in the same set. Adding the pool gives one line for each pool until
    // eud_start_game clears the set.
    if (eud_say_once((uint64_t{7} << 40) + static_cast<uint64_t>(pool))) {
        eud_log("frame %u: a pointer read to one of the %s past 1.16.1's, which has no 1.16.1 address",
                frame_counter, t.name);
    }
    return 0;
}

void put32(uint8_t* record, uint32_t at, uint32_t value) {
    plat::write_le32(record + at, value);
}

// Keeps the low 16 bits, so -1 is stored as 0xFFFF. The copy needs no alignment of the target.
void put16(uint8_t* record, uint32_t at, int32_t value) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(record + at, &v, 2);
}

// --- the records in their 1.16.1 layouts (the layouts of the classic saved records, with links as
// 1.16.1 addresses; picture, palette and routine pointers have no 1.16.1 address here and read 0)

void image_record(const CImage& r, uint8_t* out) {
    put32(out, 0, eud_pointer_to_classic(r.prev));
    put32(out, 4, eud_pointer_to_classic(r.next));
    // One copy takes the 8 bytes from image_id on, to offsets 8 to 15. It relies on the fields
    // that follow image_id in CImage keeping their order and sizes; the same holds for the other
    // block copies in these functions.
    std::memcpy(out + 8, &r.image_id, 8);
    put16(out, 16, static_cast<int32_t>(r.script.header));
    put16(out, 18, static_cast<int32_t>(r.script.pc));
    put16(out, 20, static_cast<int32_t>(r.script.return_address));
    out[22] = r.script.animation;
    out[23] = r.script.wait;
    put16(out, 24, r.frameset);
    put16(out, 26, r.frame);
    put16(out, 28, r.map_x);
    put16(out, 30, r.map_y);
    // Fills offsets 32 to 43. Offsets 44 to 59 are not written here and read 0 only because fill
    // clears the buffer first.
    std::memcpy(out + 32, &r.screen_x, 12);
    put32(out, 60, eud_pointer_to_classic(r.sprite));
}

void sprite_record(const CSprite& r, uint8_t* out) {
    put32(out, 0, eud_pointer_to_classic(r.prev));
    put32(out, 4, eud_pointer_to_classic(r.next));
    std::memcpy(out + 8, &r.sprite_id, 8);
    put16(out, 16, r.index);
    out[18] = r.width;
    out[19] = r.height;
    put16(out, 20, r.x);
    put16(out, 22, r.y);
    put32(out, 24, eud_pointer_to_classic(r.primary));
    put32(out, 28, eud_pointer_to_classic(r.first_image));
    put32(out, 32, eud_pointer_to_classic(r.last_image));
}

// Links to bullets and sprites go through eud_pointer_to_classic, links to units straight to
// eud_unit_address. Offsets 109 to 111 stay at the zeros set by fill.
void bullet_record(const CBullet& r, uint8_t* out) {
    put32(out, 0, eud_pointer_to_classic(r.prev));
    put32(out, 4, eud_pointer_to_classic(r.next));
    put32(out, 8, static_cast<uint32_t>(r.hit_points));
    put32(out, 12, eud_pointer_to_classic(r.sprite));
    put16(out, 16, r.move_target_x);
    put16(out, 18, r.move_target_y);
    put32(out, 20, eud_unit_address(r.move_target_unit));
    put16(out, 24, r.next_waypoint_x);
    put16(out, 26, r.next_waypoint_y);
    put16(out, 28, r.target_waypoint_x);
    put16(out, 30, r.target_waypoint_y);
    std::memcpy(out + 32, &r.movement_flags, 8);
    put16(out, 40, r.x);
    put16(out, 42, r.y);
    // These 33 bytes end at offset 76. The state is converted to a single byte on its own at 77,
    // which is why the block is split there and goes on with order_state at 78.
    std::memcpy(out + 44, &r.exact_x, 33);
    out[77] = static_cast<uint8_t>(r.state);
    std::memcpy(out + 78, &r.order_state, 6);
    std::memcpy(out + 84, r.unused, 4);
    put16(out, 88, r.target_x);
    put16(out, 90, r.target_y);
    put32(out, 92, eud_unit_address(r.target_unit));
    out[96] = static_cast<uint8_t>(r.weapon);
    out[97] = r.time_left;
    out[98] = r.hit_flags;
    out[99] = r.bounces_left;
    put32(out, 100, eud_unit_address(r.source_unit));
    put32(out, 104, eud_unit_address(r.previous_target));
    out[108] = r.offset_index;
}

void order_record(const COrder& r, uint8_t* out) {
    put32(out, 0, eud_pointer_to_classic(r.prev));
    put32(out, 4, eud_pointer_to_classic(r.next));
    out[8] = static_cast<uint8_t>(r.order_id);
    out[9] = r.reserved;
    put16(out, 10, r.unit_type);
    put16(out, 12, r.target_x);
    put16(out, 14, r.target_y);
    put32(out, 16, eud_unit_address(r.target_unit));
}

// One table in its 1.16.1 layout, read only: an id, frame or link out of range would index the engine's
// tables outside them, and the lists would break under the engine.
class PoolTableBacking : public PortEudBacking {
public:
    explicit PoolTableBacking(int pool) : pool_(pool) {}
    // Works byte by byte, so a read may start anywhere and cross records. For orders, offset 38
    // with count 4 takes bytes 18 and 19 of record 1, then bytes 0 and 1 of record 2; each record
    // is converted once.
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        const PoolTable& t = kPools[pool_];
        // 112 is the bullets' element size, the largest in kPools. A table with larger elements
        // needs a larger buffer here and a longer clear in fill.
        uint8_t          record[112];
        // No record number can equal this, as the offset is divided by at least 20, so the first
        // byte always loads its record.
        uint32_t         loaded = UINT32_MAX;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = offset + i;
            const uint32_t r  = at / t.classic_size;
            if (r != loaded) {
                fill(r, record);
                loaded = r;
            }
            out[i] = record[at % t.classic_size];
        }
    }
    bool write(uint32_t, const uint8_t*, uint32_t) override { return true; }

private:
    void fill(uint32_t r, uint8_t* record) const {
        // Cleared before the null test, so a slot past the used count reads as zeros and nothing
        // remains of the record converted before it.
        std::memset(record, 0, 112);
        const void* p = record_at(pool_, r);
        if (p == nullptr) {
            return;
        }
        switch (pool_) {
            case kEudPoolImages:
                image_record(*static_cast<const CImage*>(p), record);
                break;
            case kEudPoolSprites:
                sprite_record(*static_cast<const CSprite*>(p), record);
                break;
            case kEudPoolBullets:
                bullet_record(*static_cast<const CBullet*>(p), record);
                break;
            // Stands for the orders pool. A pool added to kPools needs a case of its own, or its
            // records would be read as COrder.
            default:
                order_record(*static_cast<const COrder*>(p), record);
                break;
        }
    }
    int pool_;
};

// A free-list head: the engine's head as a 1.16.1 address, or the map's own while the pool is taken over.
// A write that the pool does not take over is dropped: the engine's heads stay the engine's.
class PoolHeadBacking : public PortEudBacking {
public:
    PoolHeadBacking(int pool, int head) : pool_(pool), head_(head) {}
    void read(uint32_t offset, uint8_t* out, uint32_t count) const override {
        uint8_t b[4];
        // Asked for on each read, so the value follows the pool as it is taken over and given back
        // within a game.
        plat::write_le32(b, eud_pool_head_value(pool_, head_));
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = offset + i < 4 ? b[offset + i] : 0;
        }
    }
    bool write(uint32_t, const uint8_t*, uint32_t) override { return true; }

private:
    int pool_;
    int head_;
};

}  // namespace

// --- pointer translation -------------------------------------------------------------------------------

uint32_t eud_pointer_to_classic(const void* pointer) {
    if (pointer == nullptr) {
        return 0;
    }
    for (int pool = 0; pool < kEudPoolCount; ++pool) {
        const int64_t index = index_in(pool, pointer);
        if (index >= 0) {
            return pool_pointer_address(pool, index);
        }
    }
    // A unit only when the pointer is exactly one of the table's records.
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t b = reinterpret_cast<uintptr_t>(unit_table.records);
    if (unit_table.records == nullptr || p < b || (p - b) % sizeof(CUnit) != 0) {
        return 0;
    }
    return eud_unit_address(static_cast<const CUnit*>(pointer));
}

// Turns a 1.16.1 address into an engine record and its pool. Address 0 is a valid null with pool
// -1; an address that matches no record start gives ok false, which callers must tell apart from
// null.
PortEudPointer eud_classic_to_pointer(uint32_t address) {
    if (address == 0) {
        return {true, nullptr, -1};
    }
    for (int pool = 0; pool < kEudPoolCount; ++pool) {
        const PoolTable&   t = kPools[pool];
        const PortEudPool& m = pools[pool];
        if (m.first_map_built > 0 && m.map_base != 0 && address >= m.map_base &&
            (address - m.map_base) % t.classic_size == 0) {
            const uint32_t k = (address - m.map_base) / t.classic_size;
            // Only as many nodes count as there are records from first_map_built on. With
            // first_map_built 5000 and 5010 images used, map_base + 128 gives k = 2 and record
            // 5002, while k = 10 is refused.
            if (k < t.used() - static_cast<uint32_t>(m.first_map_built)) {
                return {true, record_at(pool, static_cast<uint32_t>(m.first_map_built) + k), pool};
            }
        }
    }
    for (int pool = 0; pool < kEudPoolCount; ++pool) {
        const PoolTable& t      = kPools[pool];
        // An address below the table wraps to a huge unsigned number, so the one comparison with
        // the table's size checks both ends.
        const uint32_t   inside = address - t.classic_base;
        if (inside < t.classic_count * t.classic_size && inside % t.classic_size == 0) {
            const void* record = record_at(pool, inside / t.classic_size);
            if (record != nullptr) {
                return {true, record, pool};
            }
        }
    }
    const uint32_t inside = address - kEudUnitTable;
    if (inside < kEudUnitRecords * kEudUnitRecord && inside % kEudUnitRecord == 0) {
        // Units are numbered from 1, so the first slot of the 1.16.1 table is unit 1.
        const CUnit* unit = unit_by_index(inside / kEudUnitRecord + 1);
        if (unit != nullptr) {
            return {true, unit, kEudPoolUnits};
        }
    }
    return {false, nullptr, -1};
}

// --- the pools -------------------------------------------------------------------------------------------

void eud_reset_pools() {
    for (int pool = 0; pool < kEudPoolCount; ++pool) {
        pools[pool]      = PortEudPool{};
        // The assignment above replaces the whole state, name included, so the name is set again.
        pools[pool].name = kPools[pool].name;
    }
}

const PortEudPool& eud_pool(int pool) {
    return pools[pool];
}

// Head 0 is the first free record, any other number the last. Until the map takes the pool over,
// the answer is the engine's own head, translated.
uint32_t eud_pool_head_value(int pool, int head) {
    const PortEudPool& m = pools[pool];
    if (m.taken_over) {
        return head == 0 ? m.map_first : m.map_last;
    }
    const PoolTable& t = kPools[pool];
    return eud_pointer_to_classic(head == 0 ? t.first_free() : t.last_free());
}

// Returns false, with nothing stored, while the value is null or a record of this same pool, since
// the engine's list can already express that. Any other value starts the takeover, after which
// every write is kept, whatever it points to, until eud_rebuild_free_list ends it.
bool eud_pool_take_write(int pool, int head, uint32_t value) {
    PortEudPool& m = pools[pool];
    if (!m.taken_over) {
        const PortEudPointer p = eud_classic_to_pointer(value);
        if (p.ok && (p.pointer == nullptr || (p.pool == pool && index_in(pool, p.pointer) >= 0))) {
            return false;
        }
        // Both heads are filled in, because the map may write only one and the other must go on
        // reading as before. This has to come before taken_over is set: from then on
        // eud_pool_head_value returns these very fields.
        m.map_first  = eud_pool_head_value(pool, 0);
        m.map_last   = eud_pool_head_value(pool, 1);
        m.taken_over = 1;
    }
    (head == 0 ? m.map_first : m.map_last) = value;
    return true;
}

// Walks the map's chain to count its nodes, then adds engine records until the engine's free list
// is as long, as far as the table's room allows. The map's nodes are only read.
void eud_rebuild_free_list(int pool) {
    const PoolTable& t        = kPools[pool];
    PortEudPool&     m        = pools[pool];
    // Cleared before anything can fail, so the heads read as the engine's again even when the walk
    // breaks off, and the pool is rebuilt again only after a new takeover.
    m.taken_over              = 0;
    const uint32_t a          = m.map_first;
    uint32_t       nodes      = 0;
    bool           contiguous = true;
    for (uint32_t node = a; node != 0 && nodes < kMaxMapChain; ++nodes) {
        // Node i must lie at a + i * classic_size, such as a, a + 64, a + 128 for images. Only
        // then can a base and an index stand for every node.
        if (node != a + nodes * t.classic_size) {
            contiguous = false;
        }
        // The next link is at offset 4 in all four 1.16.1 layouts, as the record functions above
        // write it.
        const PortEudRead next = eud_read_dword_joined(node + 4);
        // A link that cannot be read ends the rebuild before any record is added, and is reported
        // like other failed accesses, which may stop the triggers.
        if (!next.served) {
            eud_not_served(node + 4, false);
            return;
        }
        node = next.value;
    }
    const uint32_t used = t.used();
    const uint32_t room = t.room();
    uint32_t       free = 0;
    // The bound on room ends the count even if the list were to loop.
    for (const void* r = t.first_free(); r != nullptr && free <= room; r = t.next_of(r)) {
        ++free;
    }
    // Only the shortfall is added. With 2000 used, 300 free and 500 nodes, the goal is 2200 slots;
    // with 500 or more free it stays 2000.
    uint32_t slots = free < nodes ? used + (nodes - free) : used;
    if (slots > room) {
        slots = room;
    }
    uint32_t now = used;
    while (now < slots && t.add_free()) {
        ++now;
    }
    // Set at the first rebuild that adds records and then kept until the pools are reset, so that
    // addresses already given to the map keep their meaning. A base of 0 for a scattered chain
    // turns translation of these records off in both directions.
    if (now > used && m.first_map_built == 0) {
        m.first_map_built = static_cast<int32_t>(used);
        m.map_base        = contiguous ? a : 0;
    }
    eud_log("frame %u: the map built the free %s again, %u nodes of its own; %d slots now, %d at most",
            frame_counter, t.name, nodes, static_cast<int>(now), static_cast<int>(room));
}

// The backing holds just the pool number and no copy of the table, so it stays usable when the
// table grows.
std::shared_ptr<PortEudBacking> eud_pool_table_backing(int pool) {
    return std::make_shared<PoolTableBacking>(pool);
}

std::shared_ptr<PortEudBacking> eud_pool_head_backing(int pool, int head) {
    return std::make_shared<PoolHeadBacking>(pool, head);
}

// Runs once the triggers' writes are done, because a map sets its heads and links in separate
// writes and the chain can be followed only when it is whole. The event comes last, so its
// listeners find the pools already rebuilt.
void eud_after_trigger_pass() {
    for (int pool = 0; pool < kEudPoolCount; ++pool) {
        if (eud_pool(pool).taken_over) {
            eud_rebuild_free_list(pool);
        }
    }
    eud_pass_applied.raise({});
}
