#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_unit_scene.h"
#include "engine/units/record/CUnit.h"
#include "port/base/port_workers.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

// The plain reference: the same words the hash feeds, each domain's fed into its own hasher straight from a
// flat buffer; what the walks add on top is finding the records and building each one's saved form.
uint64_t hash_flat(int32_t domain, const std::vector<uint64_t>& words) {
    StateHasher hasher;
    hasher.seed = state_domain_seed(domain);
    hasher_feed_words(&hasher, words.size(), words.data());
    return hasher_finish(&hasher);
}

// The whole state hash of a full unit table, on the program's pool or on one thread, against feeding the
// words of every domain's walk as flat blocks (time_vs_flat_words); the units' domain alone against its own
// words beside it (units_time_vs_flat_words). Reports milliseconds per hash and the words.
void state_hash_of_units(benchmark::State& state, bool pooled) {
    const int n = static_cast<int>(state.range(0));
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    PortWorkerPool one(1);
    use_state_hash_pool(pooled ? nullptr : &one);
    std::vector<uint64_t> words[kStateDomainCount];
    double                all_words = 0;
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        StateHasher collector;
        collector.words = &words[d];
        if (const StateDomainWalker walk = state_domain_walker(d); walk != nullptr) {
            walk(&collector);
        }
        all_words += static_cast<double>(words[d].size());
    }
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
            [&] {
                for (int32_t d = 0; d < kStateDomainCount; ++d) {
                    sink ^= hash_flat(d, words[d]);
                }
            });
    }
    // The units' domain alone, walked and fed flat, in pairs of its own.
    constexpr int            kUnitPairs = 20;
    bench_support::PairTimes units;
    for (int i = 0; i < kUnitPairs; ++i) {
        using Clock       = std::chrono::steady_clock;
        const auto  start = Clock::now();
        StateHasher hasher;
        hasher.seed = state_domain_seed(kDomainUnits);
        hash_units_domain(&hasher);
        sink ^= hasher_finish(&hasher);
        const auto middle = Clock::now();
        sink ^= hash_flat(kDomainUnits, words[kDomainUnits]);
        units.ours += std::chrono::duration<double>(middle - start).count();
        units.reference += std::chrono::duration<double>(Clock::now() - middle).count();
    }
    benchmark::DoNotOptimize(sink);
    use_state_hash_pool(nullptr);
    // Where the time goes: each domain's milliseconds per hash.
    take_state_hash_stats(domain_ms, domain_words, &total_ms, &calls);
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        state.counters[std::string(state_domain_name(d)) + "_ms"]    = calls > 0 ? domain_ms[d] / calls : 0;
        state.counters[std::string(state_domain_name(d)) + "_words"] = static_cast<double>(words[d].size());
    }
    state.counters["unit_words"] = static_cast<double>(words[kDomainUnits].size());
    state.counters["words"]      = all_words;
    if (units.reference > 0) {
        state.counters["units_time_vs_flat_words"] = units.ours / units.reference;
        // The whole hash against the units' words alone, as this benchmark once measured it.
        if (state.iterations() > 0) {
            state.counters["time_vs_flat_unit_words"] =
                (times.ours / static_cast<double>(state.iterations())) / (units.reference / kUnitPairs);
        }
    }
    state.counters["workers"] = pooled ? worker_count() : 1;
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
