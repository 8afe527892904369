// The program-state record: the word the top-level state loop turns on (shell/engine_main.h says what each
// value means), whether the expansion's rules and data are on, and the game window. Both are set by the
// shell, the menus and a game's end; the world's folders below them read them here.
#pragma once

#include <cstdint>

// The top-level state: 0 intro, 1 start a game, 2 quit, 3 one game, 4 the menus, and the others of
// shell/engine_main.h.
extern int16_t program_state;
// The screen the menu loop runs next (menus/glue.h numbers them; any number without a screen becomes the
// main menu): the menus set it, and the network layer reads it and sets it for its lobby, its ready rooms
// and the return after an error.
extern int32_t glue_screen;
// 1 while the expansion is on: its units, orders and data files take part in the game.
extern uint8_t expansion_mode;
// The game window the shell opened (null before it and after the window closed); the program's start reads
// it for the observation interface.
extern void* engine_window;
// 1 when the machine has little memory (the start-up decides it); the menus then skip their heavier pictures.
extern int32_t low_memory;
