// The state hash of real games of the demo install, domain by domain on one thread: the demo (two computers
// and a watcher on 64 x 64), eight computers on 256 x 256 and on 1,024 x 1,024, each hashed every 100th
// frame from frame 500 to 3,000, and the demo with the fixture's reinforcing mod loaded (seed 10): a mod
// game plays under the program's own rules, whose tables have room for the largest game. The reference is the
// plainest hash of the same state: the words each walk fed, fed again from one flat buffer. Reports, per
// domain and for the whole hash, the milliseconds of one hash, the words and time_vs_flat_words; the computer
// players' domain is the one the saved forms of their pools make.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_loaded_mod.h"
#include "port/base/port_workers.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using Clock = std::chrono::steady_clock;

struct DomainTimes {
    double   ours[kStateDomainCount]{};
    double   flat[kStateDomainCount]{};
    uint64_t words[kStateDomainCount]{};
    int      hashes = 0;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One hash of every domain, walked into a plain hasher and then fed flat from its collected words.
void time_domains(DomainTimes& times, uint64_t* sink) {
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        const StateDomainWalker walk = state_domain_walker(d);
        if (walk == nullptr) {
            continue;
        }
        StateHasher hasher;
        hasher.seed      = state_domain_seed(d);
        const auto start = Clock::now();
        walk(&hasher);
        *sink ^= hasher_finish(&hasher);
        times.ours[d] += seconds_since(start);

        std::vector<uint64_t> words;
        StateHasher           collector;
        collector.words = &words;
        walk(&collector);
        StateHasher flat;
        flat.seed             = state_domain_seed(d);
        const auto flat_start = Clock::now();
        hasher_feed_words(&flat, words.size(), words.data());
        *sink ^= hasher_finish(&flat);
        times.flat[d] += seconds_since(flat_start);
        times.words[d] += words.size();
    }
    ++times.hashes;
}

void hash_game(benchmark::State& state, const char* map, bool watcher, const char* mod = nullptr,
               uint32_t seed = 3) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!bench_support::open_demo_game(state, session, map, &options)) {
        return;
    }
    bench_support::LoadedMod loaded;
    std::string              error;
    if (mod != nullptr && !loaded.load(mod, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    PortWorkerPool one(1);
    use_state_hash_pool(&one);
    options.watcher   = watcher;
    options.seed      = seed;
    options.frame_cap = 3000;
    DomainTimes times;
    uint64_t    sink    = 0;
    options.after_frame = [&](uint32_t frame) {
        if (frame >= 500 && frame % 100 == 0) {
            time_domains(times, &sink);
        }
    };
    for (auto _ : state) {
        times                       = DomainTimes{};
        const DemoGameResult result = play_demo_game(options);
        if (!result.ready) {
            use_state_hash_pool(nullptr);
            state.SkipWithError(result.error.c_str());
            return;
        }
        double ours = 0;
        for (const double t : times.ours) {
            ours += t;
        }
        state.SetIterationTime(ours);
    }
    use_state_hash_pool(nullptr);
    benchmark::DoNotOptimize(sink);
    if (times.hashes == 0) {
        return;
    }
    double ours = 0, flat = 0, words = 0;
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        const std::string name          = state_domain_name(d);
        state.counters[name + "_ms"]    = times.ours[d] * 1000.0 / times.hashes;
        state.counters[name + "_words"] = static_cast<double>(times.words[d]) / times.hashes;
        if (times.flat[d] > 0) {
            state.counters[name + "_time_vs_flat_words"] = times.ours[d] / times.flat[d];
        }
        ours += times.ours[d];
        flat += times.flat[d];
        words += static_cast<double>(times.words[d]);
    }
    state.counters["hash_ms"]            = ours * 1000.0 / times.hashes;
    state.counters["words"]              = words / times.hashes;
    state.counters["time_vs_flat_words"] = flat > 0 ? ours / flat : 0;
}

void BM_GameStateHash(benchmark::State& state, const char* map, bool watcher) {
    hash_game(state, map, watcher);
}

void BM_GameStateHashMod(benchmark::State& state, const char* mod) {
    hash_game(state, fixture::kDemoMapName, true, mod, 10);
}
BENCHMARK_CAPTURE(BM_GameStateHash, demo, fixture::kDemoMapName, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GameStateHash, eight256, fixture::kEightMapName, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GameStateHash, eight1024, fixture::kGreatMapName, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GameStateHashMod, weir_relief, "weir-relief")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
