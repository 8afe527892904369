// The video options and the CPU throttle are not built yet.
#include "svc/svc_sound.h"

#include <string>

#include "svc/svc_missing.h"

void load_cpu_throttle() {
    svc_not_built("the CPU-throttle setting");
}

void video_options_load() {
    svc_not_built("video_options_load");
}

bool cpu_throttle_on() {
    return false;
}
