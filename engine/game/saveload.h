// Saved games: the whole game state as tagged, compressed sections behind a short text header.
//
// A save is written by `save_game` through a temporary file that replaces the old save only when every
// section was written; a save that fails anywhere leaves the old file exactly as it was. Loading has two
// steps inside start_game: `read_saved_game_header` (the game record, the player slots and the game-state
// block) before the tables are set up, `restore_saved_game` (every object table, the map's grids, the
// triggers, the strings, selections, pathing, computer players, map settings and the view) after them.
//
// A saved game is outside input: every count, size and index is checked before it reaches the running game
// and a file that does not add up is refused with a plain text (saved_game_error), never half-applied to
// the tables that the header step had not yet replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The game record: 12 bytes of prefix, the 141-byte GameSettings, 28 bytes of name room.
inline constexpr uint32_t kSavedRecordSize     = 181;
inline constexpr uint16_t kSaveEngineMark      = 105;
inline constexpr uint16_t kSaveSubVersion      = 3;
inline constexpr uint32_t kSaveFormatWord      = 0x00690003;
inline constexpr int      kSaveNameMaxLength   = 27;
inline constexpr int      kSavePlayerNameLimit = 25;

/*
==========
save_game

Writes the running game under the name into the save folder of the current kind (or into the path override
set by set_save_path_override); identifier goes into the record's GameSettings byte 28. 1 when the whole file
was written and now replaces any old save of that name, 0 otherwise (the reason in saved_game_error; an old
file of that name is untouched). with_commands is reserved for the replay's recorded commands.
==========
*/
int save_game(uint32_t identifier, const char* name, int with_commands);

/*
==========
open_saved_game / open_saved_game_path

Makes the save of that name (in the current kind's folder) or at that path the open save file and marks the
engine as restoring it; the next start_game restores it. In a single-player game the engine moves from the
menus to the game state, or a running game stops so that the restore starts. 0 when the file cannot be opened
or the name would leave the save folder.
==========
*/
int open_saved_game(uint32_t ignored, const char* name);
int open_saved_game_path(const char* path);
// close_saved_game: closes the open save file, if any, and ends the restoring state.
void close_saved_game();

/*
==========
read_saved_game_header / restore_saved_game

The two steps of start_game. Each returns 1, or 0 after closing the open file (the reason in
saved_game_error). The header step checks the record and the game-state block whole before it replaces the
game settings, the slots and the block.
==========
*/
int read_saved_game_header();
int restore_saved_game();

// Accessors of what the header step left behind.
int      saved_game_local_player();
uint32_t saved_game_id();
void     clear_saved_game_identifier();
bool     is_restoring_saved_game();
void     clear_restoring_flag();
// adopt_restored_commands: the recorded commands the restored save carried go in front of the new game's
// recording, so that its replay holds the whole game; 1, or 0 when the recording could not take them.
int adopt_restored_commands();

// The text of the last refused save or load.
const char* saved_game_error();

// save_file_extension: ".snx", ".mlx", ".sng" or ".mlt" by expansion flag and multiplayer flag.
const char* save_file_extension();
// save_folder_path: the folder (with a closing backslash) of the current kind, or maps\replays\ when replays
// is set; 0 for a player name of 25 or more characters or a path too long for the classic limit.
int save_folder_path(const char* player_name, char* out, size_t out_length, bool replays);
// save_name_is_acceptable: a name that stays a file inside the save folder: a valid file name (no
// separators, drive colons or device names), at most 27 characters, not beginning with a dot or a blank.
bool save_name_is_acceptable(const char* name);

/*
==========
read_saved_game_record

Reads the 181-byte record of the file behind its header and format word; the file's base name (without folder
and extension, when shorter than 28 characters) goes into the record's last 28 bytes. 0 usable, 1 unreadable,
2 not a save of this engine.
==========
*/
int read_saved_game_record(const char* path, uint8_t* out_record);

// set_save_path_override: the state checks' temporary save goes to this path instead (null: none).
void set_save_path_override(const char* path);

// --- the lists of saves and the player's requests
// ----------------------------------------------------------------

// One save of the current kind: its file, its base name, its identifier (GameSettings byte 28), its whole
// record and the file's time (nanoseconds since 1970).
struct SavedGameEntry {
    std::string path;
    char        name[28];
    uint32_t    identifier;
    uint8_t     record[kSavedRecordSize];
    int64_t     file_time;
};
using SavedGameCallback = void (*)(const SavedGameEntry& entry, void* context);

// The most saves the lists show, and the in-game menu's limit for a new one.
inline constexpr int kSaveListRoom = 128;

/*
==========
list_saved_games

Passes every usable save of the current kind in the save folder to the callback, oldest file first (a file
of the same time as files already listed goes before them); hidden files, folders, other extensions, names
of 32 or more characters and files whose record cannot be read are left out. The number passed.
==========
*/
int list_saved_games(SavedGameCallback callback, void* context);

// One file of a save folder named like a save of the kind, as the folder lists it.
struct SaveFolderFile {
    std::string path;       // the folder joined with the file name
    std::string file_name;  // as the file system names it
    bool        regular;    // a regular file (a pipe or a device named like a save is never read)
    int64_t     file_time;  // the last write, nanoseconds since 1970; 0 for a file that is not regular
};

/*
==========
save_folder_files

The files of the folder (a native path) whose names end in the extension in any case, folders left out, in
the folder's name order; hidden files only when with_hidden. The lists of saves and the Load and Save dialog
both list their folder through it.
==========
*/
std::vector<SaveFolderFile> save_folder_files(const std::string& folder, const char* extension,
                                              bool with_hidden);

// delete_saved_game: removes the save of that name and kind; 1 when it was removed. Names that would leave
// the save folder remove nothing.
int delete_saved_game(const char* name);
// delete_saved_game_file: removes the save file at that path, as save_folder_files listed it: a regular file
// directly in the current kind's save folder, named with its extension in any case (a copied "A.SNG"); 1
// when it was removed. Any other path removes nothing.
int delete_saved_game_file(const char* path);
// delete_player_saves: removes every visible file of the current kind in that player's own save folder (a
// profile that goes), whether it reads as a save or not; the folder stays. The number removed.
int delete_player_saves(const char* player_name);

/*
==========
find_saved_game_by_id

Searches the multiplayer save folder and the folders below it for a save whose record carries that
identifier; 1 and its path in out_path, or 0.
==========
*/
int find_saved_game_by_id(uint32_t identifier, char* out_path, size_t out_length);

// can_request_save: saving is open to this player now: in a network game two minutes after its last
// request at the earliest.
bool can_request_save();

/*
==========
request_save

The in-game menu's save: the name is cut to 27 characters and its closing blanks removed. 0 the save
command was sent, 1 a save of that name exists and overwrite is 0, 2 a new save would pass the list's room,
3 the name cannot become a file in the save folder, 4 the old save of that name cannot be replaced, 5 the
command could not be sent (another player saves for all).
==========
*/
int request_save(const char* name, int overwrite);

// load_saved_game_by_name: sends the load command for the listed save of that name; false when none is listed
// or the command could not be sent.
bool load_saved_game_by_name(const char* name);

/*
==========
open_save_dialog / open_load_dialog

The classic in-game dialogs, each the one modeless dialog over the game. The save dialog opens only for the
lowest active player of a game that allows saving, when a save may be asked for and no replay plays: the
saves listed, a name box (27 characters, none of network text 17, no blank first), Delete for the selected
save after a question, and Save sending the save command, asking first before a save of that name is
replaced. The load dialog (single player, no replay) sends the load command for the chosen save.
==========
*/
inline constexpr const char* kSaveDialogFile = "rez\\savegame.bin";
inline constexpr const char* kLoadDialogFile = "rez\\loadgame.bin";
void                         open_save_dialog();
void                         open_load_dialog();

struct DialogControl;
// save_name_char_refused: whether a name box of a save or a replay refuses a typed character: one of network
// text 17 or a control character, past the 27th or a blank first; Backspace always edits.
bool save_name_char_refused(const DialogControl* box, uint8_t ch);

// The map path as a save keeps it: inside the base folder, the game folder or a maps folder it is made
// relative to it ("maps\..." for a maps folder); a path that is not absolute keeps only its file name.
std::string relative_map_path(const std::string& path);
