// The classic in-game menus: the game menu (F10) and its sub-menus for help, options, objectives and ending
// the mission, and the confirmation menus that restart, leave to the menus, leave a replay or quit the
// program. Each is the one modeless dialog over the game (game/ingame_dialogs), on the tiled background.
//
// The menus form a chain: the menu depth counts the menus opened in it. A menu's cancel button goes back:
// to its parent when it was opened from one, else it closes; the game menu's cancel ends the chain. The
// option dialogs (game/snd_dlgs and the video dialog) share the snapshot, apply and close steps here.
#pragma once

#include <cstdint>

#include "dialogs/dlg.h"

// The in-game menu files, by the routine that opens them.
inline constexpr const char* kGameMenuFile       = "rez\\gamemenu.bin";
inline constexpr const char* kHelpMenuFile       = "rez\\helpmenu.bin";
inline constexpr const char* kOptionsMenuFile    = "rez\\options.bin";
inline constexpr const char* kObjectivesFile     = "rez\\objctdlg.bin";
inline constexpr const char* kEndMissionMenuFile = "rez\\abrtmenu.bin";
inline constexpr const char* kRestartMenuFile    = "rez\\restart.bin";
inline constexpr const char* kQuitToMenusFile    = "rez\\quit2mnu.bin";
inline constexpr const char* kLeaveReplayFile    = "rez\\quitrepl.bin";
inline constexpr const char* kQuitProgramFile    = "rez\\quit.bin";

void open_game_menu();
void open_help_menu();
void open_options_menu();
void open_objectives_dialog();
void open_end_mission_menu();
void open_restart_menu();
// open_quit_menu: quit the program; open_leave_menu: leave the replay while one plays, else quit to the
// menus.
void open_quit_menu();
void open_leave_menu();

// menu_go_back: a sub-dialog's way back (the help screen's, the objectives'): to the parent menu when the
// chain has one, opened by the parent routine (true: the caller's dialog was replaced), else the chain ends
// and the caller closes its own dialog (false).
bool menu_go_back(void (*parent)());

// menu_dialog_proc: the common handler of the menus (set-up at init, the choice routine when a button ends
// the menu, the modeless close at destroy, control_event_default for the rest).
int menu_dialog_proc(DialogControl* dialog, DialogEvent* event);

/*
==========
leave_game / leave_replay / leave_to_menus

The running game ends for the program state that follows it: in a multiplayer game 6 when the local
player's result is a draw and 7 otherwise; outside it 4 with the menu screen 22 (the expansion) or 6.
leave_to_menus marks the score screen's record as left by the player first.
==========
*/
void leave_game();
void leave_replay();
void leave_to_menus();

// game_menu_command: what the new in-game menu asks of the classic one: 0 ready the game as for a modeless
// dialog, 1 close the menus, 2 pause, 3 resume, 4 restart, 5 leave (the replay or to the menus), 6 quit the
// program. Other kinds do nothing.
void game_menu_command(int kind);

// What the in-game menu may offer now, refreshed by the new in-game menu every pass. A single-player game
// may save, load, restart and exit; pausing and resuming are the menu's own there. In a network game or a
// replay: save only for the lowest active player of a game that allows it, outside a replay; pause while the
// local player may pause an unpaused network game; resume while the local human's game is paused; exit
// unless the online service holds the game. Save blocked is filled in every game: the spacing after a
// network save, and a map that addresses the classic memory.
struct GameMenuState {
    uint8_t  can_save;
    uint8_t  save_blocked;
    uint8_t  can_load;
    uint8_t  can_pause;
    uint8_t  can_resume;
    uint8_t  can_restart;
    uint8_t  can_exit;
    uint32_t quit_kind;  // 0 "Quit Mission", 1 "Surrender", 2 "Victory", 3 "Quit (Draw)", 4 "Exit Replay"
};
// The hotkey letters of the quit kinds, by kind.
inline constexpr const char* kGameMenuQuitKeys = "QSVQE";
// An online-service game's quit reads "Quit (Draw)" until it has run this long.
inline constexpr uint32_t kGameMenuDrawQuitSeconds = 120;
// The facts of the running game the menu state follows, gathered by fill_game_menu_state.
struct GameMenuFacts {
    bool     network_game;
    bool     replay;
    bool     online_service;
    bool     save_allowed;      // lowest active player, a game that allows saving, no replay
    bool     save_requestable;  // no spacing after a network save left, no classic-memory map forbidding it
    bool     may_pause;         // the engine lets the local player pause, and the game is not paused
    bool     local_paused;      // the local human player's game is paused
    bool     local_won;
    uint32_t elapsed_seconds;
};
void game_menu_state_of(const GameMenuFacts& facts, GameMenuState* out);
void fill_game_menu_state(GameMenuState* out);

// objectives_text: the objectives shown for the local player, by the game's victory condition or the
// map's objectives string; null when there is none.
const char* objectives_text();
// local_player_paused: no replay plays, the local player is human and the game is paused.
bool local_player_paused();

/*
==========
Option dialogs

options_dialog_init: the tiled look, a new snapshot as the dialog's data, the OK and cancel buttons in
styles 3 and 5 (wide), and one more open option dialog counted.
options_dialog_apply: a cancelled dialog restores the record from its snapshot (a playing replay keeps its
current speed); a confirmed one sets the menu depth to 1. Then the game's input handlers come back and
the sound options apply, the interface sound at the sound volume (silent at 0 or with the sounds off).
options_dialog_close: the snapshot freed and the modeless dialog closed.
options_dialog_finish: the count handling of an option dialog's activation: the last one open closes, one
opened from the options menu shows that menu again.
==========
*/
void options_dialog_init(DialogControl* dialog);
void options_dialog_apply(DialogControl* dialog);
void options_dialog_close(DialogControl* dialog);
void options_dialog_finish(DialogControl* dialog);

// The events every option dialog of the options menu answers alike: set-up and close through the helpers
// above, its controls' handlers (`handlers`, `handler_count` of them) when it opens, OK or Cancel through
// apply and finish. A dialog's own step on OK or Cancel comes first, when options_dialog_activating says
// the event is that one. A dialog whose change waits hands every event to options_dialog_settled first: it
// counts the snapshot's delay down on the timer events, and says on the one that ends the half second after
// the change that the dialog takes the change now.
int  options_dialog_event(DialogControl* dialog, DialogEvent* event, const ControlProc* handlers,
                          int handler_count);
bool options_dialog_activating(const DialogEvent* event);
bool options_dialog_settled(DialogControl* dialog, const DialogEvent* event);
