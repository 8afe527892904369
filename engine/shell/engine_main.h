// The classic engine's own entry and its top-level state loop.
//
// The loop turns on one 16-bit word, the program state, which the menus, the front end, a game's end and
// the window procedure set:
//   0 intro, then the menus;  1 start a game (goes to 3);  2 quit;  3 one game, then where its end says;
//   4, 6, 7 the classic menus;  5 restart the game (sets the restart flag, goes to 3);  8 credits;
//   9 epilogue;  10 a campaign cinematic;  any other value quits like 2.
// Neither engine_main nor engine_run returns: the process ends through the exit callbacks.
#pragma once

#include <cstdint>

#include "base/program_state.h"

extern void*   engine_module;
extern int32_t restart_flag;

[[noreturn]] int  engine_main(void* module, int unused, const char* command_tail, int show_command);
[[noreturn]] void engine_run();

// An exit callback registered by engine_run: writes the survey product data of the products that ran and
// starts the survey tool.
void write_survey_product_files(uint8_t exit_code);

// One pass of the top-level state loop for the current program state.
void engine_state_pass();

// Plays the first-start intro when none of the direct-start options asks otherwise.
void play_first_start_intro();

// Creates every folder named in a file path (each prefix that ends in a separator); 1 on success, 0 for an
// empty path, a prefix of 260 characters or more, or a prefix that exists and is no folder.
int make_folders_for_path(const char* path);
