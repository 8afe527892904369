/*
 * Flips the shared game_paused flag and times a pause between two readings of dialog_ticks, so a
 * resume depends on what the matching pause stored.
 */
#include "game/pause.h"

#include "base/local_player.h"
#include "base/ui_clock.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/selection_box.h"
#include "net/net_record.h"
#include "net/net_slots.h"
#include "units/core/CUnitSelect.h"

uint32_t paused_seconds_left_out = 0;

namespace {

uint32_t pause_started         = 0;
bool     replay_paused_already = false;

}  // namespace

bool is_game_paused() {
    return game_paused;
}

bool is_game_paused_single() {
    return game_paused && !multiplayer_game;
}

void pause_game() {
    if (game_paused) {
        return;
    }
    game_paused = true;
    erase_selection_box();
    pause_started = dialog_ticks();
    if (replay_playing) {
        // Read before the playback is paused, or a replay already stopped would start running on
        // resume.
        replay_paused_already = replay_playback_paused();
        set_replay_paused(true);
    }
}

void resume_game(bool exclude) {
    if (!game_paused) {
        return;
    }
    if (exclude) {
        // Each pause is rounded down by itself: 2,900 ticks add 2.
        paused_seconds_left_out += (dialog_ticks() - pause_started) / 1000;
    }
    game_paused = false;
    if (replay_playing && !replay_paused_already) {
        set_replay_paused(false);
    }
}
