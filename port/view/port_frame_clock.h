// The frame loop's pacing on the main thread: the game clock, the rest between passes, and the frame clock
// that records when game frames ran, frames were shown and the view scrolled.
//
// The game clock that the game loop schedules its frames by, and the counter under it, are the game's
// (engine/game/game_clock.h); the rest and the frame clock here read them. Nothing here feeds game state: a
// headless recording run puts its own reading in place (set_game_clock) and is not paced.
//
// The rest sleeps at most 1 ms at a time, on a timer that wakes at once for window input, and keeps a safety
// margin that follows the measured oversleep: a large oversleep raises the margin at once, and the margin
// falls back only every 64 wakes, to the largest oversleep among the last 256.
#pragma once

#include <cstdint>
#include <string>

#include "engine/game/game_clock.h"
#include "port/base/port_loop_switches.h"

// --- the switches: the loop's own (port/base/port_loop_switches.h) -------------------------------------
// forget_frame_clock_switches: every loop switch and the margin override read again at their next use (tests
// that change the environment or the settings give the process its state back with it).
void forget_frame_clock_switches();

// --- the counter and the game clock: the game's (engine/game/game_clock.h) ------------------------------

// --- the rest -------------------------------------------------------------------------------------------
// rest_until_next_frame: rests up to 1 ms, never past the next game frame (`ms_to_frame` from now) nor the
// next present the frame-rate limit allows, less the margin. True when it rested (the timer ran out), false
// when it returned at once, woke for input or could not wait.
bool rest_until_next_frame(int32_t ms_to_frame);
// The rest's safety margin in seconds (the override when VANTRELL_LOOP_MARGIN_US is set).
double rest_margin_seconds();
// record_oversleep: one measured oversleep in seconds into the ring and the estimate (the rest does this
// after each timed wake).
void   record_oversleep(double seconds);
double oversleep_estimate();
// rest_wakes: the timed wakes measured since the last reset; last_oversleep: the newest one's oversleep in
// seconds (0 before the first).
uint32_t rest_wakes();
double   last_oversleep();
// reset_rest_estimate: the ring emptied and the estimate at its starting 1.8 ms.
void reset_rest_estimate();
// The descriptor whose readiness means window input is queued (-1: none; the rest then only sleeps).
void set_rest_input_descriptor(int descriptor);

// --- the frame clock ------------------------------------------------------------------------------------
// nominal_frame_ms: the frame time of the game speed (clamped to 0..6): 167, 111, 83, 67, 56, 48, 42.
int32_t nominal_frame_ms();
// frame_ms_of_speed: the same table for any speed (clamped); speed_frame_ms: the frame time of the game's
// own speed, in a replay too (the recorded game's, as its commands set it): the timer over the view counts
// the game's time, which the pace a replay's viewer picks does not change.
int32_t frame_ms_of_speed(int32_t speed);
int32_t speed_frame_ms();
void    clock_start();
void    clock_stop();
bool    clock_on();
void    clock_stamp_game_frame();
void    clock_stamp_shown();
void    clock_stamp_scroll();
// clock_json: the members of the live command "clock"'s reply, without the enclosing braces.
std::string clock_json();

struct ClockSummary {
    bool     on                  = false;
    double   seconds             = 0;
    double   nominal_ms          = 0;
    double   pace_per_s          = 0;
    double   drift_ms            = 0;
    uint32_t gaps                = 0;
    int32_t  game_stamps         = 0;
    int32_t  intervals           = 0;
    double   mean_ms             = 0;
    double   sd_ms               = 0;
    double   least_ms            = 0;
    double   most_ms             = 0;
    double   within_2ms_pct      = 0;
    int32_t  shown_most_often    = 0;
    int32_t  shown_least         = -1;
    int32_t  shown_most          = 0;
    int32_t  recent_game_copied  = 0;
    int32_t  recent_shown_copied = 0;
};
// clock_summary: the running figures and the statistics of the last `window` game intervals; the most
// recent game and shown intervals into the arrays when given (at most their capacity, oldest first).
void clock_summary(ClockSummary* summary, int32_t window, float* recent_game, int32_t game_capacity,
                   float* recent_shown, int32_t shown_capacity);

// clock_interval_stats, clock_histogram_json: a list's statistics and its histogram by whole milliseconds.
std::string clock_interval_stats(const double* values, size_t count);
std::string clock_histogram_json(const double* values, size_t count);

// register_clock_command: the live command "clock" ("on": true restarts the clock, false stops it).
void register_clock_command();
