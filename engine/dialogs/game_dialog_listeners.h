// The dialogs' places on the game's events (game/game_events.h).
#pragma once

// place_dialog_listeners: puts the dialogs' listeners in their places (again: each keeps its place).
void place_dialog_listeners();
