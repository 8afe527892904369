// The engine's initialisation is not built yet. Without its data the engine cannot go on, so its entry ends
// the program with a plain error.
#include "engine/init.h"

#include "engine/error.h"
#include "port/svc/svc_not_built.h"

void engine_init() {
    report_not_built("the engine's initialisation (archives, data version, fonts)");
    fatal_errorf("the engine's initialisation (archives, data version, fonts) is not built yet");
}

void load_language_library() {
    report_not_built("the language library");
}

void start_video_and_sound() {
    report_not_built("video and sound");
}
