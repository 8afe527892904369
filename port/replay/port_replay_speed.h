// Replay speed and playback controls: the viewer's play, slower and faster, whether each is offered, and
// the small duties of a playing replay once per pass of the catch-up step (the elapsed time shown, the
// blinking pause).
//
// The pace itself lives with the run loop (set_replay_game_speed, game/game_loop.h): speed 0..6, a factor
// 1..16 and the pause. A control never sets it directly: it sends the replay-speed command through the
// command stream, and that command's execution sets the pace, so that every change falls on a frame
// boundary in the engine's own order. The steps run 0 ... 6, then 6 x2, x4, x8, x16, and back the same way;
// at speed 0 a factor slows the slowest speed down further.
#pragma once

#include <cstdint>

// The control states: hidden, usable, grey.
inline constexpr int32_t kReplayControlHidden = 0;
inline constexpr int32_t kReplayControlUsable = 1;
inline constexpr int32_t kReplayControlGrey   = -1;

// The blink of a paused replay's display, in milliseconds of the steady clock.
inline constexpr uint64_t kReplayPauseBlinkMs = 600;

/*
==========
toggle_replay_pause / replay_slower / replay_faster

The viewer's three controls, only while a replay plays: each sends the replay-speed command with the new
(speed, factor, paused). Slower and faster do nothing while the replay is paused, and nothing at the end of
their range (speed 0 x1, speed 6 x16).
==========
*/
void toggle_replay_pause();
void replay_slower();
void replay_faster();

// replay_slower_step / replay_faster_step: the (speed, factor) one step away; false at the end of the range.
bool replay_slower_step(int32_t speed, int32_t factor, int32_t* to_speed, int32_t* to_factor);
bool replay_faster_step(int32_t speed, int32_t factor, int32_t* to_speed, int32_t* to_factor);

/*
==========
replay_play_state / replay_slower_state / replay_faster_state

Hidden unless a replay plays and the local player holds the lowest active seat (the copy that speaks for
the viewers); else play is usable, slower and faster are grey while paused or at the end of their range.
==========
*/
int32_t replay_play_state();
int32_t replay_slower_state();
int32_t replay_faster_state();

/*
==========
replay_display_step

Once per pass of the catch-up step while a replay plays: takes the elapsed game seconds again and, while
paused, turns the blink over every 600 ms; either change redraws the console.
==========
*/
void replay_display_step();
// The blink flag of the paused display and the seconds it last showed.
bool     replay_pause_blink();
uint32_t replay_shown_seconds();
// The steady clock the blink reads (null: the platform's); tests give their own.
void set_replay_display_clock(uint64_t (*clock)());

// replay_elapsed_seconds: the current frame at the frame time of the replay's recorded speed, in whole
// seconds (0 for a recorded speed outside the seven).
uint32_t replay_elapsed_seconds();
// replay_progress_percent: the current frame in per cent of the replay's frames (0 for a replay of none).
uint32_t replay_progress_percent();
