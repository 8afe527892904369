#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/units/CUnit.h"
#include "port/base/port_workers.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

// The plain reference: the same words the units' walk feeds, fed into the hasher straight from a flat
// buffer; what the walk adds on top is finding the listed units and building each record's saved form.
uint64_t hash_flat(const std::vector<uint64_t>& words) {
    StateHasher hasher;
    hasher.seed = state_domain_seed(kDomainUnits);
    hasher_feed_words(&hasher, words.size(), words.data());
    return hasher_finish(&hasher);
}

// The whole state hash of a full unit table, on the program's pool or on one thread, against feeding the
// words the units' walk makes as one flat block. Reports milliseconds per hash and the units' words.
void state_hash_of_units(benchmark::State& state, bool pooled) {
    const int n = static_cast<int>(state.range(0));
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    PortWorkerPool one(1);
    use_state_hash_pool(pooled ? nullptr : &one);
    std::vector<uint64_t> words;
    StateHasher           collector;
    collector.words = &words;
    hash_units_domain(&collector);
    bench_support::PairTimes times;
    uint64_t                 sink = 0;
    double                   domain_ms[kStateDomainCount], domain_words[kStateDomainCount], total_ms, calls;
    take_state_hash_stats(domain_ms, domain_words, &total_ms, &calls);
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                PortStateHash record;
                hash_game_state(&record);
                sink ^= record.domains[kDomainUnits];
            },
            [&] { sink ^= hash_flat(words); });
    }
    benchmark::DoNotOptimize(sink);
    use_state_hash_pool(nullptr);
    // Where the time goes: each domain's milliseconds per hash.
    take_state_hash_stats(domain_ms, domain_words, &total_ms, &calls);
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        state.counters[std::string(state_domain_name(d)) + "_ms"] = calls > 0 ? domain_ms[d] / calls : 0;
    }
    state.counters["unit_words"] = static_cast<double>(words.size());
    state.counters["workers"]    = pooled ? worker_count() : 1;
    bench_support::report_time(state, times, "flat_words");
}

void BM_StateHashPooled(benchmark::State& state) {
    state_hash_of_units(state, true);
}
void BM_StateHashSerial(benchmark::State& state) {
    state_hash_of_units(state, false);
}
BENCHMARK(BM_StateHashPooled)->Arg(1700)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateHashSerial)->Arg(1700)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace
