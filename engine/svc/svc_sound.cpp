// Video is not built yet: no cinematic starts, and cinematics say plainly that they cannot play.
#include "svc/svc_sound.h"

#include <string>

#include "svc/svc_missing.h"

void load_cpu_throttle() {
    svc_not_built("the CPU-throttle setting");
}

void play_cinematic(int cinematic) {
    (void)cinematic;
    svc_not_built("cinematics");
}

void video_options_load() {
    svc_not_built("video_options_load");
}

void stop_cinematic() {}
bool cpu_throttle_on() {
    return false;
}
