// What the game loop asks of a seat that watches a live room match. The watch is the seat's
// (port/seat/port_lanwatch.h), which the game never names: it calls this table, which the program's start
// defines with the watch's routines, so a missing entry fails the link.
//
// A watched match is a replay whose commands keep arriving: the loop asks before each frame it would play
// whether the feed lets it (a frame the feed does not hold yet, or one nearer the newest than the room's
// delay, waits: the seat's stop reason), and while the watch catches up with a late start it steps frames
// as fast as the machine allows, without drawing or resting.
#pragma once

struct GameWatchCalls {
    // Before each replay frame the loop would step; true holds the playback for this pass.
    bool (*step_gate)();
    // Once per pass; true while frames are stepped without waiting for the game clock or drawing.
    bool (*catching_up)();
};
extern const GameWatchCalls game_watch_calls;
