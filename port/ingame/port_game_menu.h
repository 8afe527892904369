// The in-game menu: the engine's classic in-game menus (the game menu, ending the mission, restart, quit,
// exit, help, keystroke help, tips, objectives, save, load, victory, defeat, alliances and messaging) shown
// as panels of the UI kit over the running game, the layer "gamemenu" (order 850). The engine's dialog code
// does not change: it still asks to open its dialog files, and this menu takes those requests over
// (game_menu_take_dialog, offered each file first by the engine's modeless opener), shows its own panel and
// answers with the engine's own operations (game_menu_command, the tips, the help table, the Load/Save
// dialog), so that replays and state hashes stay the game's.
//
// Panels never act while they are laid out: they leave one pending action (the first of a frame wins) that
// the game loop's pass (game_menu_open_hook) carries out. The menu keeps one record for the program, main
// thread only; game_menu_reset puts it back as at the start (tests).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/dialogs/game_menu.h"
#include "engine/game/allyfltr.h"

enum GameMenuPanel : int32_t {
    kGameMenuMain       = 0,
    kGameMenuEnd        = 1,
    kGameMenuRestart    = 2,
    kGameMenuQuit       = 3,
    kGameMenuExit       = 4,
    kGameMenuHelp       = 5,
    kGameMenuKeys       = 6,
    kGameMenuTips       = 7,
    kGameMenuObjectives = 8,
    kGameMenuOptions    = 9,
    kGameMenuSave       = 10,
    kGameMenuLoad       = 11,
    kGameMenuVictory    = 12,
    kGameMenuDefeat     = 13,
    kGameMenuAlliances  = 14,
    kGameMenuMessaging  = 15,
};

enum GameMenuAction : int32_t {
    kGameMenuNoAction   = 0,
    kGameMenuPush       = 1,  // argument: the panel
    kGameMenuBack       = 2,
    kGameMenuClose      = 3,
    kGameMenuCommand    = 4,  // argument: 2 pause, 3 resume, 4 restart, 5 quit, 6 exit
    kGameMenuStepTip    = 5,  // argument: -1 or +1
    kGameMenuToggleTips = 6,
    kGameMenuEndChoice  = 7,  // argument: 0 the row's button, 1 the second one
    kGameMenuAlly       = 8,  // argument: the player
    kGameMenuVision     = 9,  // argument: the player
    kGameMenuAlliedWin  = 10,
    kGameMenuAccept     = 11,
    kGameMenuRecipients = 12,  // argument: a list index, -1 the allies, -2 everyone
};

// One button of a list panel.
struct GameMenuItem {
    const char* label;  // English source text, translated when shown
    int32_t     key;    // upper-case letter, 0 none
    bool        shown;
    bool        enabled;
    int32_t     action;
    int32_t     argument;
};

// The engine's dialog files and the panels that stand for them.
struct GameMenuDialogRow {
    const char* file;
    const char* name;  // what VANTRELL_GAME_MENU_OPEN names
    int32_t     panel;
    const char* settings_tab;  // null: none
};
inline constexpr int32_t       kGameMenuDialogRowCount = 22;
extern const GameMenuDialogRow kGameMenuDialogRows[kGameMenuDialogRowCount];
// game_menu_row_of_file: the row of a dialog file, compared without ASCII case; null when none.
const GameMenuDialogRow* game_menu_row_of_file(const char* file);
// game_menu_row_of_name: the first row whose panel name matches without ASCII case; null when none.
const GameMenuDialogRow* game_menu_row_of_name(const char* name);
// game_menu_panel_shown: whether this menu shows the panel itself. The options and their sub-dialogs stay
// the engine's classic dialogs.
bool game_menu_panel_shown(int32_t panel);

// One pair of the keystroke list (UTF-8).
using GameMenuKeyLine = std::pair<std::string, std::string>;

// The menu's one record.
struct GameMenuModel {
    std::vector<int32_t>         stack;  // empty: closed; the last is shown and takes input
    int32_t                      action   = kGameMenuNoAction;
    int32_t                      argument = 0;
    GameMenuState                allowed{};
    std::vector<GameMenuKeyLine> keys;
    std::string                  tip;
    std::string                  objectives;
    bool                         tips_at_startup = false;
    bool dialog_close_seen = false;  // a closed Load/Save dialog's first frame has been drawn
    // The victory or defeat panel: its end-of-game row (0..6), whether a second button plays on, and when
    // it opened (the defeat box answers itself after 20 s).
    int32_t  end_row       = 0;
    bool     end_second    = false;
    uint64_t end_opened_ms = 0;
    // The alliances as the engine listed them, with UTF-8 copies of each entry's name and member lines.
    AlliancePanelRecord                   alliances{};
    std::vector<std::string>              ally_names;
    std::vector<std::vector<std::string>> ally_members;
    // The chat recipients (UTF-8) and the panel's choice: a list index, -1 the allies, -2 everyone.
    RecipientPanelRecord     recipients{};
    std::vector<std::string> recipient_names;
    int32_t                  recipient_choice = kPanelSelectAll;
};
const GameMenuModel& game_menu_model();
// set_game_menu_clock: the millisecond clock of VANTRELL_GAME_MENU_OPEN's delay and the defeat box's time
// (null: the system's).
void set_game_menu_clock(uint64_t (*clock)());
void game_menu_reset();

bool game_menu_take_dialog(const char* file);
void game_menu_open(int32_t panel, bool from_engine);
bool game_menu_close_all();
void game_menu_reset_input();
// game_menu_open_hook: once per pass of the game loop: VANTRELL_GAME_MENU_OPEN, the engine's permissions,
// a finished save or load, then the pending action.
void game_menu_open_hook();
// game_menu_request: a panel's request for the next pass; false when one is pending already.
bool game_menu_request(int32_t action, int32_t argument);

// The layer's hooks.
bool layer_gamemenu_active();
bool layer_gamemenu_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
bool layer_gamemenu_input(uint32_t message, uint64_t wparam, int64_t lparam);

// locale_lines_to_utf8: carriage returns dropped, each line converted on its own, joined by line feeds.
std::string locale_lines_to_utf8(const char* text);
// game_menu_key_line: one help line split at its first " - " into key and description; "Exit Dunmarrow" in
// any case reads as the translated "Exit Program".
GameMenuKeyLine game_menu_key_line(const std::string& line);
// game_menu_build_keys: the help table's lines into the keystroke list, empty pairs dropped from its end.
void game_menu_build_keys();
// game_menu_key_split: the blank pair nearest the list's middle (earliest on a tie), -1 when none.
int32_t game_menu_key_split(const std::vector<GameMenuKeyLine>& keys);
// game_menu_items: the list panel's items as the engine's permissions make them; the back label out.
std::vector<GameMenuItem> game_menu_items(int32_t panel, const GameMenuState& allowed, const char** back);
// game_menu_quit_label: the quit item's label of a quit kind.
const char* game_menu_quit_label(uint32_t quit_kind);

// The end-of-game texts of the victory and defeat panels, by the engine's end row.
struct GameMenuEndRow {
    const char* title;
    const char* text;  // null: the observe mode's end text
    const char* button;
    char        key;
};
inline constexpr int32_t    kGameMenuEndRowCount = 7;
extern const GameMenuEndRow kGameMenuEndRows[kGameMenuEndRowCount];
