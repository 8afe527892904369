// The load game screen (screen 13 of the menu loop): the player's saved games listed, deleted, and the
// chosen one opened.
#pragma once

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kLoadGameFile = "rez\\gluLoad.bin";

int  load_game_callback(DialogControl* dialog, DialogEvent* event);
int  load_game_list_callback(DialogControl* list, DialogEvent* event);
void load_game_update_buttons(DialogControl* list);
// The save chosen last (its name; empty for none).
const char* load_game_chosen();
