// Sound and video are not built yet: nothing is ever started, and a cinematic says plainly that it cannot
// play.
#include "engine/svc/svc_sound.h"

#include <string>

#include "port/svc/svc_not_built.h"

void stop_sound_device() {}

void load_cpu_throttle() {
    report_not_built("the CPU-throttle setting");
}

void play_cinematic(int cinematic) {
    (void)cinematic;
    report_not_built("cinematics");
}
