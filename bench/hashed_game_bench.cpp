// What hashing every frame's state costs a whole game, as --state-hashes asks of it: each game played twice
// in one iteration, without the per-frame hash and then with it, and the processor time of both (every
// thread of the process, the hash's pool included) compared. The games are those whose tables are largest:
// the demo with the fixture's demo mod (a mod game, whose scripts' and statuses' tables have room for the
// largest unit table) and 64 computers on 1,024 x 1,024, and the classic demo beside them. The reference is
// the same game unhashed; time_vs_unhashed is the hashed game's processor time over it (1.3 at most is the
// goal), hash_share the part of the hashed game's frames that went to hashing, and per domain the
// microseconds and words of one frame's hash (<domain>_us, <domain>_words), where that time goes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "bench/bench_demo_folder.h"
#include "bench/bench_loaded_mod.h"
#include "bench/bench_reference.h"
#include "engine/base/step_times.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct HashedGame {
    const char* map;
    bool        watcher;
    int         melee_computers;
    uint32_t    seed;
    const char* mod;  // null: none
};

void play_hashed(benchmark::State& state, const HashedGame& game) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!bench_support::open_demo_game(state, session, game.map, &options)) {
        return;
    }
    bench_support::LoadedMod loaded;
    std::string              error;
    if (game.mod != nullptr && !loaded.load(game.mod, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    options.watcher         = game.watcher;
    options.melee_computers = game.melee_computers;
    options.seed            = game.seed;
    options.frame_cap       = static_cast<uint32_t>(state.range(0));
    DemoGameResult           plain;
    DemoGameResult           hashed;
    bench_support::PairTimes times;
    double                   hash_share = 0;
    double                   domain_ms[kStateDomainCount]{};
    double                   domain_words[kStateDomainCount]{};
    double                   hash_calls = 0;
    // One game played first and not timed: the first game of a process pays for touching its tables'
    // memory and the loaded data the first time, which would fall on whichever game is timed first.
    if (!play_demo_game(options).ready) {
        state.SkipWithError("the untimed first game did not start");
        return;
    }
    for (auto _ : state) {
        // Ours (the hashed game) first, as time_pair orders a pair, but timed by the processor: the hash runs
        // on the pool's threads too, which the wall clock of a loaded machine would hide or inflate.
        DemoGameOptions with = options;
        with.hash_frames     = true;
        with.time_steps      = true;
        double total_ms      = 0;
        take_state_hash_stats(domain_ms, domain_words, &total_ms, &hash_calls);
        const double begun  = process_cpu_seconds();
        hashed              = play_demo_game(with);
        const double middle = process_cpu_seconds();
        take_state_hash_stats(domain_ms, domain_words, &total_ms, &hash_calls);
        plain              = play_demo_game(options);
        const double ended = process_cpu_seconds();
        if (!plain.ready || !hashed.ready) {
            state.SkipWithError((plain.ready ? hashed.error : plain.error).c_str());
            return;
        }
        if (plain.frames != hashed.frames) {
            state.SkipWithError("the hashed game played another number of frames than the unhashed one");
            return;
        }
        times.ours += middle - begun;
        times.reference += ended - middle;
        state.SetIterationTime(middle - begun);
        const uint64_t* ns    = hashed.step_times.ns;
        const double    total = static_cast<double>(ns[kStepFrame] + ns[kStepStateHash]);
        hash_share            = total > 0 ? static_cast<double>(ns[kStepStateHash]) / total : 0;
    }
    const auto iterations            = static_cast<double>(state.iterations());
    state.counters["frames"]         = plain.frames;
    state.counters["hash_share"]     = hash_share;
    state.counters["unhashed_cpu_s"] = times.reference / iterations;
    state.counters["hashed_cpu_s"]   = times.ours / iterations;
    for (int32_t d = 0; d < kStateDomainCount; ++d) {
        const std::string name          = state_domain_name(d);
        state.counters[name + "_us"]    = hash_calls > 0 ? 1000 * domain_ms[d] / hash_calls : 0;
        state.counters[name + "_words"] = hash_calls > 0 ? domain_words[d] / hash_calls : 0;
    }
    bench_support::report_time(state, times, "unhashed");
}

void BM_HashedGame(benchmark::State& state, HashedGame game) {
    play_hashed(state, game);
}

BENCHMARK_CAPTURE(BM_HashedGame, demo_mod, HashedGame{fixture::kDemoMapName, true, 0, 3, "demo-mod"})
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HashedGame, sixty_four, HashedGame{fixture::kSixtyFourMapName, false, 64, 5, nullptr})
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HashedGame, demo, HashedGame{fixture::kDemoMapName, true, 0, 3, nullptr})
    ->Arg(30000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
