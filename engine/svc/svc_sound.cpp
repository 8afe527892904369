// Sound and video are not built yet: nothing is ever started, and a cinematic says plainly that it cannot
// play.
#include "svc/svc_sound.h"

#include <string>

#include "svc/svc_missing.h"

void stop_sound_device() {}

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
bool load_sfxdata() {
    svc_not_built("load_sfxdata");
    return false;
}
void free_sfxdata(uint8_t) {}
bool sound_init(void*) {
    svc_not_built("sound_init");
    return false;
}

void stop_cinematic() {}
void poll_sound_streams() {}
bool cpu_throttle_on() {
    return false;
}
