// The state-region registry and the tracked-block map under several threads at once: registrations from
// first-use guards and block listeners run wherever a table is touched or a block is made, so neither may
// lose an entry or tear the map.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/base/state_regions.h"

namespace {

constexpr int kThreads      = 8;
constexpr int kPerThread    = 200;
constexpr int kBlockRoomPer = 64;

TEST(StateRegionThreads, RegistrationsAndBlockHooksFromManyThreadsAreAllKept) {
    static uint8_t regions[kThreads][kPerThread][8];
    static int32_t counts[kThreads];
    static uint8_t blocks[kThreads][kBlockRoomPer];

    const size_t             before = state_region_count();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            counts[t] = t;
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 2 == 0) {
                    EXPECT_TRUE(register_state_region(regions[t][i], sizeof regions[t][i]));
                } else {
                    EXPECT_TRUE(register_state_array(regions[t][i], sizeof regions[t][i], 1, &counts[t]));
                }
                // A block made and freed at a tracked site beside the registrations; every other one stays.
                uint8_t* block = &blocks[t][i % kBlockRoomPer];
                track_state_block(block, 1 + i, "SAI_CONTOURSCREATE", 7);
                if (i + 1 < kPerThread) {
                    untrack_state_block(block);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    ASSERT_EQ(state_region_count() - before, size_t{kThreads} * kPerThread);
    std::set<const void*> seen;
    for (const PortStateRegion& region : state_regions_from(before)) {
        seen.insert(region.start);
        EXPECT_EQ(region.room, 8u);
    }
    EXPECT_EQ(seen.size(), size_t{kThreads} * kPerThread);
    for (int t = 0; t < kThreads; ++t) {
        uint8_t* kept = &blocks[t][(kPerThread - 1) % kBlockRoomPer];
        EXPECT_EQ(tracked_state_block_size(kept), uint64_t{kPerThread}) << "thread " << t;
        untrack_state_block(kept);
        EXPECT_EQ(tracked_state_block_size(kept), 0u);
    }
}

}  // namespace
