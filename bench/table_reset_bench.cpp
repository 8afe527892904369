#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/base/engine_capacities.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/COrder.h"

namespace {

// The order nodes a classic game has room for, written between two resets of the pool of the largest
// game (262,144 units' worth of nodes): the reset sets again what the game wrote, so it should cost about
// as much as clearing that many records, not the pool.
constexpr int32_t kUsed = 2000;

void use_pool() {
    std::vector<COrder*> taken;
    taken.reserve(kUsed);
    for (int32_t i = 0; i < kUsed; ++i) {
        COrder* o = alloc_order(static_cast<uint16_t>(i), 1, {i, i, nullptr});
        if (o == nullptr) {
            break;
        }
        taken.push_back(o);
    }
    for (COrder* o : taken) {
        free_order(o);
    }
}

void BM_OrderPoolResetAfterAClassicGameAgainstClearingItsRecords(benchmark::State& state) {
    const EngineCapacities most = extended_capacities(kMaxUnitCapacity, true);
    engine_capacities           = most;
    reset_orders();
    std::vector<COrder>      plain(kUsed);
    bench_support::PairTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        use_pool();
        state.ResumeTiming();
        bench_support::time_pair(
            state, times, [] { reset_orders(); },
            [&plain] {
                std::memset(static_cast<void*>(plain.data()), 0, sizeof(COrder) * plain.size());
                benchmark::DoNotOptimize(plain.data());
            });
        benchmark::DoNotOptimize(order_pool.records);
    }
    state.counters["pool_records"] = most.order_nodes;
    bench_support::report_speed(state, times, "memset_of_used");
    release_orders();
    reset_engine_capacities();
}
BENCHMARK(BM_OrderPoolResetAfterAClassicGameAgainstClearingItsRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
