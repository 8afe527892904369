/*
 * Checks the worker pool and the choice of processors for the game thread. Pool tests give each
 * piece a value that depends only on its index, fold the values in index order and compare the
 * result with the same fold done serially; a lost, repeated or misplaced piece changes it. Pieces
 * write to separate slots, so they need no lock, and the slots are read only after the pass or in
 * the finish steps. The stopping tests follow the workers by their system thread ids. The
 * processor tests first check the pure decisions from tables, then the affinity really set on the
 * current thread.
 */
#include "port/base/port_workers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace {

// A piece with enough work that pieces really overlap on several threads.
uint64_t piece_value(int32_t index) {
    // The result depends only on the index, so any thread computes the same value. The start must
    // not be zero, as zero would stay zero through the shifts and xors below; the large constant
    // sees to that for the small indices used here.
    uint64_t x = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(index + 1);
    for (int round = 0; round < 2000; ++round) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

uint64_t fold(uint64_t hash, uint64_t value) {
    // Multiplying before adding makes order count: a then b gives a * p + b, while b then a gives
    // b * p + a. Overflow simply wraps, as the type is unsigned.
    return hash * 1099511628211ull + value;
}

// The serial answer of a pass: each piece's value folded in index order, an order that matters, so a finish
// step out of order shows.
uint64_t serial_fold(int32_t count) {
    uint64_t hash = 0;
    for (int32_t i = 0; i < count; ++i) {
        hash = fold(hash, piece_value(i));
    }
    return hash;
}

TEST(Workers, PoolSizeComesFromTheVariableTheSettingOrTheHardware) {
    struct Case {
        const char*           variable;
        std::optional<double> setting;
        unsigned              hardware;
        int                   size;
    };
    // The variable comes first, then the setting, then half the hardware threads. Variable and
    // setting are capped at 64, the hardware's half at 16 and never below 1: 24 threads give 12,
    // 64 give 16 and 1 gives 1. A setting of 3.7 is cut to 3. A variable that is not wholly a
    // number of at least 1, such as "4x", is passed over for the next source.
    const Case cases[] = {
        {"1", 7.0, 32, 1},
        {"200", std::nullopt, 8, 64},
        {nullptr, std::nullopt, 24, 12},
        {nullptr, std::nullopt, 64, 16},
        {nullptr, std::nullopt, 1, 1},
        {nullptr, 3.7, 8, 3},
        {nullptr, 0.5, 8, 4},  // below 1: not a pool size
        {nullptr, 100.0, 8, 64},
        {"0", std::nullopt, 8, 4},
        {"-3", std::nullopt, 8, 4},
        {"4x", 5.0, 8, 5},
        {"", 2.0, 8, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decide_worker_count(c.variable, c.setting, c.hardware), c.size)
            << (c.variable ? c.variable : "(unset)") << ", setting " << c.setting.value_or(-1) << ", "
            << c.hardware << " hardware threads";
    }
}

// 1 runs everything inline, 2 is the smallest real pool, 8 has more threads than some jobs have pieces.
class WorkersBySize : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Sizes, WorkersBySize, ::testing::Values(1, 2, 8));

TEST_P(WorkersBySize, ParallelPassesGiveTheSerialResult) {
    PortWorkerPool pool(GetParam());
    EXPECT_EQ(pool.size(), GetParam());
    // The counts run from a single piece, through fewer pieces than the largest pool has threads,
    // to far more pieces than threads.
    for (int32_t count : {1, 2, 7, 64, 5000}) {
        SCOPED_TRACE(count);
        std::vector<uint64_t> values(static_cast<size_t>(count));
        pool.run_jobs(count, [&](int32_t i) { values[static_cast<size_t>(i)] = piece_value(i); });
        uint64_t hash = 0;
        for (uint64_t value : values) {
            hash = fold(hash, value);
        }
        EXPECT_EQ(hash, serial_fold(count)) << "run_jobs";

        // run_parallel: the fold happens in the finish steps, on this thread, in index order.
        const auto            caller = std::this_thread::get_id();
        std::vector<uint64_t> parts(static_cast<size_t>(count));
        // Neither value is atomic: the finish steps run on this thread, one after the other. If
        // they moved to the workers, on_caller would turn false.
        uint64_t              ordered   = 0;
        bool                  on_caller = true;
        pool.run_parallel(
            count, [&](int32_t i) { parts[static_cast<size_t>(i)] = piece_value(i); },
            [&](int32_t i) {
                on_caller = on_caller && std::this_thread::get_id() == caller;
                ordered   = fold(ordered, parts[static_cast<size_t>(i)]);
            });
        EXPECT_EQ(ordered, serial_fold(count)) << "run_parallel";
        EXPECT_TRUE(on_caller);

        std::vector<uint64_t> started(static_cast<size_t>(count));
        auto                  work = [&](int32_t i) { started[static_cast<size_t>(i)] = piece_value(i); };
        // start_jobs may return before the pieces have run, so work and started must live until
        // finish_jobs returns, and started may not be read earlier. With a pool of one the job is
        // null, which finish_jobs accepts.
        PortJob*              job  = pool.start_jobs(count, work);
        pool.finish_jobs(job);
        EXPECT_EQ(started, values) << "start_jobs";
    }
}

TEST_P(WorkersBySize, FinishStepsRunInIndexOrderEvenWhenPiecesEndInReverse) {
    PortWorkerPool                pool(GetParam());
    constexpr int32_t             kPieces = 8;
    std::atomic<int>              ended{0};
    // Ranks count from 1, so 0 means that the piece has not ended yet.
    std::vector<std::atomic<int>> end_rank(kPieces);
    std::vector<int32_t>          finished;
    bool                          each_after_its_piece = true;
    pool.run_parallel(
        kPieces,
        [&](int32_t i) {
            // Later pieces are shorter, so with enough threads they end first.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kPieces - i)));
            end_rank[static_cast<size_t>(i)] = ++ended;
        },
        [&](int32_t i) {
            each_after_its_piece = each_after_its_piece && end_rank[static_cast<size_t>(i)] != 0;
            // A plain vector is enough, because finish steps do not overlap.
            finished.push_back(i);
        });
    EXPECT_EQ(finished, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(each_after_its_piece);
}

TEST_P(WorkersBySize, NestedJobsAndSeveralCallersComplete) {
    PortWorkerPool        pool(GetParam());
    std::vector<uint64_t> sums(6);
    // Each piece submits a job of its own from inside the pool.
    pool.run_jobs(6, [&](int32_t outer) {
        std::vector<uint64_t> inner(10);
        // With two threads and six outer pieces, every thread can be inside an outer piece while
        // the inner jobs still wait. A pool whose threads merely blocked there would hang, so this
        // call must make progress on its own. The indices run from 0 to 59 without repeats, so a
        // mix-up between two outer pieces shows in their sums.
        pool.run_jobs(10, [&](int32_t i) { inner[static_cast<size_t>(i)] = piece_value(outer * 10 + i); });
        uint64_t sum = 0;
        for (uint64_t value : inner) {
            sum += value;
        }
        sums[static_cast<size_t>(outer)] = sum;
    });
    for (int32_t outer = 0; outer < 6; ++outer) {
        uint64_t expected = 0;
        for (int32_t i = 0; i < 10; ++i) {
            expected += piece_value(outer * 10 + i);
        }
        EXPECT_EQ(sums[static_cast<size_t>(outer)], expected) << outer;
    }

    // Three threads submit passes to the same pool at once.
    std::vector<std::thread> callers;
    std::vector<uint64_t>    results(3);
    for (int c = 0; c < 3; ++c) {
        // c is captured by value, as the loop changes it while the thread runs; it picks the
        // caller's own slot in results. The buffers and the hash are local to a round, so the
        // three callers share nothing but the pool.
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round) {
                std::vector<uint64_t> parts(16);
                uint64_t              hash = 0;
                pool.run_parallel(
                    16, [&](int32_t i) { parts[static_cast<size_t>(i)] = piece_value(i); },
                    [&](int32_t i) { hash = fold(hash, parts[static_cast<size_t>(i)]); });
                results[static_cast<size_t>(c)] = hash;
            }
        });
    }
    // The joins must come before results is read and before the pool is destroyed.
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (uint64_t result : results) {
        EXPECT_EQ(result, serial_fold(16));
    }
}

TEST(Workers, OnePieceOrAOneThreadPoolRunsInlineInIndexOrder) {
    PortWorkerPool       single(1);
    const auto           caller = std::this_thread::get_id();
    std::vector<int32_t> order;
    bool                 on_caller = true;
    // note appends without a lock, which is valid only because each call below must run on this
    // thread.
    auto                 note      = [&](int32_t i) {
        on_caller = on_caller && std::this_thread::get_id() == caller;
        order.push_back(i);
    };
    single.run_jobs(5, note);
    EXPECT_EQ(single.start_jobs(3, note), nullptr) << "ran at once";
    single.run_parallel(2, note, note);
    // 0 to 4 come from run_jobs and 0 to 2 from start_jobs. The final 0, 0, 1, 1 shows that an
    // inline run_parallel finishes a piece before it starts the next one.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 0, 0, 1, 1}));
    EXPECT_TRUE(on_caller);

    PortWorkerPool pool(4);
    order.clear();
    // One piece runs on the caller even though the pool has workers. Counts of zero or below run
    // nothing, and a null job may be finished, so callers need no special case for empty work.
    pool.run_jobs(1, note);
    pool.run_jobs(0, note);
    pool.run_jobs(-5, note);
    pool.run_parallel(0, note, note);
    EXPECT_EQ(pool.start_jobs(0, note), nullptr);
    pool.finish_jobs(nullptr);
    EXPECT_EQ(order, (std::vector<int32_t>{0}));
    EXPECT_TRUE(on_caller);
}

// Whether a thread of this process still runs.
bool thread_alive(uint32_t id) {
    // Linux keeps a directory here for each thread of the process, named by its thread id.
    return std::filesystem::exists("/proc/self/task/" + std::to_string(id));
}

// Whether the thread is gone within a moment: the thread sanitizer's join returns a little before the
// system has removed the thread, a plain join after.
bool thread_gone(uint32_t id) {
    // Gives up after about a second, so a worker that was not joined fails the test instead of
    // hanging it.
    for (int wait = 0; wait < 1000 && thread_alive(id); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !thread_alive(id);
}

// The pool's workers once all have started.
std::vector<uint32_t> started_workers(PortWorkerPool& pool) {
    // The calling thread counts towards size(), so a pool of 4 has 3 workers. Workers show up in
    // the list only as they start, hence the polling; if some are still missing after the last
    // wait, the shorter list is returned and the callers' size check fails.
    std::vector<uint32_t> ids = pool.worker_thread_ids();
    for (int wait = 0; wait < 2000 && static_cast<int>(ids.size()) < pool.size() - 1; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ids = pool.worker_thread_ids();
    }
    return ids;
}

// Stopping a pool joins its workers: none is left running once it returns, and the pool still runs jobs,
// on the calling thread, as the exit's stop leaves the program's pool for late callers.
TEST(Workers, StoppingAPoolJoinsItsWorkersAndItStillRunsJobs) {
    // Declared outside the blocks, because the second check needs the ids after the pool is gone.
    std::vector<uint32_t> ids;
    {
        PortWorkerPool pool(4);
        ids = started_workers(pool);
        ASSERT_EQ(static_cast<int>(ids.size()), pool.size() - 1);
        for (uint32_t id : ids) {
            EXPECT_TRUE(thread_alive(id));
        }
        pool.stop_workers();
        for (uint32_t id : ids) {
            EXPECT_TRUE(thread_gone(id)) << id;
        }
        // Only the calling thread is left to count.
        EXPECT_EQ(pool.size(), 1);
        std::vector<uint64_t> parts(16);
        uint64_t              hash = 0;
        pool.run_parallel(
            16, [&](int32_t i) { parts[static_cast<size_t>(i)] = piece_value(i); },
            [&](int32_t i) { hash = fold(hash, parts[static_cast<size_t>(i)]); });
        EXPECT_EQ(hash, serial_fold(16));
    }
    {
        // No explicit stop here: leaving the block must join the workers through the destructor.
        PortWorkerPool pool(3);
        ids = started_workers(pool);
        ASSERT_EQ(static_cast<int>(ids.size()), pool.size() - 1);
    }
    for (uint32_t id : ids) {
        EXPECT_TRUE(thread_gone(id)) << "a destroyed pool leaves no worker behind: " << id;
    }
}

// A forked copy has no worker threads: stopping the pool it inherited, as its exit does, must end at once
// instead of waiting for workers that exist only in the parent.
TEST(WorkersDeathTest, AForkedCopyStopsItsInheritedPoolAndExits) {
    PortWorkerPool pool(4);
    // With a size of 1 the child would inherit no workers and the test would show nothing.
    ASSERT_GT(pool.size(), 1);
    // The statement runs in the child. It reports through its exit code, 7 for the right fold and
    // 8 for a wrong one, and leaves by _Exit, which skips exit handlers and static destructors.
    EXPECT_EXIT(
        {
            pool.stop_workers();
            std::vector<uint64_t> parts(8);
            uint64_t              hash = 0;
            pool.run_parallel(
                8, [&](int32_t i) { parts[static_cast<size_t>(i)] = piece_value(i); },
                [&](int32_t i) { hash = fold(hash, parts[static_cast<size_t>(i)]); });
            std::_Exit(hash == serial_fold(8) ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(Workers, TheProgramsPoolRunsPasses) {
    const int size = worker_count();
    EXPECT_GE(size, 1);
    EXPECT_LE(size, 64);
    std::vector<uint64_t> parts(32);
    uint64_t              hash = 0;
    run_parallel(
        32, [&](int32_t i) { parts[static_cast<size_t>(i)] = piece_value(i); },
        [&](int32_t i) { hash = fold(hash, parts[static_cast<size_t>(i)]); });
    EXPECT_EQ(hash, serial_fold(32));
    // Atomic, since pieces on several threads count at once.
    std::atomic<int> pieces{0};
    auto             count_piece = [&](int32_t) { ++pieces; };
    PortJob*         job         = start_jobs(12, count_piece);
    // Waking workers between start and finish must neither lose nor repeat a piece: 12 started and
    // 3 run directly give 15.
    wake_workers(2);
    finish_jobs(job);
    run_jobs(3, count_piece);
    EXPECT_EQ(pieces.load(), 15);
}

// --- the game thread's processors -------------------------------------------------------------------------

TEST(GameCores, AutomaticModeFollowsTheUnitCountWithAMargin) {
    struct Case {
        int     mode;
        int32_t units;
        int     current;
        int     wanted;
    };
    // 2000 units take the cache cores, and once taken they are kept down to 1500; 1400 gives them
    // up. So 1600 has two answers, depending on the current choice, and a count swinging around
    // 2000 does not switch cores back and forth. The fixed modes ignore both the count and the
    // current choice.
    const Case cases[] = {
        // The sequence 1999, 2000, 1600, 1400 in automatic mode.
        {kCoresAutomatic, 1999, -1, kCoresAny},
        {kCoresAutomatic, 2000, kCoresAny, kCoresCache},
        {kCoresAutomatic, 1600, kCoresCache, kCoresCache},
        {kCoresAutomatic, 1400, kCoresCache, kCoresAny},
        {kCoresAutomatic, 1600, kCoresAny, kCoresAny},  // the margin only keeps, it never takes
        {kCoresAutomatic, 1500, kCoresCache, kCoresCache},
        {kCoresCache, 0, -1, kCoresCache},
        {kCoresAny, 100000, kCoresCache, kCoresAny},
        {kCoresOther, 5000, -1, kCoresOther},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wanted_game_cores(c.mode, c.units, c.current), c.wanted)
            << "mode " << c.mode << ", " << c.units << " units, now " << c.current;
    }
}

TEST(GameCores, TopologyNamesTheLargestCacheOnlyWhenSizesDiffer) {
    struct Case {
        std::vector<uint64_t> sizes;
        std::vector<uint64_t> masks;
        uint64_t              cache;
        uint64_t              other;
    };
    constexpr uint64_t kMiB    = 1024 * 1024;
    // sizes[i] is the size of a cache and masks[i] the processors that share it, one bit each.
    // Without a difference in size both results are 0, which means there is nothing to choose. In
    // the last row the second cache of 96 MiB counts among the others: 0xF0 | 0xF00 is 0xFF0.
    const Case         cases[] = {
                {{}, {}, 0, 0},
                {{32 * kMiB}, {0xFF}, 0, 0},
                {{32 * kMiB, 32 * kMiB}, {0xFF, 0xFF00}, 0, 0},
                {{32 * kMiB, 96 * kMiB}, {0xFF, 0xFF00}, 0xFF00, 0xFF},
                {{96 * kMiB, 32 * kMiB, 96 * kMiB}, {0x0F, 0xF0, 0xF00}, 0x0F, 0xFF0},  // the first of equal largest
    };
    for (const Case& c : cases) {
        ProcessorTopology topology = topology_of(c.sizes, c.masks);
        EXPECT_EQ(topology.cache_cores, c.cache) << c.sizes.size() << " caches";
        EXPECT_EQ(topology.other_cores, c.other) << c.sizes.size() << " caches";
    }
}

TEST(GameCores, ChoosingCoresChangesTheAffinityOnlyWhereCachesDiffer) {
    // The affinity found at the start is the base for the checks and is put back at the end, since
    // later tests run on this same thread.
    uint64_t before = 0;
    ASSERT_TRUE(plat::get_thread_affinity(&before));
    set_game_cores(kCoresAutomatic);
    // 5000 units are well above the 2000 at which automatic mode takes the cache cores.
    choose_game_cores(5000);
    uint64_t after = 0;
    ASSERT_TRUE(plat::get_thread_affinity(&after));
    const ProcessorTopology topology = processor_topology();
    if (topology.cache_cores == 0) {
        EXPECT_EQ(after, before) << "one cache size: nothing to choose";
    } else {
        // The choice narrows the affinity the thread already had, so a processor excluded
        // beforehand stays excluded.
        EXPECT_EQ(after, before & topology.cache_cores);
    }
    // 0 units lie below the margin, so the earlier affinity must return in full.
    choose_game_cores(0);
    ASSERT_TRUE(plat::get_thread_affinity(&after));
    EXPECT_EQ(after, before) << "back to any core";
    plat::set_thread_affinity(before);
}

}  // namespace
