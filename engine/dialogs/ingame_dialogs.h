// The in-game modeless dialogs and the result buttons.
//
// A modeless dialog (or a panel of the in-game menu) opens over a running game without a modal run of its
// own. Before it opens, the game screen is readied: whatever modeless dialog or menu panel is open closes,
// the pause of a single-player game starts again from now, and every pending interaction of the game view
// ends (captures, the drag box, building placement, an order waiting for its target), with the game's
// accelerators remembered and the default ones in force until the last dialog closes.
//
// A result button answers its dialog with its own id, whatever the id: the dialog's handler then learns
// from dialog_result which button was activated, where the plain button does so only for -2 and -3.
#pragma once

#include <cstdint>

#include "dialogs/modeless.h"

int result_button_proc(DialogControl* control, DialogEvent* event);
int result_button_init_proc(DialogControl* control, DialogEvent* event);

// reset_ingame_menu_depth: a game starts with no nested in-game menu dialog counted.
void reset_ingame_menu_depth();
// modeless_dialog_prepare: the game screen readied for a modeless dialog or a menu panel (above).
void modeless_dialog_prepare();
/*
==========
load_ingame_dialog_file: the loader of the in-game dialogs' files: a file that is missing or empty is
reported on stderr and gives null, so that the dialog does not open and the running game goes on, where the
classic loader ended the program and lost the game; every other failure stays fatal.
==========
*/
void* load_ingame_dialog_file(const char* name, void* buffer, uint32_t* size, int32_t tag_line);
// modeless_dialog_open: the preparation, then the dialog loaded and opened without waiting as the one
// modeless dialog. modeless_dialog_open_loaded: the same for a dialog already loaded.
// With the new in-game menu registered, it is offered the file first and shows its own panel in the
// dialog's place; a dialog it does not take closes it first.
void modeless_dialog_open(const char* file, int (*handler)(DialogControl*, DialogEvent*));

// The new in-game menu over the game, registered before main by the layer above this folder that draws it:
// take_dialog answers whether it shows the dialog of that file itself. Unregistered (a test of the dialogs
// alone), the classic dialogs open as ever. The menu closes on the dialogs' IngameMenusClosed
// (game_dialog_events.h).
struct ModelessMenuHooks {
    bool (*take_dialog)(const char* file);
};
extern ModelessMenuHooks modeless_menu_hooks;
// What the new in-game menu keeps here as it opens and closes: whether its panels are open, so that the game
// gets back its keys where the menus close only from a menu that had taken them.
struct NewMenuRecord {
    bool open = false;
};
extern NewMenuRecord new_menu_record;
void modeless_dialog_open_loaded(DialogControl* dialog, int (*handler)(DialogControl*, DialogEvent*));
// modeless_dialog_close: the single-player pause ended, the modeless dialog closed (now, or left to its own
// closing) and forgotten, or else the menu's panels closed; then the game's accelerators back.
void modeless_dialog_close(bool close_now);

// The classic in-game menu's open panels, top last: the menu registers each panel it opens with the routine
// that closes it. classic_menu_close_all closes them from the top down and answers whether any was open.
void game_menu_push_panel(DialogControl* panel, void (*close)(DialogControl* panel));
bool classic_menu_close_all();
int  game_menu_panel_count();
