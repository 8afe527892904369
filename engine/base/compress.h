// Compressed blocks of saved games, replays and profiles, and the CRC-32 beside them.
//
// A block is a byte range stored as its checksum, its piece count and pieces of at most 8,192 bytes, each
// imploded (PKWARE DCL, binary mode, 1,024-byte dictionary) or stored raw when implode does not make it
// smaller. The uncompressed size is not stored: every caller knows it and hands it to the reader, which
// rebuilds the range in place and accepts it only when the size and the checksum both match. Every length in
// the file is checked against the bytes still missing before anything is read or exploded, so a damaged or
// hostile file can never write outside the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/event_list.h"

// The largest piece of a block; changing it changes the file format.
inline constexpr uint32_t kCompressedPieceSize = 8192;

// write_compressed_block
// Writes the range as one block at the stream's position. Returns the sum of the stored sizes of its
// pieces, or 0 on failure and for an empty range (which writes nothing).
uint32_t write_compressed_block(const void* data, size_t size, FILE* file);

// set_compressed_block_sink
// While a sink is set on a thread, every block written on that thread (write_compressed_block and
// CompressedBlockOut) goes to it uncompressed instead of being written (and answers as a written block
// would): in runs, each `length` bytes at `offset` of a block of `size` bytes, in order, the first at offset
// 0 and the last ending at `size`. write_compressed_block hands its range as one run. The state hash reads
// the saved forms this way without paying for implode or for holding a large part whole. A null sink writes
// blocks again.
using CompressedBlockSink = void (*)(const void* data, size_t length, size_t offset, size_t size,
                                     void* context);
void set_compressed_block_sink(CompressedBlockSink sink, void* context);

// Blocks that are pools of records
// While a block sink is set, a thread may have a block that is a pool of records (a CompressedBlockOut whose
// record_size is set) told record by record instead of handed to the block sink, and fresh records (as a
// pool's set-up makes them: each linked to the next record's number and the previous one's, zeros after)
// named by number alone, so that they are never made as bytes. Each of these events carries the block
// sink's context, and they come in order, from record 0 to the last of the pool. Telling them is the
// thread's choice (set_compressed_records_told), never the listeners': a block's words must not depend on
// which listeners some other part of the program placed. `never` (the start): such blocks go to the block
// sink as any other.
enum class CompressedRecordsTold {
    never,
    pools,           // pools of records are told as records; fresh records in a block of bytes are bytes
    pools_and_runs,  // fresh records lying in a block of bytes are named by number too
};
void set_compressed_records_told(CompressedRecordsTold told);

// Records first .. first + n - 1 of a pool of `count` records of `size` bytes were written as their bytes.
struct PoolRecordsWritten {
    const uint8_t* data;
    size_t         first, n, size, count;
    void*          sink_context;
};
enum class PoolRecordsWrittenPlace {
    state_hash,  // the state hash feeds the records' words
    count
};
extern EventList<PoolRecordsWritten, PoolRecordsWrittenPlace> pool_records_written;

// Records first .. first + n - 1 of a pool of `count` records of `size` bytes were written fresh.
struct FreshPoolRecordsWritten {
    size_t first, n, size, count;
    void*  sink_context;
};
enum class FreshPoolRecordsWrittenPlace {
    state_hash,  // the state hash names them by their count
    count
};
extern EventList<FreshPoolRecordsWritten, FreshPoolRecordsWrittenPlace> fresh_pool_records_written;

// Fresh records lying in a block of bytes (a pool kept in one block with more after its records, as the
// classic pools are) were written: n records from `first` of a pool of `count` records of `size` bytes at
// byte `offset` of the block of `block_size` bytes, between the block sink's runs before and after them, so
// that a reader who knows them from their numbers need not have them made.
struct FreshRecordsInBlockWritten {
    size_t offset, first, n, size, count, block_size;
    void*  sink_context;
};
enum class FreshRecordsInBlockWrittenPlace {
    state_hash,  // the state hash passes over words it kept from the last read
    count
};
extern EventList<FreshRecordsInBlockWritten, FreshRecordsInBlockWrittenPlace> fresh_records_in_block_written;

// CompressedBlockOut
// One block of `size` bytes made piece by piece: take(n) gives room for the next n bytes (at most
// kCompressedRunRoom), which the caller fills before its next call; finish() writes the block and answers as
// write_compressed_block would, 0 also when the pieces did not add up to `size`. With a sink set the pieces
// reach it through a small buffer of the block's own, so the whole range never exists at once; without one
// the range is gathered and written as one block, byte for byte what write_compressed_block writes.
inline constexpr size_t kCompressedRunRoom = 4096;
struct CompressedBlockOut {
    CompressedBlockOut(size_t size, FILE* file);
    CompressedBlockOut(const CompressedBlockOut&)            = delete;
    CompressedBlockOut& operator=(const CompressedBlockOut&) = delete;

    uint8_t* take(size_t n) {
        if (used + n > room) {
            flush_run();
        }
        uint8_t* at = run + used;
        used += n;
        return at;
    }
    // bytes / zeros: n bytes copied from data, or n zero bytes, in as many pieces as they need.
    void     bytes(const void* data, size_t n);
    void     zeros(size_t n);
    uint32_t finish();
    // take_fresh_records: records first .. count - 1 of a block of records, which are as their pool's set-up
    // made them, told by number. False, with nothing taken, when this block's records are not told (the
    // caller makes their bytes then).
    bool take_fresh_records(size_t first, size_t count);
    // take_fresh_run: the same records, first .. count - 1 of `record` bytes each, as the next bytes of a
    // block of bytes, told by number. False, with nothing taken, when the thread does not tell them so.
    bool take_fresh_run(size_t first, size_t count, size_t record);

    size_t   size;
    FILE*    file;
    uint8_t* run;     // the pieces being filled: the buffer below, or the gathered range
    size_t   room;    // the bytes run can hold
    size_t   used;    // the bytes of run filled
    size_t   offset;  // the block's bytes already handed on before run
    bool     sunk;    // a sink takes the runs
    bool     overrun = false;
    // The size of the block's records while it is a pool of them, taken a whole record at a time (0: a
    // block of bytes); set before the first byte is taken.
    size_t                record_size  = 0;
    CompressedRecordsTold records_told = CompressedRecordsTold::never;  // the thread's choice when begun
    std::vector<uint8_t>  whole;
    uint8_t               buffer[kCompressedRunRoom];

private:
    void flush_run();
};

// read_compressed_block
// Reads one block of exactly `size` uncompressed bytes into `data`. Returns 1 when the block was read whole
// and its checksum matches, else 0 (also for a size of 0); on 0 the destination may hold part of the data.
int read_compressed_block(void* data, size_t size, FILE* file);

// skip_compressed_block
// Moves the stream past one block without decoding it: 1, or 0 when a piece's size is 0 or runs past the
// file's end (the position is then undefined).
int skip_compressed_block(FILE* file);

// compressed_block_fits
// Whether a block of `size` bytes can be stored in the bytes that follow the stream's position, at the best
// ratio implode reaches (a match of 518 bytes costs at least 22 bits, a piece at least a 2-byte header and
// 5 bytes in all), so that a hostile length is refused before room for it is allocated.
bool compressed_block_fits(uint64_t size, FILE* file);

// compressed_block_least_bytes
// The fewest bytes a block of `size` bytes can take in a file: its header, and per piece its stored size
// and the shortest implode output (or the piece itself when that is shorter).
uint64_t compressed_block_least_bytes(uint64_t size);

// read_claimed_block
// Reads one block of `size` bytes, a size the file itself claims, into `out`, which grows piece by piece
// as the pieces decode: memory follows what the file really holds, not what it claims. Returns null on
// success, else the reason: a claim above `cap` (the caller's limit for its kind of data), a claim the
// bytes left cannot hold (compressed_block_fits), or a short or damaged block. `out` is empty on failure.
const char* read_claimed_block(std::vector<uint8_t>& out, uint64_t size, uint64_t cap, FILE* file);

// crc32_update
// The standard CRC-32 (as zlib's crc32) of the buffer, continuing from `crc`; 0 for a null buffer.
uint32_t crc32_update(uint32_t crc, const void* data, size_t size);

// block_crc32
// The checksum of the compressed blocks: the standard CRC-32's table stepped once per byte from `initial`
// (the blocks start at kBlockCrcStart), the register returned without the final complement, so that a
// block's stored value is the complement of its standard CRC-32. Returns `initial` for a null buffer.
inline constexpr uint32_t kBlockCrcStart = 0xFFFFFFFFu;
uint32_t                  block_crc32(const void* data, size_t size, uint32_t initial);
