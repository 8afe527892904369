// What the engine shell uses of the live control channel.
#pragma once

// --- the window procedure and the message pump ---
// A click or key press of the player, for the channel's idle watch.
void note_player_input();
// True when a tool asked the game to go on while its window is in the background.
bool keeps_running_unfocused();

// --- the game operations of scripts and tools ---
// mark_game_changed: the live channel's flag that a script or tool changed the running game.
void mark_game_changed();
