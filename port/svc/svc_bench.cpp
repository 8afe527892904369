#include "port/svc/svc_bench.h"

#include "engine/svc/svc_missing.h"
#include "port/start/port_launch_options.h"

void finish_bench_game() {
    const LaunchOptions& o = get_launch_options();
    if (o.bench || !o.bench_replay.empty()) {
        svc_not_built(NOT_BUILT(28), "benchmark runs (--bench)");
    }
}

bool bench_run_seed(uint32_t*) {
    const LaunchOptions& o = get_launch_options();
    if (o.bench || !o.bench_replay.empty()) {
        svc_not_built(NOT_BUILT(28), "benchmark runs (--bench)");
    }
    return false;
}

bool bench_start_pending_replay() {
    if (!get_launch_options().bench_replay.empty()) {
        svc_not_built(NOT_BUILT(28), "benchmark replays (--bench-replay)");
    }
    return false;
}
