// The replays' side of the game's table of calls (each entry the routine of the same name) and their places
// on the end of each game frame and on each step of a saved game's writing and reading.
#include "engine/game/game_replay_calls.h"

#include "engine/game/game_events.h"
#include "engine/game/saved_game_events.h"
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
    .load_replay          = load_replay,
    .last_replay_refusal  = last_replay_refusal,
    .free_replay_map_data = free_replay_map_data,
    .apply_replay_slots   = apply_replay_slots,
    .apply_replay_colours = apply_replay_colours,
    .decide_own_replay    = decide_own_replay,
    .save_game_replay     = save_game_replay,
    .reset_replay_checks  = reset_replay_checks,
    .check_loaded_state   = check_loaded_state,
    .replay_seek_running  = replay_seek_running,
    .seek_picture_due     = seek_picture_due,
    .replay_display_step  = replay_display_step,
    .observe_apply_speed  = observe_apply_speed,
};

namespace {

// The finished-frame event carries a stage, and a listener hears it whatever that stage is, so
// each one filters for itself. The state check answers to checked, while the four listeners below
// wait for recorded. Moving a call to the other stage changes which point of the frame's end it
// sees.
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
// A step that fails leaves the sections' own reason for the game's refusal.
void refuse_unless(bool done) {
    // Writes on failure alone: a step that succeeds does not clear a refusal set by an earlier
    // one, and a second failure replaces the first one's reason. The error text is fetched at
    // once, before another section call can change it.
    if (!done) {
        saved_sections_refusal = {true, own_sections_error()};
    }
}
// One listener serves writing, reading and giving up, chosen by stage. Steps that can fail go
// through refuse_unless, since the listener returns nothing and the outcome has to travel through
// saved_sections_refusal. A stage without a case here is passed over.
void take_saved_game_step(const SavedGameStep& step, void*) {
    using Stage = SavedGameStep::Stage;
    switch (step.stage) {
        case Stage::saving:
            // The state is captured at the saving stage, apart from the two stages that write
            // sections to step.file.
            capture_own_state_record();
            break;
        case Stage::game_block_written:
            refuse_unless(write_own_pre_sections(step.file));
            break;
        case Stage::view_written:
            refuse_unless(write_own_state_section(step.file));
            break;
        case Stage::saved:
            note_game_saved();
            break;
        case Stage::game_block_checked:
            refuse_unless(read_own_pre_sections(step.file, &saved_sections_found.own_sections));
            break;
        case Stage::header_read:
            // Applying has its own stage, apart from the reading at game_block_checked, and
            // reports no failure, so it cannot set a refusal.
            apply_own_pre_sections();
            break;
        case Stage::view_read:
            refuse_unless(read_own_state_section(step.file));
            break;
        case Stage::units_restored:
            refuse_unless(apply_saved_lists());
            break;
        case Stage::looks_rebuilt:
            apply_saved_colours();
            break;
        case Stage::opening_refused:
            forget_own_sections();
            break;
        case Stage::restore_abandoned:
            // An abandoned restore undoes more than a refused opening: besides forgetting the
            // sections it clears the options they set.
            forget_own_sections();
            clear_own_section_options();
            break;
    }
}
// The comma expression registers the listener while the program's static objects are initialised
// and then yields true. The constant exists for that side effect and its value is not read.
[[maybe_unused]] const bool kSavedGameStepsHeard =
    (saved_game_step.listen(SavedGameStepPlace::replays, take_saved_game_step), true);
// Each listener names its own place, so the place and not the line order here identifies it. The
// five calls run left to right.
[[maybe_unused]] const bool kFrameEndsHeard =
    (game_frame_finished.listen(GameFrameFinishedPlace::replay_checks, check_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::observe, observe_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::snapprobe, probe_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::snaptest, test_finished_frame),
     game_frame_finished.listen(GameFrameFinishedPlace::seek_snapshots, seek_snapshots_of_frame), true);

}  // namespace
