// The computer players' six pools of fixed-size records: soldier links, guard posts, town worker and
// building links, towns and script threads.
//
// In memory the pools are wider than the classic engine's (64-bit pointers) and hold more records (their
// rooms fit the largest unit table), but saved games and state hashes keep the classic 32-bit form with the
// classic record counts. The table below describes each pool once: its saved layout, its classic record count
// and the classic address of its first record. On it rest the pool's block in a saved game and the
// translation of an address inside a pool into the address the same field had in the classic engine, so that
// whatever reads a pool's memory by classic address comes out alike whatever the memory layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/compress.h"
#include "base/record_number.h"

inline constexpr int kAiPoolCount = 6;

// The pools in table order.
enum : int {
    kAiPoolSoldiers  = 0,
    kAiPoolGuards    = 1,
    kAiPoolWorkers   = 2,
    kAiPoolBuildings = 3,
    kAiPoolTowns     = 4,
    kAiPoolScripts   = 5,
};

struct AiPoolEntry {
    const char* name;           // as the tables dump names it
    uint32_t    layout;         // the saved layout of one record
    uint32_t    classic_count;  // records in the classic engine
    uint32_t    classic_base;   // classic address of record 0
    uint32_t    classic_heads;  // bytes of the list heads that follow the records in the classic layout
    int32_t (*capacity)();      // the records a game uses: ai_unit_pool_capacity or ai_town_capacity
};

extern const AiPoolEntry kAiPools[kAiPoolCount];

// Where a pool lies in memory now: its block (room for the largest capacity) and its list heads.
struct AiPoolBlocks {
    uintptr_t start;
    size_t    size;
    size_t    record_size;  // the memory form's
    uintptr_t heads;
    size_t    heads_size;
};
AiPoolBlocks ai_pool_blocks(int pool);

// ai_pool_free_count: the length of the pool's free list, counted up to its capacity + 1 (a list that loops
// or runs long shows as one record more than the pool holds).
int32_t ai_pool_free_count(int pool);

// write_ai_pool / read_ai_pool: a pool's `count` saved records (their owner numbers the references, so the
// records come already in the saved form of `layout`) as one compressed block, then the pool's free-list or
// count word as a compressed block of 4 bytes. 1, or 0 when either block fails (a read then leaves `value`
// as it was; the caller checks the records before it takes them).
int write_ai_pool(uint32_t layout, const uint8_t* records, uint32_t count, uint32_t value, FILE* file);
int read_ai_pool(uint32_t layout, uint8_t* records, uint32_t count, uint32_t* value, FILE* file);

// ai_pools_classic: both capacities are the classic engine's (1,000 unit links, 100 towns).
bool ai_pools_classic();
// AiFreshBound: the first record of a pool from which on every record is still as its set-up made it
// (linked to its neighbours in index order, the rest zero). Records are taken only from the free list's
// head, where the never-taken ones follow in index order, so only the first of them is reached by changes
// to others. Raised as records are taken and never lowered within a game: a rewind to any state of the game
// finds every record past it as made. The pools' set-up starts a game, and only that game's states come
// back by a rewind (a snapshot of another game is refused: its commands' recorder is another), so the set-up
// starts the bound again: a bound left where an earlier game raised it would have every later game read
// records it never took.
// Before the first set-up no record counts as fresh; after a load the records the save left out (made again
// by the read) are the fresh ones, as they were in the game that saved.
struct AiFreshBound {
    size_t from = SIZE_MAX;

    // made: the pool set up afresh, every record as made.
    void made() { from = 0; }
    // taken: the record at `index` left the free list; the one after it, the new head, changed too.
    void taken(size_t index) { from = std::max(from, index + 2); }
    // loaded: the pool read from a save that held its first `kept` records; the rest the read made fresh.
    void loaded(size_t kept) { from = kept; }
    // read_count: how many of a pool's `count` records a save reads, the rest being written as made, at
    // every capacity. A writer of the records other than the pools' own code (none is: the memory-address
    // map serves no item inside them) must widen the bound over what it writes.
    size_t read_count(size_t count) const;
};

// AiPoolSpans: while one lives, the pools' images that this thread writes to or reads from a file (past the
// classic capacities) take the form of the saved layouts from 4 on: the bytes of the records written (a
// 32-bit count), the size of a record (0 when none is left out), the block of those records, then the word's
// block; the records after them are as the pool's set-up made them (take_fresh's form), left out of the file
// and made again by the read. A save of a game that uses a few of its pools' records costs those records.
// The state hash's blocks keep their form. A read refuses counts that are not of whole records within the
// pool.
struct AiPoolSpans {
    explicit AiPoolSpans(bool on);
    ~AiPoolSpans();
    AiPoolSpans(const AiPoolSpans&)            = delete;
    AiPoolSpans& operator=(const AiPoolSpans&) = delete;
    bool         before;
};

// write_ai_pool_image / read_ai_pool_image: a pool as its owner encodes it, `records_size` bytes of saved
// records followed by the 4-byte word: at the classic capacities one block, as classic saves hold it, else
// the two blocks of write_ai_pool. The image's room is records_size + 4. 1, or 0 when a block fails. The read
// tells in *kept (when given) how many bytes of the records the file held, the rest made fresh.
int write_ai_pool_image(const uint8_t* image, size_t records_size, FILE* file);
int read_ai_pool_image(uint8_t* image, size_t records_size, FILE* file, size_t* kept = nullptr);
// AiPoolImageOut: the same blocks made record by record, never holding the image whole while the state
// hash takes the blocks: take(n) gives the room of the next n bytes of records; finish(word) adds the word
// and answers as write_ai_pool_image (0 also when the records did not fill records_size).
struct AiPoolImageOut {
    AiPoolImageOut(size_t records_size, FILE* file);
    uint8_t* take(size_t n) { return block.take(n); }
    // take_records: records 0 .. count - 1 of `size` bytes each, encode(index, room) writing each in turn
    // from contiguous rooms: as many whole records as the run holds are taken at once, so the encoding
    // keeps what it reads in registers across records.
    template <typename Encode>
    void take_records(size_t size, size_t count, Encode encode) {
        take_runs(size, 0, count, [size, &encode](size_t first, size_t n, uint8_t* out) {
            for (size_t i = first; i < first + n; ++i, out += size) {
                encode(i, out);
            }
        });
    }
    // take_runs: records `first` .. `count` - 1 of `size` bytes each, a run at a time: run(index, n, room)
    // writes records index .. index + n - 1 into their n * size bytes of room.
    template <typename Run>
    void take_runs(size_t size, size_t first, size_t count, Run run) {
        as_records(size);
        for (size_t i = first; i < count;) {
            const size_t n = records_in_run(size, count - i);
            run(i, n, take(n * size));
            i += n;
        }
    }
    // records_in_run: how many of `left` records of `size` bytes the next take gives room for at once.
    size_t records_in_run(size_t size, size_t left) const;
    // as_records: past the classic capacities the block is a pool of records of `size` bytes, which a
    // thread that tells records hears record by record (its fresh ones by number); set once, before the
    // first record.
    void as_records(size_t size) {
        if (!classic && size >= 8 && size <= kCompressedRunRoom && block.offset == 0 && block.used == 0) {
            block.record_size = size;
        }
    }
    // take_fresh: records `first` .. `count` - 1 of a pool of `count`, of `size` bytes each, as the pool's
    // set-up made them and no take since touched them: each its links to the next record's number and the
    // previous one's (0 where there is none), zeros after them. Written a run at a time.
    void take_fresh(size_t size, size_t first, size_t count);
    int  finish(uint32_t word);

    bool classic;
    // The image's last records are left out of the file (AiPoolSpans); fresh_size is the size of a record
    // then, 0 while none is left out.
    bool               spans;
    size_t             fresh_size = 0;
    FILE*              file;
    CompressedBlockOut block;
};

// classic_address_in_ai_pools: true when the address lies in a pool's block or list heads, with the classic
// address of the same byte; an address the classic pools had no place for (a record past the classic count,
// a byte of no saved field) gets a marker above every 32-bit address, unique to pool, record and offset.
bool classic_address_in_ai_pools(uintptr_t address, uint64_t* classic);

// ai_pools_range: the lowest and highest address (one past the end) of the pools' blocks and list heads.
void ai_pools_range(uintptr_t* low, uintptr_t* high);
