// The small in-game message boxes: OK, OK/Cancel, and the box that asks the player to wait during a long
// step. Each is the one modeless dialog over the game; the box keeps its own copy of its text, and its
// completion routine learns which button closed it. A second box while one is pending is refused.
#pragma once

#include <cstdint>

inline constexpr const char* kOkBoxFile       = "rez\\ok.bin";
inline constexpr const char* kOkCancelBoxFile = "rez\\okcancel.bin";
inline constexpr const char* kWaitBoxFile     = "rez\\wait.bin";

using BoxCompletion = void (*)(int button_id);

// show_ok_dialog / show_okcancel_dialog: false (nothing shown) while a box or a completion is pending.
bool show_ok_dialog(const char* text, BoxCompletion completion);
bool show_okcancel_dialog(const char* text, BoxCompletion completion);
// message_box_pending: a box is open or its completion routine has not run yet.
bool message_box_pending();

/*
==========
run_ok_dialog / run_okcancel_dialog: the same boxes run modally (over the menu screens, where they are
centred), answering the id of the button that closed them; a translucent box blends at 80 % with its tiles'
colour; tile_file null takes the default tiles.
==========
*/
int16_t run_ok_dialog(const char* text, bool translucent, const char* tile_file);
int16_t run_okcancel_dialog(const char* text, bool translucent, const char* tile_file);

// show_wait_dialog: the wait box with the text unless one is open, drawn at once; close_wait_dialog closes
// it and ends the menu chain.
void show_wait_dialog(const char* text);
void close_wait_dialog();
bool wait_dialog_open();
