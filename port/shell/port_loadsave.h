// The Load Game and Save Game dialog: the local player's saves of the current game kind, newest first, in
// three tabs (all, campaign, skirmish), loaded, saved under a checked name, replaced and deleted after a
// question. One modal box of the UI kit ("lgdlg") in one of three modes: a load from the front end (the save
// starts at once), a load in a game and a save in a game (both queued as a request that the in-game menu
// runs on its next frame, through the command stream).
//
// The files themselves belong to the engine's saved games (engine/game/saveload.h): this dialog lists the
// folder, reads each file's text header for its title, game type and campaign flag, and asks the engine to
// save, load or delete. It never writes a save itself; the engine's save goes through a temporary file and
// replaces an old one only when the new one is whole, so a refused or failed request loses nothing.
//
// One record for the whole program, main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One listed save.
struct SaveEntry {
    std::string path;                // the folder followed by the file name, as found
    std::string name;                // the file name cut at its last dot
    std::string title;               // "KXM Title", empty when absent
    std::string game_type;           // "Game Type", empty when absent
    bool        campaign   = false;  // "KXM Path" begins with "campaign\" in any case
    int64_t     last_write = 0;      // nanoseconds since 1970
};

// The header fields of one file.
struct SaveHeaderFields {
    std::string title;
    std::string game_type;
    bool        campaign = false;
};

inline constexpr int32_t kLoadSaveFrontLoad  = 0;
inline constexpr int32_t kLoadSaveGameLoad   = 1;
inline constexpr int32_t kLoadSaveGameSave   = 2;
inline constexpr int32_t kLoadSaveNoRequest  = 0;
inline constexpr int32_t kLoadSaveAskLoad    = 1;
inline constexpr int32_t kLoadSaveAskSave    = 2;
inline constexpr int32_t kLoadSaveAskReplace = 3;
inline constexpr size_t  kLoadSaveNameBytes  = 27;

// The dialog's one record.
struct LoadSaveDialog {
    bool                   open            = false;
    bool                   loaded          = false;
    bool                   confirm_delete  = false;
    bool                   confirm_replace = false;
    int32_t                tab             = 0;  // 0 all, 1 campaign, 2 skirmish
    int32_t                selection       = 0;  // in the tab's list; -1 none
    int32_t                mode            = kLoadSaveFrontLoad;
    int32_t                request         = kLoadSaveNoRequest;
    std::string            message;
    std::string            name;            // the Save as field
    std::string            last_save_name;  // kept for the program's run
    std::string            pending_name;
    std::vector<SaveEntry> entries;
};
LoadSaveDialog& load_save_state();
// load_save_reset: the record as at the program's start (tests).
void load_save_reset();

// read_save_header_fields: at most 24 lines of at most 511 bytes, up to a line holding 0x1A; "Key:  value"
// lines with the keys compared exactly. A file that cannot be opened gives empty fields.
SaveHeaderFields read_save_header_fields(const std::string& path);
// scan_saves_in: the files of the folder (native path) whose names end in the extension in any case, hidden
// ones too, folders left out; newest first, equal times by name. scan_saves: the same over the current
// kind's folder of the local player (none: no entries) into the record.
std::vector<SaveEntry> scan_saves_in(const std::string& folder, const char* extension);
void                   scan_saves();
// filter_saves_by_tab: the entries' positions the tab shows, in their order.
std::vector<int32_t> filter_saves_by_tab(const std::vector<SaveEntry>& entries, int32_t tab);
// filter_typed_name: the frame's typed text as the name field takes it: none of \ / : * ? " < > | nor any
// byte of 128 or more; leading spaces dropped while the field is empty.
std::string filter_typed_name(std::string_view typed, bool field_empty);
// save_subtitle: "Campaign", or "Skirmish" with " · " and the game type and the title when there are any.
std::string save_subtitle(const SaveEntry& entry);
// save_time_text: "Saved {0}" with the entry's last write as a local time.
std::string save_time_text(const SaveEntry& entry);
// load_save_row_room: the rows that fit a box of that kit height; load_save_first_row: the first row laid
// out, so that the selected one is among the first `rows` shown.
int32_t load_save_row_room(float box_height, bool save_mode);
int32_t load_save_first_row(int32_t selection, int32_t rows);

// The dialog's operations, in the order a caller uses them.
void open_load_dialog_front();
void open_load_save_in_game(bool save);
void close_load_save_dialog();
bool is_load_save_open();
bool was_save_loaded();
// load_save_keys: this frame's keys; false when closed (the caller then handles its own keys).
bool load_save_keys();
// load_save_dialog: this frame's layout and the one action its clicks ask for; nothing when closed.
void load_save_dialog();
// run_load_save_request: the pending in-game request; true when a load or save was sent.
bool run_load_save_request();

// The single steps the frame and the keys take (tests drive them too).
void layout_save_tab(int32_t tab);
void layout_save_name_field(bool focused);
void select_save(int32_t position);
void load_selected_save();
void save_under_name();
void delete_selected_save();
