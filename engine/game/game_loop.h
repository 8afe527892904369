// The run loop of one game: logic frames of a fixed length chosen by the game speed, run as they fall due
// in catch-up steps, each frame of a network game belonging to a lock-step turn.
//
// Everything reads one clock, the game clock, in milliseconds. The program's clock is the system's
// monotonic one; a test or a headless run puts its own in place, so that the whole loop runs without a
// window and with lateness, stalls and fast-forward under its control.
#pragma once

#include <cstdint>

#include "base/frame_counter.h"
#include "base/game_flags.h"

// Stop reasons of a catch-up step (3 is not used).
enum : int32_t {
    kStopRanAll      = 0,
    kStopWaitingTurn = 1,
    kStopReplayHold  = 2,
    kStopNotRunning  = 4,
    kStopNotDue      = 5,
    kStopDeadline    = 6,
    kStopNewTurn     = 7,
};

inline constexpr int kGameSpeeds = 7;
// The classic milliseconds of one logic frame at each game speed, slowest first. frame_time_ms starts from
// these and a map or a network game may change it; what a player reads as a length (a replay's, a match's)
// is counted at these.
inline constexpr int32_t kClassicFrameTimeMs[kGameSpeeds] = {167, 111, 83, 67, 56, 48, 42};
inline constexpr int32_t kCatchUpDeadlineMs               = 2000;

extern uint16_t next_game_state;
extern int32_t  next_frame_due;
extern int32_t  turn_frames_left;
extern bool     waiting_for_turn;
extern int32_t  turn_wait_started;
extern int32_t  frames_per_pass;
extern int32_t  frame_stop_reason;
extern int32_t  frames_last_pass;
extern int32_t  periodic_countdown;
extern bool     periodic_frame;
extern int32_t  game_speed;

extern int32_t frame_time_ms[kGameSpeeds];
extern int32_t lag_limit_ms[kGameSpeeds];
extern int32_t frames_per_turn[kGameSpeeds];

// The game clock (game_clock_ms, set_game_clock) and its fast-forward factor are the game's (game_clock.h),
// which the view's pacing reads too: the catch-up deadline of 2000 real milliseconds is scaled by the factor
// once.

// frame_pacing: while a window shows the game the loop rests until the next frame is due. Without one
// nobody watches, and the rest is skipped: the game clock jumps ahead to the frame instead, so the game
// runs as fast as the machine allows under the same catch-up rules.
extern bool frame_pacing;

// Hooks of the parts the loop asks whether a frame may run; the defaults let a local game run.
extern bool (*window_active_hook)();
extern bool (*fast_run_hook)();
// The console's pass (what a HUD design, a full-screen layer or the HD art changed under it), once per pass
// before the console's own update; filled at start by the console state above this folder.
extern void (*console_pass_hook)();
// The in-game menu's pass (its pending action, a finished save or load, the engine's permissions), once per
// pass after the console's and before the motion clock; filled at start by the menu above this folder.
extern void (*game_menu_pass_hook)();
// The motion clock's tick (the reveal of a game's picture), once per pass after the view's step and before
// the screen is drawn; filled at start by the front end's motion clock above this folder. It shows only: it
// never changes the game.
extern void (*motion_pass_hook)();

// begin_game_run: what run_game does before its loop: the game unpaused, its first frames run, the turn
// layer started and the first turn in. A headless driver calls it and then steps the frames itself.
void    begin_game_run();
int16_t run_game();
void    game_loop();
// game_loop_pass: one pass of game_loop (the messages, the countdown's hold, the frames that are due, the
// view and the screen); `scroll_tick` is the loop's clock of the view's scrolling.
void game_loop_pass(uint32_t* scroll_tick);
bool step_game_frames(bool stop_after_replay_commands);
int  turn_gate(bool* new_turn);
void game_logic_frame();
void run_first_frames();
void refresh_game_visuals();
// request_vision_frame: the vision frame (fog, sight, reveal flags) runs on the next logic frame instead of
// at its 100-frame turn (a blinding strike asks for it, so the blinded unit's sight shrinks at once).
void request_vision_frame();
void stop_game_loop(int next_state);
void compute_frames_per_turn();
void set_frame_times(const int32_t* times);
bool frame_pending_turn();
bool game_in_progress();

// set_custom_game_speed: the speed (0..6) the custom game screen chose for the single-player game it set up;
// the next game's start takes it (any other value: none, the classic single-player speed).
void set_custom_game_speed(int32_t speed);

// set_replay_game_speed: the replay viewer's pace (the speed 0..6 and a factor 1..16, dividing the speed's
// frame time, or multiplying it at speed 0) and the playback's pause. The trigger timers and the frames of a
// turn keep the game's own frame times. Outside a replay, or with a speed or factor out of range, it changes
// nothing. Each game starts at its own pace (reset_replay_pace).
inline constexpr uint32_t kReplayPaceFactorMax = 16;
void                      set_replay_game_speed(uint32_t speed, uint32_t multiplier, bool paused);
void                      reset_replay_pace();
// replay_pace_ms: the milliseconds from one frame's due time to the next's.
int32_t replay_pace_ms();
// replay_pace_speed_now: the viewer's speed (the game's own until the viewer asked for one);
// game_speed_factor: the viewer's factor (1 until asked).
int32_t replay_pace_speed_now();
int32_t game_speed_factor();

// apply_lag_correction: once per pass of the loop, unless waiting for a turn: a schedule further than three
// frame times from now, either way, restarts from now.
void apply_lag_correction(int32_t now);

// run_headless_frames: runs `frames` logic frames of a set-up game without a window, as fast as the machine
// allows (the loop's schedule is kept, its waits are skipped). Returns the frames run: fewer when a turn is
// not in yet (a network game's other copies are behind) or a watched match's feed holds the playback, and the
// caller runs again; none after one pass of the loop while the game is held (paused, or a replay's playback
// paused).
int run_headless_frames(int frames);
