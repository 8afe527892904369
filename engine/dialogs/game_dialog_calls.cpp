// The dialogs' side of the game's table of calls (each entry the routine of the same name) and their places
// on the game's events of the in-game menus and the end-of-mission dialogs.
#include "game/game_dialog_calls.h"

#include "dialogs/dlg.h"
#include "dialogs/end_dialogs.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/okcancel.h"
#include "dialogs/vid_dlg.h"
#include "game/game_events.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameDialogCalls game_dialog_calls = {
    .refresh_screen         = refresh_screen,
    .dialogs_invalidate_all = dialogs_invalidate_all,
    .clip_cursor_to_rect    = clip_cursor_to_rect,
    .show_wait_dialog       = show_wait_dialog,
    .close_wait_dialog      = close_wait_dialog,
    .wait_dialog_open       = wait_dialog_open,
};

namespace {

void open_asked_menu(const GameMenuAsked& asked, void*) {
    switch (asked.menu) {
        case GameMenuAsked::Menu::game:
            open_game_menu();
            break;
        case GameMenuAsked::Menu::help:
            open_help_menu();
            break;
        case GameMenuAsked::Menu::options:
            open_options_menu();
            break;
        case GameMenuAsked::Menu::quit:
            open_quit_menu();
            break;
        case GameMenuAsked::Menu::leave:
            open_leave_menu();
            break;
    }
}
// A game starts with no nested in-game menu dialog counted.
void set_up_for_game(const GameSettingUp& setting_up, void*) {
    if (setting_up.stage == GameSettingUp::Stage::map_read) {
        reset_ingame_menu_depth();
    }
}
void open_end_dialog(const EndDialogDue& due, void*) {
    if (due.defeat) {
        open_defeat_dialog();
    } else {
        open_victory_dialog();
    }
}
[[maybe_unused]] const bool kGameDialogEventsHeard =
    (game_menu_asked.listen(GameMenuAskedPlace::dialogs, open_asked_menu),
     end_dialog_due.listen(EndDialogDuePlace::dialogs, open_end_dialog),
     game_setting_up.listen(GameSettingUpPlace::dialogs, set_up_for_game), true);

}  // namespace
