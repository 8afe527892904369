// The video options are not built yet.
#include "svc/svc_sound.h"

#include <string>

#include "svc/svc_missing.h"

void video_options_load() {
    svc_not_built("video_options_load");
}
