/*
 * Checks how a list of numbers is written to a file and read back, either number by number or as
 * runs, each run a first and last number with steps of one between them. The helpers turn a list
 * into bytes and bytes into a file positioned at its start, so a test can hand the reader damaged
 * data. Lists must survive the round trip in both forms, and runs that contradict their count must
 * be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/compress.h"
#include "engine/base/saved_values.h"

namespace {

// Closing a tmpfile also deletes it, so the tests leave nothing on disk.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::vector<uint8_t> written(const std::vector<uint32_t>& order, bool runs) {
    File f(std::tmpfile());
    EXPECT_TRUE(write_index_list(f.get(), order, runs));
    // The position after writing is the list's length in bytes, so it has to be taken before the
    // rewind.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f.get())));
    std::rewind(f.get());
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
    return bytes;
}

File file_of(const std::vector<uint8_t>& bytes) {
    File f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// The reset order of a table of n: record 0, then n - 1 down to 1.
std::vector<uint32_t> reset_order(uint32_t n) {
    std::vector<uint32_t> order{0};
    // Record 0 is already in, so the loop stops at 1; n must be at least 1, since 0 - 1 would wrap
    // to the largest number.
    for (uint32_t i = n - 1; i >= 1; --i) {
        order.push_back(i);
    }
    return order;
}

TEST(IndexRuns, ListsAreKeptAsTheirRunsUpAndDown) {
    struct Case {
        const char*           what;
        std::vector<uint32_t> order;
        std::vector<uint32_t> runs;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one number", {7}, {7, 7}},
        {"counting up", {3, 4, 5, 6}, {3, 6}},
        {"counting down", {9, 8, 7}, {9, 7}},
        {"a reset table's list", reset_order(6), {0, 0, 5, 1}},
        {"a step of two ends a run", {1, 3, 5}, {1, 1, 3, 3, 5, 5}},
        {"a turn ends a run", {4, 5, 6, 5, 4}, {4, 6, 5, 4}},
        {"a repeat ends a run", {2, 2, 3}, {2, 2, 2, 3}},
        {"the ends of the numbers never wrap", {0xFFFFFFFFu, 0, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1}},
        {"from zero down never wraps", {1, 0, 0xFFFFFFFFu}, {1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(index_runs(c.order), c.runs);
        for (const bool runs : {false, true}) {
            File                  f = file_of(written(c.order, runs));
            // The leftover 99 shows that reading replaces the vector's content instead of
            // appending to it.
            std::vector<uint32_t> back{99};
            EXPECT_TRUE(read_index_list(f.get(), c.order.size(), back, runs));
            EXPECT_EQ(back, c.order);
            EXPECT_EQ(std::fgetc(f.get()), EOF) << "the list is read to its end";
        }
    }
}

TEST(IndexRuns, AResetTablesListCostsAboutTheSameWhateverItsSize) {
    const size_t small = written(reset_order(100), true).size();
    // Both sizes make two runs, {0, 0, n - 1, 1}, so only the numbers inside the block differ.
    EXPECT_LE(written(reset_order(800000), true).size(), small + 8);
    EXPECT_GT(written(reset_order(800000), false).size(), 100 * small);
}

TEST(IndexRuns, ListsWhoseRunsDoNotAddUpAreRefused) {
    // count, run count, then the runs as one block.
    auto list = [](uint32_t count, uint32_t run_count, const std::vector<uint32_t>& runs) {
        // The counts are written as given, so a case can make them contradict the runs; without
        // runs no block follows.
        File f(std::tmpfile());
        write_saved_u32(f.get(), count);
        write_saved_u32(f.get(), run_count);
        if (!runs.empty()) {
            write_compressed_block(runs.data(), runs.size() * 4, f.get());
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f.get())));
        std::rewind(f.get());
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
        return bytes;
    };
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 read;
    };
    // 0 to 0 is one number and 4 down to 1 is four, which add up to the count of 5.
    const std::vector<uint8_t> whole   = list(5, 2, {0, 0, 4, 1});
    // The run from 0xFFFFFFFF down to 0 holds 2^32 numbers, a length that does not fit 32 bits.
    const Case                 cases[] = {
                        {"as written", whole, true},
                        {"more numbers than the limit", list(11, 1, {0, 10}), false},
                        {"no runs for the numbers", list(5, 0, {}), false},
                        {"more runs than numbers", list(1, 2, {0, 0, 1, 1}), false},
                        {"runs past the count", list(3, 1, {0, 9}), false},
                        {"runs short of the count", list(5, 1, {2, 4}), false},
                        {"a run down past the count", list(4, 2, {0, 0, 0xFFFFFFFFu, 0}), false},
                        {"the block cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 3), false},
                        {"no run count", {5, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File                  f = file_of(c.bytes);
        std::vector<uint32_t> order;
        EXPECT_EQ(read_index_list(f.get(), 10, order, true), c.read);
        // A refused list comes back empty, not partly filled.
        EXPECT_EQ(order.size(), c.read ? 5u : 0u);
    }
}

}  // namespace
