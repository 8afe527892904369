// The tagged allocator: every block of the engine and the modern layer, the global new and delete included.
//
// A block sits 32 bytes behind a header that lets the allocator recognise its own blocks (a magic word and a
// check word tied to the block's address), report their size and tell a block placed in front of a guard
// page. Blocks are 16-byte aligned and never start in a page's first 32 bytes, so that a pointer there is
// known foreign without reading the page before it. kovel_alloc's blocks are zero-filled, new's are not.
// Each call names its caller (a tag, usually the source file's name, and a line) for the snapshot hooks of
// the rewinds; the header keeps no tag.
//
// With VANTRELL_GUARD_HEAP=1 every block ends right in front of an inaccessible page (within 16 bytes; within
// 48 for the sizes that would start a page), so that a write past its end faults at once, and freed blocks
// stay inaccessible, so that a use after free faults too. It costs two pages per block and address space that
// is never given back: it is for hunting overruns, not for play.
//
// Running out of memory is not reported to callers: the program shows "Out of memory." and exits with code 1.
#pragma once

#include <cstdint>

#include "port/base/port_event_list.h"

struct KovelBlockHeader {
    uint32_t magic;         // KOVEL_BLOCK_MAGIC while the block lives, 0 once freed
    uint32_t check;         // low 32 bits of the block's address XOR KOVEL_BLOCK_MAGIC
    uint64_t size;          // the size asked for
    uint64_t guard_marker;  // KOVEL_GUARD_MARKER for a block in front of a guard page, else 0
    uint64_t reserved;      // a guarded block: the length of its mapping; otherwise unused
};
static_assert(sizeof(KovelBlockHeader) == 32);

inline constexpr uint32_t KOVEL_BLOCK_MAGIC  = 0x4D454D48;  // "HMEM" in memory order
inline constexpr uint64_t KOVEL_GUARD_MARKER = 0x47554152;  // "RAUG"
inline constexpr uint32_t KOVEL_MAX_BLOCK    = 0x7FFFFFFF;

// kovel_realloc flag: refuse to move the block; a larger size then gives null and leaves the block alone.
inline constexpr uint32_t KOVEL_REALLOC_NO_MOVE = 0x10;

// A new zero-filled block of `size` bytes; never null. The flags are accepted for the classic callers and
// have no effect.
void* kovel_alloc(uint32_t size, const char* tag, int32_t line, uint32_t flags);

// Frees a block of the allocator and returns 1. Returns 0 and frees nothing for null (last error
// KOVEL_ERROR_FREE_NULL) or for a pointer that is not a live block of the allocator (last error
// KOVEL_ERROR_BLOCK_NOT_ALLOCATED for a block freed before, KOVEL_ERROR_BLOCK_CORRUPT for a block whose
// header was overwritten, KOVEL_ERROR_INVALID_BLOCK for anything else).
int kovel_free(void* block, const char* tag, int32_t line, uint32_t flags);

// Resizes a block: null allocates; a size not above the block's shrinks it in place; a larger one moves it
// (the old bytes copied, the rest zero) unless KOVEL_REALLOC_NO_MOVE is set, which gives null instead.
// A pointer that is not a block of the allocator gives null and is left alone.
void* kovel_realloc(void* block, uint32_t size, const char* tag, int32_t line, uint32_t flags);

// The size asked for when the block was made or last resized; 0 for null or a pointer not of the allocator.
uint64_t kovel_block_size(const void* block);

// The block's header when the pointer is a live block of the allocator, else null.
KovelBlockHeader* kovel_block_header(const void* block);

// kovel_batch_begin / kovel_batch_end
// Between the two calls (they nest), blocks up to 4 KB made on this thread are placed one after another in
// shared chunks of the heap: a tree of many small blocks that are made together and freed together (a JSON
// document) then costs a step of a pointer per block to make and a count per block to free, instead of the
// heap's search and merge. They are blocks like any other: headers, sizes, zeroing, resizing, freeing on any
// thread and the refusal of a second free all hold. A chunk goes back to the heap with its last block, so a
// block kept long keeps its chunk (4 KB for the first of a batch, growing to 1 MB). Without effect under the
// guard heap.
void kovel_batch_begin();
void kovel_batch_end();

// Whether a value of VANTRELL_GUARD_HEAP switches the guard heap on: 1 to 7 characters, the first the
// digit 1. The switch itself is read once, on the first allocation.
bool kovel_guard_heap_requested(const char* value);

// True when this run's blocks are placed in front of guard pages.
bool kovel_guard_heap_on();

// --- the blocks the rewinds track
// The rewinds copy the blocks of a few allocation sites (the state-region registry) and the allocation probe
// (port/replay) counts the live blocks; both hear of every block here, so that the allocator needs nothing of
// the folders above it. The events are raised on any thread and inside an allocation: a listener must not
// allocate through this allocator. Listeners are placed by static initialisers, before any thread starts.

// A block was made, resized or moved to `block`; `in_place` tells a block shrunk where it stands.
struct KovelBlockPlaced {
    void*       block    = nullptr;
    uint64_t    size     = 0;
    const char* tag      = "";
    int32_t     line     = 0;
    bool        in_place = false;
};
enum class KovelBlockPlacedPlace {
    probe,          // the allocation probe's live blocks (it passes over blocks shrunk in place)
    state_regions,  // the state-region registry's tracked blocks
    count
};
extern EventList<KovelBlockPlaced, KovelBlockPlacedPlace> kovel_block_placed;

// A block is freed, or is about to be resized or moved.
struct KovelBlockWithdrawn {
    void* block    = nullptr;
    bool  in_place = false;  // about to be shrunk where it stands
};
enum class KovelBlockWithdrawnPlace {
    probe,          // the allocation probe's live blocks (it passes over blocks shrunk in place)
    state_regions,  // the state-region registry's tracked blocks
    count
};
extern EventList<KovelBlockWithdrawn, KovelBlockWithdrawnPlace> kovel_block_withdrawn;

// Plain memory routines of the base library. A missing pointer with a non-zero count sets last error 87 and
// does nothing (compare then gives 0).
void kovel_mem_copy(void* destination, const void* source, uint32_t count);
void kovel_mem_fill(void* destination, uint32_t count, uint8_t value);
void kovel_mem_zero(void* destination, uint32_t count);
int  kovel_mem_compare(const void* a, const void* b, uint32_t count);
