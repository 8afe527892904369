// The state-region registry and the tracked heap blocks: which memory, besides the engine's data image and
// wide globals, is game state that rewinds copy.
//
// A table that lives outside the built-in ranges (port/replay/port_state_spans.h) and changes during play
// registers itself once, from a static initialiser or from the first-use guard of its accessor; both calls
// return true so that the result can be the guard's flag. Heap blocks of a few allocation sites are game
// state too: the tagged allocator reports every block to this registry, which keeps those of the sites.
//
// Registrations come from any thread (first-use guards run wherever a table is first touched, the state
// hash's jobs on the worker pool included) and the block listeners run inside the allocator on any thread:
// the registry and the tracked-block map each keep a lock of their own and storage outside the tagged
// allocator, created on first use and never destroyed, so that they serve static initialisers and exit code
// alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One registry entry. A plain region has element size 0 and no live count.
struct PortStateRegion {
    void*          start;
    uint64_t       room;          // bytes; for an array, the bytes reserved for it
    uint64_t       element_size;  // 0 for a plain region
    const int32_t* live_count;    // the element count of an array, null for a plain region
};

// register_state_region: appends the plain region {start, bytes}; a null start or 0 bytes adds nothing.
// Always true. A region registered twice is listed (and copied) twice.
bool register_state_region(void* start, uint64_t bytes);
// withdraw_state_region: the plain region that starts at `start` is no game state: taken off the list and
// left off it when it is registered later, whatever the order of the static initialisers that register
// and withdraw it; the span list is then built anew (its snapshots dropped), and a rewind's copies leave the
// table as it is. An array at the same place stays. Always true.
bool withdraw_state_region(const void* start);
// register_state_array: appends an array whose covered length follows *live_count (read when the entry
// joins the span list); a null start or 0 room adds nothing. Always true.
bool register_state_array(void* start, uint64_t room, uint64_t element_size, const int32_t* live_count);

// register_state_source: a table whose storage moves with the game (a container sized at a map's load):
// the source gives its place and length at every build of the span list, and a change of either builds
// the list anew. Always true.
using StateSpanSource = void (*)(void** start, uint64_t* bytes);
bool                         register_state_source(StateSpanSource source);
std::vector<StateSpanSource> state_sources();

// The number of registry entries and a copy of those from `first` on, in registration order.
size_t                       state_region_count();
std::vector<PortStateRegion> state_regions_from(size_t first);

// --- tracked heap blocks
// ------------------------------------------------------------------------------------------

// state_block_site_matches: whether a block made at (tag, line) is game state: the first row of the site
// table whose line is 0 or equals `line` and whose tag equals `tag` whole, ASCII letters without case.
bool state_block_site_matches(const char* tag, int32_t line);

// track_state_block / untrack_state_block: the allocator's hooks (installed at program start). A block of a
// state site is recorded with its size (again: the new size) and marks the span list stale; a null block
// or tag is ignored. Freeing a tracked block forgets it, marks the list stale and drops every snapshot at
// once; any other block changes nothing.
void track_state_block(void* block, uint64_t size, const char* tag, int32_t line);
void untrack_state_block(void* block);

struct TrackedStateBlock {
    void*    block;
    uint64_t size;
};
// set_state_snapshot_drop_hook: what a freed tracked block runs at once, the snapshots' drop (installed by
// the snapshots when they take their first one; null: nothing). It runs on the freeing thread, outside the
// lock.
void set_state_snapshot_drop_hook(void (*drop)());

// The tracked blocks in ascending address order.
std::vector<TrackedStateBlock> tracked_state_blocks();
// The recorded size of a tracked block, 0 for any other.
uint64_t tracked_state_block_size(const void* block);

// The span list's stale flag: true at program start and whenever the set of tracked blocks changes; the
// span list's build clears it.
bool state_region_list_stale();
void set_state_region_list_stale(bool stale);
