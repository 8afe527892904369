// The game window as the engine's start-up and video code see it: made once at start (hidden until video
// set-up shows it), its icons, and whether it exists or is minimised.
#pragma once

#include "platform/window.h"

// create_game_window: the game window with the caption, its messages going to the procedure its maker gives
// (the engine's shell gives its window procedure); none when it cannot be made. In hidden mode
// (VANTRELL_WINDOW=hidden) it is made on SDL's offscreen driver when no display is there, and the game's
// frames are not paced (nobody watches them).
void* create_game_window(plat::WindowProc procedure, const char* title);
// set_window_icons: the program's own icon, drawn in code.
void set_window_icons(void* window);
bool game_window_exists();
bool game_window_minimised();
void minimise_window();
// release_presenter_display: gives the display back (leaves fullscreen) at a fatal error or the end.
void release_presenter_display();
