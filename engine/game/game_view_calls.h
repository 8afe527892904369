// What the game and its screen ask of the modern view's pacing above them: the rest between passes, and
// whether a present is due now at the frame-rate limit. The rest and the pacer read the host's sleep and the
// display's refresh, so these stay a port the view fills with its routines (each entry carries the routine's
// own name). The entries are constant from the start, and every call does exactly what the routine called
// by name did. The game clock is the game's own (game_clock.h); what the game tells the view goes through
// its events instead (game_events.h, video/view_draw_events.h); the clock's fast-forward factor and the
// frame-rate limit's kind are data, in the game's record of the clock (game_clock.h).
#pragma once

#include <cstdint>

#include "game/game_clock.h"

struct GameViewCalls {
    // --- the loop's rest (port_frame_clock.h)
    // Rests up to 1 ms, never past the next game frame `ms_to_frame` from now; true when it rested.
    bool (*rest_until_next_frame)(int32_t ms_to_frame);

    // --- the frame-rate limit (port_frame_rate.h)
    // With a limit (the record's frame_rate_limit not 0): this pass may draw and present.
    bool (*present_due)();
};
extern const GameViewCalls game_view_calls;
