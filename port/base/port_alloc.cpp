#include "port/base/port_alloc.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VANTRELL_POISON(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define VANTRELL_UNPOISON(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define VANTRELL_POISON(start, bytes) ((void)(start), (void)(bytes))
#define VANTRELL_UNPOISON(start, bytes) ((void)(start), (void)(bytes))
#endif

#include "platform/fault_box.h"
#include "platform/last_error.h"
#include "platform/memory.h"
#include "port/base/port_error.h"

namespace {

static_assert(alignof(std::max_align_t) >= 16, "malloc's blocks must be 16-byte aligned");

constexpr uint64_t kHeaderSize = sizeof(KovelBlockHeader);
constexpr uint64_t kGuardPage  = 4096;

// Below this no heap block can live; a "pointer" there is a small number passed by mistake.
constexpr uintptr_t kLowestBlockAddress = 0x10000;

[[noreturn]] void out_of_memory() {
    plat::show_fault_box(plat::BoxKind::error, "Vantrell", "Out of memory.");
    // At once: exit callbacks would allocate, and there is no memory left to run them on.
    ::_exit(1);
}

uint32_t check_word(const void* block) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) ^ KOVEL_BLOCK_MAGIC;
}

// No block starts in the first bytes of a page, where its header would lie on the page before: a pointer
// there is foreign, known without asking the system whether that page is mapped.
bool starts_a_page(uintptr_t block) {
    return (block & (kGuardPage - 1)) < kHeaderSize;
}

// Header plus block rounded up to 16, and the pages that hold them, for a guarded block of n bytes. A block
// that would start a page moves 32 bytes away from the guard page instead.
uint64_t guarded_span(uint64_t n) {
    uint64_t span = (n + kHeaderSize + 15) & ~uint64_t{15};
    if (starts_a_page(static_cast<uintptr_t>(0 - (span - kHeaderSize)))) {
        span += kHeaderSize;
    }
    return span;
}
uint64_t guarded_pages(uint64_t n) {
    return (guarded_span(n) + kGuardPage - 1) & ~(kGuardPage - 1);
}

// Once, at start-up: the policy holds for every block freed from then on.
const bool heap_policy_set = [] {
    plat::keep_freed_memory();
    return true;
}();

// --- batches: many small blocks in shared chunks -----------------------------------------------------------
// A chunk counts its live blocks; the last release gives it back to the heap. Blocks may be freed on any
// thread, so the count is atomic. While the batch still places blocks in the chunk, the count stands at a
// bias that no number of frees can bring to 0, and the blocks placed are counted apart, on the thread alone;
// leaving the chunk trades the bias for them.

constexpr uint64_t kBatchMarker     = 0x48435442;  // "BTCH": guard_marker of a block in a chunk
constexpr uint64_t kBatchBlockLimit = 4096;        // larger blocks come from the heap as always
constexpr size_t   kFirstChunk      = 4096;        // a small document keeps no more than this
constexpr size_t   kLargestChunk    = 1 << 20;
#if defined(__SANITIZE_ADDRESS__)
// Poisoned bytes behind every block, so that the sanitizer sees an overrun into the next one's header.
constexpr uint64_t kBatchRedZone = 16;
#else
constexpr uint64_t kBatchRedZone = 0;
#endif

struct alignas(16) BatchChunk {
    std::atomic<int64_t> users;
};

constexpr int64_t kOpenChunkBias = int64_t{1} << 48;

struct ThreadBatch {
    int         depth      = 0;
    int64_t     placed     = 0;  // blocks placed in the open chunk
    BatchChunk* chunk      = nullptr;
    char*       at         = nullptr;
    char*       end        = nullptr;
    size_t      next_chunk = kFirstChunk;
};

thread_local ThreadBatch batch;

void release_chunk(BatchChunk* chunk, int64_t count) {
    if (chunk->users.fetch_sub(count, std::memory_order_acq_rel) == count) {
        std::free(chunk);
    }
}

void leave_chunk() {
    if (batch.chunk != nullptr) {
        release_chunk(batch.chunk, kOpenChunkBias - batch.placed);
    }
    batch.chunk = nullptr;
    batch.at = batch.end = nullptr;
}

// A header and room for n bytes in the thread's chunk, a fresh chunk when the block does not fit. The block
// starts on 16 bytes and, as every block, never in a page's first 32.
KovelBlockHeader* batch_header(uint64_t n) {
    const uint64_t span = ((n + 15) & ~uint64_t{15}) + kBatchRedZone;
    const uint64_t need = kHeaderSize + 15 + kHeaderSize + span;
    if (batch.chunk == nullptr || static_cast<uint64_t>(batch.end - batch.at) < need) {
        leave_chunk();
        size_t bytes     = std::max<size_t>(batch.next_chunk, sizeof(BatchChunk) + need);
        batch.next_chunk = std::min(batch.next_chunk * 2, kLargestChunk);
        auto* chunk      = static_cast<BatchChunk*>(std::malloc(bytes));
        if (chunk == nullptr) {
            out_of_memory();
        }
        new (&chunk->users) std::atomic<int64_t>(kOpenChunkBias);
        batch.placed = 0;
        batch.chunk  = chunk;
        batch.at     = reinterpret_cast<char*>(chunk + 1);
        batch.end    = reinterpret_cast<char*>(chunk) + bytes;
        VANTRELL_POISON(batch.at, static_cast<size_t>(batch.end - batch.at));
    }
    uintptr_t block = (reinterpret_cast<uintptr_t>(batch.at) + kHeaderSize + 15) & ~uintptr_t{15};
    if (starts_a_page(block)) {
        block += kHeaderSize;
    }
    batch.at = reinterpret_cast<char*>(block + span);
    ++batch.placed;
    auto* header = reinterpret_cast<KovelBlockHeader*>(block - kHeaderSize);
    VANTRELL_UNPOISON(header, kHeaderSize + n);
    header->guard_marker = kBatchMarker;
    header->reserved     = reinterpret_cast<uint64_t>(batch.chunk);
    return header;
}

// A block of n bytes, zero-filled when asked (fresh guarded pages are zero anyway).
void* alloc_raw(uint64_t n, bool zero) {
    if (n > KOVEL_MAX_BLOCK) {
        out_of_memory();
    }
    KovelBlockHeader* header = nullptr;
    if (kovel_guard_heap_on()) {
        const uint64_t pages = guarded_pages(n);
        char*          base  = static_cast<char*>(plat::map_guarded_pages(pages));
        if (base == nullptr) {
            out_of_memory();
        }
        // Fresh pages are zero already.
        header               = reinterpret_cast<KovelBlockHeader*>(base + pages - guarded_span(n));
        header->guard_marker = KOVEL_GUARD_MARKER;
        // The mapping's length, for the release: a shrink in place changes the size it was made from.
        header->reserved = pages;
    } else if (batch.depth > 0 && n <= kBatchBlockLimit) {
        header = batch_header(n);
        if (zero) {
            std::memset(header + 1, 0, n);
        }
    } else {
        // The exact size, not a rounded one, so that the address sanitizer still sees the block's true end.
        // The plain call: it aligns to 16 already and costs far less than the aligned one.
        void* memory = std::malloc(n + kHeaderSize);
        if (memory == nullptr) {
            out_of_memory();
        }
        uint64_t lead = 0;
        if (starts_a_page(reinterpret_cast<uintptr_t>(memory) + kHeaderSize)) {
            // About one block in a hundred: take another chunk 32 bytes longer and put the header where the
            // block clears the page start, a lead of 0 or 32 bytes in front that the release gives back.
            void* roomier = std::malloc(n + 2 * kHeaderSize);
            if (roomier == nullptr) {
                out_of_memory();
            }
            std::free(memory);
            memory = roomier;
            lead   = starts_a_page(reinterpret_cast<uintptr_t>(memory) + kHeaderSize) ? kHeaderSize : 0;
            // The bytes behind a block without a lead are not its own: the sanitizer is to see them so.
            VANTRELL_POISON(static_cast<char*>(memory) + lead + kHeaderSize + n, kHeaderSize - lead);
        }
        header               = reinterpret_cast<KovelBlockHeader*>(static_cast<char*>(memory) + lead);
        header->guard_marker = 0;
        header->reserved     = lead;
        if (zero) {
            std::memset(header + 1, 0, n);
        }
    }
    void* block   = header + 1;
    header->magic = KOVEL_BLOCK_MAGIC;
    header->check = check_word(block);
    header->size  = n;
    return block;
}

void release_raw(KovelBlockHeader* header) {
    header->magic = 0;
    if (header->guard_marker == KOVEL_GUARD_MARKER) {
        // The header lies in the mapping's first page.
        const auto address = reinterpret_cast<uintptr_t>(header);
        plat::decommit_pages(reinterpret_cast<void*>(address & ~(kGuardPage - 1)), header->reserved);
    } else if (header->guard_marker == kBatchMarker) {
        // A use after the free is a use of poisoned bytes to the sanitizer. The header stays readable, so
        // that a second free is told as one.
        VANTRELL_POISON(header + 1, header->size);
        release_chunk(reinterpret_cast<BatchChunk*>(header->reserved), 1);
    } else {
        // The sanitizer's free marks the whole chunk freed, the poisoned tail of a chunk with room included.
        std::free(reinterpret_cast<char*>(header) - header->reserved);
    }
}

// Reads the two words in front of a pointer that may be anything: a block of ours, another heap's block, a
// stack address. The sanitizers must not see it: looking at the bytes before a foreign block is the point.
__attribute__((no_sanitize("address", "thread", "undefined"))) bool read_header_words(const void* block,
                                                                                      uint32_t*   magic,
                                                                                      uint32_t*   check) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (address < kLowestBlockAddress || (address & 15) != 0) {
        return false;
    }
    // A header there would lie in the page before the pointer's own, which may not be mapped at all. The
    // allocator never places a block so; pages of more than 4,096 bytes start at such an address too.
    if (starts_a_page(address)) {
        return false;
    }
    const auto* header = reinterpret_cast<const volatile uint32_t*>(address - kHeaderSize);
    *magic             = header[0];
    *check             = header[1];
    return true;
}

// Why a pointer is not one of our live blocks, as the library's error code.
uint32_t foreign_block_error(const void* block) {
    uint32_t magic = 0;
    uint32_t check = 0;
    if (!read_header_words(block, &magic, &check) || check != check_word(block)) {
        return KOVEL_ERROR_INVALID_BLOCK;
    }
    return magic == 0 ? KOVEL_ERROR_BLOCK_NOT_ALLOCATED : KOVEL_ERROR_BLOCK_CORRUPT;
}

}  // namespace

void kovel_batch_begin() {
    if (batch.depth++ == 0) {
        batch.next_chunk = kFirstChunk;
    }
}

void kovel_batch_end() {
    if (batch.depth > 0 && --batch.depth == 0) {
        leave_chunk();
    }
}

bool kovel_guard_heap_requested(const char* value) {
    if (value == nullptr || value[0] != '1') {
        return false;
    }
    return std::strlen(value) <= 7;
}

bool kovel_guard_heap_on() {
    static const bool on = kovel_guard_heap_requested(std::getenv("VANTRELL_GUARD_HEAP"));
    return on;
}

KovelBlockHeader* kovel_block_header(const void* block) {
    uint32_t magic = 0;
    uint32_t check = 0;
    if (!read_header_words(block, &magic, &check)) {
        return nullptr;
    }
    if (magic != KOVEL_BLOCK_MAGIC || check != check_word(block)) {
        return nullptr;
    }
    return reinterpret_cast<KovelBlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                               kHeaderSize);
}

// Constant-initialised, so that a block made by a static initialiser before these lines' file is reached
// finds them empty rather than unbuilt.
constinit EventList<KovelBlockPlaced, KovelBlockPlacedPlace>       kovel_block_placed;
constinit EventList<KovelBlockWithdrawn, KovelBlockWithdrawnPlace> kovel_block_withdrawn;

namespace {

void track_block(void* block, uint64_t size, const char* tag, int32_t line, bool in_place) {
    kovel_block_placed.raise({block, size, tag, line, in_place});
}

void untrack_block(void* block, bool in_place) {
    kovel_block_withdrawn.raise({block, in_place});
}

void* alloc_tracked(uint32_t size, const char* tag, int32_t line, bool zero) {
    void* block = alloc_raw(size, zero);
    track_block(block, size, tag, line, false);
    return block;
}

}  // namespace

void* kovel_alloc(uint32_t size, const char* tag, int32_t line, uint32_t flags) {
    (void)flags;
    return alloc_tracked(size, tag, line, true);
}

int kovel_free(void* block, const char* tag, int32_t line, uint32_t flags) {
    (void)tag;
    (void)line;
    (void)flags;
    if (block == nullptr) {
        kovel_set_last_error(KOVEL_ERROR_FREE_NULL);
        return 0;
    }
    KovelBlockHeader* header = kovel_block_header(block);
    if (header == nullptr) {
        // The classic program handed such blocks to a system copy of the library; none exists here, so the
        // block is left alone and the caller learns why.
        kovel_set_last_error(foreign_block_error(block));
        return 0;
    }
    untrack_block(block, false);
    release_raw(header);
    return 1;
}

void* kovel_realloc(void* block, uint32_t size, const char* tag, int32_t line, uint32_t flags) {
    if (block == nullptr) {
        // A block made here is a block like kovel_alloc's: the hooks hear of it too.
        return alloc_tracked(size, tag, line, true);
    }
    KovelBlockHeader* header = kovel_block_header(block);
    if (header == nullptr) {
        kovel_set_last_error(foreign_block_error(block));
        return nullptr;
    }
    if (size <= header->size) {
        header->size = size;
        untrack_block(block, true);
        track_block(block, size, tag, line, true);
        return block;
    }
    if ((flags & KOVEL_REALLOC_NO_MOVE) != 0) {
        return nullptr;
    }
    void* moved = alloc_raw(size, false);
    std::memcpy(moved, block, header->size);
    std::memset(static_cast<char*>(moved) + header->size, 0, size - header->size);
    untrack_block(block, false);
    track_block(moved, size, tag, line, false);
    release_raw(header);
    return moved;
}

uint64_t kovel_block_size(const void* block) {
    const KovelBlockHeader* header = kovel_block_header(block);
    return header != nullptr ? header->size : 0;
}

void kovel_mem_copy(void* destination, const void* source, uint32_t count) {
    if (count == 0) {
        return;
    }
    if (destination == nullptr || source == nullptr) {
        kovel_set_last_error(plat::kErrorInvalidParameter);
        return;
    }
    // Overlapping ranges are allowed: classic callers shift table rows in place.
    std::memmove(destination, source, count);
}

void kovel_mem_fill(void* destination, uint32_t count, uint8_t value) {
    if (count == 0) {
        return;
    }
    if (destination == nullptr) {
        kovel_set_last_error(plat::kErrorInvalidParameter);
        return;
    }
    std::memset(destination, value, count);
}

void kovel_mem_zero(void* destination, uint32_t count) {
    kovel_mem_fill(destination, count, 0);
}

int kovel_mem_compare(const void* a, const void* b, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (a == nullptr || b == nullptr) {
        kovel_set_last_error(plat::kErrorInvalidParameter);
        return 0;
    }
    int order = std::memcmp(a, b, count);
    return (order > 0) - (order < 0);
}

// --- the global allocation operators ---------------------------------------------------------------------
// Every new and delete of the program goes through the allocator, so that the guard heap covers objects and
// standard containers too.

namespace {

void* new_block(std::size_t size) {
    if (size > KOVEL_MAX_BLOCK) {
        out_of_memory();
    }
    // Not zeroed: the language leaves new's bytes undefined, and a container writes what it uses.
    return alloc_tracked(static_cast<uint32_t>(size), "new", -1, false);
}

void delete_block(void* block) {
    if (block != nullptr) {
        kovel_free(block, "delete", -1, 0);
    }
}

// The header must sit right in front of the block, so a block aligned beyond 16 bytes cannot carry one
// without padding it does not describe. Such blocks (rare: SIMD buffers) come from the system heap, and
// their delete, which the language always pairs with the aligned new, gives them back there.
void* new_aligned_block(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (align <= 16) {
        return new_block(size);
    }
    void* memory = nullptr;
    if (size > KOVEL_MAX_BLOCK || ::posix_memalign(&memory, align, size == 0 ? 1 : size) != 0) {
        out_of_memory();
    }
    return memory;
}

void delete_aligned_block(void* block, std::align_val_t alignment) {
    if (static_cast<std::size_t>(alignment) <= 16) {
        delete_block(block);
    } else {
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return new_block(size);
}
void* operator new[](std::size_t size) {
    return new_block(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return new_block(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return new_block(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return new_aligned_block(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return new_aligned_block(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return new_aligned_block(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return new_aligned_block(size, alignment);
}

void operator delete(void* block) noexcept {
    delete_block(block);
}
void operator delete[](void* block) noexcept {
    delete_block(block);
}
void operator delete(void* block, std::size_t) noexcept {
    delete_block(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    delete_block(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    delete_block(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    delete_block(block);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
    delete_aligned_block(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    delete_aligned_block(block, alignment);
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
    delete_aligned_block(block, alignment);
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept {
    delete_aligned_block(block, alignment);
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    delete_aligned_block(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    delete_aligned_block(block, alignment);
}
