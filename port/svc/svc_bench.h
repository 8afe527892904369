// What the engine shell uses of benchmarks.
#pragma once

#include <cstdint>

// After a game, when a benchmark run was going, writes its result files (and may end the process).
void finish_bench_game();

// bench_run_seed: true with the seed when a benchmark run is set up and fixes the seed of its games.
bool bench_run_seed(uint32_t* seed);
// bench_start_pending_replay: starts a waiting benchmark replay; none waits while benchmarks are not built.
bool bench_start_pending_replay();

// What a benchmark run keeps of itself for the game's screens: while its game runs, a press on the HUD's
// menu slot presses the HUD's menu button itself instead of reaching the classic one. Benchmark runs are not
// built (finish_bench_game and bench_run_seed report it), so no run sets it and no game runs as one.
struct BenchRunRecord {
    bool game_running = false;
};
extern BenchRunRecord bench_run_record;
