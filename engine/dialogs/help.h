// The help screen: the modeless dialog "rez\help.bin" whose list shows the 51 texts of "rez\help_txt.tbl",
// opened from the help menu and going back to it. The open screen owns its copy of the table; the new
// in-game menu's help panel loads a second copy of its own (help_load) and keeps it until it lets go.
#pragma once

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kHelpScreenFile = "rez\\help.bin";
inline constexpr const char* kHelpTextsFile  = "rez\\help_txt.tbl";
inline constexpr int         kHelpTextCount  = 51;

// open_help_screen: the help screen as the one modeless dialog over the game.
void open_help_screen();

/*
==========
help_dialog_proc

The help screen's handler. At init: the tiled look, control 1 given help_list_proc, the OK button in style
4 (wide), the table loaded (a missing one is fatal, naming it) and the menu depth raised. At destroy the
modeless dialog closes and the table is freed. A button ending it goes back to the help menu, or closes the
screen when it was opened on its own.
==========
*/
int help_dialog_proc(DialogControl* dialog, DialogEvent* event);
// help_list_proc: the list's handler: a double click is swallowed; at init the 51 texts are added in order
// with its redrawing suspended, and the list scrolls by keys and draws without a frame.
int help_list_proc(DialogControl* list, DialogEvent* event);
// help_screen_table_loaded: whether the open help screen holds its table (for tests of its lifetime).
bool help_screen_table_loaded();

// help_load: the panel's table loaded when "rez\help_txt.tbl" exists and none is held yet; 51 while one
// is held, else 0. help_text: text n as the string table answers it, an empty text while none is held.
// help_unload: the panel's table freed.
int         help_load();
const char* help_text(int n);
void        help_unload();
