/*
 * Checks the CRC helpers against zlib, and the writer and readers of compressed blocks by round
 * trips, damaged input and false size claims. A block is a checksum of the raw range, a piece
 * count, and then for each piece of up to 8192 raw bytes its stored size followed by its bytes;
 * the numbers are 32-bit little-endian. A sink can take the raw ranges instead of the file. It is
 * state of the calling thread, so tests that set one clear it again before its context goes away.
 */
#include "engine/base/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/memory_file.h"
#include "tests/support/peak_heap.h"

namespace {

using test_support::File;
using test_support::file_bytes;
using test_support::file_with;

// The seed fixes the bytes, as the mt19937 sequence is laid down by the C++ standard, so a failure
// can be repeated. Such bytes do not shrink, which drives the writer into storing pieces raw.
std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
    std::mt19937         gen(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(gen());
    }
    return out;
}

// Text-like bytes that implode shrinks.
std::vector<uint8_t> compressible_bytes(size_t size, uint32_t seed) {
    std::mt19937         gen(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        // Eight letters and four spaces make 12 choices, so about a third of the bytes are spaces;
        // the terminating zero of the literal is never picked.
        b = static_cast<uint8_t>("abcdefgh    "[gen() % 12]);
    }
    return out;
}

// Reads four bytes, lowest first, so 00 20 00 00 gives 8192. The caller must make sure that at + 3
// lies within the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift: as an int, a byte of 0x80 or more
    // moved up by 24 would reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(Crc32, MatchesZlibAndTheKnownValue) {
    EXPECT_EQ(crc32_update(0, "abc", 3), 0x352441C2u);
    // A null pointer leaves the running value as it was, whatever length comes with it.
    EXPECT_EQ(crc32_update(0, nullptr, 5), 0u);
    for (size_t size : {0, 1, 7, 8, 9, 63, 1000}) {
        auto data = random_bytes(size, static_cast<uint32_t>(size));
        EXPECT_EQ(crc32_update(0, data.data(), data.size()),
                  crc32(0, data.data(), static_cast<uInt>(data.size())))
            << size;
        // Continuing over two halves equals one pass.
        uint32_t half = crc32_update(0, data.data(), size / 2);
        // The first result is passed in as the start of the second call. Size 7 splits into 3 and
        // 4 bytes, and size 1 into 0 and 1, which also covers an empty first half.
        EXPECT_EQ(crc32_update(half, data.data() + size / 2, size - size / 2),
                  crc32_update(0, data.data(), data.size()));
    }
}

TEST(Crc32, BlockChecksumIsTheBareRegister) {
    // This is the complement of the usual checksum: 0x352441C2 for "abc" with all bits flipped is
    // 0xCADBBE3D.
    EXPECT_EQ(block_crc32("abc", 3, kBlockCrcStart), 0xCADBBE3Du);
    EXPECT_EQ(block_crc32(nullptr, 5, 0x1234u), 0x1234u);
    for (size_t size : {0, 1, 9, 4097, 70000}) {
        auto data = random_bytes(size, static_cast<uint32_t>(size) + 11);
        EXPECT_EQ(block_crc32(data.data(), size, kBlockCrcStart),
                  static_cast<uint32_t>(~crc32(0, data.data(), static_cast<uInt>(size))))
            << size;
        // The block reader steps the register piece by piece.
        const uint32_t part = block_crc32(data.data(), size / 3, kBlockCrcStart);
        // No final inversion takes place, so one call's result is directly the next call's start.
        // For 70000 bytes the parts are 23333 and 46667.
        EXPECT_EQ(block_crc32(data.data() + size / 3, size - size / 3, part),
                  block_crc32(data.data(), size, kBlockCrcStart))
            << size;
    }
}

TEST(CompressedBlock, RoundTripsManySizes) {
    // The sizes sit on and beside the edges of a piece: 8192 fills one exactly, 8193 needs a
    // second piece of one byte, and 16385 needs a third.
    for (size_t size : {1, 2, 100, 8191, 8192, 8193, 16384, 16385, 1 << 20}) {
        for (bool compressible : {false, true}) {
            auto     data = compressible ? compressible_bytes(size, 7) : random_bytes(size, 9);
            File     f(std::tmpfile());
            // The returned count covers only the stored bytes of the pieces, neither the head nor
            // the size words; 0 means failure.
            uint32_t stored = write_compressed_block(data.data(), data.size(), f.get());
            ASSERT_GT(stored, 0u) << size;
            auto     bytes  = file_bytes(f.get());
            // Rounds up: 8193 gives 16384 / 8192 = 2 pieces, 8192 gives 1.
            uint32_t pieces = static_cast<uint32_t>((size + 8191) / 8192);
            // The checksum is taken over the raw range and not over the stored bytes, so a reader
            // can verify it only after unpacking.
            EXPECT_EQ(le32(bytes, 0), static_cast<uint32_t>(~crc32(0, data.data(), static_cast<uInt>(size))));
            EXPECT_EQ(le32(bytes, 4), pieces);
            // Eight bytes of head, four per piece for its size, then the stored bytes. For 16385
            // random bytes that is 8 + 12 + 16385 = 16405.
            EXPECT_EQ(bytes.size(), 8u + 4u * pieces + stored);
            // Ranges of one or two bytes are left out, as they have nothing to gain from packing.
            if (compressible && size >= 100) {
                EXPECT_LT(stored, size);
            }
            if (!compressible) {
                EXPECT_EQ(stored, size) << "incompressible pieces are stored raw";
            }
            // The filler makes bytes the reader never wrote show up in the comparison.
            std::vector<uint8_t> back(size, 0xEE);
            std::rewind(f.get());
            ASSERT_EQ(read_compressed_block(back.data(), back.size(), f.get()), 1) << size;
            EXPECT_EQ(back, data) << size;
        }
    }
}

TEST(CompressedBlock, LastPieceOfOneByteIsStoredRaw) {
    // 16385 is two full pieces of 8192 and one byte more.
    auto data = compressible_bytes(16385, 3);
    File f(std::tmpfile());
    ASSERT_GT(write_compressed_block(data.data(), data.size(), f.get()), 0u);
    auto bytes = file_bytes(f.get());
    EXPECT_EQ(le32(bytes, 4), 3u);
    // Walk to the third piece: its stored size is 1 and it holds the byte itself.
    size_t at = 8;
    // Each step passes a four-byte size word and as many stored bytes as it names, since packed
    // pieces differ in length.
    at += 4 + le32(bytes, at);
    at += 4 + le32(bytes, at);
    EXPECT_EQ(le32(bytes, at), 1u);
    EXPECT_EQ(bytes[at + 4], data.back());
    // Four bytes of size and the single byte end the file, so nothing trails the last piece.
    EXPECT_EQ(at + 5, bytes.size());
}

TEST(CompressedBlock, EmptyRangeWritesNothingAndReadsAsFailed) {
    File    f(std::tmpfile());
    uint8_t byte = 1;
    EXPECT_EQ(write_compressed_block(&byte, 0, f.get()), 0u);
    // Not even a head is written for an empty range. The 0 returned by the writer and by the
    // reader both mean failure here, so callers must not pass a size of zero and expect success.
    EXPECT_EQ(std::ftell(f.get()), 0);
    EXPECT_EQ(read_compressed_block(&byte, 0, f.get()), 0);
}

TEST(CompressedBlock, ASinkTakesTheRangesWholeOnItsOwnThreadOnly) {
    struct Taken {
        std::vector<std::vector<uint8_t>> ranges;
    } taken;
    // The lambda captures nothing, and its state travels through the context pointer. It copies
    // the bytes, so the checks at the end do not depend on how long the range stays valid.
    const auto sink = [](const void* data, size_t length, size_t offset, size_t size, void* context) {
        const auto* b = static_cast<const uint8_t*>(data);
        EXPECT_EQ(offset, 0u) << "write_compressed_block hands its range as one run";
        EXPECT_EQ(length, size);
        static_cast<Taken*>(context)->ranges.emplace_back(b, b + length);
    };
    const std::vector<uint8_t> a = compressible_bytes(20000, 3);
    const std::vector<uint8_t> b = random_bytes(5, 4);
    File                       f(std::tmpfile());
    set_compressed_block_sink(sink, &taken);
    // With a sink the answer is the full raw length, 20000 here, because nothing is packed.
    // Without one it would be the smaller stored size.
    EXPECT_EQ(write_compressed_block(a.data(), a.size(), f.get()), a.size());
    EXPECT_NE(write_compressed_block(b.data(), b.size(), f.get()), 0u);
    EXPECT_EQ(write_compressed_block(b.data(), 0, f.get()), 0u) << "an empty range still fails";
    uint32_t other_thread = 0;
    // This thread never set a sink, so its block goes to its own file and grows past the 8 bytes
    // of head. The join comes before other_thread is read.
    std::thread([&] {
        File g(std::tmpfile());
        other_thread = write_compressed_block(a.data(), a.size(), g.get());
        EXPECT_GT(std::ftell(g.get()), 8);
    }).join();
    // The sink holds a pointer to a local variable and would outlive it if it were not removed.
    set_compressed_block_sink(nullptr, nullptr);
    EXPECT_EQ(std::ftell(f.get()), 0) << "nothing written while the sink takes the ranges";
    // Stops here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(taken.ranges.size(), 2u) << "the other thread's block was written, not sunk";
    EXPECT_EQ(taken.ranges[0], a);
    EXPECT_EQ(taken.ranges[1], b);
    EXPECT_GT(other_thread, 0u);

    // Without the sink the same range is a block again.
    EXPECT_NE(write_compressed_block(a.data(), a.size(), f.get()), 0u);
    std::rewind(f.get());
    std::vector<uint8_t> back(a.size());
    EXPECT_EQ(read_compressed_block(back.data(), back.size(), f.get()), 1);
    EXPECT_EQ(back, a);
}

// A block made piece by piece: the pieces' sizes, each taken whole (take), copied (bytes) or zero (zeros).
struct PieceStep {
    char   how;  // 't' take, 'b' bytes, 'z' zeros
    size_t n;
};

// Replays the steps against the block under construction, with `at` as the position in the data.
// Zero steps advance it too, so later steps still read their own part. For 'b' steps the data must
// reach at least at + n, as only 'bytes' copies straight from it.
void make_block(CompressedBlockOut& out, const std::vector<PieceStep>& steps,
                const std::vector<uint8_t>& data) {
    size_t at = 0;
    for (const PieceStep& step : steps) {
        if (step.how == 't') {
            // The room belongs to the block and is filled completely before the next step asks for
            // more.
            uint8_t* room = out.take(step.n);
            for (size_t i = 0; i < step.n; ++i) {
                room[i] = at + i < data.size() ? data[at + i] : 0xEE;
            }
        } else if (step.how == 'b') {
            out.bytes(data.data() + at, step.n);
        } else {
            out.zeros(step.n);
        }
        at += step.n;
    }
}

TEST(CompressedBlock, ABlockMadeInPiecesIsTheBlockOfItsWholeRangeAndReachesTheSinkInOrderedRuns) {
    struct Case {
        const char*            name;
        size_t                 size;
        std::vector<PieceStep> steps;
        bool                   whole;   // the pieces add up to the size
        size_t                 record;  // with no steps: records of this size fill the block
    };
    // Neither 52 nor 460 divides 8192, so some records straddle the edge of a piece: 157 records
    // of 52 end at 8164, and the next one crosses over. The last three cases fill 99, 101 and 9060
    // bytes of a block announced as 100.
    const std::vector<Case> cases = {
        {"records of 52", 52 * 300, {}, true, 52},
        {"a header and a long copy", 8 + 70000, {{'t', 8}, {'b', 70000}}, true, 0},
        {"a long copy first", 70000, {{'b', 70000}}, true, 0},
        {"zeros between takes", 5 + 9000 + 7, {{'t', 5}, {'z', 9000}, {'t', 7}}, true, 0},
        {"records of 460 over the run room", 460 * 40, {}, true, 460},
        {"one short", 100, {{'t', 60}, {'t', 39}}, false, 0},
        {"one over", 100, {{'t', 60}, {'t', 41}}, false, 0},
        {"far over", 100, {{'t', 60}, {'b', 9000}}, false, 0},
    };
    // Taken by value, because the step list may be filled in below.
    for (Case c : cases) {
        if (c.steps.empty()) {
            // 15600 / 52 gives 300 steps. The size has to be a multiple of the record, or the
            // steps would fall short of it.
            c.steps.assign(c.size / c.record, PieceStep{'t', c.record});
        }
        size_t filled = 0;
        for (const PieceStep& step : c.steps) {
            filled += step.n;
        }
        // Sized by what the steps fill rather than by the announced size, so the cases that go
        // over have bytes to copy from.
        std::vector<uint8_t> data = compressible_bytes(filled, 9);
        size_t               at   = 0;  // the zero pieces' bytes are zero in the expected range
        for (const PieceStep& step : c.steps) {
            if (step.how == 'z') {
                // In the case of zeros between takes this blanks bytes 5 to 9004, which the block
                // fills itself without looking at the data.
                std::fill(data.begin() + static_cast<ptrdiff_t>(at),
                          data.begin() + static_cast<ptrdiff_t>(at + step.n), 0);
            }
            at += step.n;
        }

        // Without a sink: the file holds what write_compressed_block writes for the range.
        File made(std::tmpfile());
        {
            CompressedBlockOut out(c.size, made.get());
            make_block(out, c.steps, data);
            const uint32_t stored = out.finish();
            if (c.whole) {
                File plain(std::tmpfile());
                // Both the returned count and every byte of the file must agree, so the way a
                // range is cut into steps leaves no trace in the block.
                EXPECT_EQ(stored, write_compressed_block(data.data(), data.size(), plain.get())) << c.name;
                EXPECT_EQ(file_bytes(made.get()), file_bytes(plain.get())) << c.name;
            } else {
                EXPECT_EQ(stored, 0u) << c.name;
                // The far-over case passes a full piece before it ends, and still the file must
                // stay empty.
                EXPECT_EQ(std::ftell(made.get()), 0) << c.name << ": nothing written for a wrong fill";
            }
        }

        // With a sink: runs in order from 0, none past the size, and together the range.
        struct Runs {
            std::vector<uint8_t> bytes;
            size_t               size    = 0;
            bool                 ordered = true;
        } runs;
        const auto sink = [](const void* d, size_t length, size_t offset, size_t size, void* context) {
            auto* r = static_cast<Runs*>(context);
            // A run must begin where the last one ended, hold at least one byte and stay within
            // the announced size. The flag only ever goes from true to false, so one bad run is
            // remembered.
            r->ordered &= offset == r->bytes.size() && offset + length <= size && length > 0;
            r->size       = size;
            const auto* b = static_cast<const uint8_t*>(d);
            r->bytes.insert(r->bytes.end(), b, b + length);
        };
        File sunk(std::tmpfile());
        // The sink is set before the block is constructed and removed after its scope has closed,
        // so it covers the block's whole life.
        set_compressed_block_sink(sink, &runs);
        uint32_t answer = 0;
        {
            CompressedBlockOut out(c.size, sunk.get());
            make_block(out, c.steps, data);
            answer = out.finish();
        }
        set_compressed_block_sink(nullptr, nullptr);
        EXPECT_TRUE(runs.ordered) << c.name;
        EXPECT_EQ(std::ftell(sunk.get()), 0) << c.name;
        if (c.whole) {
            // As with a range written in one go, the answer under a sink is the raw size.
            EXPECT_EQ(answer, c.size) << c.name;
            EXPECT_EQ(runs.size, c.size) << c.name;
            EXPECT_EQ(runs.bytes, data) << c.name;
        } else {
            EXPECT_EQ(answer, 0u) << c.name;
            // Runs may already have been handed over when the fill turns out wrong, so what a sink
            // received counts only once finish has answered with something other than 0. Even then
            // no run may pass the announced size.
            EXPECT_LE(runs.bytes.size(), c.size) << c.name;
        }
    }
}

TEST(CompressedBlock, RefusesDamagedOrMismatchedBlocks) {
    for (bool compressible : {false, true}) {
        auto data = compressible ? compressible_bytes(10000, 5) : random_bytes(10000, 5);
        File f(std::tmpfile());
        ASSERT_GT(write_compressed_block(data.data(), data.size(), f.get()), 0u);
        auto good = file_bytes(f.get());

        std::vector<uint8_t> back(data.size());
        // Every changed byte is caught, by the checksum or by explode; sample positions through the block.
        for (size_t at = 0; at < good.size(); at += 97) {
            auto bad = good;
            // XOR with a non-zero value changes the byte whatever it was, so no sample is left
            // intact.
            bad[at] ^= 0x5A;
            File g = file_with(bad);
            EXPECT_EQ(read_compressed_block(back.data(), back.size(), g.get()), 0) << "byte " << at;
        }
        // Cut short anywhere.
        for (size_t keep : {size_t{0}, size_t{3}, size_t{8}, size_t{12}, good.size() - 1}) {
            // The lengths stop in turn before any byte, inside the checksum, right after the head,
            // right after the first size word, and one byte before the end.
            std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(keep));
            File                 g = file_with(cut);
            EXPECT_EQ(read_compressed_block(back.data(), back.size(), g.get()), 0) << "kept " << keep;
        }
        // Read with another expected size.
        for (size_t expected : {size_t{8192}, size_t{9999}, size_t{10001}, size_t{20000}}) {
            // 10000 bytes make two pieces. 8192 and 20000 call for one and three, so the count
            // already disagrees, while 9999 and 10001 also call for two and must be refused by
            // other means.
            std::vector<uint8_t> other(expected);
            File                 g = file_with(good);
            EXPECT_EQ(read_compressed_block(other.data(), other.size(), g.get()), 0) << expected;
        }
    }
}

TEST(CompressedBlock, LyingPieceSizesNeverOverrunTheDestination) {
    // Hand-made blocks whose lengths claim more than the destination holds.
    struct Case {
        const char*           what;
        // The words are, in order, the checksum, the piece count and the first stored size, as far
        // as the case gives them.
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"stored size past the range", {0, 1, 100}},
        {"huge piece count", {0, 0xFFFFFFFF, 4}},
        {"zero piece count", {0, 0}},
        {"zero stored size", {0, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : c.words) {
            for (int k = 0; k < 4; ++k) {
                // Writes the lowest byte first, matching the byte order of real blocks.
                bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
            }
        }
        // The filler makes sure that the 100 bytes claimed in the first case really are in the
        // file. The refusal then has to come from comparing the claim with the 16-byte destination
        // and not from reaching the end of the file.
        bytes.resize(bytes.size() + 200, 0x41);
        File                 f = file_with(bytes);
        std::vector<uint8_t> dest(16);
        EXPECT_EQ(read_compressed_block(dest.data(), dest.size(), f.get()), 0) << c.what;
    }
}

TEST(CompressedBlock, TheLeastSizeOfABlockNeverExceedsWhatImplodeWrites) {
    // The bound refuses claims before any room is made, so it must never refuse a block the writer made:
    // runs of one byte are implode's best case.
    for (size_t size : {size_t{1}, size_t{4}, size_t{5}, size_t{100}, size_t{1000}, size_t{8191},
                        size_t{8192}, size_t{8193}, size_t{65536}, size_t{1} << 20}) {
        for (int kind = 0; kind < 3; ++kind) {
            // Kind 0 is a run of zeros, the tightest packing and so the hardest test of the bound;
            // kinds 1 and 2 are text-like and random bytes.
            const std::vector<uint8_t> data = kind == 0   ? std::vector<uint8_t>(size, 0)
                                              : kind == 1 ? compressible_bytes(size, 3)
                                                          : random_bytes(size, 3);
            File                       f(std::tmpfile());
            ASSERT_GT(write_compressed_block(data.data(), data.size(), f.get()), 0u);
            const uint64_t written = file_bytes(f.get()).size();
            EXPECT_LE(compressed_block_least_bytes(size), written) << size << " bytes of kind " << kind;
            std::rewind(f.get());
            // The check looks at the bytes from the current position on, hence the rewind. It must
            // also leave that position alone, because the read that follows starts without another
            // rewind.
            EXPECT_TRUE(compressed_block_fits(size, f.get())) << size << " bytes of kind " << kind;
            std::vector<uint8_t> back;
            // A null answer means success, otherwise it is the reason as text. The claim equals
            // the cap here, so the cap itself is still allowed.
            EXPECT_EQ(read_claimed_block(back, size, size, f.get()), nullptr) << size;
            EXPECT_EQ(back, data) << size;
        }
    }
    // A block of zeros takes about 1/130 of its size; anything below 1/200 cannot be a block.
    EXPECT_GT(compressed_block_least_bytes(uint64_t{1} << 32), (uint64_t{1} << 32) / 200);
}

// The words of a block's head and its first stored sizes, then filler up to `size` bytes.
std::vector<uint8_t> claimed_block_file(uint64_t claim, size_t size, std::vector<uint8_t> pieces = {}) {
    std::vector<uint8_t> bytes;
    // Rounds up in 64 bits, so a claim close to 4 GiB does not wrap: 0xFFFFFFFF bytes give 524288
    // pieces.
    const uint64_t       count = (claim + kCompressedPieceSize - 1) / kCompressedPieceSize;
    for (uint32_t w : {0u, static_cast<uint32_t>(count)}) {
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
        }
    }
    bytes.insert(bytes.end(), pieces.begin(), pieces.end());
    // Taking the larger size keeps given pieces from being cut off. Four filler bytes read as a
    // stored size give 0x01010101, over 16 million and far beyond a piece, so reading stops where
    // the real pieces end.
    bytes.resize(std::max(bytes.size(), size), 0x01);
    return bytes;
}

// The pieces of a block of zeros as the writer stores them, without the block's head.
std::vector<uint8_t> zero_pieces(size_t size) {
    std::vector<uint8_t> zeros(size, 0);
    File                 f(std::tmpfile());
    EXPECT_GT(write_compressed_block(zeros.data(), zeros.size(), f.get()), 0u);
    std::vector<uint8_t> bytes = file_bytes(f.get());
    // Drops the checksum and the piece count but keeps each piece's size word, so the result can
    // follow a head that claims more.
    return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

TEST(CompressedBlock, AClaimedSizeIsBoundedByItsCapAndTheFileAndRoomFollowsTheDecodedPieces) {
    if (!test_support::peak_heap_available()) {
        GTEST_SKIP() << "heap counting needs the address sanitizer's allocator";
    }
    // This is the largest 32-bit value, one byte short of 4 GiB.
    constexpr uint64_t kGiB4 = 0xFFFFFFFFu;
    constexpr uint64_t kMiB  = 1u << 20;
    struct Case {
        const char*          what;
        uint64_t             claim;
        uint64_t             cap;
        std::vector<uint8_t> file;
        const char*          reason;
    };
    // The second case breaks both limits, as 64 KiB is far too little for 4 GiB, yet the expected
    // reason names the cap: that one is tested first. In the fourth case 40 pieces of 8 KiB are
    // real, which makes the 320 KiB.
    const Case cases[] = {
        // Enough bytes for 5 per piece, as the old bound asked: 4 GiB from 2.6 MB.
        {"4 GiB in 2.6 MB", kGiB4, UINT64_MAX, claimed_block_file(kGiB4, 8 + 524288 * 5), "rest of the file"},
        {"4 GiB over its kind's cap", kGiB4, 64 * kMiB, claimed_block_file(kGiB4, 64 * 1024), "its kind"},
        {"one byte over the cap", 64 * kMiB + 1, 64 * kMiB, claimed_block_file(64 * kMiB + 1, 64 * 1024),
         "its kind"},
        // Within both bounds, but only the first 40 pieces are there: room for them, not for the claim.
        {"64 MiB of which 320 KiB are there", 64 * kMiB, 64 * kMiB,
         claimed_block_file(64 * kMiB, 8 * kMiB, zero_pieces(40 * kCompressedPieceSize)), "cannot be read"},
        {"no bytes", 0, 64 * kMiB, claimed_block_file(0, 64), "no bytes"},
    };
    for (const Case& c : cases) {
        File                   f = file_with(c.file);
        // Starts with three bytes in it, so finding it empty afterwards shows that a refusal
        // clears the output.
        std::vector<uint8_t>   out(3, 7);
        test_support::PeakHeap heap;
        const char*            reason = read_claimed_block(out, c.claim, c.cap, f.get());
        // The peak is read before the checks build strings of their own, and the counter is
        // created after the file and the output, so their memory stays out of the measurement.
        const int64_t          peak   = heap.peak_bytes();
        // Has to stop the test, since the next line builds a string from the pointer.
        ASSERT_NE(reason, nullptr) << c.what;
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_TRUE(out.empty()) << c.what;
        // The limit of 4 MiB leaves space for the 320 KiB that can be decoded, but not for the 64
        // MiB claimed.
        EXPECT_LT(peak, int64_t{4} << 20) << c.what;
    }
    // A whole block of a large claim reads with room for about its own size, grown as its pieces came.
    const std::vector<uint8_t> zeros(16 * kMiB, 0);
    File                       f(std::tmpfile());
    ASSERT_GT(write_compressed_block(zeros.data(), zeros.size(), f.get()), 0u);
    std::rewind(f.get());
    std::vector<uint8_t>   out;
    test_support::PeakHeap heap;
    EXPECT_EQ(read_claimed_block(out, zeros.size(), 64 * kMiB, f.get()), nullptr);
    EXPECT_TRUE(out == zeros);
    // 40 MiB is two and a half times the block: a growing vector briefly holds its old and its new
    // room together, but room for the whole cap of 64 MiB would fail.
    EXPECT_LT(heap.peak_bytes(), int64_t{40} << 20);
    // Without a lower limit, a counter that saw nothing would let all the upper limits above pass.
    EXPECT_GE(heap.peak_bytes(), int64_t{16} << 20) << "the heap counter saw the block's room";
}

}  // namespace
