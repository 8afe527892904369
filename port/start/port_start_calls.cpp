// The start's side of port/base/port_start_calls.h: its own routines, for the folders below it.
#include "port/base/port_start_calls.h"

#include "engine/game/game_events.h"
#include "engine/net/net_events.h"
#include "port/replay/port_replay_events.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_layers.h"
#include "port/start/port_observe.h"
#include "port/start/port_record_run.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_survey.h"
#include "port/start/port_system_facts.h"

constinit const StartCalls start_calls = {
    .launch_options          = launch_setup_options,
    .maps_folders            = maps_folders,
    .maps_folder_count       = maps_folder_count,
    .maps_folder_path        = maps_folder_path,
    .make_maps_relative_path = make_maps_relative_path,
    .find_maps_file          = find_maps_file,
    .startup_in_progress     = startup_in_progress,
};

namespace {

// The recording run hears each frame the game finished and each pass of its loop; placed here, with the
// start's table, so that every program and test that runs the game loop has them.
void record_finished_frame(const GameFrameFinished& finished, void*) {
    if (finished.stage == GameFrameFinished::Stage::recorded) {
        record_run_frame();
    }
}
void record_loop_pass(const GameLoopPassBegan&, void*) {
    record_run_pass();
}
// The HUD's action count hears each command the local player queues.
void count_queued_command(const CommandQueued& queued, void*) {
    record_apm_action(queued.command, queued.size);
}
[[maybe_unused]] const bool kActionCountListenerPlaced =
    (command_queued.listen(CommandQueuedPlace::action_count, count_queued_command), true);

// The observation interface's frame hook hears each frame whose state checks ran.
void observe_checked_frame(const ReplayFrameChecked&, void*) {
    call_observe_frame_hook();
}
[[maybe_unused]] const bool kObserveListenerPlaced =
    (replay_frame_checked.listen(ReplayFrameCheckedPlace::observe, observe_checked_frame), true);

[[maybe_unused]] const bool kRecordRunListenersPlaced =
    (game_frame_finished.listen(GameFrameFinishedPlace::record_run, record_finished_frame),
     game_loop_pass_began.listen(GameLoopPassBeganPlace::record_run, record_loop_pass), true);

}  // namespace
