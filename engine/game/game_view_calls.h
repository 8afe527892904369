// What the game and its screen ask of the modern view's clock above them: the game clock its loop schedules
// frames by and the rest between passes, and whether a present is due now at the frame-rate limit. The clock
// and the pacer read the host's counter, its sleep and the display's refresh, so these stay a port the view
// fills with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did. What the game tells the view goes
// through its events instead (game_events.h, video/view_draw_events.h); the clock's fast-forward factor and
// the frame-rate limit's kind are data, in the game's record of the clock below.
#pragma once

#include <cstdint>

// The view's game clock as the game reads it: the view sets it as it changes.
struct GameClockRecord {
    int32_t speed_factor = 1;  // the fast-forward factor (1..8): the game clock runs this many times as fast
    // The frame-rate limit's kind from the player's setting (0 no limit at all, else a limit: the screen is
    // then drawn and presented at the pacer's cadence; port/view/port_frame_rate.h). The pacer notes it as it
    // reads the setting, as the setting is set or forgotten and as a game's run begins; before the pacer's
    // first reading it holds the setting's default.
    int32_t frame_rate_limit = 2;
};
extern GameClockRecord game_clock_record;

struct GameViewCalls {
    // --- the game clock and the loop's rest (port_frame_clock.h)
    // The game clock in milliseconds (32-bit, wrapping).
    uint32_t (*game_clock_ms)();
    // Rests up to 1 ms, never past the next game frame `ms_to_frame` from now; true when it rested.
    bool (*rest_until_next_frame)(int32_t ms_to_frame);

    // --- the frame-rate limit (port_frame_rate.h)
    // With a limit (the record's frame_rate_limit not 0): this pass may draw and present.
    bool (*present_due)();
};
extern const GameViewCalls game_view_calls;
