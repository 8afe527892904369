/*
 * Counts an option as asked for when its flag is set or its text is not empty, and raises a
 * refusal before exiting so that listeners can act first.
 */
#include "port/svc/svc_start_hooks.h"

#include <cstdlib>

#include "port/base/port_launch_record.h"

constinit EventList<SvcStartRefused, SvcStartRefusedPlace> svc_start_refused;

bool launch_asks_bench() {
    return get_launch_options().bench;
}

bool launch_asks_bench_replay() {
    return !get_launch_options().bench_replay.empty();
}

bool launch_asks_lab_worker() {
    return !get_launch_options().lab_worker.empty();
}

bool launch_asks_trainer() {
    return get_launch_options().trainer;
}

void refuse_svc_start(const char* step, const char* text) {
    // Null becomes an empty string, so a listener can read both fields without a check.
    svc_start_refused.raise({step != nullptr ? step : "", text != nullptr ? text : ""});
    std::exit(1);
}
