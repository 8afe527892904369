#include "port/svc/svc_lab.h"

#include "engine/svc/svc_missing.h"
#include "port/svc/svc_start_hooks.h"

// NOT_BUILT(29): the launch's --lab-worker, which start_lab_worker refuses aloud.
bool is_lab_worker() {
    return launch_asks_lab_worker();
}

void start_lab_worker() {
    if (!is_lab_worker()) {
        return;
    }
    // A worker that cannot connect to its lab has no other job: it ends at once, non-zero.
    svc_not_built(NOT_BUILT(29), "the AI lab worker (--lab-worker)");
    refuse_svc_start("lab worker", "The AI lab worker (--lab-worker) is not built yet.");  // NOT_BUILT(29)
}

bool lab_next_game() {
    if (is_lab_worker()) {
        svc_not_built(NOT_BUILT(29), "the AI lab's next game");
    }
    return false;
}

// NOT_BUILT(29)
bool layer_labwatch_active() {
    return false;
}
