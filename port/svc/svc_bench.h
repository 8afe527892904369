// What the engine shell uses of benchmarks.
#pragma once

// After a game, when a benchmark run was going, writes its result files (and may end the process).
void finish_bench_game();
