// The dialogs' places on the game's events: the in-game menus, the end-of-mission dialogs, the screen drawn
// again under them, a drag box's cursor and a long save's wait box.
#include "dialogs/game_dialog_listeners.h"

#include "dialogs/dlg.h"
#include "dialogs/end_dialogs.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/okcancel.h"
#include "dialogs/vid_dlg.h"
#include "game/game_events.h"
#include "port/replay/port_replay_events.h"

namespace {

// A menu opened here while none is counted gets depth 1, so its cancel closes it instead of going
// to a parent. The switch has no default, which lets a compiler warning point out a menu added to
// the enum but not handled here.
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
    // The other stages of the set-up are ignored. A depth carried over from the last game would
    // make go_back open a parent menu where the cancel should simply close.
    if (setting_up.stage == GameSettingUp::Stage::map_read) {
        reset_ingame_menu_depth();
    }
}
// A repeated event does no harm: both routines return at once while an end dialog is open or
// already answered.
void open_end_dialog(const EndDialogDue& due, void*) {
    if (due.defeat) {
        open_defeat_dialog();
    } else {
        open_victory_dialog();
    }
}
void redraw_stale_screen(const ScreenStale& stale, void*) {
    if (stale.when == ScreenStale::When::now) {
        refresh_screen();
    } else {
        dialogs_invalidate_all();
    }
}
void confine_cursor(const DragBoxConfined& confined, void*) {
    clip_cursor_to_rect(confined.rect);
}
// Whatever stage is not the beginning closes the box, so a save that began must be followed by
// another stage or the box stays up.
void follow_long_save(const LongSaveWaited& waited, void*) {
    if (waited.stage == LongSaveWaited::Stage::began) {
        show_wait_dialog(waited.text);
    } else {
        close_wait_dialog();
    }
}

void acknowledge_replay_refusal(const ReplayNotReplaced& refused, void*) {
    show_ok_dialog(refused.text, nullptr);
}
void end_watched_game(const WatchedGameEnded&, void*) {
    open_victory_dialog();
}

}  // namespace

// A handler above does nothing until it is given a place here.
void place_dialog_listeners() {
    game_menu_asked.listen(GameMenuAskedPlace::dialogs, open_asked_menu);
    end_dialog_due.listen(EndDialogDuePlace::dialogs, open_end_dialog);
    game_setting_up.listen(GameSettingUpPlace::dialogs, set_up_for_game);
    screen_stale.listen(ScreenStalePlace::dialogs, redraw_stale_screen);
    drag_box_confined.listen(DragBoxConfinedPlace::dialogs, confine_cursor);
    long_save_waited.listen(LongSaveWaitedPlace::dialogs, follow_long_save);
    replay_not_replaced.listen(ReplayNotReplacedPlace::dialogs, acknowledge_replay_refusal);
    watched_game_ended.listen(WatchedGameEndedPlace::dialogs, end_watched_game);
}
