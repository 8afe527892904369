// The computer players' pools: addresses inside them translated to the classic layout, the range they span,
// and their blocks in saved games at the classic and at wider capacities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/compress.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/saved_values.h"
#include "platform/little_endian.h"
#include "port/formats/port_formats.h"
#include "tests/support/memory_file.h"

namespace {

// Gives the integer form that the address translation takes. Nothing is read through the result,
// so a caller may also name a place inside a pointer or among the list heads behind a pool's
// records.
uintptr_t at(const void* record, size_t offset = 0) {
    return reinterpret_cast<uintptr_t>(record) + offset;
}

// The pools and engine_capacities are globals shared by all tests in the program, so the fixture
// makes the pools anew both before and after each test. A test that changes the capacities needs
// no clean-up of its own.
class AiPools : public ::testing::Test {
protected:
    void SetUp() override { fresh_pools(); }
    void TearDown() override {
        // The capacities go back first, so that the pools made on the next line are made under the
        // values the test began with.
        engine_capacities = kept_;
        fresh_pools();
    }
    static void fresh_pools() {
        init_guards();
        init_captains(0);
        init_towns();
        init_ai_thread_pool();
    }

    // Copied while the fixture object is built, which googletest does anew for each test and
    // before SetUp, so it holds the values from before the test's body changes them.
    const EngineCapacities kept_ = engine_capacities;
};

TEST_F(AiPools, AddressesInsideThePoolsMapToTheirClassicPlaces) {
    struct Case {
        const char* what;
        uintptr_t   address;
        uint64_t    classic;
    };
    // Each expected value is a pool's classic base, plus the classic record size times the index,
    // plus the field's classic offset. The address beside it uses the offsets of the struct in
    // memory, which may differ. For the second town's centre_y the sum is 0x690160 + 460 + 34 =
    // 0x69034E. The free heads lie straight behind the records, so the town pool's head is at 460
    // * 100 past its base.
    const Case cases[] = {
        {"the first field of the first town", at(&ai_towns[0]), 0x690160},
        {"a town's centre, 16-bit in the classic record", at(&ai_towns[1], offsetof(AiTown, centre_y)),
         0x690160 + 460 + 34},
        {"a town's task bytes", at(&ai_towns[0], offsetof(AiTown, tasks) + 9), 0x690160 + 60 + 9},
        {"the last classic worker link's town", at(&ai_worker_links[999], offsetof(AiWorkerLink, town)),
         0x67F7B0 + 24 * 999 + 20},
        {"a building link's third slot owner",
         at(&ai_building_links[4], offsetof(AiBuildingLink, slot_owners) + 2 * sizeof(void*)),
         0x685578 + 44 * 4 + 32},
        {"a guard post's place", at(guard_pool_records() + 7, offsetof(AiGuard, post_y)),
         0x6B6908 + 32 * 7 + 22},
        {"a soldier link's captain", at(soldier_pool_records() + 2, offsetof(AiSoldier, captain)),
         0x6ACC50 + 20 * 2 + 16},
        {"a thread's flags", at(&ai_script_threads[99], offsetof(AiScriptThread, flags)),
         0x6A1A18 + 52 * 99 + 48},
        {"the town pool's free head", at(town_free_towns_head()), 0x690160 + 460 * 100},
        {"past the start of the thread pool's list heads", at(&ai_thread_free_list, 8),
         0x6A1A18 + 52 * 100 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t classic = 0;
        ASSERT_TRUE(classic_address_in_ai_pools(c.address, &classic));
        EXPECT_EQ(classic, c.classic);
    }
}

TEST_F(AiPools, RecordsAndBytesTheClassicPoolsHadNoPlaceForGetMarkersOfTheirOwn) {
    // The wider capacities must be set before the captains and guards are initialised again below,
    // because the addresses taken from their pools reach past the 1,000 classic records.
    set_extended_capacities(3400);
    // Index 1000 is the 1,001st record, so the pool must hold more than 1,000 for the addresses
    // below to lie inside it. With a smaller pool the test stops here.
    ASSERT_GT(ai_unit_pool_capacity(), 1000);
    init_captains(0);
    init_guards();
    const uintptr_t addresses[] = {
        at(soldier_pool_records() + 1000),                             // the 1,001st soldier link
        at(soldier_pool_records() + 1000, 4),                          // a byte of its next link
        at(soldier_pool_records() + 3, 1),                             // inside a classic record's pointer
        at(guard_pool_records() + 1000),                               // the 1,001st post
        at(&ai_towns[100]),                                            // the 101st town
        at(&ai_script_threads[0], offsetof(AiScriptThread, running)),  // a field that is never saved
    };
    std::vector<uint64_t> markers;
    // Each new marker is compared with all those collected before it, so every pair among the
    // addresses is checked once.
    for (uintptr_t address : addresses) {
        uint64_t classic = 0;
        ASSERT_TRUE(classic_address_in_ai_pools(address, &classic));
        EXPECT_GT(classic, 0xFFFFFFFFull) << "a marker is above every classic address";
        const uint64_t guard_base = 0x6B6908;
        EXPECT_FALSE(classic >= guard_base && classic < guard_base + 32 * 1000 + 8);
        for (uint64_t seen : markers) {
            EXPECT_NE(seen, classic) << "markers differ by pool, record and offset";
        }
        // Markers keep the order of the addresses, so markers[0] below belongs to the 1,001st
        // soldier link. There 1000 is 0x3E8, and the expression works out to 0x7200000003E80000.
        markers.push_back(classic);
    }
    // The 1,001st soldier link: record 1000 at offset 0 of pool 0.
    EXPECT_EQ(markers[0], uint64_t{1000 ^ (uint64_t{0x720000} << 24)} << 16);
}

TEST_F(AiPools, AnAddressOutsideEveryPoolIsNotFoundAndTheRangeHoldsThemAll) {
    // Two locals on the stack serve as addresses outside the pools. The start value 0x1234 shows
    // whether a failed lookup wrote to its output, and the second lookup asks about the output
    // variable itself.
    int      outside = 0;
    uint64_t classic = 0x1234;
    EXPECT_FALSE(classic_address_in_ai_pools(at(&outside), &classic));
    EXPECT_FALSE(classic_address_in_ai_pools(at(&classic), &classic));
    EXPECT_EQ(classic, 0x1234u) << "nothing is written for an address no pool holds";

    uintptr_t low = 0, high = 0;
    ai_pools_range(&low, &high);
    // The range is checked to contain each pool's records and its list heads, which are given as
    // separate blocks. Only containment is asked for, so a range that is wider than the pools also
    // passes.
    for (int pool = 0; pool < kAiPoolCount; ++pool) {
        SCOPED_TRACE(kAiPools[pool].name);
        const AiPoolBlocks b = ai_pool_blocks(pool);
        // With a size of 0 the two bounds on the records below would say nothing about them, so an
        // empty pool stops the test.
        ASSERT_NE(b.size, 0u);
        EXPECT_LE(low, b.start);
        EXPECT_GE(high, b.start + b.size);
        EXPECT_LE(low, b.heads);
        EXPECT_GE(high, b.heads + b.heads_size);
        // SetUp has just made the pools and this test takes no record, so the free count must
        // equal the capacity in force.
        EXPECT_EQ(ai_pool_free_count(pool), kAiPools[pool].capacity())
            << "every record of a fresh pool is free";
    }
}

TEST_F(AiPools, APoolsBlockHoldsItsRecordsAndItsWordAndRefusesWhatDoesNotMatch) {
    // Three soldier links in the saved form, then the free-list word.
    std::vector<uint8_t> records(3 * 20);
    for (size_t i = 0; i < records.size(); ++i) {
        // Multiplying by 7 gives 60 different byte values, for example 59 * 7 = 413, kept as 157.
        // A byte that is lost, moved or swapped therefore changes the comparison.
        records[i] = static_cast<uint8_t>(i * 7);
    }
    test_support::File file(std::tmpfile());
    ASSERT_EQ(write_ai_pool(36, records.data(), 3, 0xA1B2C3D4u, file.get()), 1);
    // Null records are refused. The file's bytes are collected only after this call, and the case
    // that cuts three bytes off the end reaches the word only if the refused call added nothing.
    EXPECT_EQ(write_ai_pool(36, nullptr, 3, 0, file.get()), 0);
    const std::vector<uint8_t> bytes = test_support::file_bytes(file.get());

    struct Case {
        const char* what;
        size_t      keep;   // bytes of the written file
        uint32_t    count;  // records asked for
        int         result;
    };
    const Case cases[] = {
        {"the whole block", bytes.size(), 3, 1},
        {"another count", bytes.size(), 4, 0},
        {"the word cut off", bytes.size() - 3, 3, 0},
        {"nothing", 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::File in =
            test_support::file_with(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.keep));
        // The buffer follows the count asked for and not the count written, so the case that asks
        // for 4 records has room for 80 bytes even though the file holds 60.
        std::vector<uint8_t> back(c.count * 20);
        // The 7 is a mark that differs from the word in the file, so a failed read that still
        // stored something would show.
        uint32_t             value = 7;
        EXPECT_EQ(read_ai_pool(36, back.data(), c.count, &value, in.get()), c.result);
        if (c.result == 1) {
            EXPECT_EQ(back, records);
            EXPECT_EQ(value, 0xA1B2C3D4u);
        } else {
            EXPECT_EQ(value, 7u) << "a failed read leaves the word";
        }
    }
}

TEST_F(AiPools, TheImageOfAPoolIsOneBlockAtTheClassicCapacitiesAndTwoAtWiderOnes) {
    // Five records of 24 bytes and the 4-byte word behind them, 124 bytes in all. The calls below
    // pass only the 120 bytes of records as the size, and the word is taken from, or put into, the
    // 4 bytes that follow.
    std::vector<uint8_t> image(5 * 24 + 4);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i);
    }
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "wider");
        if (classic) {
            reset_engine_capacities();
        } else {
            set_extended_capacities(3400);
        }
        ASSERT_EQ(ai_pools_classic(), classic);
        test_support::File file(std::tmpfile());
        ASSERT_EQ(write_ai_pool_image(image.data(), 5 * 24, file.get()), 1);
        std::rewind(file.get());
        // The first block holds the records and, at the classic capacities only, the word behind them.
        std::vector<uint8_t> first(classic ? image.size() : image.size() - 4);
        // Reading the first block directly, with the exact length expected, shows where the image
        // was split: 124 bytes in the classic form, 120 in the wider one. The pool's own reader
        // could not show this, since it handles both forms.
        ASSERT_EQ(read_compressed_block(first.data(), first.size(), file.get()), 1);
        std::rewind(file.get());
        std::vector<uint8_t> back(image.size());
        ASSERT_EQ(read_ai_pool_image(back.data(), 5 * 24, file.get()), 1);
        EXPECT_EQ(back, image);
    }
}

// A pool's image made record by record, the encoded records first and the never-taken ones after them, is
// the image a plain save of the same bytes writes, whether the blocks go to a file or, run by run, to a sink,
// and a sink's runs never cut a record.
TEST_F(AiPools, AnImageMadeInRunsOfRecordsIsThePlainImageWithAndWithoutASink) {
    // The first encoded records come from a callback, and those from there up to count are fresh.
    // The cases include pools with no fresh records, with only fresh ones, and with a single
    // record.
    struct Case {
        size_t size, count, encoded;
    };
    // Sizes the run room holds a whole number of, and sizes it does not (the buildings' 44, the towns' 460).
    const Case cases[] = {{24, 1000, 1000}, {44, 700, 133}, {460, 40, 7}, {20, 3, 0}, {40, 1, 1}};
    // The value depends on both the record and the byte within it, so records in the wrong order
    // show as well as shifted bytes. Byte 3 of record 2 is 62 + 21 + 1 = 84.
    const auto encoded = [](size_t i, size_t k) { return static_cast<uint8_t>(i * 31 + k * 7 + 1); };
    for (const bool classic : {true, false}) {
        if (classic) {
            reset_engine_capacities();
        } else {
            set_extended_capacities(3400);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(classic ? "classic " : "wider ") + std::to_string(c.size) + " x " +
                         std::to_string(c.count) + " from " + std::to_string(c.encoded));
            // Zero is the right start for the fresh records, because only their link and their own
            // index are filled in below. The last 4 bytes are for the word.
            std::vector<uint8_t> image(c.size * c.count + 4, 0);
            for (size_t i = 0; i < c.count; ++i) {
                uint8_t* r = image.data() + i * c.size;
                if (i < c.encoded) {
                    for (size_t k = 0; k < c.size; ++k) {
                        r[k] = encoded(i, k);
                    }
                } else {
                    // A fresh record starts with the number of the next record, counted from 1 and
                    // stored low byte first, and the last record holds 0. With 700 records, record
                    // 255 links to 257, stored as 01 01, and record 699 holds 0. Its own index,
                    // counted from 0, goes into bytes 4 and 5.
                    r[0] = i + 1 < c.count ? static_cast<uint8_t>((i + 2) & 0xFF) : 0;
                    r[1] = i + 1 < c.count ? static_cast<uint8_t>((i + 2) >> 8) : 0;
                    r[4] = static_cast<uint8_t>(i & 0xFF);
                    r[5] = static_cast<uint8_t>(i >> 8);
                }
            }
            // These are the bytes of 0x44332211 with the lowest first, the word that make hands to
            // finish.
            std::memcpy(image.data() + c.size * c.count, "\x11\x22\x33\x44", 4);
            // Builds the image in the order the records lie in it: the encoded ones, then the
            // fresh range from encoded to count, then the word. Each call has its own
            // AiPoolImageOut, so the same steps can run once into a file and once into a sink.
            const auto make = [&](FILE* file) {
                AiPoolImageOut out(c.size * c.count, file);
                out.take_records(c.size, c.encoded, [&](size_t i, uint8_t* room) {
                    for (size_t k = 0; k < c.size; ++k) {
                        room[k] = encoded(i, k);
                    }
                });
                out.take_fresh(c.size, c.encoded, c.count);
                return out.finish(0x44332211u);
            };

            test_support::File plain(std::tmpfile());
            ASSERT_EQ(write_ai_pool_image(image.data(), c.size * c.count, plain.get()), 1);
            test_support::File made(std::tmpfile());
            ASSERT_EQ(make(made.get()), 1);
            std::rewind(made.get());
            std::vector<uint8_t> back(image.size());
            ASSERT_EQ(read_ai_pool_image(back.data(), c.size * c.count, made.get()), 1);
            EXPECT_EQ(back, image);
            // The plain file's position is where its writing ended, the made file's is where the
            // read above stopped. Equal positions mean that the two forms take the same number of
            // bytes.
            EXPECT_EQ(std::ftell(plain.get()), std::ftell(made.get()));

            struct Runs {
                std::vector<uint8_t> bytes;
                std::vector<size_t>  offsets;
            } runs;
            // The sink is a plain function without captures, so the collected bytes and offsets
            // reach it through the context pointer. That pointer refers to a local, which must
            // outlive the time the sink is set.
            set_compressed_block_sink(
                [](const void* data, size_t length, size_t offset, size_t, void* context) {
                    auto* r = static_cast<Runs*>(context);
                    r->offsets.push_back(offset);
                    const auto* d = static_cast<const uint8_t*>(data);
                    r->bytes.insert(r->bytes.end(), d, d + length);
                },
                &runs);
            const int sunk = make(made.get());
            // The sink is taken away before the result is asserted. A failing ASSERT_EQ returns
            // from the test at once, and a sink still set would keep a pointer to the dead local
            // and catch the blocks of later tests.
            set_compressed_block_sink(nullptr, nullptr);
            ASSERT_EQ(sunk, 1);
            EXPECT_EQ(runs.bytes, image) << "the records' runs, then the word";
            for (const size_t offset : runs.offsets) {
                // Offset 0 starts a block, and offsets from the end of the records onward belong
                // to the word, so only those between are checked. With records of 44 bytes a run
                // may start at 88 but not at 100.
                if (offset != 0 && offset < c.size * c.count) {
                    EXPECT_EQ(offset % c.size, 0u) << "a run cut a record at " << offset;
                }
            }
        }
    }
}

// With the spans of the newer saved layouts, a wider pool's image leaves out the records still as made and
// the read makes them again: the image comes back whole, its file costs the records encoded, the classic
// form and the sink's runs (the state hash's) are as without spans, and counts that are not of whole records
// within the pool are refused.
TEST_F(AiPools, WithSpansAWiderPoolsImageLeavesOutItsFreshRecordsAndReadsBackWhole) {
    struct Case {
        size_t size, count, encoded;
    };
    const Case cases[] = {{24, 1000, 1000}, {44, 700, 133}, {460, 40, 7}, {20, 3, 0}, {40, 1, 1}};
    for (const bool classic : {true, false}) {
        if (classic) {
            reset_engine_capacities();
        } else {
            set_extended_capacities(3400);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(classic ? "classic " : "wider ") + std::to_string(c.size) + " x " +
                         std::to_string(c.count) + " from " + std::to_string(c.encoded));
            std::vector<uint8_t> image(c.size * c.count + 4, 0);
            for (size_t i = 0; i < c.count; ++i) {
                if (i < c.encoded) {
                    // Each encoded record is one repeated byte. memset keeps the low 8 bits, so
                    // record 37 is filled with 260 - 256 = 4.
                    std::memset(image.data() + i * c.size, static_cast<int>(i * 7 + 1), c.size);
                } else {
                    plat::write_le32(image.data() + i * c.size,
                                     i + 1 < c.count ? static_cast<uint32_t>(i + 2) : 0);
                    plat::write_le32(image.data() + i * c.size + 4, static_cast<uint32_t>(i));
                }
            }
            plat::write_le32(image.data() + c.size * c.count, 0x44332211u);
            // The steps are the same with and without spans. What the files hold depends on
            // whether an AiPoolSpans object has been made by the time this is called.
            const auto make = [&](FILE* file) {
                AiPoolImageOut out(c.size * c.count, file);
                out.take_records(c.size, c.encoded, [&](size_t i, uint8_t* room) {
                    std::memset(room, static_cast<int>(i * 7 + 1), c.size);
                });
                out.take_fresh(c.size, c.encoded, c.count);
                return out.finish(0x44332211u);
            };
            // Written before the spans object of this round exists, so that it can serve as the
            // measure for the file written with spans.
            test_support::File without(std::tmpfile());
            ASSERT_EQ(make(without.get()), 1);
            // Lives to the end of this round, so both the writes and the reads below run with
            // spans, and the next round can write its first file without them.
            const AiPoolSpans  spans(true);
            test_support::File with(std::tmpfile());
            ASSERT_EQ(make(with.get()), 1);
            test_support::File whole(std::tmpfile());
            ASSERT_EQ(write_ai_pool_image(image.data(), c.size * c.count, whole.get()), 1);
            if (classic) {
                EXPECT_EQ(std::ftell(with.get()), std::ftell(without.get()))
                    << "the classic form never changes";
            } else if (c.encoded < c.count) {
                // A smaller file is expected only if there are fresh records to leave out. A pool
                // whose records are all encoded gives no such saving, so its size is not compared.
                EXPECT_LT(std::ftell(with.get()), std::ftell(without.get()));
            }
            for (FILE* file : {with.get(), whole.get()}) {
                std::rewind(file);
                // Filled with 0xEE because a fresh record is mostly zeros: in a zeroed buffer,
                // bytes the read failed to set would look right.
                std::vector<uint8_t> back(image.size(), 0xEE);
                ASSERT_EQ(read_ai_pool_image(back.data(), c.size * c.count, file), 1);
                EXPECT_EQ(back, image);
                // The read must use up the file exactly. If it stopped short, whatever follows a
                // pool in a longer file would be read from the wrong place.
                EXPECT_EQ(std::fgetc(file), EOF);
            }
            std::vector<uint8_t> runs;
            set_compressed_block_sink(
                [](const void* data, size_t length, size_t, size_t, void* context) {
                    const auto* d = static_cast<const uint8_t*>(data);
                    static_cast<std::vector<uint8_t>*>(context)->insert(
                        static_cast<std::vector<uint8_t>*>(context)->end(), d, d + length);
                },
                &runs);
            test_support::File none(std::tmpfile());
            const int          sunk = make(none.get());
            set_compressed_block_sink(nullptr, nullptr);
            EXPECT_EQ(sunk, 1);
            EXPECT_EQ(runs, image) << "the sink takes the records as without spans";
        }
    }
    // The two counts ahead of the records: the bytes written and the size of a record.
    set_extended_capacities(3400);
    const AiPoolSpans spans(true);
    struct Counts {
        const char* what;
        uint32_t    written, record;
        bool        read;
    };
    // Every case is read as a pool of 5 * 24 = 120 bytes. With 48 and 24 two records are in the
    // file and three are made again; with 120 and 0 nothing remains to be made, so no record size
    // is needed. The refused ones break a rule each: 144 is more than 120, 49 does not divide 120,
    // 30 is no multiple of 24, and 48 with size 0 leaves 72 bytes that cannot be made.
    const Counts counts[] = {
        {"two records of five written", 48, 24, true},
        {"every record written", 120, 0, true},
        {"more bytes than the pool", 144, 24, false},
        {"a record too small for its links", 4, 4, false},
        {"records that do not fill the pool", 49, 49, false},
        {"part of a record written", 30, 24, false},
        {"no record size for the rest", 48, 0, false},
    };
    // The file is put together by hand, the two counts, the block of records and the block of the
    // word, because the writer itself would not produce the counts that must be refused.
    for (const Counts& k : counts) {
        SCOPED_TRACE(k.what);
        test_support::File   file(std::tmpfile());
        std::vector<uint8_t> records(k.written, 0x5A);
        uint8_t              word[4] = {1, 2, 3, 4};
        ASSERT_TRUE(write_saved_u32(file.get(), k.written) && write_saved_u32(file.get(), k.record));
        ASSERT_TRUE(records.empty() ||
                    write_compressed_block(records.data(), records.size(), file.get()) != 0);
        ASSERT_NE(write_compressed_block(word, sizeof word, file.get()), 0u);
        std::rewind(file.get());
        std::vector<uint8_t> back(5 * 24 + 4);
        EXPECT_EQ(read_ai_pool_image(back.data(), 5 * 24, file.get()), k.read ? 1 : 0);
        if (k.read) {
            EXPECT_EQ(back[0], 0x5A);
            // The word lies straight behind the five records, also when only two of them were in
            // the file. The bytes 1, 2, 3, 4 read lowest first give 0x04030201.
            EXPECT_EQ(plat::read_le32(back.data() + 120), 0x04030201u);
        }
    }
}

// A saved link's number: each record of the block by its place, and 0 for null, for the records just before
// and just past the block, and for an empty block, as a pool whose records lie anywhere in memory needs.
TEST(AiPoolNumbers, ARecordIsNumberedByItsPlaceAndEverythingOutsideTheBlockIsNone) {
    struct Record {
        uint8_t bytes[24];
    };
    // The block is the middle four of six records, so the places just before and just past it are
    // real neighbours in the same memory and not made-up addresses.
    std::vector<Record> memory(6);
    const Record*       first = memory.data() + 1;
    const Record*       end   = memory.data() + 5;  // four records: 1 .. 4
    struct Place {
        const void* at;
        uint64_t    number;
    };
    // Numbers count from 1, which leaves 0 free to mean no record: first + 3 is the fourth record
    // and gets 4. The end is exclusive, so end gets 0. The pointer end + 1 is one past the
    // vector's last record, which may be formed but not read.
    const Place places[] = {
        {nullptr, 0}, {memory.data(), 0}, {first, 1}, {first + 1, 2}, {first + 3, 4}, {end, 0}, {end + 1, 0},
    };
    for (size_t i = 0; i < std::size(places); ++i) {
        EXPECT_EQ(record_number_in(first, end, places[i].at), places[i].number) << "place " << i;
    }
    EXPECT_EQ(record_number_in(first, first, first), 0u);
    // The record type is written out because it cannot be deduced from null pointers.
    EXPECT_EQ(record_number_in<Record>(nullptr, nullptr, nullptr), 0u);
}

}  // namespace

namespace {

// What the told records and a block sink were handed: the records' bytes (fresh ones made from their
// numbers) with the places where fresh records were named, or the block sink's bytes.
struct PoolTaken {
    std::vector<uint8_t> records;
    std::vector<uint8_t> blocks;
    // SIZE_MAX stands for none named yet. The listeners keep the smallest number they hear, so the
    // first one replaces it.
    size_t               fresh_from  = SIZE_MAX;
    size_t               block_bytes = 0;         // the bytes the block sink was handed
    size_t               run_from    = SIZE_MAX;  // the first record named in a block of bytes
    size_t               next        = 0;         // the record the next call must start at
    // Cleared by the first call that does not start where the one before it ended, and never set
    // again, so one check at the end covers all calls.
    bool                 in_order    = true;
};

}  // namespace

namespace {

// Fresh record i of a pool of count, as its set-up makes it.
std::vector<uint8_t> fresh_pool_record(size_t i, size_t size, size_t count) {
    // The link and the index are written as full 32-bit values, so this holds for a pool of any
    // count that fits them. The size must be at least 8.
    std::vector<uint8_t> r(size, 0);
    plat::write_le32(r.data(), i + 1 < count ? static_cast<uint32_t>(i + 2) : 0);
    plat::write_le32(r.data() + 4, static_cast<uint32_t>(i));
    return r;
}

}  // namespace

TEST_F(AiPools, PastTheClassicCapacitiesEncodedRecordsAreToldAsBytesAndFreshOnesByNumber) {
    // The test hears at the state hash's places, and puts back what listened there.
    const auto runs_before = pool_records_written.listen(
        PoolRecordsWrittenPlace::state_hash, [](const PoolRecordsWritten& run, void*) {
            auto* t = static_cast<PoolTaken*>(run.sink_context);
            t->in_order &= run.first == t->next;
            t->next = run.first + run.n;
            t->records.insert(t->records.end(), run.data, run.data + run.n * run.size);
        });
    const auto fresh_before = fresh_pool_records_written.listen(
        FreshPoolRecordsWrittenPlace::state_hash, [](const FreshPoolRecordsWritten& fresh, void*) {
            auto* t = static_cast<PoolTaken*>(fresh.sink_context);
            t->in_order &= fresh.first == t->next;
            t->next       = fresh.first + fresh.n;
            t->fresh_from = std::min(t->fresh_from, fresh.first);
            for (size_t i = fresh.first; i < fresh.first + fresh.n; ++i) {
                std::vector<uint8_t> r(fresh.size, 0);
                // One byte each is enough for the link and the index here, since the largest pool
                // in the cases has 200 records and its highest link is 200.
                r[0] = i + 1 < fresh.count ? static_cast<uint8_t>(i + 2) : 0;
                r[4] = static_cast<uint8_t>(i);
                t->records.insert(t->records.end(), r.begin(), r.end());
            }
        });
    // Fresh records of a block of bytes named by their numbers: laid into the block's bytes where the
    // event says they lie.
    const auto in_block_before = fresh_records_in_block_written.listen(
        FreshRecordsInBlockWrittenPlace::state_hash, [](const FreshRecordsInBlockWritten& run, void*) {
            auto* t = static_cast<PoolTaken*>(run.sink_context);
            // The offset must equal the number of bytes collected so far. The named records are
            // then appended in their place, and the bytes that the sink receives afterwards
            // continue behind them.
            t->in_order &= run.offset == t->blocks.size();
            t->run_from = std::min(t->run_from, run.first);
            for (size_t i = run.first; i < run.first + run.n; ++i) {
                const std::vector<uint8_t> r = fresh_pool_record(i, run.size, run.count);
                t->blocks.insert(t->blocks.end(), r.begin(), r.end());
            }
        });
    // Put back however the test ends.
    const struct PutBack {
        // Holds the listeners that listen returned when it replaced them. The destructor also runs
        // when a failing ASSERT leaves the test early, so these listeners, which expect a
        // PoolTaken as context, do not stay behind.
        decltype(runs_before)     runs;
        decltype(fresh_before)    fresh;
        decltype(in_block_before) in_block;
        ~PutBack() {
            pool_records_written.listen(PoolRecordsWrittenPlace::state_hash, runs);
            fresh_pool_records_written.listen(FreshPoolRecordsWrittenPlace::state_hash, fresh);
            fresh_records_in_block_written.listen(FreshRecordsInBlockWrittenPlace::state_hash, in_block);
        }
    } put_back{runs_before, fresh_before, in_block_before};
    const struct {
        size_t size, count, encoded;
    } cases[] = {{24, 200, 0}, {44, 150, 133}, {460, 40, 7}, {20, 3, 3}, {40, 1, 0}};
    for (const bool classic : {true, false}) {
        if (classic) {
            reset_engine_capacities();
        } else {
            set_extended_capacities(3400);
        }
        for (const auto& c : cases) {
            for (const bool named_runs : {false, true}) {
                SCOPED_TRACE(std::string(classic ? "classic " : "wider ") + std::to_string(c.size) + " x " +
                             std::to_string(c.count) + " from " + std::to_string(c.encoded) +
                             (named_runs ? ", fresh runs named" : ""));
                const auto make = [&](FILE* file) {
                    AiPoolImageOut out(c.size * c.count, file);
                    out.take_records(c.size, c.encoded, [&](size_t i, uint8_t* room) {
                        std::memset(room, static_cast<int>(i + 1), c.size);
                    });
                    out.take_fresh(c.size, c.encoded, c.count);
                    return out.finish(0x44332211u);
                };
                // New for every round, since its order flag, its smallest numbers and its
                // collected bytes must start empty. It is declared before the sink is set and
                // lives until after the sink is gone.
                PoolTaken taken;
                set_compressed_block_sink(
                    [](const void* data, size_t length, size_t, size_t, void* context) {
                        const auto* d = static_cast<const uint8_t*>(data);
                        static_cast<PoolTaken*>(context)->blocks.insert(
                            static_cast<PoolTaken*>(context)->blocks.end(), d, d + length);
                        static_cast<PoolTaken*>(context)->block_bytes += length;
                    },
                    &taken);
                set_compressed_records_told(named_runs ? CompressedRecordsTold::pools_and_runs
                                                       : CompressedRecordsTold::pools);
                test_support::File sunk(std::tmpfile());
                const int          made = make(sunk.get());
                // Both settings are put back before anything is checked, and before make runs
                // again below, which must write to its file and not into the sink.
                set_compressed_records_told(CompressedRecordsTold::never);
                set_compressed_block_sink(nullptr, nullptr);
                EXPECT_EQ(made, 1);
                EXPECT_EQ(std::ftell(sunk.get()), 0) << "a sunk block writes nothing";
                test_support::File file(std::tmpfile());
                ASSERT_EQ(make(file.get()), 1) << "without sinks the block is written as before";
                std::rewind(file.get());
                // Read back from the ordinary file, this image is what the collected records and
                // blocks are measured against.
                std::vector<uint8_t> image(c.size * c.count + 4);
                ASSERT_EQ(read_ai_pool_image(image.data(), c.size * c.count, file.get()), 1);
                if (classic) {
                    // One block of records and word, handed as bytes: the classic form never changes. Its
                    // fresh records, where the sink names them, come by number alone, in their places.
                    EXPECT_TRUE(taken.records.empty());
                    EXPECT_TRUE(taken.in_order);
                    EXPECT_EQ(taken.blocks, image);
                    const size_t fresh = named_runs ? c.count - c.encoded : 0;
                    // With 150 records of 44 bytes, 133 of them encoded, the image is 6,604 bytes.
                    // If the 17 fresh records are named, 748 bytes are not handed over and 5,856
                    // remain; otherwise all 6,604 come as bytes.
                    EXPECT_EQ(taken.block_bytes, image.size() - fresh * c.size);
                    EXPECT_EQ(taken.run_from, fresh > 0 ? c.encoded : SIZE_MAX);
                    continue;
                }
                EXPECT_TRUE(taken.in_order);
                // Together with the order check this shows that every record was told once, from 0
                // up to count, with no gap and no repeat.
                EXPECT_EQ(taken.next, c.count);
                EXPECT_EQ(taken.fresh_from, c.encoded < c.count ? c.encoded : SIZE_MAX);
                EXPECT_EQ(taken.records, std::vector<uint8_t>(image.begin(), image.end() - 4));
                EXPECT_EQ(taken.blocks, std::vector<uint8_t>({0x11, 0x22, 0x33, 0x44})) << "the word alone";
                EXPECT_EQ(taken.run_from, SIZE_MAX) << "a pool of records names its fresh ones as records";
            }
        }
    }
}
