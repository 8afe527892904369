#include "port/svc/svc_trainer.h"

#include "engine/svc/svc_missing.h"
#include "port/svc/svc_start_hooks.h"

// Without the trainer no session can fix a seed; a player who asked for the trainer is told so.
bool trainer_fixed_seed(uint32_t*) {
    if (launch_asks_trainer()) {
        svc_not_built(NOT_BUILT(30), "the trainer's session (--trainer)");
    }
    return false;
}
