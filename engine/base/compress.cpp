#include "base/compress.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <zlib.h>

// Debian's StormLib exports the PKWARE DCL routines but installs no header for them; their parameters are
// the library's documented ones (reader and writer callbacks, a work area, the caller's parameter, and for
// implode the compression type and dictionary size).
extern "C" {
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param, unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf,
                     void* param);
}

namespace {

// The library's own work areas are about 36 KB (implode) and 12.6 KB (explode); a generous room keeps us
// safe from a build of the library whose structures grew.
constexpr size_t kWorkAreaSize = 64 * 1024;

constexpr unsigned int kImplodeBinary   = 0;
constexpr unsigned int kImplodeDict1024 = 1024;

// The parameter record both callbacks share: the piece being read and the 8,192-byte output.
struct PieceStream {
    const uint8_t* source;
    uint32_t       source_pos;
    uint32_t       source_size;
    uint8_t*       out;
    uint32_t       out_count;  // every byte offered, also those that did not fit
    uint32_t       out_capacity;
};

unsigned int read_piece(char* buf, unsigned int* size, void* param) {
    auto*    s = static_cast<PieceStream*>(param);
    uint32_t n = std::min<uint32_t>(*size, s->source_size - s->source_pos);
    std::memcpy(buf, s->source + s->source_pos, n);
    s->source_pos += n;
    return n;
}

void write_piece(char* buf, unsigned int* size, void* param) {
    auto*    s = static_cast<PieceStream*>(param);
    uint32_t n = *size;
    if (s->out_count < s->out_capacity) {
        uint32_t fits = std::min(n, s->out_capacity - s->out_count);
        std::memcpy(s->out + s->out_count, buf, fits);
    }
    // Counting past the buffer lets the caller see an output that did not fit as longer than the piece.
    s->out_count = s->out_count + n < s->out_count ? UINT32_MAX : s->out_count + n;
}

// The per-block working buffers; freed when the block ends, on every path.
struct CompressBuffers {
    std::unique_ptr<uint8_t[]> work{new uint8_t[kWorkAreaSize]()};
    std::unique_ptr<uint8_t[]> out{new uint8_t[kCompressedPieceSize]()};
    std::unique_ptr<uint8_t[]> in{new uint8_t[kCompressedPieceSize]()};
};

bool write_u32(FILE* file, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return std::fwrite(bytes, 1, 4, file) == 4;
}

bool read_u32(FILE* file, uint32_t& value) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4) {
        return false;
    }
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const void* data, size_t size) {
    if (data == nullptr) {
        return 0;
    }
    // zlib's is the same CRC-32, continued the same way, and steps many bytes at a time: every saved block's
    // bytes pass through here on a load and a save.
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

uint32_t block_crc32(const void* data, size_t size, uint32_t initial) {
    // The standard form starts from the complement and complements its result: undoing both leaves the bare
    // register, started where the caller says.
    return data == nullptr ? initial : ~crc32_update(~initial, data, size);
}

namespace {
thread_local CompressedBlockSink   block_sink          = nullptr;
thread_local void*                 block_sink_context  = nullptr;
thread_local CompressedRecordsTold thread_records_told = CompressedRecordsTold::never;
}  // namespace

constinit EventList<PoolRecordsWritten, PoolRecordsWrittenPlace>           pool_records_written;
constinit EventList<FreshPoolRecordsWritten, FreshPoolRecordsWrittenPlace> fresh_pool_records_written;
constinit EventList<FreshRecordsInBlockWritten, FreshRecordsInBlockWrittenPlace>
    fresh_records_in_block_written;

void set_compressed_block_sink(CompressedBlockSink sink, void* context) {
    block_sink         = sink;
    block_sink_context = context;
}

void set_compressed_records_told(CompressedRecordsTold told) {
    thread_records_told = told;
}

CompressedBlockOut::CompressedBlockOut(size_t size_, FILE* file_)
    : size(size_),
      file(file_),
      run(buffer),
      room(kCompressedRunRoom),
      used(0),
      offset(0),
      sunk(block_sink != nullptr),
      records_told(block_sink != nullptr ? thread_records_told : CompressedRecordsTold::never) {
    if (!sunk) {
        whole.resize(size);
        run  = whole.data();
        room = size;
    }
}

void CompressedBlockOut::flush_run() {
    if (!sunk) {
        // More bytes than the block holds: the rest goes to the scratch buffer and the block is refused.
        overrun = true;
        run     = buffer;
        room    = kCompressedRunRoom;
        used    = 0;
        return;
    }
    const size_t left = size - offset;
    const size_t give = std::min(used, left);
    if (give < used) {
        overrun = true;
    }
    if (give > 0) {
        const bool told = record_size != 0 && records_told != CompressedRecordsTold::never;
        if (told && offset % record_size == 0 && give % record_size == 0) {
            pool_records_written.raise({run, offset / record_size, give / record_size, record_size,
                                        size / record_size, block_sink_context});
        } else {
            // A run of no whole records is no pool's: the block is refused rather than handed in two forms.
            if (told) {
                overrun = true;
            } else {
                block_sink(run, give, offset, size, block_sink_context);
            }
        }
    }
    offset += give;
    used = 0;
}

bool CompressedBlockOut::take_fresh_run(size_t first, size_t count, size_t record) {
    if (!sunk || record_size != 0 || records_told != CompressedRecordsTold::pools_and_runs || first > count) {
        return false;
    }
    if (used > 0) {
        flush_run();
    }
    const size_t length = (count - first) * record;
    if (record == 0 || length / record != count - first || length > size - offset) {
        overrun = true;
        return true;
    }
    if (length > 0) {
        fresh_records_in_block_written.raise(
            {offset, first, count - first, record, count, size, block_sink_context});
    }
    offset += length;
    return true;
}

bool CompressedBlockOut::take_fresh_records(size_t first, size_t count) {
    if (!sunk || record_size == 0 || records_told == CompressedRecordsTold::never || first > count) {
        return false;
    }
    if (used > 0) {
        flush_run();
    }
    if (offset != first * record_size || count * record_size > size) {
        overrun = true;
        return true;
    }
    if (count > first) {
        fresh_pool_records_written.raise(
            {first, count - first, record_size, size / record_size, block_sink_context});
    }
    offset = count * record_size;
    return true;
}

void CompressedBlockOut::bytes(const void* data, size_t n) {
    const auto* from = static_cast<const uint8_t*>(data);
    if (sunk && record_size == 0 && used == 0 && n >= kCompressedRunRoom && n <= size - offset) {
        block_sink(from, n, offset, size, block_sink_context);  // a long run needs no copy
        offset += n;
        return;
    }
    while (n > 0) {
        const size_t piece = std::min(n, kCompressedRunRoom);
        std::memcpy(take(piece), from, piece);
        from += piece;
        n -= piece;
    }
}

void CompressedBlockOut::zeros(size_t n) {
    while (n > 0) {
        const size_t piece = std::min(n, kCompressedRunRoom);
        std::memset(take(piece), 0, piece);
        n -= piece;
    }
}

uint32_t CompressedBlockOut::finish() {
    if (!sunk) {
        return overrun || used != size ? 0 : write_compressed_block(whole.data(), size, file);
    }
    if (used > 0) {
        flush_run();
    }
    if (overrun || offset != size || size == 0 || file == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
}

uint32_t write_compressed_block(const void* data, size_t size, FILE* file) {
    if (size == 0 || data == nullptr || file == nullptr) {
        return 0;
    }
    if (block_sink != nullptr) {
        block_sink(data, size, 0, size, block_sink_context);
        return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    }
    const uint64_t pieces = (static_cast<uint64_t>(size) + kCompressedPieceSize - 1) / kCompressedPieceSize;
    if (pieces > UINT32_MAX) {
        return 0;
    }
    // The block keeps the CRC register as it stands, without the final complement of the standard form.
    const uint32_t checksum = block_crc32(data, size, kBlockCrcStart);
    if (!write_u32(file, checksum) || !write_u32(file, static_cast<uint32_t>(pieces))) {
        return 0;
    }
    CompressBuffers buffers;
    const auto*     bytes = static_cast<const uint8_t*>(data);
    uint64_t        total = 0;
    for (uint64_t i = 0; i < pieces; ++i) {
        const uint8_t* piece = bytes + i * kCompressedPieceSize;
        const uint32_t length =
            static_cast<uint32_t>(std::min<uint64_t>(kCompressedPieceSize, size - i * kCompressedPieceSize));
        PieceStream  stream{piece, 0, length, buffers.out.get(), 0, kCompressedPieceSize};
        unsigned int type = kImplodeBinary;
        unsigned int dict = kImplodeDict1024;
        std::memset(buffers.work.get(), 0, kWorkAreaSize);
        unsigned int   result = implode(read_piece, write_piece, reinterpret_cast<char*>(buffers.work.get()),
                                        &stream, &type, &dict);
        const uint8_t* stored = buffers.out.get();
        uint32_t       stored_size = stream.out_count;
        if (result != 0 || stream.out_count >= length) {
            stored      = piece;
            stored_size = length;
        }
        if (stored_size == 0 || !write_u32(file, stored_size) ||
            std::fwrite(stored, 1, stored_size, file) != stored_size) {
            return 0;
        }
        total += stored_size;
    }
    return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

namespace {

// The pieces of one block rebuilt one after another; `room(at, length)` gives the place of the `length`
// bytes that start at offset `at` of the range (a fixed destination, or one that grows as pieces arrive),
// null when there is none. 1 when the range was rebuilt whole and its checksum matches.
template <typename Room>
int read_block_pieces(uint64_t size, FILE* file, Room&& room) {
    uint32_t checksum = 0;
    uint32_t pieces   = 0;
    if (!read_u32(file, checksum) || !read_u32(file, pieces)) {
        return 0;
    }
    // The writer always cuts the range into ceil(size / 8,192) pieces; any other count cannot rebuild the
    // range and would otherwise make the reader compute the length of a piece past the end.
    const uint64_t expected_pieces = (size + kCompressedPieceSize - 1) / kCompressedPieceSize;
    if (pieces != expected_pieces) {
        return 0;
    }
    CompressBuffers buffers;
    uint64_t        rebuilt = 0;
    uint32_t        crc     = kBlockCrcStart;
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint64_t missing  = size - rebuilt;
        const uint32_t expected = static_cast<uint32_t>(std::min<uint64_t>(kCompressedPieceSize, missing));
        uint32_t       stored   = 0;
        if (!read_u32(file, stored) || stored > missing || stored == 0) {
            return 0;
        }
        // The piece's bytes go to the buffer first when exploded, so room is made only for what it rebuilds.
        uint8_t* raw = stored == expected ? room(rebuilt, expected) : buffers.in.get();
        if (raw == nullptr || stored > kCompressedPieceSize || std::fread(raw, 1, stored, file) != stored) {
            return 0;
        }
        if (stored == expected) {
            crc = block_crc32(raw, stored, crc);
            rebuilt += stored;
            continue;
        }
        PieceStream stream{raw, 0, stored, buffers.out.get(), 0, kCompressedPieceSize};
        std::memset(buffers.work.get(), 0, kWorkAreaSize);
        unsigned int result =
            explode(read_piece, write_piece, reinterpret_cast<char*>(buffers.work.get()), &stream);
        if (result != 0 || stream.out_count == 0 || stream.out_count > kCompressedPieceSize ||
            stream.out_count > missing) {
            return 0;
        }
        uint8_t* dest = room(rebuilt, stream.out_count);
        if (dest == nullptr) {
            return 0;
        }
        std::memcpy(dest, buffers.out.get(), stream.out_count);
        crc = block_crc32(dest, stream.out_count, crc);
        rebuilt += stream.out_count;
    }
    if (rebuilt != size) {
        return 0;
    }
    return crc == checksum ? 1 : 0;
}

}  // namespace

int read_compressed_block(void* data, size_t size, FILE* file) {
    if (size == 0 || data == nullptr || file == nullptr) {
        return 0;
    }
    auto* dest = static_cast<uint8_t*>(data);
    return read_block_pieces(size, file, [dest](uint64_t at, uint32_t) { return dest + at; });
}

namespace {

// The bytes from the stream's position to its end; -1 when the stream cannot tell.
long bytes_left(FILE* file) {
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file);
    if (std::fseek(file, start, SEEK_SET) != 0 || end < start) {
        return -1;
    }
    return end - start;
}

}  // namespace

uint64_t compressed_block_least_bytes(uint64_t size) {
    // A match of implode's longest length (518 bytes) costs its flag bit, a 7-bit length code with 8 extra
    // bits, a 2-bit distance code and the dictionary's 4 low distance bits; shorter matches and literals
    // cost more bits per byte, and explode refuses a piece of fewer than 5 bytes.
    constexpr uint64_t kMatchBytes = 518;
    constexpr uint64_t kMatchBits  = 22;
    const auto         least_piece = [](uint64_t length) {
        const uint64_t bits     = (length * kMatchBits + kMatchBytes - 1) / kMatchBytes;
        const uint64_t imploded = std::max<uint64_t>(5, 2 + (bits + 7) / 8);
        return 4 + std::min(length, imploded);
    };
    const uint64_t full = size / kCompressedPieceSize;
    const uint64_t last = size % kCompressedPieceSize;
    return 8 + full * least_piece(kCompressedPieceSize) + (last != 0 ? least_piece(last) : 0);
}

bool compressed_block_fits(uint64_t size, FILE* file) {
    if (size == 0 || file == nullptr) {
        return false;
    }
    const long left = bytes_left(file);
    return left >= 0 && compressed_block_least_bytes(size) <= static_cast<uint64_t>(left);
}

const char* read_claimed_block(std::vector<uint8_t>& out, uint64_t size, uint64_t cap, FILE* file) {
    out.clear();
    if (size == 0 || file == nullptr) {
        return "it claims no bytes";
    }
    if (size > cap) {
        return "it claims more bytes than its kind may hold";
    }
    if (!compressed_block_fits(size, file)) {
        return "it claims more bytes than the rest of the file can hold";
    }
    int read = 0;
    try {
        read = read_block_pieces(size, file, [&out](uint64_t at, uint32_t length) {
            out.resize(at + length);
            return out.data() + at;
        });
    } catch (const std::bad_alloc&) {
        read = 0;
    }
    if (read != 1) {
        out.clear();
        out.shrink_to_fit();
        return "its bytes cannot be read whole (short or damaged)";
    }
    return nullptr;
}

int skip_compressed_block(FILE* file) {
    if (file == nullptr) {
        return 0;
    }
    long left = bytes_left(file);
    long at   = std::ftell(file);
    if (left < 8 || at < 0) {
        return 0;
    }
    uint32_t checksum = 0;
    uint32_t pieces   = 0;
    if (!read_u32(file, checksum) || !read_u32(file, pieces)) {
        return 0;
    }
    at += 8;
    left -= 8;
    for (uint32_t i = 0; i < pieces; ++i) {
        uint32_t stored = 0;
        if (left < 4 || !read_u32(file, stored) || stored == 0) {
            return 0;
        }
        at += 4;
        left -= 4;
        if (static_cast<uint64_t>(left) < stored) {
            return 0;
        }
        at += static_cast<long>(stored);
        left -= static_cast<long>(stored);
        if (std::fseek(file, at, SEEK_SET) != 0) {
            return 0;
        }
    }
    return 1;
}
