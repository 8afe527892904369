#include "port/svc/svc_bench.h"

#include "port/port_launch_options.h"
#include "port/svc/svc_not_built.h"

void finish_bench_game() {
    const LaunchOptions& o = get_launch_options();
    if (o.bench || !o.bench_replay.empty()) {
        report_not_built("benchmark runs (--bench)");
    }
}
