// The dialogs' side of the game's table of calls: each entry the routine of the same name.
#include "game/game_dialog_calls.h"

#include "dialogs/dlg.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameDialogCalls game_dialog_calls = {
    .refresh_screen      = refresh_screen,
    .clip_cursor_to_rect = clip_cursor_to_rect,
};
