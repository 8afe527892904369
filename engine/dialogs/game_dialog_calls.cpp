// The dialogs' side of the game's table of calls: each entry the routine of the same name.
#include "game/game_dialog_calls.h"

#include "dialogs/dlg.h"
#include "dialogs/end_dialogs.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/okcancel.h"
#include "dialogs/vid_dlg.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameDialogCalls game_dialog_calls = {
    .refresh_screen          = refresh_screen,
    .dialogs_invalidate_all  = dialogs_invalidate_all,
    .clip_cursor_to_rect     = clip_cursor_to_rect,
    .open_game_menu          = open_game_menu,
    .open_help_menu          = open_help_menu,
    .open_options_menu       = open_options_menu,
    .open_quit_menu          = open_quit_menu,
    .open_leave_menu         = open_leave_menu,
    .reset_ingame_menu_depth = reset_ingame_menu_depth,
    .show_wait_dialog        = show_wait_dialog,
    .close_wait_dialog       = close_wait_dialog,
    .wait_dialog_open        = wait_dialog_open,
    .colour_cycling_enabled  = colour_cycling_enabled,
    .open_victory_dialog     = open_victory_dialog,
    .open_defeat_dialog      = open_defeat_dialog,
};
