// raise_game_error: reports a game error once (nothing after a fatal network error has been shown). A fatal
// one leaves the network game, stops a running game with the next state 4 and returns the menus to the main
// menu. The report belongs to the network layer (net/NetTurns.cpp), above the world's folders that raise it:
// it fills the hook before main. Unset, the error is written to standard error and nothing else happens.
#pragma once

using GameErrorHook = void (*)(int text_number, const char* text, const char* file, int line, bool fatal);
extern GameErrorHook game_error_hook;

void raise_game_error(int text_number, const char* text, const char* file, int line, bool fatal);
