// The create game screen (screens 11 and 12 of the menu loop): a map, replay or saved game picked from the
// map list with its information, the game type and its sub-type, the game speed and, in the single-player
// form, the computer opponents and their races. OK creates the game: the multiplayer form goes on to the
// chat room, the single-player form starts the game (or goes to the ready room of a map-settings game).
//
// The folder and map of the last game started from the map list stay remembered for the program's run, so
// the next opening lists that folder with that map selected.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;

inline constexpr const char* kCreateGameFile      = "rez\\gluCreat.bin";
inline constexpr const char* kCustomGameFile      = "rez\\gluCustm.bin";
inline constexpr const char* kCreateGamePictures  = "glue\\create\\iCreate.grp";
inline constexpr const char* kReplaysFolder       = "maps\\replays";
inline constexpr const char* kGameTypeValue       = "Game Type";
inline constexpr const char* kCustomTypeValue     = "Custom Type";
inline constexpr const char* kGameSubtypeValue    = "Game Subtype";
inline constexpr const char* kGameSpeedValue      = "Game Speed";
inline constexpr int         kCreateModeMaps      = 0;
inline constexpr int         kCreateModeReplays   = 1;
inline constexpr int         kCreateGameOk        = 12;
inline constexpr int         kCreateGameCancel    = 13;
inline constexpr int         kCreateMapList       = 5;
inline constexpr int         kCreateFolderLabel   = 6;
inline constexpr int         kCreateSpeedSlider   = 16;
inline constexpr int         kCreateTypeList      = 17;
inline constexpr int         kCreateSubtypeList   = 18;
inline constexpr int         kCreateOwnName       = 20;
inline constexpr int         kCreateFirstOpponent = 21;
inline constexpr int         kCreateLastOpponent  = 27;
inline constexpr int         kCreateOwnRace       = 28;
inline constexpr int         kCreateRaceOffset    = 8;  // an opponent row's race list is the row's id + 8
inline constexpr int         kCreateTypeCaption   = 38;
inline constexpr int         kCreateSlotsTimer    = 5;
inline constexpr int         kCreateSlotsRetryMs  = 100;
inline constexpr int         kDefaultGameSpeed    = 3;
inline constexpr int         kGameSpeedCount      = 7;
inline constexpr int         kTwoTeamGameType     = 15;

/*
==========
glue_create_game

Runs the screen; mode kCreateModeMaps lists maps (and saved games in the multiplayer flow), mode
kCreateModeReplays the replays folder. Sets the next screen of the menu loop and returns.
==========
*/
void glue_create_game(int mode);
// create_game_offers: whether the create game screen offers the template in the present flow (not an online
// service's, and in single player only one that seats computers).
struct TemplateEntry;
bool create_game_offers(const TemplateEntry* entry);
// create_game_from_front: the coming create-game screen was chosen in the new front end, so its Cancel goes
// back to the main menu (which enters the front end again) instead of the campaign selection.
void create_game_from_front();

// create_game_start: the OK action; true when the screen may close (a game was created).
bool create_game_start();
// create_game_map_changed: the map list shows an entry's information with this player count.
void create_game_map_changed(int player_count);
// create_game_refill_map_list: the map list rebuilt over the current folder.
void create_game_refill_map_list();
// create_game_show_folder: the folder's last component shown in label 6.
void create_game_show_folder(const char* path);
// create_game_update_slots: the opponent rows of the single-player form shown for the selected map and type.
void create_game_update_slots();

// The dialog's handlers, by control id (see the screen's table in gluCreat.cpp).
int create_game_dialog_proc(DialogControl* dialog, DialogEvent* event);
int create_map_list_proc(DialogControl* control, DialogEvent* event);
int game_speed_proc(DialogControl* control, DialogEvent* event);
int game_type_proc(DialogControl* control, DialogEvent* event);
int game_subtype_proc(DialogControl* control, DialogEvent* event);
int create_player_name_proc(DialogControl* control, DialogEvent* event);
int create_slot_type_proc(DialogControl* control, DialogEvent* event);
int create_race_proc(DialogControl* control, DialogEvent* event);

// --- the screen's state, for the ready rooms, the lobby and tests -------------------------------------
struct CreateGameState {
    int      mode;
    uint32_t type_word;  // game type in bits 0-7, sub-type in 8-15 (0 from this screen)
    uint16_t sub_value;  // 1 when the type has no sub-type list
    int      speed;      // 0 to 6
    bool     own_slot_pending;
    int      player_count;  // of the entry last shown, 255 while unknown
};
const CreateGameState& create_game_state();
// The folder and map name remembered from the last start in map mode ("" before the first opening).
const char* create_game_remembered_folder();
const char* create_game_remembered_map();
// create_game_forget: the remembered folder and map name cleared (a new run of the program; tests).
void create_game_forget();

// A single-player melee game's races go to the game set-up's chosen_races and multiplayer_setup
// (game/game_setup.h): the own race, then the shown opponents' in row order, 7 where none was given.
