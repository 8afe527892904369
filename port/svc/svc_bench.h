// What the engine shell uses of benchmarks.
#pragma once

#include <cstdint>

// After a game, when a benchmark run was going, writes its result files (and may end the process).
void finish_bench_game();

// bench_run_seed: true with the seed when a benchmark run is set up and fixes the seed of its games.
bool bench_run_seed(uint32_t* seed);
// bench_start_pending_replay: starts a waiting benchmark replay; none waits while benchmarks are not built.
bool bench_start_pending_replay();

// bench_is_running: true while a benchmark run's game is running; benchmark runs are not built, so none is.
bool bench_is_running();
