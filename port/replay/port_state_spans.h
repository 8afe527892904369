// The span list of the game state: every range of memory a rewind snapshot copies, as one list of spans
// numbered into 4096-byte pages one after the other.
//
// The list holds, in order: the built-in ranges of the classic data image, the built-in ranges of the wide
// globals (named by the classic addresses of the globals they widen, found through the globals map's rows),
// the engine's record tables covered up to their live capacities, the tracked heap blocks in address
// order, and then the entries of the state-region registry (engine/base/state_regions.h) in the order
// they were registered. A build is costly and renumbers every page, so it runs only when the list is stale
// (a tracked block changed) or a capacity changed; new registry entries are appended behind the pages that
// exist. The list is used on the game-logic thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint64_t kStatePageSize = 4096;

struct PortStateSpan {
    void*    start;
    uint64_t length;      // bytes
    uint64_t first_page;  // the pages of every span before it
};

// A built-in range of the classic data image: classic address and length in bytes.
struct ClassicStateRange {
    uint32_t address;
    uint32_t length;
};
// The classic image's ranges, ascending and apart; and the ranges of the wide globals, each the globals
// whose classic address lies in [first, last], covered from the first one's wide copy to the last one's end.
struct WideStateRange {
    uint32_t first;
    uint32_t last;
};
const std::vector<ClassicStateRange>& classic_state_ranges();
const std::vector<WideStateRange>&    wide_state_ranges();

// build_state_region_list: the whole list anew (the registry entries not included: they join at the next
// refresh); clears the stale flag and notes the capacities.
void build_state_region_list();
// refresh_state_region_list: called before every snapshot take and restore. Drops every snapshot and
// builds again when the list is stale or a capacity or table changed; then appends the registry entries
// not yet listed, an array covered by min(room, count x element size) with its count read now (a negative
// count covers the whole room).
void refresh_state_region_list();
// state_region_list_needs_rebuild: whether the next refresh would build the list anew (and so drop every
// snapshot): the stale flag is set, or a capacity or a table's place changed since the last build.
bool state_region_list_needs_rebuild();

const std::vector<PortStateSpan>& state_region_spans();
uint64_t                          state_region_pages();
// state_region_bytes: the sum of the spans' lengths (the size of the state).
uint64_t state_region_bytes();
