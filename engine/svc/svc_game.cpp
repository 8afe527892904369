#include "engine/svc/svc_game.h"

#include "engine/svc/svc_missing.h"

void play_sound_at(int, int, int) {
    svc_not_built("play_sound_at");
}
void report_bad_frame(int, int) {
    svc_not_built("report_bad_frame");
}
