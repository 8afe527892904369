#include "game/game_loop.h"

#include <cstdio>
#include <iterator>

#include "ai/AiLevel.h"
#include "ai/SAI_Banker.h"
#include "base/game_random.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/state_regions.h"
#include "base/step_times.h"
#include "game/apply_mutators.h"
#include "game/colour_cycling_option.h"
#include "game/game_clock.h"
#include "game/game_events.h"
#include "game/game_replay_events.h"
#include "game/game_rich_bases.h"
#include "game/game_screen_calls.h"
#include "game/game_setup.h"
#include "game/game_view_calls.h"
#include "game/pause.h"
#include "game/readout_play.h"
#include "game/saveload.h"
#include "game/script_effects.h"
#include "game/script_frame.h"
#include "game/victory.h"
#include "map/CreepRecede.h"
#include "map/Gamemap.h"
#include "map/los.h"
#include "map/scroll.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "net/NetTurns.h"
#include "net/TurnBuffer.h"
#include "net/net_lan_provider.h"
#include "net/net_record.h"
#include "net/replay_header.h"
#include "platform/clock.h"
#include "port/base/port_rules.h"
#include "port/svc/svc_control.h"
#include "sound/snd_music.h"
#include "units/combat/Bullets.h"
#include "units/mods/UnitStatuses.h"
#include "units/orders/CUnitStep.h"

uint16_t next_game_state    = 4;
int32_t  next_frame_due     = 0;
int32_t  turn_frames_left   = 1;
bool     waiting_for_turn   = false;
int32_t  turn_wait_started  = 0;
int32_t  frames_per_pass    = 1;
int32_t  frame_stop_reason  = 0;
int32_t  frames_last_pass   = 0;
int32_t  periodic_countdown = 1;
bool     periodic_frame     = false;
int32_t  game_speed         = 4;

int32_t frame_time_ms[kGameSpeeds] = {kClassicFrameTimeMs[0], kClassicFrameTimeMs[1], kClassicFrameTimeMs[2],
                                      kClassicFrameTimeMs[3], kClassicFrameTimeMs[4], kClassicFrameTimeMs[5],
                                      kClassicFrameTimeMs[6]};
int32_t lag_limit_ms[kGameSpeeds]  = {501, 333, 249, 201, 168, 144, 126};
int32_t frames_per_turn[kGameSpeeds] = {1, 1, 1, 1, 1, 1, 1};

namespace {

// The scroll step runs once more than this many milliseconds have passed.
constexpr uint32_t kScrollTickMs = 10;

bool always() {
    return true;
}

bool never() {
    return false;
}

void no_pass() {}

int speed_index() {
    return game_speed >= 0 && game_speed < kGameSpeeds ? game_speed : kGameSpeeds - 1;
}

// The replay viewer's pace: its speed and factor. They time only when the frames fall due; the game's own
// frame times (the triggers' timers, the frames of a turn) stay those the recorded game ran with, so a
// replay watched at any pace runs its triggers exactly as the game did.
int32_t replay_pace_speed  = -1;  // -1: the replay keeps the game's own pace
int32_t replay_pace_factor = 1;

// The milliseconds between two frames' due times: the game's frame time, or the viewer's pace in a replay.
int32_t pace_ms() {
    if (!replay_playing || replay_pace_speed < 0) {
        return frame_time_ms[speed_index()];
    }
    const int32_t base = frame_time_ms[replay_pace_speed];
    return replay_pace_speed > 0 ? base / replay_pace_factor : base * replay_pace_factor;
}

// The speed the custom game screen chose for the single-player game it set up, taken by that game's start;
// -1: none (the game starts at the classic single-player speed).
int32_t custom_game_speed = -1;

// Set while run_headless_frames runs its counted frames: a forward run then keeps to the count.
bool counted_run = false;
// A pass of a replay's forward run ends after this long, so that the window takes its input and shows a
// picture now and then.
constexpr int32_t kSeekPassMs = 50;

// The tick of the last colour-cycling step: the palette moves at most once every 10 ms, however often the
// loop passes.
int32_t last_colour_cycle_ms = 0;

// The clock wraps after 49 days, and its int32 reading turns negative after 24: a due time and a reading are
// compared by their difference modulo 2^32, never by signed sums, which would overflow in a long game.
int32_t ms_until(int32_t when, int32_t now) {
    return static_cast<int32_t>(static_cast<uint32_t>(when) - static_cast<uint32_t>(now));
}

int32_t ms_after(int32_t when, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(when) + static_cast<uint32_t>(ms));
}

void run_triggers_for_frame() {
    const bool was = enable_game_random(true);
    run_triggers(static_cast<uint32_t>(frame_time_ms[speed_index()]));
    enable_game_random(was);
}

}  // namespace

// A stall must neither turn into a burst of frames nor into a long wait.
void apply_lag_correction(int32_t now) {
    if (waiting_for_turn) {
        return;
    }
    const int32_t distance = ms_until(next_frame_due, now);
    if (distance > lag_limit_ms[speed_index()] || distance < -lag_limit_ms[speed_index()]) {
        next_frame_due = now;
    }
}

namespace {

void start_loop_schedule() {
    turn_frames_left = 1;
    waiting_for_turn = false;
    next_frame_due   = game_clock_ms();
}

}  // namespace

bool frame_pacing = true;

bool (*window_active_hook)()  = &always;
bool (*fast_run_hook)()       = &never;
void (*console_pass_hook)()   = &no_pass;
void (*motion_pass_hook)()    = &no_pass;
void (*game_menu_pass_hook)() = &no_pass;

int turn_gate(bool* new_turn) {
    *new_turn = false;
    if (--turn_frames_left != 0) {
        return 1;
    }
    if (!network_turn()) {
        turn_frames_left = 1;
        if (!waiting_for_turn) {
            waiting_for_turn  = true;
            turn_wait_started = game_clock_ms();
        }
        return 0;
    }
    const int speed = speed_index();
    if (waiting_for_turn) {
        const int32_t waited = game_clock_ms() - turn_wait_started;
        if (waited < 100) {
            next_frame_due = ms_after(next_frame_due, pace_ms() / 2);
        } else {
            next_frame_due = game_clock_ms() + pace_ms() * frames_per_turn[speed] / 2;
        }
    }
    waiting_for_turn = false;
    turn_frames_left = frames_per_turn[speed];
    if (multiplayer_game) {
        *new_turn = true;
    }
    return 1;
}

void game_logic_frame() {
    const uint64_t frame_begun = step_time_begin();
    const bool     was         = enable_game_random(true);
    // The creep step: creep whose source is gone recedes a tile at a time (buildings spread their own
    // creep in their unit step).
    creep_recession_tick();
    uint64_t begun = step_time_begin();
    ai_frame_with_levels();
    step_time_end(kStepAi, begun);
    if (periodic_countdown == 0) {
        periodic_countdown = 100;
    }
    periodic_frame = periodic_countdown-- == 1;
    if (periodic_frame) {
        // The vision frame: the remembered terrain is taken from what is seen before the visible bits go
        // back to fog; the unit step below then applies every unit's sight again, so a tile that no unit
        // sees any more falls back into fog.
        begun = step_time_begin();
        refresh_fog_tiles();
        refresh_reveal_flags();
        // The computers that see the whole map see it again after every refresh.
        apply_vision_cheat();
        // The mutators' fog stays lifted over what the refresh has just laid.
        apply_fog_mutator();
        // The scripts' timed reveals clear the fog the engine has just laid.
        scripts_apply_reveals();
        step_time_end(kStepVision, begun);
    }
    unit_step_state.vision_frame = periodic_frame;
    begun                        = step_time_begin();
    step_units();
    step_time_end(kStepUnits, begun);
    unit_step_state.vision_frame = false;
    begun                        = step_time_begin();
    step_bullets();
    step_time_end(kStepBullets, begun);
    step_flingies();
    step_thingies();
    // The mod's scripts see the frame after everything in it has stepped, and only in a game by its rules.
    if (mod_rules_on != 0) {
        statuses_frame();
        scripts_frame();
        // The readout watches the shown unit after the frame's statuses and scripts: presentation only.
        readout_frame();
    }
    periodic_frame = false;
    enable_game_random(was);
    step_time_end(kStepFrame, frame_begun);
    step_frame_timed();
}

// The console rebuilds what its dirty flags ask for once per pass, not per logic frame.
void refresh_game_visuals() {
    game_pass_refreshing.raise({GamePassRefreshing::Stage::lines_and_cursor});
    console_pass_hook();
    game_pass_refreshing.raise({GamePassRefreshing::Stage::panel});
    if ((window_active_hook() || keeps_running_unfocused()) && colour_cycling_option && !game_paused) {
        const int32_t now = game_clock_ms();
        // Unsigned: a clock that starts again lower (a new game's) steps at once instead of waiting for it.
        if (static_cast<uint32_t>(now - last_colour_cycle_ms) > 9) {
            last_colour_cycle_ms = now;
            // With a frame-rate limit the palette's change waits for the pacer's present.
            colour_cycle_due.raise({game_clock_record.frame_rate_limit != 0});
        }
    }
}

void request_vision_frame() {
    periodic_countdown = 1;
}

bool step_game_frames(bool stop_after_replay_commands) {
    (void)stop_after_replay_commands;
    const int32_t pass_start = static_cast<int32_t>(game_clock_ms());
    const int32_t deadline   = ms_after(pass_start, kCatchUpDeadlineMs * game_clock_record.speed_factor);
    frame_stop_reason        = kStopRanAll;
    show_rich_announcement();
    int  count   = 0;
    bool ran_any = false;
    for (int n = 0; n < frames_per_pass || (replay_seek_running() && !counted_run); ++n) {
        // A replay's forward run plays its frames back to back, also while the replay is paused.
        const bool seeking = replay_seek_running();
        // A watched room match plays no frame that its feed has not brought far enough.
        if (replay_playing && !seeking) {
            replay_frame_due.raise({frame_counter});
            if (replay_feed_hold.held) {
                frame_stop_reason = kStopReplayHold;
                break;
            }
        }
        if (replay_playing && (!replay_playback_paused() || seeking)) {
            play_replay_frame();
        }
        bool new_turn = false;
        if (turn_gate(&new_turn) == 0) {
            frame_stop_reason = kStopWaitingTurn;
            break;
        }
        if (!game_running) {
            frame_stop_reason = kStopNotRunning;
            break;
        }
        if (window_active_hook() || multiplayer_game) {
            // A replay's own pause holds its frames as the game's pause does.
            const bool held = game_paused || (replay_playing && replay_playback_paused() && !seeking);
            if (!held) {
                ++frame_counter;
                game_logic_frame();
                logic_frame_ran.raise({frame_counter});
                ++count;
                ran_any = true;
            }
            run_triggers_for_frame();
            if (!held) {
                game_frame_finished.raise({frame_counter, GameFrameFinished::Stage::checked});
                lan_frame_hook(frame_counter);
                game_frame_finished.raise({frame_counter, GameFrameFinished::Stage::recorded});
            }
        }
        next_frame_due    = ms_after(next_frame_due, pace_ms());
        const int32_t now = game_clock_ms();
        // A watch catching up runs its frames back to back, whatever the clock says is due.
        const bool catching_up = replay_playing && replay_feed_hold.catching_up && game_running;
        if (catching_up) {
            next_frame_due = now;
        }
        if (ms_until(now, next_frame_due) < 0 && !replay_seek_running() && !catching_up) {
            frame_stop_reason = kStopNotDue;
            break;
        }
        if (ms_until(deadline, now) < 0 ||
            (seeking && !counted_run && ms_until(ms_after(pass_start, kSeekPassMs), now) < 0)) {
            frame_stop_reason = kStopDeadline;
            break;
        }
        if (new_turn) {
            frame_stop_reason = kStopNewTurn;
            break;
        }
    }
    frames_last_pass = count;
    if (replay_playing) {
        raise_game_replay_step(GameReplayStep::Stage::replay_frames_stepped);
    }
    return ran_any;
}

void run_first_frames() {
    // A game just restored from a save leaves its two logic frames out: the state it goes on from is the
    // saved one, so it continues exactly as the game that was saved would have.
    const bool restored = is_restoring_saved_game();
    for (int n = 0; n < 2; ++n) {
        if (!restored) {
            game_logic_frame();
        }
        refresh_game_visuals();
    }
}

void game_loop_pass(uint32_t* scroll_tick) {
    game_loop_pass_began.raise({});
    // The player's keys, clicks and the window's own messages reach the game's input handlers here,
    // once per pass; an inactive window may rest in the pump.
    window_messages_awaited.raise({.rest_while_inactive = true});
    // A game held for its countdown runs no frame and does not scroll; its picture is still drawn and
    // shown, and the window's messages still pumped.
    game_loop_pass_pumped.raise({});
    const bool    held = game_hold_record.held;
    const int32_t now  = game_clock_ms();
    if (held) {
        // The schedule starts from the release, and a held pass rests as long as a frame would.
        next_frame_due = ms_after(now, pace_ms());
        *scroll_tick   = static_cast<uint32_t>(now);
    }
    apply_lag_correction(now);
    // The view scrolls (keys, edges, drag, animation) on its own clock, not once per logic frame: its
    // speed is the same at every game speed.
    if (!held && static_cast<uint32_t>(now) - *scroll_tick > kScrollTickMs) {
        *scroll_tick = static_cast<uint32_t>(now);
        scroll_step();
    }
    // Chat and whispers are no turns: they are taken every pass, not only at a turn's boundary.
    network_messages_pass();
    bool ran = false;
    // Catching up with a watched match, the frames run at once and nothing is drawn until it is near.
    const bool catching_up = replay_playing && replay_feed_hold.catching_up && game_running;
    if (!held &&
        (ms_until(now, next_frame_due) >= 0 || fast_run_hook() || replay_seek_running() || catching_up)) {
        ran = step_game_frames(false);
    }
    // The view's step (a pending width, the camera) comes before the console's and the menus' pass. While
    // the watch catches up nothing is drawn, so the view, the console and the motion clock, which only
    // show, rest until the first pass that draws; it takes up whatever changed meanwhile.
    if (!catching_up) {
        shown_pass_began.raise({});
        refresh_game_visuals();
    }
    game_menu_pass_hook();
    if (!catching_up) {
        motion_pass_hook();
    }
    // The screen is drawn and shown at the frame-rate limit's cadence, not once per pass; a replay's
    // forward run shows a picture now and then only.
    const bool drew = !catching_up && (!replay_seek_running() || seek_picture_due()) &&
                      game_screen_calls.redraw_game_screen();
    if (!ran && !drew && !fast_run_hook() && game_running && !catching_up) {
        const int32_t rest = ms_until(next_frame_due, static_cast<int32_t>(game_clock_ms()));
        if (rest > 0 && frame_pacing) {
            game_view_calls.rest_until_next_frame(rest);
        } else if (rest > 0) {
            loop_rest_skipped.raise({static_cast<uint32_t>(rest)});
        }
    }
}

void game_loop() {
    start_loop_schedule();
    uint32_t scroll_tick = static_cast<uint32_t>(game_clock_ms());
    while (game_running) {
        game_loop_pass(&scroll_tick);
    }
}

int run_headless_frames(int frames) {
    start_loop_schedule();
    int run = 0;
    while (game_running && run < frames) {
        apply_lag_correction(game_clock_ms());
        const int32_t keep = frames_per_pass;
        frames_per_pass    = frames - run < keep ? frames - run : keep;
        // The count asked for holds during a replay's forward run too.
        counted_run = true;
        step_game_frames(false);
        counted_run     = false;
        frames_per_pass = keep;
        run += frames_last_pass;
        // A turn that is not in yet stops the run; it is asked for again by the turn gate, never here, so
        // that each turn is taken at its own turn boundary on every copy.
        if (frame_stop_reason == kStopWaitingTurn) {
            break;
        }
        // A watched match's playback held at its feed's newest frames runs on only once more has come.
        if (frame_stop_reason == kStopReplayHold) {
            break;
        }
        // A held game (its pause, a replay's paused playback) runs no frame however long it is asked.
        if (frames_last_pass == 0 && (game_paused || (replay_playing && replay_playback_paused()))) {
            break;
        }
    }
    return run;
}

void begin_game_run() {
    // A game held for its countdown is armed now, while a restored game still says it is one; through the
    // wait for every player's first turn below it stays black, and the countdown starts at the loop's first
    // pass.
    game_run_beginning.raise({});
    // Every game starts unpaused; a pause left over is no pause of this game's clock.
    resume_game(false);
    // A restored game goes on in the 100-frame block where it was saved.
    if (!is_restoring_saved_game()) {
        periodic_countdown = 1;
    }
    // The game's music is its console look's (the menus' music faded out as the game was set up).
    play_music_track(game_music_track());
    game_running = true;
    run_first_frames();
    // A game restored from a save that kept its state hash proves here that it is the game saved.
    if (is_restoring_saved_game()) {
        raise_game_replay_step(GameReplayStep::Stage::restored_frames_ran);
    }
    // The cursor that fits the pointer shows from the first frame; a game started without the menus would
    // otherwise keep the hidden cursor the loading left; the game's palette, the tileset's, fades in.
    game_run_advanced.raise({GameRunAdvanced::Stage::first_frames_ran});
    // A restored game counts as restoring through its first frames only.
    clear_restoring_flag();
    game_speed = multiplayer_game ? game_settings.speed : 4;
    // A replay starts at the game's own pace until its viewer asks for another.
    reset_replay_pace();
    // A watched computer game takes the speed its viewer chose, and shows the whole map.
    raise_game_replay_step(GameReplayStep::Stage::run_begun);
    set_game_started();
    // A single-player custom game runs at the speed its screen chose. It changes as the game's speed keys
    // change it, by a command in the game's first turn: its replay, which starts at the single-player speed
    // as every replay of such a game does, changes with it at the same frame.
    const int32_t chosen = custom_game_speed;
    custom_game_speed    = -1;
    if (!multiplayer_game && !replay_playing && chosen >= 0 && chosen < kGameSpeeds && chosen != game_speed) {
        send_cmd_game_speed(chosen);
    }
    while (game_running && !network_turn()) {
    }
}

int16_t run_game() {
    begin_game_run();
    game_loop();
    game_run_advanced.raise({GameRunAdvanced::Stage::loop_ended});
    game_run_advanced.raise({GameRunAdvanced::Stage::stopped});
    return static_cast<int16_t>(next_game_state);
}

void stop_game_loop(int next_state) {
    if (!replay_playing) {
        set_replay_frame_count(frame_counter);
        record_game_end(frame_counter);
    }
    game_running    = false;
    next_game_state = static_cast<uint16_t>(next_state);
}

void compute_frames_per_turn() {
    for (int speed = 0; speed < kGameSpeeds; ++speed) {
        int32_t frames = 1;
        if (multiplayer_game && frame_time_ms[speed] > 0) {
            frames = 1000 / (provider_turn_rate * frame_time_ms[speed]);
        }
        frames_per_turn[speed] = frames == 0 ? 1 : frames;
    }
}

void set_replay_game_speed(uint32_t speed, uint32_t multiplier, bool paused) {
    if (!replay_playing || speed >= static_cast<uint32_t>(kGameSpeeds) || multiplier == 0 ||
        multiplier > kReplayPaceFactorMax) {
        return;
    }
    replay_pace_speed  = static_cast<int32_t>(speed);
    replay_pace_factor = static_cast<int32_t>(multiplier);
    // A fast pace catches up in steps of ten frames; the frames stay one by one otherwise (and at the
    // slowest speed, whose factor slows it down).
    frames_per_pass = speed > 0 && multiplier >= 8 ? 10 : 1;
    set_replay_paused(paused);
    // The replay's controls show the new pace.
    play_shown_changed.raise({.cause = PlayShownChanged::Cause::replay_pace});
}

void set_custom_game_speed(int32_t speed) {
    custom_game_speed = speed >= 0 && speed < kGameSpeeds ? speed : -1;
}

void reset_replay_pace() {
    replay_pace_speed  = -1;
    replay_pace_factor = 1;
    // An earlier replay's fast pace ran ten frames a pass: this game's frames go one by one again.
    frames_per_pass = 1;
}

int32_t replay_pace_ms() {
    return pace_ms();
}

int32_t replay_pace_speed_now() {
    return replay_pace_speed < 0 ? speed_index() : replay_pace_speed;
}

int32_t game_speed_factor() {
    return replay_pace_factor;
}

void set_frame_times(const int32_t* times) {
    for (int speed = 0; speed < kGameSpeeds; ++speed) {
        frame_time_ms[speed] = times[speed];
    }
    compute_frames_per_turn();
}

bool frame_pending_turn() {
    return game_running;
}

bool game_in_progress() {
    return game_running;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&periodic_countdown, sizeof periodic_countdown);

}  // namespace
