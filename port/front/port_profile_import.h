// The import of classic player IDs: the ".spc" records a player of the classic game keeps in a "characters"
// folder where the game is installed or in the documents folder. The scan finds and judges them, the dialog
// shows a choice for each, and the import makes the ticked ones profiles or adds their progress to the
// profile of the same name. The files are only ever read: the classic game keeps playing with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/player_record.h"

enum ClassicIdChoice : int32_t {
    kClassicIdImportNew   = 0,
    kClassicIdAddProgress = 1,
    kClassicIdSkip        = 2,
};

// One file found.
struct PortClassicId {
    std::string     name;    // the file name less its ".spc"
    std::string     path;    // folder + file name
    std::string     folder;  // the folder it was found in, with its trailing separator
    uint32_t        size     = 0;
    bool            readable = false;  // read_classic_id passed and the name is at most 24 bytes
    PlayerProfile   record{};          // zero when not readable
    bool            ticked  = false;
    ClassicIdChoice choice  = kClassicIdImportNew;  // for a name that is a profile's already
    bool            already = false;                // that profile has exactly this progress
};

// The found list, rebuilt by each scan; ticks and choices live in it until the next.
std::vector<PortClassicId>& classic_id_list();

// classic_id_scan_folders: the folders scanned, in order: the game folder's "characters/" and the
// documents folder's "Dunmarrow/characters/", each only when its text differs (ASCII case aside) from the
// data folder's own "characters/".
std::vector<std::string> classic_id_scan_folders();
// classic_id_scan: the list rebuilt from those folders and judged against the profile list.
void classic_id_scan();
// classic_id_scan_folder: the folder's ".spc" files appended (one already listed with the same name and
// progress is not listed again).
void classic_id_scan_folder(const std::string& folder);
// read_classic_id: whether the file of that size holds a usable single-player record: 12 to 1,024 bytes,
// one compressed block filling the file, the magic, the multiplayer flag clear. Opened for reading only.
bool read_classic_id(const std::string& path, uint64_t size, PlayerProfile* out);

// Progress: the six campaign words of a record; the same progress is the same 24 bytes.
bool classic_id_same_progress(const PlayerProfile& a, const PlayerProfile& b);

int32_t classic_id_readable_count();
// classic_id_import_count: the entries an import would act on.
int32_t classic_id_import_count();
// classic_id_import_name: the name an import as new gives the entry: its own when no profile has it, else
// its first 17 bytes (cut between UTF-8 characters) and " (Classic)".
std::string classic_id_import_name(const PortClassicId& entry);
// classic_id_folders_text: the readable entries' folders, the first as it is and each further one as
// "{0} and {1}", a folder already in the text not added again.
std::string classic_id_folders_text();
// classic_id_found_text: the sentence of the found-IDs panels, by the readable count.
std::string classic_id_found_text();

// classic_id_import_open: the profile list reloaded, the folders scanned again and the dialog opened.
void classic_id_import_open();
// classic_id_import_dialog: lays the open dialog out (the profile dialogs call it); z is its scrim's.
void classic_id_import_dialog(int16_t z);
// classic_id_import: every ticked readable entry imported or merged as its choice says, the dialog closed.
void classic_id_import();
