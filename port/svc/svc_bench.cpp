/*
 * Answers the engine's benchmark calls without running any: a launch that asked for one gets a
 * not-built report, and play goes on as usual.
 */
#include "port/svc/svc_bench.h"

#include "engine/svc/svc_missing.h"
#include "port/svc/svc_start_hooks.h"

void finish_bench_game() {
    if (launch_asks_bench() || launch_asks_bench_replay()) {
        svc_not_built(NOT_BUILT(28), "benchmark runs (--bench)");
    }
}

// The seed is never written, so callers may use it only after true.
bool bench_run_seed(uint32_t*) {
    if (launch_asks_bench() || launch_asks_bench_replay()) {
        svc_not_built(NOT_BUILT(28), "benchmark runs (--bench)");
    }
    return false;
}

bool bench_start_pending_replay() {
    if (launch_asks_bench_replay()) {
        svc_not_built(NOT_BUILT(28), "benchmark replays (--bench-replay)");
    }
    return false;
}

// NOT_BUILT(28): no benchmark run sets it.
BenchRunRecord bench_run_record;
