/*
 * Takes creep away one tile at a time and keeps the map's flags in step with each creep change. A
 * tile without a source gets a node from a fixed pool; the node sits in the list for its creep
 * neighbour count and in a position hash, or else in the free list. creep_recession_tick removes a
 * tile from the lowest filled list, and that change comes back through creep_tile_changed and
 * moves the waiting neighbours to their new lists. reset_creep_recession or load_creep_recession
 * must set up the pool first, once the map's size is known.
 */
#include "map/CreepRecede.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/compress.h"
#include "base/game_random.h"
#include "base/saved_values.h"
#include "base/state_regions.h"
#include "map/Gamemap.h"
#include "map/los.h"
#include "map/map_events.h"
#include "map/minimap.h"
#include "port/formats/port_formats.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/mod_counterparts.h"
#include "world/map_state.h"

namespace {

// Lists 0 to 8 hold waiting tiles by their number of creep neighbours; 9, the last, holds the free
// nodes.
constexpr int     kFreeList    = 9;
constexpr int     kListCount   = 10;
constexpr int     kHashBuckets = 1024;
constexpr int     kClassicPool = 1024;
constexpr int32_t kNone        = -1;
// Timer values by the free share of the pool in eighths: the fuller the pool, the shorter the
// wait.
constexpr uint8_t kDelay[9]    = {1, 3, 5, 6, 7, 8, 9, 9, 9};

// Links are node numbers, not pointers, so that the pool saves and hashes in a canonical form.
struct RecedingCreepTile {
    int32_t next;
    int32_t prev;
    int32_t hash_next;
    int32_t hash_prev;
    int16_t col;
    int16_t row;
    // Needed to find the right head and count when the node leaves its list.
    uint8_t list;
};

// heads to timer are registered below as one block of bytes, so they must stay together in this
// order; a field after timer would be left out of a rewind.
struct Recession {
    std::vector<RecedingCreepTile> nodes;
    int32_t                        heads[kListCount];
    int32_t                        counts[kListCount];
    int32_t                        hash[kHashBuckets];
    uint32_t                       timer;
};
Recession rec;

// The receding tiles are game state, and the rewinds copy them: the pool as its node array, sized at the
// map's load, and the lists, the hash and the timer beside it.
void receding_nodes_span(void** start, uint64_t* bytes) {
    *start = rec.nodes.data();
    *bytes = rec.nodes.size() * sizeof(RecedingCreepTile);
}
[[maybe_unused]] const bool recession_kept =
    register_state_source(&receding_nodes_span) &&
    register_state_region(&rec.heads,
                          offsetof(Recession, timer) + sizeof rec.timer - offsetof(Recession, heads));

int map_width() {
    return map_size.width_tiles;
}
int map_height() {
    return map_size.height_tiles;
}
bool inside(int col, int row) {
    return col >= 0 && row >= 0 && col < map_width() && row < map_height();
}
uint32_t flags_at(int col, int row) {
    return map_tile_flags[static_cast<size_t>(row) * map_width() + col];
}
// The receding mark is part of the tile's flags, which the state hash reads again only where a writer
// noted them: every change of the mark is noted.
void set_receding_mark(int col, int row, bool on) {
    const size_t at = static_cast<size_t>(row) * map_width() + col;
    map_tile_flags[at] =
        on ? map_tile_flags[at] | kTileCreepReceding : map_tile_flags[at] & ~kTileCreepReceding;
    note_map_tile_written(kMapGridFlags, at);
}
// Distinct tiles can share a bucket: row 60, column 5 gives 1025 and so bucket 1, the same as row
// 0, column 1. find_node therefore compares the position too.
int bucket_of(int col, int row) {
    return (17 * row + col) & (kHashBuckets - 1);
}

// Uses t.list for the head and the count, so it must run before push_list writes a new list
// number. The hash chain is left alone, which lets a tile change lists without leaving the hash.
void unlink_list(int32_t n) {
    RecedingCreepTile& t = rec.nodes[n];
    if (t.prev != kNone) {
        rec.nodes[t.prev].next = t.next;
    } else {
        rec.heads[t.list] = t.next;
    }
    if (t.next != kNone) {
        rec.nodes[t.next].prev = t.prev;
    }
    --rec.counts[t.list];
    t.next = t.prev = kNone;
}

// Adds at the head. The order within a list is game state, because the removal picks by position
// from the head.
void push_list(int32_t n, int list) {
    RecedingCreepTile& t = rec.nodes[n];
    t.list               = static_cast<uint8_t>(list);
    t.prev               = kNone;
    t.next               = rec.heads[list];
    if (t.next != kNone) {
        rec.nodes[t.next].prev = n;
    }
    rec.heads[list] = n;
    ++rec.counts[list];
}

// The bucket comes from col and row, so these must still hold the tile's position when this runs.
void unlink_hash(int32_t n) {
    RecedingCreepTile& t = rec.nodes[n];
    if (t.hash_prev != kNone) {
        rec.nodes[t.hash_prev].hash_next = t.hash_next;
    } else {
        rec.hash[bucket_of(t.col, t.row)] = t.hash_next;
    }
    if (t.hash_next != kNone) {
        rec.nodes[t.hash_next].hash_prev = t.hash_prev;
    }
    t.hash_next = t.hash_prev = kNone;
}

int32_t find_node(int col, int row) {
    for (int32_t n = rec.hash[bucket_of(col, row)]; n != kNone; n = rec.nodes[n].hash_next) {
        if (rec.nodes[n].col == col && rec.nodes[n].row == row) {
            return n;
        }
    }
    return kNone;
}

// The classic pace is indexed by free nodes / 128 of 1,024; a larger pool keeps the same share.
int delay_now() {
    int64_t size  = static_cast<int64_t>(rec.nodes.size());
    // With 300 of 1024 nodes free the index is 2400 / 1024 = 2 and the delay 5; a wholly free pool
    // gives index 8 and delay 9. An empty pool takes index 0 instead of dividing by zero.
    int     index = size == 0 ? 0 : static_cast<int>(rec.counts[kFreeList] * int64_t(8) / size);
    return kDelay[std::min(index, 8)];
}

bool large_area_tile(int large, int col, int row, int x, int y) {
    return !large || !outside_creep_ellipse(col * 32 + 16 - x, row * 32 + 16 - y);
}

int source_support_test(int col, int row, const CreepRect& pixels) {
    return creep_source_covers_tile(col, row, pixels);
}

}  // namespace

// Expects the map's size to be set. A 512 x 512 map gets 262144 / 64 = 4096 nodes, and maps up to
// 256 x 256 get the classic 1024.
void reset_creep_recession() {
    size_t tiles = static_cast<size_t>(map_width()) * map_height();
    size_t size  = std::max<size_t>(kClassicPool, tiles / 64);
    rec.nodes.assign(size, RecedingCreepTile{kNone, kNone, kNone, kNone, 0, 0, kFreeList});
    std::fill(std::begin(rec.heads), std::end(rec.heads), kNone);
    std::fill(std::begin(rec.counts), std::end(rec.counts), 0);
    std::fill(std::begin(rec.hash), std::end(rec.hash), kNone);
    // Pushed from the last to the first so that node 0 becomes the head and a fresh pool hands out
    // its nodes in rising order.
    for (int32_t n = static_cast<int32_t>(size) - 1; n >= 0; --n) {
        push_list(n, kFreeList);
    }
    rec.timer = 0;
    creep_recession_reset.raise({});
    seed_creep_random(0);
}

namespace {

constexpr uint32_t kCreepNodeLayout = 10;

// A node as saved layout 10 packs it: links as 1-based node numbers, the tile raw.
struct SavedCreepNode {
    uint64_t next;
    uint64_t prev;
    uint64_t hash_next;
    uint64_t hash_prev;
    int16_t  col;
    int16_t  row;
};

// The last entry carries col and row together as four raw bytes, so the two must stay side by side
// in SavedCreepNode.
const SavedField kSavedCreepNodeFields[] = {
    {0, offsetof(SavedCreepNode, next), 4, kSavedSigned32, 0},
    {4, offsetof(SavedCreepNode, prev), 4, kSavedSigned32, 0},
    {8, offsetof(SavedCreepNode, hash_next), 4, kSavedSigned32, 0},
    {12, offsetof(SavedCreepNode, hash_prev), 4, kSavedSigned32, 0},
    {16, offsetof(SavedCreepNode, col), 4, kSavedRaw, 0},
};

// Index 0 is saved as 1, and kNone, -1, becomes 0.
uint64_t node_number(int32_t n) {
    return static_cast<uint64_t>(n + 1);
}

bool define_creep_node_layout() {
    return define_saved_layout(kCreepNodeLayout, sizeof(SavedCreepNode), kSavedCreepNodeFields,
                               sizeof(kSavedCreepNodeFields) / sizeof(kSavedCreepNodeFields[0]));
}

// A saved node number back to an index, -1 for none; false past the pool.
bool node_from_number(uint64_t number, size_t pool, int32_t* out) {
    if (number > pool) {
        return false;
    }
    *out = static_cast<int32_t>(number) - 1;
    return true;
}

// Checks a loaded state whole; the text says what is wrong.
bool check_loaded(const Recession& r, std::string* why) {
    // Expects links already within the pool, as it follows them without a range test. Each list
    // must run without a loop and match its back links and count, and together the lists must hold
    // every node once.
    const size_t         pool = r.nodes.size();
    std::vector<uint8_t> seen(pool, 0);
    size_t               total = 0;
    for (int list = 0; list < kListCount; ++list) {
        int32_t before = kNone;
        int32_t count  = 0;
        for (int32_t n = r.heads[list]; n != kNone; n = r.nodes[static_cast<size_t>(n)].next) {
            const RecedingCreepTile& t = r.nodes[static_cast<size_t>(n)];
            if (seen[static_cast<size_t>(n)] != 0 || t.prev != before) {
                *why = "list " + std::to_string(list) + " loops or breaks its back links at node " +
                       std::to_string(n + 1);
                return false;
            }
            seen[static_cast<size_t>(n)] = 1;
            before                       = n;
            ++count;
        }
        if (count != r.counts[list]) {
            *why = "list " + std::to_string(list) + " holds " + std::to_string(count) + " nodes, not the " +
                   std::to_string(r.counts[list]) + " counted";
            return false;
        }
        total += static_cast<size_t>(count);
    }
    if (total != pool) {
        *why = std::to_string(pool - total) + " nodes are in no list";
        return false;
    }
    // Every waiting tile is on the map and in its own bucket's chain, once; free nodes are in none.
    std::vector<uint8_t> hashed(pool, 0);
    for (int b = 0; b < kHashBuckets; ++b) {
        int32_t before = kNone;
        for (int32_t n = r.hash[b]; n != kNone; n = r.nodes[static_cast<size_t>(n)].hash_next) {
            const RecedingCreepTile& t = r.nodes[static_cast<size_t>(n)];
            if (hashed[static_cast<size_t>(n)] != 0 || t.hash_prev != before || t.list == kFreeList ||
                !inside(t.col, t.row) || bucket_of(t.col, t.row) != b) {
                *why = "the position hash is broken at node " + std::to_string(n + 1);
                return false;
            }
            hashed[static_cast<size_t>(n)] = 1;
            before                         = n;
        }
    }
    for (size_t n = 0; n < pool; ++n) {
        // A node must be either waiting and hashed or free and unhashed; both mixed cases are
        // refused.
        if ((r.nodes[n].list != kFreeList) != (hashed[n] != 0)) {
            *why = "node " + std::to_string(n + 1) + " waits outside the position hash";
            return false;
        }
    }
    return true;
}

bool refuse(std::string* error, const std::string& text) {
    return save_refusal(error, "creep recession: " + text);
}

}  // namespace

// load_creep_recession reads the blocks in this same order: nodes, hash heads, list heads, counts,
// timer, random state. A change here needs the same change there.
bool save_creep_recession(FILE* file, std::string* error) {
    if (rec.nodes.empty() || !define_creep_node_layout()) {
        return refuse(error, "the pool is not set up");
    }
    std::vector<SavedCreepNode> nodes(rec.nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        const RecedingCreepTile& t = rec.nodes[n];
        nodes[n]                   = {node_number(t.next),
                                      node_number(t.prev),
                                      node_number(t.hash_next),
                                      node_number(t.hash_prev),
                                      t.col,
                                      t.row};
    }
    std::vector<uint64_t> hash(kHashBuckets);
    std::vector<uint64_t> heads(kListCount);
    uint8_t               counts[2 * kListCount];
    for (int b = 0; b < kHashBuckets; ++b) {
        hash[static_cast<size_t>(b)] = node_number(rec.hash[b]);
    }
    for (int l = 0; l < kListCount; ++l) {
        heads[static_cast<size_t>(l)] = node_number(rec.heads[l]);
        // Two bytes, the low one first: 300 is 0x012C and is written as 0x2C, 0x01.
        counts[2 * l]                 = static_cast<uint8_t>(rec.counts[l]);
        counts[2 * l + 1]             = static_cast<uint8_t>(rec.counts[l] >> 8);
    }
    const bool ok =
        write_saved_records(kCreepNodeLayout, nodes.data(), static_cast<uint32_t>(nodes.size()), file) == 1 &&
        write_narrowed_u32_block(hash.data(), kHashBuckets, file) == 1 &&
        write_narrowed_u32_block(heads.data(), kListCount, file) == 1 &&
        write_compressed_block(counts, sizeof counts, file) != 0 && write_saved_u32(file, rec.timer) &&
        write_saved_u32(file, creep_random_state());
    return ok ? true : refuse(error, "the state cannot be written");
}

// Works on local copies and puts them in place only after every check, so a refused load leaves
// the running recession as it was. The map's size and tile flags must be in place before, for the
// pool's size, the bounds and the marks.
bool load_creep_recession(FILE* file, std::string* error) {
    const size_t tiles = static_cast<size_t>(map_width()) * map_height();
    const size_t pool  = std::max<size_t>(kClassicPool, tiles / 64);
    if (!define_creep_node_layout()) {
        return refuse(error, "the saved layout cannot be defined");
    }
    std::vector<SavedCreepNode> nodes(pool);
    std::vector<uint64_t>       hash(kHashBuckets);
    std::vector<uint64_t>       heads(kListCount);
    uint8_t                     counts[2 * kListCount];
    uint32_t                    timer  = 0;
    uint32_t                    random = 0;
    if (read_saved_records(kCreepNodeLayout, nodes.data(), static_cast<uint32_t>(pool), file) != 1 ||
        read_widened_u32_block(hash.data(), kHashBuckets, file) != 1 ||
        read_widened_u32_block(heads.data(), kListCount, file) != 1 ||
        read_compressed_block(counts, sizeof counts, file) != 1 || !read_saved_u32(file, &timer) ||
        !read_saved_u32(file, &random)) {
        return refuse(error, "the state is short or damaged");
    }
    Recession loaded;
    loaded.nodes.resize(pool);
    loaded.timer = timer;
    for (size_t n = 0; n < pool; ++n) {
        RecedingCreepTile& t = loaded.nodes[n];
        const auto&        s = nodes[n];
        if (!node_from_number(s.next, pool, &t.next) || !node_from_number(s.prev, pool, &t.prev) ||
            !node_from_number(s.hash_next, pool, &t.hash_next) ||
            !node_from_number(s.hash_prev, pool, &t.hash_prev)) {
            return refuse(
                error, "node " + std::to_string(n + 1) + " links past the pool of " + std::to_string(pool));
        }
        t.col  = s.col;
        t.row  = s.row;
        // A provisional value that the walks below overwrite. A node no list reaches keeps it, and
        // check_loaded then finds it missing from the total.
        t.list = kFreeList;
    }
    for (int b = 0; b < kHashBuckets; ++b) {
        if (!node_from_number(hash[static_cast<size_t>(b)], pool, &loaded.hash[b])) {
            return refuse(error, "a hash head lies past the pool");
        }
    }
    for (int l = 0; l < kListCount; ++l) {
        if (!node_from_number(heads[static_cast<size_t>(l)], pool, &loaded.heads[l])) {
            return refuse(error, "a list head lies past the pool");
        }
        loaded.counts[l] = counts[2 * l] | (counts[2 * l + 1] << 8);
        // The list a node is in is where the walk from the heads finds it.
        std::vector<uint8_t> guard(pool, 0);
        // guard stops the walk at a node already met, so a looped list ends here and is refused by
        // check_loaded afterwards.
        for (int32_t n = loaded.heads[l]; n != kNone && guard[static_cast<size_t>(n)] == 0;
             n         = loaded.nodes[static_cast<size_t>(n)].next) {
            guard[static_cast<size_t>(n)]             = 1;
            loaded.nodes[static_cast<size_t>(n)].list = static_cast<uint8_t>(l);
        }
    }
    std::string why;
    if (!check_loaded(loaded, &why)) {
        return refuse(error, why);
    }
    rec = std::move(loaded);
    // Set again from the lists, so that each waiting tile carries its mark whatever the loaded
    // flags held.
    for (const RecedingCreepTile& t : rec.nodes) {
        if (t.list != kFreeList) {
            set_receding_mark(t.col, t.row, true);
        }
    }
    seed_creep_random(random);
    return true;
}

// The delay is read before the removal frees a node. A delay of 9 is counted down over nine ticks
// and the tenth removes the next tile, so removals come 10 ticks apart; with a delay of 1 they
// come every second tick.
void creep_recession_tick() {
    if (rec.timer == 0) {
        rec.timer = static_cast<uint32_t>(delay_now());
        recede_one_creep_tile();
    } else {
        --rec.timer;
    }
}

// Takes the head of the free list; 0 means no node is free or the tile is outside. A tile already
// waiting is not looked for, so the caller has to test the receding mark first, or the tile would
// hold two nodes.
int register_receding_creep_tile(int col, int row) {
    int32_t n = rec.heads[kFreeList];
    if (n == kNone || !inside(col, row)) {
        return 0;
    }
    unlink_list(n);
    RecedingCreepTile& t = rec.nodes[n];
    t.col                = static_cast<int16_t>(col);
    t.row                = static_cast<int16_t>(row);
    push_list(n, creep_neighbour_count(col, row));
    int b       = bucket_of(col, row);
    t.hash_prev = kNone;
    t.hash_next = rec.hash[b];
    if (t.hash_next != kNone) {
        rec.nodes[t.hash_next].hash_prev = n;
    }
    rec.hash[b] = n;
    set_receding_mark(col, row, true);
    return 1;
}

int unregister_receding_creep_tile(int col, int row) {
    if (!inside(col, row) || rec.nodes.empty()) {
        return 0;
    }
    int32_t n = find_node(col, row);
    if (n == kNone) {
        return 0;
    }
    unlink_list(n);
    unlink_hash(n);
    push_list(n, kFreeList);
    set_receding_mark(col, row, false);
    return 1;
}

// Goes through lists 0 to 8 and removes one random tile from the first that holds any, so tiles
// with the fewest creep neighbours go first and a patch shrinks from its rim. Support is not
// tested again: a tile that gets a source back must be unregistered before its turn.
void recede_one_creep_tile() {
    for (int list = 0; list < kFreeList; ++list) {
        if (rec.counts[list] == 0) {
            continue;
        }
        int     index = game_random_range(0, rec.counts[list] - 1, 27);
        int32_t n     = rec.heads[list];
        while (index-- > 0) {
            n = rec.nodes[n].next;
        }
        // The position is copied and the node freed before the creep goes, because remove_creep_at
        // leads back here through creep_tile_changed, which relinks nodes.
        int col = rec.nodes[n].col;
        int row = rec.nodes[n].row;
        unlink_list(n);
        unlink_hash(n);
        push_list(n, kFreeList);
        set_receding_mark(col, row, false);
        remove_creep_at(col, row);
        return;
    }
}

// Queues the creep tiles of the area that no source covers. When the nodes run out it stops with
// 0; the tiles queued until then stay queued, and creep_area_receding is not raised.
int register_creep_area_for_recession(int type, int x, int y, int completed) {
    CreepRect area;
    int       large = creep_area(type, x, y, completed, &area);
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) {
            if (!tile_is_creep(col, row) || !large_area_tile(large, col, row, x, y)) {
                continue;
            }
            uint32_t flags = flags_at(col, row);
            // A tile already waiting is passed over, which keeps it to one node. Tiles under a
            // building are passed over too, unless the type counts as 149.
            if ((flags & kTileCreepReceding) ||
                (mod_gas_building_type(type) != 149 && (flags & kTileBuilding))) {
                continue;
            }
            if (ask_creep_support(col, row, &source_support_test) == 0 &&
                register_receding_creep_tile(col, row) == 0) {
                return 0;
            }
        }
    }
    creep_area_receding.raise({});
    return 1;
}

// The rectangle only narrows the search; tile_in_creep_range decides. No building is excepted, so
// one that is being given up must have left the finder or lost kUnitGroundedBuilding before this
// is asked, or it can support its own creep.
int creep_source_covers_tile(int col, int row, const CreepRect& pixels) {
    CUnit** found   = get_units_in_rect(FinderRect{pixels.left, pixels.top, pixels.right, pixels.bottom});
    int     covered = 0;
    for (CUnit** u = found; *u != nullptr; ++u) {
        if (((*u)->status & kUnitGroundedBuilding) &&
            tile_in_creep_range(col, row, (*u)->unit_type, (*u)->position_x, (*u)->position_y,
                                (*u)->status & kUnitCompleted)) {
            covered = 1;
            // Leaves the loop instead of returning, because the finder's result has to be popped
            // either way.
            break;
        }
    }
    finder_pop_result();
    return covered;
}

// Relies on the tile grid already holding the change. A waiting neighbour with 5 creep neighbours
// moves from list 5 to list 4 when this tile loses its creep; its place in the hash stays.
void update_receding_neighbour_counts(int col, int row) {
    for (int n = 0; n < 8; ++n) {
        int c = col + kCreepNeighbourDx[n];
        int r = row + kCreepNeighbourDy[n];
        if (!inside(c, r) || !tile_is_creep(c, r) || (flags_at(c, r) & kTileCreepReceding) == 0) {
            continue;
        }
        int32_t node  = find_node(c, r);
        int     count = creep_neighbour_count(c, r);
        if (node != kNone && rec.nodes[node].list != count) {
            unlink_list(node);
            push_list(node, count);
        }
    }
}

int receding_list_count(int list) {
    return rec.counts[list];
}
int free_receding_nodes() {
    return rec.counts[kFreeList];
}
int receding_pool_size() {
    return static_cast<int>(rec.nodes.size());
}
uint32_t creep_recession_timer() {
    return rec.timer;
}

// --- the map around the layer ------------------------------------------------------------------------------

void creep_tile_changed(int col, int row, int kind, uint16_t new_value) {
    size_t i = static_cast<size_t>(row) * map_width() + col;
    if (i >= map_tile_flags.size()) {
        return;
    }
    // An edge only changes the picture: the megatile's top bit is set, and the flags and neighbour
    // counts stay as they are.
    if (kind == kCreepEdge) {
        if (i < map_megatile_grid.size()) {
            map_megatile_grid[i] |= 0x8000;
        }
        mark_minimap_dirty();
        return;
    }
    // A tile value comes back from the map as it was given; a group the tileset lacks shows megatile 0.
    int      group    = (new_value >> 4) & 0x7FF;
    bool     known    = group < tileset.group_count;
    uint16_t megatile = known ? tile_group_megatile(group, new_value & 0xF) : 0;
    // While the tile is hidden, its megatile and shown mark keep what the viewer last saw; the
    // walkability bits further down change regardless of the view.
    if (!creep_tile_hidden(col, row)) {
        if (i < map_megatile_grid.size()) {
            map_megatile_grid[i] = megatile;
        }
        if (kind == kCreepAdd) {
            map_tile_flags[i] |= kTileCreepShown;
        } else {
            map_tile_flags[i] &= ~kTileCreepShown;
        }
        mark_minimap_dirty();
    }
    // A megatile past the summary table counts as having no bits. Walkable excludes few-walkable,
    // and a tile with no bit at all is given few-walkable, so bits is never 0 when it is stored.
    uint32_t summary =
        (megatile & 0x7FFF) < megatile_summary.size() ? megatile_summary[megatile & 0x7FFF] : 0;
    uint32_t bits = 0;
    if (known && (tile_group_flags(group) & 0x40)) {
        bits |= kTileEntryBit15;
    }
    bits |= summary & (kTileWalkable | kTileFewWalkable);
    if (summary & kTileWalkable) {
        bits &= ~kTileFewWalkable;
    }
    if (bits == 0) {
        bits = kTileFewWalkable;
    }
    map_tile_flags[i] = (map_tile_flags[i] & ~uint32_t(0x00450000)) | bits;
    note_map_tile_written(kMapGridFlags, i);
    update_receding_neighbour_counts(col, row);
}

bool creep_shown_at(int col, int row) {
    return inside(col, row) && (flags_at(col, row) & kTileCreepShown) != 0;
}

bool creep_tile_hidden(int col, int row) {
    return inside(col, row) && (flags_at(col, row) & view_unseen_bits) != 0;
}

// Outside the map counts as blocked. A tile is also blocked when the one below it has
// kTileEdgeBlocked; the bottom row has no tile below to ask.
bool tile_blocks_creep(int col, int row) {
    if (!inside(col, row)) {
        return true;
    }
    if (flags_at(col, row) & (kTileBlocksCreep | kTileEdgeBlocked)) {
        return true;
    }
    return row + 1 < map_height() && (flags_at(col, row + 1) & kTileEdgeBlocked) != 0;
}

bool tile_has_creep_flag(int col, int row) {
    return inside(col, row) && (flags_at(col, row) & kTileBuilding) != 0;
}

// --- the unit forms ----------------------------------------------------------------------------------------

void spread_creep_for_building(CUnit* unit) {
    spread_creep_for_building(unit->unit_type, unit->position_x, unit->position_y);
}

void spread_initial_creep(CUnit* unit) {
    spread_creep_for_building(unit->unit_type, unit->position_x, unit->position_y);
}

// The reverse of the registration: waiting tiles in the area the unit covers are taken off the
// lists and so stay creep. The mark is tested first, which spares the other tiles the ellipse and
// the hash lookup.
void creep_unmark_footprint(CUnit* unit) {
    CreepRect area;
    int       x     = unit->position_x;
    int       y     = unit->position_y;
    int       large = creep_area(unit->unit_type, x, y, unit->status & kUnitCompleted, &area);
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) {
            if ((flags_at(col, row) & kTileCreepReceding) && large_area_tile(large, col, row, x, y)) {
                unregister_receding_creep_tile(col, row);
            }
        }
    }
}

// False when the pool ran out before the whole area was queued.
bool creep_footprint_released(CUnit* unit) {
    return register_creep_area_for_recession(unit->unit_type, unit->position_x, unit->position_y,
                                             unit->status & kUnitCompleted) != 0;
}
