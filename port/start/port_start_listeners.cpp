// The start's listeners to the events of the folders below it: the recording run, the HUD's action count,
// the observation interface's frame hook, and the countdown before a skirmish with the sound and the HUD that
// hear it.
#include "port/start/port_start_listeners.h"

#include "engine/game/game_events.h"
#include "engine/net/net_events.h"
#include "engine/sound/snd.h"
#include "port/front/port_intro.h"
#include "port/front/port_intro_events.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_replay_events.h"
#include "port/start/port_layers.h"
#include "port/start/port_observe.h"
#include "port/start/port_record_run.h"

namespace {

// The recording run hears each frame the game finished and each pass of its loop.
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

// The observation interface's frame hook hears each frame whose state checks ran.
void observe_checked_frame(const ReplayFrameChecked&, void*) {
    call_observe_frame_hook();
}

// The countdown arms once per game as its run begins and holds the game while it counts; the sound plays its
// ticks and the HUD takes the game's start from its first second.
void arm_countdown(const GameRunBeginning&, void*) {
    intro_arm();
}
void hold_for_countdown(const GameLoopPassPumped&, void*) {
    game_hold_record.held = intro_frame();
}
void sound_countdown_tick(const CountdownTicked& tick, void*) {
    play_ui_sfx(tick.sound);
}
void start_hud_game(const CountdownPastItsFirstSecond&, void*) {
    record_hud_game_start();
}

}  // namespace

void place_start_listeners() {
    game_frame_finished.listen(GameFrameFinishedPlace::record_run, record_finished_frame);
    game_loop_pass_began.listen(GameLoopPassBeganPlace::record_run, record_loop_pass);
    command_queued.listen(CommandQueuedPlace::action_count, count_queued_command);
    replay_frame_checked.listen(ReplayFrameCheckedPlace::observe, observe_checked_frame);
    game_run_beginning.listen(GameRunBeginningPlace::intro, arm_countdown);
    game_loop_pass_pumped.listen(GameLoopPassPumpedPlace::intro, hold_for_countdown);
    countdown_ticked.listen(CountdownTickedPlace::sound, sound_countdown_tick);
    countdown_past_its_first_second.listen(CountdownPastItsFirstSecondPlace::hud, start_hud_game);
}
