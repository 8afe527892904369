// Video and music are not built yet: no cinematic starts, and music and cinematics say plainly that they
// cannot play.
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
void music_set_volume(int32_t) {
    svc_not_built("music");
}
void music_stop() {}
void music_fade_out() {}
void replay_music_track() {
    svc_not_built("music");
}

void stop_cinematic() {}
bool cpu_throttle_on() {
    return false;
}
