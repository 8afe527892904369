#include "engine/svc/svc_game.h"

#include <cstdio>
#include "engine/svc/svc_missing.h"

void play_sound_at(int, int, int) {
    svc_not_built("play_sound_at");
}
void report_bad_frame(int, int) {
    svc_not_built("report_bad_frame");
}

// --- the pathfinder's block --------------------------------------------------------------------------------
bool map_load_error_reported = false;

uint32_t game_frame_count() {
    static bool noted = false;
    if (!noted) {
        noted = true;
        std::fprintf(stderr, "game frame count: not built yet\n");
    }
    return 0;
}
