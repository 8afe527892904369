// What the engine shell uses of the classic menu screens.
#pragma once

#include <cstdint>

// The classic menu screen that runs next.
extern int32_t glue_screen;

// The classic menus: run until the program state leaves 4, 6 and 7.
void glue_menu_loop();
void credits_run();
void epilog_run();
// True when the expansion's data is present.
bool is_expansion_installed();
// Plays the pending campaign cinematic and marks none pending.
void play_campaign_cinematic();
void continue_campaign(int how);
void title_screen();
void close_title_dialog();

// --- the engine's initialisation ---
// Remembers whether the expansion's data is there ("rez\epilogX.txt" opens).
void detect_expansion();
bool title_dialog_up();
void glue_return_to_main_menu();

// --- the map loader's block ---
// add_briefing_trigger: keeps one 2,400-byte briefing trigger of the map; 0 when no more can be kept (and
// for every one until the briefing screen is built).
int add_briefing_trigger(const uint8_t* trigger);

// --- the game templates' texts ---
// front_end_text: text n of the front end's table ("rez\gluAll.tbl"); "" while the menus are not built.
const char* front_end_text(int n);
