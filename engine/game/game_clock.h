// The game clock the game loop schedules its frames by, and the counter under it. The clock is the game's:
// its loop reads it every pass, and the modern view's pacing and statistics (port/view/port_frame_clock.h)
// read the same clock and counter here.
//
// The clock reads the host's performance counter (frame timing on) or its millisecond tick count, both the
// platform's (platform/clock.h), and while the fast-forward factor is above 1 it runs that many times faster
// than real time, keeping its value when the factor changes. Nothing here feeds game state: a headless
// recording run or a test puts its own reading in place (set_game_clock) and a test its own counter
// (set_clock_counter).
#pragma once

#include <cstdint>

// The game's record of the clock: the view sets it as it changes.
struct GameClockRecord {
    int32_t speed_factor = 1;  // the fast-forward factor (1..8): the game clock runs this many times as fast
    // The frame-rate limit's kind from the player's setting (0 no limit at all, else a limit: the screen is
    // then drawn and presented at the pacer's cadence; port/view/port_frame_rate.h). The pacer notes it as it
    // reads the setting, as the setting is set or forgotten and as a game's run begins; before the pacer's
    // first reading it holds the setting's default.
    int32_t frame_rate_limit = 2;
};
extern GameClockRecord game_clock_record;

// --- the counter ----------------------------------------------------------------------------------------
// The performance counter the clock and the frame-rate limit read, and its ticks per second. A test puts
// its own counter in place (null restores the system's); the tick count then follows the same counter.
using ClockCounterFn = uint64_t (*)();
void     set_clock_counter(ClockCounterFn counter, uint64_t frequency);
uint64_t clock_counter();
uint64_t clock_frequency();
// counter_to_ms: a counter reading in whole milliseconds, exact for any reading: it divides before it
// multiplies, as counter x 1000 overflows 64 bits after 213 days on a nanosecond counter.
uint64_t counter_to_ms(uint64_t counter, uint64_t frequency);
// clock_reading_ms: the millisecond reading under the game clock: the counter's with frame timing on, else
// the tick count (truncated to 32 bits).
uint32_t clock_reading_ms();

// --- the game clock -------------------------------------------------------------------------------------
// game_clock_ms: the game clock in milliseconds (32-bit, wrapping).
uint32_t game_clock_ms();
// set_game_clock: a reading that replaces the whole game clock (the factor included), for tests and headless
// runs; null gives the clock back. Either way the skipped milliseconds start again from 0.
using GameClockFn = int32_t (*)();
void set_game_clock(GameClockFn clock);
// skip_game_clock: a rest that an unpaced run does not take: the clock jumps ahead by it instead, so the game
// runs as fast as the machine allows under the same catch-up rules.
void skip_game_clock(uint32_t ms);
// set_clock_speed_factor: the trainer's factor, stored as 1 when 0 or below and as 8 above 8.
void    set_clock_speed_factor(int32_t factor);
int32_t clock_speed_factor();
