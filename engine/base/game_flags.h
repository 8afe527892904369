// The running game's flags that the world reads: whether a game runs, whether it is paused, whether it runs
// among several copies, whether a dialog holds the input and whether a selection box is dragged. The run loop
// sets the first, the run loop and the menus' pause the second, the network game's set-up the third, the
// dialogs the fourth, the game's input the fifth; the folders below the game (the scroll, the map's reveal
// rules, the network layer's errors) read them here.
#pragma once

// A game is being played: the run loop sets it at a game's start and clears it at its end.
extern bool game_running;
// The game is paused: no logic frame runs, and a single-player game's view does not scroll.
extern bool game_paused;
// Whether the game runs among several copies (set by the network game's set-up); a single-player game
// keeps it clear.
extern bool multiplayer_game;
// An in-game dialog or menu holds the input (set and cleared by the dialogs): the view's scroll waits.
extern bool dialog_input_held;
// The player drags a selection box on the view (set and cleared by the game's input): the scroll waits.
extern bool selection_box_held;
