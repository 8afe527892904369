// The map folders as the map browser counts them: how many maps lie under a folder across the places maps
// are stored, with their names, and the name a list entry shows.
//
// A place is searched through the platform's directory listing, where a leading dot hides a name; names are
// compared and sorted by ASCII case folds, the byte order of the classic case-insensitive comparison. Main
// thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct MapListEntry;

// The maps under one folder: their count and their names without extension (sorted by folder_map_count).
struct PortFolderMaps {
    int32_t                  count = 0;
    std::vector<std::string> names;
};

// The deepest level below the scanned folder that is entered, and the number of names past which a scan stops
// adding: a deep or huge tree (a link back to a parent folder among them) costs a bounded amount of work.
inline constexpr int32_t kMapScanDepth = 8;
inline constexpr size_t  kMapScanNames = 5000;

// map_file_counts: whether a file name is a map by the text after its last dot (ASCII case fold): "kxm" and
// "vqm" always, "kxx" only while the expansion plays.
bool map_file_counts(const std::string& name, bool expansion);

// map_folder_scan: counts the maps in a native folder and its sub-folders into result, depth 0 for the first
// call. A map's key is the prefix and its file name in lower case; a key in `seen` is not counted again, so
// that the calls for one relative folder over several places count a map present in two of them once.
// Folders linked to folders count toward the depth like folders.
void map_folder_scan(const std::string& folder, const std::string& prefix, int32_t depth,
                     std::set<std::string>& seen, PortFolderMaps& result, bool expansion);

// One entry of the browser's list: the classic map list's entry (which the list owns), the name the list gave
// it, the map's playing slots past the eighth (0 until it is read), and whether it is the parent entry (the
// classic list names that one with the game data's label for going up).
struct PortMapListEntry {
    MapListEntry* classic = nullptr;
    std::string   list_name;
    int32_t       extra_players = 0;
    bool          up            = false;
};

// map_entry_name: a folder's list name without its square brackets ("Up One Level" for the parent entry and
// ".."), a read map's title from its scenario in UTF-8 when it has one, else the list name.
std::string map_entry_name(const PortMapListEntry& entry);
