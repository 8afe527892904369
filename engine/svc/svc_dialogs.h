// What the engine shell uses of the classic dialogs.
#pragma once

// --- the start-up's and the engine shell's block -------------------------------------------------------
#include <cstdint>
#include <vector>

// Switches the mouse cursor.
void set_cursor(int cursor);
// --- the console panel (not built yet): whether a screen point lies over it (false: the game view covers
// the screen), and the cursor for the mouse's point (0, the arrow).
bool point_over_console(int sx, int sy);
int  cursor_for_point();

// --- the engine's initialisation ---
void load_cursors();
void init_context_help();
void free_context_help(uint8_t exit_code);

// --- the window procedure and the message pump ---
void cursor_follow_mouse(int x, int y);
void show_system_message(const char* text, int milliseconds);
// show_chat_message: a message line for a player (8: the game's own, -1: the system line) for a time.
void show_chat_message(int player, const char* text, int milliseconds);
bool selection_box_dragging();

// --- the map loader's block ---
// show_beep_message: a message line in the given text colour, with the message sound.
void show_beep_message(const char* text, int colour);

// show_ok_box: a message the user must acknowledge (the OK box is not built: the text goes to stderr).
void show_ok_box(const char* text);

// show_wait_box: the modeless box that says what the program is busy with (not built: the text goes to
// stderr).
void show_wait_box(const char* text);

// end_building_placement: the building placement box put away, if one is up. The placement box is not built.
void end_building_placement();

// --- the minimap's and the in-game dialogs' block ---
// The context help box: hidden, and shown with a status text (its number in the game's text table).
void context_help_hide();
void show_context_help_text(int status_text);
// show_context_help_box: a tooltip text in the context help box, its bottom-left corner at (x, y).
void show_context_help_box(const char* text, int x, int y);

// --- the classic dialogs ---
// The mouse cursor hidden while the user types into an edit box (false), and shown again (true).
void show_typing_cursor(bool shown);
// --- the cinematics ---
// Hides the mouse cursor (a cinematic plays without it).
void hide_cursor();
