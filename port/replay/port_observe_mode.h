// The observe mode: a game played by the computer alone, watched at a chosen speed. It needs no game logic
// of its own, only the replay machinery. A game is set up as usual and ended after its first frame; its
// replay then holds no commands, a computer in the local slot and a length of 0x7FFFFFF0 frames. That file
// is moved aside to the data folder's cache/watch.rep and played back: from the same seed with every slot
// a computer, the game unfolds by itself until one side is left. The mode then pauses it, says who won, and
// when the viewer leaves keeps the frames watched as the ordinary last replay.
//
// States: 0 off, 1 making the game, 2 made (its replay waits at the watch path), 3 watching, 4 watching, the
// game has ended. A failed move or start goes back to 0, logged to the front end's log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kObserveFrameCount = 0x7FFFFFF0;
inline constexpr size_t   kObserveEndTextMax = 159;

// observe_make_game: starts the mode for the game about to be set up: speed held to 0..6, a factor other
// than 2, 4, 8 or 16 taken as 1.
void observe_make_game(int speed, int factor);
// is_observe_making: the game being set up is the one to watch (state 1): its replay holds no commands
// and no checkpoints, and no dated copy is kept of it.
bool is_observe_making();
// observe_prepare_replay_header: the made game's header copy as the watch reads it (no length of its own,
// the local slot a computer).
void observe_prepare_replay_header(uint8_t* header, size_t length);

/*
==========
observe_frame

Once per game frame from the catch-up step, after the state checks. Making: ends the game after its first
frame. Watching: notes the frame, applies the watch speed once, and every 24 frames counts the sides left;
a watch that began with two or more ends when at most one is left: paused, the end text set, the stats
popup and the end-of-game dialog shown.
==========
*/
void observe_frame();

/*
==========
observe_game_ended

After each game has ended and been cleaned up. A made game's last replay moves to the watch path (state 2);
a watch's end copies the watch path with the frames watched to the last replay and keeps a dated copy of
it (a watch left at frame 0 writes none); either way the mode ends.
==========
*/
void observe_game_ended();

// observe_start_watching: from the menu loop; in state 2 starts the watch path as the next game. True when
// the watch started.
bool observe_start_watching();
// observe_apply_speed: at a game's start while watching (state 3): the whole map shown and the watch speed.
void observe_apply_speed();
// is_observe_watching: state 3 or 4 while a replay plays.
bool is_observe_watching();
int  observe_state();
// observe_end_text: the line shown once the watched game has ended ("" before).
const char* observe_end_text();
// observe_watch_path: the data folder's cache/watch.rep.
std::string observe_watch_path();

/*
==========
observe_winner_names

The names of the side of `player` among the players that still own a unit on the map: in a game counted by
teams every such player of its force, otherwise the player alone. Slots in order, slot 11 left out, each
name read from its 25 bytes and made UTF-8; joined with ", ", the last ", " made " and ".
==========
*/
std::string observe_winner_names(int player);

// observe_end_line: the end text for a winner (-1 none) at the elapsed seconds, at most 159 bytes, cut
// between UTF-8 characters.
std::string observe_end_line(int winner, uint32_t seconds);
