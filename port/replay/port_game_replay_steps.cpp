// The replays' places on the steps of a game's replay, on the end of each game frame and on each step of a
// saved game's writing and reading.
#include "port/replay/port_game_replay_steps.h"
#include "engine/game/game_events.h"
#include "engine/game/game_replay_events.h"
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

namespace {

void check_frame(const GameFrameFinished& frame, void*) {
    // The check belongs to the checked stage and the four listeners after it to recorded, so one
    // finished frame can reach this file's functions at two separate points.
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
// Turns each stage of a game's replay into one call on the replay code. The stages mostly hand
// over no result; replay_named is the exception and answers through replay_read. A stage without a
// case is ignored.
void take_game_replay_step(const GameReplayStep& step, void*) {
    using Stage = GameReplayStep::Stage;
    switch (step.stage) {
        case Stage::replay_named:
            // load_replay reports success as a nonzero number, which becomes the flag the raiser
            // of the event can read once the listener returns.
            replay_read.read    = load_replay(step.path, step.needs_expansion) != 0;
            // The refusal is asked for straight after the load, while it still speaks of this
            // file. A successful load stores an empty string, so the reason of an earlier failed
            // load does not linger beside a true flag.
            replay_read.refusal = replay_read.read ? std::string() : last_replay_refusal();
            break;
        case Stage::replay_map_done:
            free_replay_map_data();
            break;
        case Stage::slots_copied:
            apply_replay_slots();
            break;
        case Stage::map_colours_placed:
            apply_replay_colours();
            break;
        case Stage::game_set_up:
            reset_replay_checks();
            break;
        case Stage::restored_frames_ran:
            check_loaded_state();
            break;
        case Stage::replay_frames_stepped:
            replay_display_step();
            break;
        case Stage::run_begun:
            observe_apply_speed();
            break;
        case Stage::game_ended:
            // Deciding about the game's own replay and saving it are two stages: game_ended only
            // decides, and the file is saved when own_replay_due is raised.
            decide_own_replay();
            break;
        case Stage::own_replay_due:
            save_game_replay();
            break;
        case Stage::seek_outlived:
            end_replay_seek();
            break;
    }
}
// A step that fails leaves the sections' own reason for the game's refusal.
void refuse_unless(bool done) {
    // A success leaves saved_sections_refusal as it was. If two steps of one save both fail, the
    // later reason is the one that remains.
    if (!done) {
        saved_sections_refusal = {true, own_sections_error()};
    }
}
// The three write stages and the four read stages meet here, and order matters between them: the
// capture at saving comes from a separate call than the writes, and sections are read from
// step.file before the matching apply calls can use them.
void take_saved_game_step(const SavedGameStep& step, void*) {
    using Stage = SavedGameStep::Stage;
    switch (step.stage) {
        case Stage::saving:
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
            // The reader also gets the address of saved_sections_found.own_sections, which lives
            // outside this listener and outlasts the step.
            refuse_unless(read_own_pre_sections(step.file, &saved_sections_found.own_sections));
            break;
        case Stage::header_read:
            apply_own_pre_sections();
            break;
        case Stage::view_read:
            refuse_unless(read_own_state_section(step.file));
            break;
        case Stage::units_restored:
            // Applying the lists can fail like a read, so its result goes through refuse_unless;
            // the colours at looks_rebuilt report nothing.
            refuse_unless(apply_saved_lists());
            break;
        case Stage::looks_rebuilt:
            apply_saved_colours();
            break;
        case Stage::opening_refused:
            forget_own_sections();
            break;
        case Stage::restore_abandoned:
            // Both calls are needed here: forgetting the sections is what opening_refused does
            // too, and clearing the options is added for a restore that was given up.
            forget_own_sections();
            clear_own_section_options();
            break;
    }
}
}  // namespace

// Registers seven listeners on three events, each under a named place. Nothing in this file hears
// an event until this has run, so it must come before the first replay is loaded or the first game
// is saved.
void place_replay_listeners() {
    game_replay_step.listen(GameReplayStepPlace::replays, take_game_replay_step);
    saved_game_step.listen(SavedGameStepPlace::replays, take_saved_game_step);
    game_frame_finished.listen(GameFrameFinishedPlace::replay_checks, check_frame);
    game_frame_finished.listen(GameFrameFinishedPlace::observe, observe_finished_frame);
    game_frame_finished.listen(GameFrameFinishedPlace::snapprobe, probe_finished_frame);
    game_frame_finished.listen(GameFrameFinishedPlace::snaptest, test_finished_frame);
    game_frame_finished.listen(GameFrameFinishedPlace::seek_snapshots, seek_snapshots_of_frame);
}
