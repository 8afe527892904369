// The replays' side of the game's table of calls (each entry the routine of the same name) and their places
// on the end of each game frame.
#include "engine/game/game_replay_calls.h"

#include "engine/game/game_events.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_replay_extension.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_replay_speed.h"
#include "port/replay/port_saved_sections.h"
#include "port/replay/port_snapprobe.h"
#include "port/replay/port_snaptest.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameReplayCalls game_replay_calls = {
    .load_replay               = load_replay,
    .last_replay_refusal       = last_replay_refusal,
    .free_replay_map_data      = free_replay_map_data,
    .apply_replay_slots        = apply_replay_slots,
    .apply_replay_colours      = apply_replay_colours,
    .decide_own_replay         = decide_own_replay,
    .save_game_replay          = save_game_replay,
    .reset_replay_checks       = reset_replay_checks,
    .check_loaded_state        = check_loaded_state,
    .note_game_saved           = note_game_saved,
    .replay_seek_running       = replay_seek_running,
    .seek_picture_due          = seek_picture_due,
    .replay_display_step       = replay_display_step,
    .observe_apply_speed       = observe_apply_speed,
    .capture_own_state_record  = capture_own_state_record,
    .write_own_pre_sections    = write_own_pre_sections,
    .write_own_state_section   = write_own_state_section,
    .read_own_pre_sections     = read_own_pre_sections,
    .apply_own_pre_sections    = apply_own_pre_sections,
    .read_own_state_section    = read_own_state_section,
    .apply_saved_lists         = apply_saved_lists,
    .apply_saved_colours       = apply_saved_colours,
    .forget_own_sections       = forget_own_sections,
    .clear_own_section_options = clear_own_section_options,
    .own_sections_error        = own_sections_error,
};

namespace {

void check_frame(const GameFrameFinished& frame, void*) {
    if (frame.stage == GameFrameFinished::Stage::checked) {
        replay_check_frame();
    }
}
void observe_finished_frame(const GameFrameFinished& frame, void*) {
    if (frame.stage == GameFrameFinished::Stage::recorded) {
        observe_frame();
    }
}
void probe_finished_frame(const GameFrameFinished& frame, void*) {
    if (frame.stage == GameFrameFinished::Stage::recorded) {
        snapprobe_frame();
    }
}
void test_finished_frame(const GameFrameFinished& frame, void*) {
    if (frame.stage == GameFrameFinished::Stage::recorded) {
        snaptest_frame();
    }
}
void seek_snapshots_of_frame(const GameFrameFinished& frame, void*) {
    if (frame.stage == GameFrameFinished::Stage::recorded) {
        take_replay_seek_snapshots();
    }
}
[[maybe_unused]] const bool kFrameEndsHeard =
    (game_frame_finished.listen(GameFrameFinishedPlace::replay_checks, check_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::observe, observe_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::snapprobe, probe_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::snaptest, test_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::seek_snapshots, seek_snapshots_of_frame), true);

}  // namespace
