#include "base/state_regions.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include "base/c_heap_allocator.h"
#include "port/base/port_alloc.h"

namespace {

using RegionList = std::vector<PortStateRegion, CHeapAllocator<PortStateRegion>>;
using BlockMap   = std::map<void*, uint64_t, std::less<>, CHeapAllocator<std::pair<void* const, uint64_t>>>;

// Both made on first use and never destroyed: registrations run from static initialisers of any order, and
// blocks are freed by exit code after every ordinary destructor.
struct Registry {
    std::mutex                                                    lock;
    RegionList                                                    regions;
    std::vector<StateSpanSource, CHeapAllocator<StateSpanSource>> sources;
    std::vector<const void*, CHeapAllocator<const void*>>         withdrawn;
};
struct TrackedBlocks {
    std::mutex lock;
    BlockMap   blocks;
};

Registry& registry() {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry*                       made = new (storage) Registry();
    return *made;
}

TrackedBlocks& tracked() {
    alignas(TrackedBlocks) static unsigned char storage[sizeof(TrackedBlocks)];
    static TrackedBlocks*                       made = new (storage) TrackedBlocks();
    return *made;
}

constinit std::atomic<bool>       list_stale{true};
constinit std::atomic<void (*)()> snapshot_drop{nullptr};
// How many blocks the map holds, stored under its lock. Every free of the program passes untrack_state_block,
// most while no game state block lives (a tool's run, the menus, the reading of the start's files), and
// those are turned away on this count without taking the lock. A tracked block's count was stored before
// its pointer reached whoever frees it, so that free always sees a count above zero.
constinit std::atomic<size_t> tracked_count{0};

bool append_region(const PortStateRegion& region) {
    if (region.start == nullptr || region.room == 0) {
        return true;
    }
    Registry&                   r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (region.element_size == 0) {
        for (const void* start : r.withdrawn) {
            if (start == region.start) {
                return true;
            }
        }
    }
    r.regions.push_back(region);
    return true;
}

// The allocation sites whose blocks are game state. Line 0 stands for every line of the source: these
// sources make nothing else, and a line number would break with every edit above the call.
struct BlockSite {
    const char* tag;
    int32_t     line;
};
constexpr BlockSite kTrackedBlockSites[] = {
    {"Gamemap", 195},  // the map's per-tile word array
    {"Gamemap", 609},  // the four terrain tables of the tileset
    {"Gamemap", 610},
    {"Gamemap", 611},
    {"Gamemap", 612},
    {"Sai_path", 0},        // path records
    {"TAI_Captain", 1945},  // computer players' captain records
    {"creep", 420},         // the two creep grids
    {"creep", 424},
    {"repulse", 323},           // the repulsion grid
    {"sai_PathCreate", 0},      // pathing creation data
    {"sai_ContoursCreate", 0},  // pathing contour data
};

bool same_tag(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
    }
}

// The allocator reports blocks from here on; blocks made before (static initialisers) belong to no state
// site.
[[maybe_unused]] const bool hooks_installed = [] {
    kovel_block_placed.listen(KovelBlockPlacedPlace::state_regions,
                              [](const KovelBlockPlaced& placed, void*) {
                                  track_state_block(placed.block, placed.size, placed.tag, placed.line);
                              });
    kovel_block_withdrawn.listen(
        KovelBlockWithdrawnPlace::state_regions,
        [](const KovelBlockWithdrawn& withdrawn, void*) { untrack_state_block(withdrawn.block); });
    return true;
}();

}  // namespace

bool register_state_region(void* start, uint64_t bytes) {
    return append_region(PortStateRegion{start, bytes, 0, nullptr});
}

bool withdraw_state_region(const void* start) {
    if (start == nullptr) {
        return true;
    }
    Registry&                   r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.withdrawn.push_back(start);
    for (auto it = r.regions.begin(); it != r.regions.end();) {
        it = it->element_size == 0 && it->start == start ? r.regions.erase(it) : it + 1;
    }
    list_stale.store(true, std::memory_order_release);
    return true;
}

bool register_state_array(void* start, uint64_t room, uint64_t element_size, const int32_t* live_count) {
    return append_region(PortStateRegion{start, room, element_size, live_count});
}

bool register_state_source(StateSpanSource source) {
    if (source != nullptr) {
        Registry&                   r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        r.sources.push_back(source);
    }
    return true;
}

std::vector<StateSpanSource> state_sources() {
    std::vector<StateSpanSource, CHeapAllocator<StateSpanSource>> copy;
    {
        Registry&                   r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        copy = r.sources;
    }
    return std::vector<StateSpanSource>(copy.begin(), copy.end());
}

size_t state_region_count() {
    Registry&                   r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.regions.size();
}

std::vector<PortStateRegion> state_regions_from(size_t first) {
    Registry&                   r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (first >= r.regions.size()) {
        return {};
    }
    return std::vector<PortStateRegion>(r.regions.begin() + static_cast<std::ptrdiff_t>(first),
                                        r.regions.end());
}

bool state_block_site_matches(const char* tag, int32_t line) {
    if (tag == nullptr) {
        return false;
    }
    // Every allocation, global new's included, passes here: most tags are turned away by their first letter.
    static constexpr auto kFirstLetters = [] {
        std::array<bool, 256> letters{};
        for (const BlockSite& site : kTrackedBlockSites) {
            const auto c = static_cast<unsigned char>(site.tag[0]);
            letters[c]   = true;
            letters[c >= 'a' && c <= 'z' ? c - 'a' + 'A' : (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)] = true;
        }
        return letters;
    }();
    if (!kFirstLetters[static_cast<unsigned char>(tag[0])]) {
        return false;
    }
    for (const BlockSite& site : kTrackedBlockSites) {
        if ((site.line == 0 || site.line == line) && same_tag(site.tag, tag)) {
            return true;
        }
    }
    return false;
}

void track_state_block(void* block, uint64_t size, const char* tag, int32_t line) {
    if (block == nullptr || !state_block_site_matches(tag, line)) {
        return;
    }
    TrackedBlocks&              t = tracked();
    std::lock_guard<std::mutex> hold(t.lock);
    t.blocks[block] = size;
    tracked_count.store(t.blocks.size(), std::memory_order_release);
    list_stale.store(true, std::memory_order_release);
}

void untrack_state_block(void* block) {
    if (block == nullptr || tracked_count.load(std::memory_order_acquire) == 0) {
        return;
    }
    {
        TrackedBlocks&              t = tracked();
        std::lock_guard<std::mutex> hold(t.lock);
        if (t.blocks.erase(block) == 0) {
            return;
        }
        tracked_count.store(t.blocks.size(), std::memory_order_release);
        list_stale.store(true, std::memory_order_release);
    }
    // Outside the lock: whatever the drop does may allocate, and the allocator calls back in here.
    if (void (*drop)() = snapshot_drop.load(std::memory_order_acquire); drop != nullptr) {
        drop();
    }
}

void set_state_snapshot_drop_hook(void (*drop)()) {
    snapshot_drop.store(drop, std::memory_order_release);
}

std::vector<TrackedStateBlock> tracked_state_blocks() {
    // Copied to C-heap storage under the lock: the result's own allocation calls the hooks, which take it.
    std::vector<TrackedStateBlock, CHeapAllocator<TrackedStateBlock>> copy;
    {
        TrackedBlocks&              t = tracked();
        std::lock_guard<std::mutex> hold(t.lock);
        copy.reserve(t.blocks.size());
        for (const auto& [block, size] : t.blocks) {
            copy.push_back(TrackedStateBlock{block, size});
        }
    }
    return std::vector<TrackedStateBlock>(copy.begin(), copy.end());
}

uint64_t tracked_state_block_size(const void* block) {
    TrackedBlocks&              t = tracked();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto                  found = t.blocks.find(block);
    return found == t.blocks.end() ? 0 : found->second;
}

bool state_region_list_stale() {
    return list_stale.load(std::memory_order_acquire);
}

void set_state_region_list_stale(bool stale) {
    list_stale.store(stale, std::memory_order_release);
}
