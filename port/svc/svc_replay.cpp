#include "port/svc/svc_replay.h"

#include "engine/svc/svc_missing.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Rewind snapshots are not built yet: no block is tracked, so nothing is copied into a snapshot. These hooks
// run on every allocation, so they stay silent, except for the one switch a person sets on purpose.

void snapprobe_track_block(void* block, uint64_t size, const char* tag, int32_t line) {
    (void)block;
    (void)size;
    (void)tag;
    (void)line;
    // The switch is read once: this runs on every allocation, and a lookup in the environment each time
    // costs a measurable share of allocation-heavy work.
    static const bool        probe_asked = std::getenv("VANTRELL_SNAPPROBE") != nullptr;
    static std::atomic<bool> told{false};
    if (probe_asked && !told.exchange(true)) {
        std::fputs("vantrell: the snapshot probe is not built yet; VANTRELL_SNAPPROBE is ignored\n",
                   stderr);  // NOT_BUILT(16)
    }
}

void snapprobe_untrack_block(void* block) {
    (void)block;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
void observe_game_ended() {}

void reset_replay_seek() {}

bool replay_is_paused() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(16), "the replay player (its pause state)");
    return false;
}

bool start_replay_to_watch() {
    return false;
}
