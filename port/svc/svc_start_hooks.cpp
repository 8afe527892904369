#include "port/svc/svc_start_hooks.h"

#include <cstdlib>

SvcStartHooks svc_start_hooks = {};

namespace {

bool asks(bool (*hook)()) {
    return hook != nullptr && hook();
}

}  // namespace

bool launch_asks_bench() {
    return asks(svc_start_hooks.bench_asked);
}

bool launch_asks_bench_replay() {
    return asks(svc_start_hooks.bench_replay_asked);
}

bool launch_asks_lab_worker() {
    return asks(svc_start_hooks.lab_worker_asked);
}

bool launch_asks_trainer() {
    return asks(svc_start_hooks.trainer_asked);
}

void refuse_svc_start(const char* step, const char* text) {
    if (svc_start_hooks.refuse_start != nullptr) {
        svc_start_hooks.refuse_start(step, text);
    }
    std::exit(1);
}
