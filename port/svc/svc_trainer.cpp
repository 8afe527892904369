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

// NOT_BUILT(30): the trainer's layer: no session runs, so it shows, draws and takes nothing.
bool layer_trainer_active() {
    return false;
}
// NOT_BUILT(30)
void layer_trainer_view(float, float, float*, float*, float*, float*) {}
// NOT_BUILT(30)
bool layer_trainer_draw(uint32_t, uint32_t, float, float, float, float) {
    return false;
}
// NOT_BUILT(30)
bool layer_trainer_message(uint32_t, uint64_t, int64_t) {
    return false;
}
// NOT_BUILT(30)
bool layer_trainer_key(uint32_t, bool, bool) {
    return false;
}
// NOT_BUILT(30)
bool layer_trainer_pointer(float, float) {
    return false;
}
