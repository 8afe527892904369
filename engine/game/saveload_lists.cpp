// The lists of saves and the player's save and load requests: the save folder's files of the current kind
// with their records, deleting them, finding a network game's save by its identifier, and the requests the
// in-game menu sends as commands.

#include <cstring>
#include <string>
#include <vector>

#include "base/classic_files.h"
#include "game/game_eud.h"
#include "game/game_setup.h"
#include "game/saveload.h"
#include "net/TurnBuffer.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_launch_record.h"
#include "port/data/port_kovelfile.h"

namespace {

// Names of this length or longer are no saves the lists can show.
constexpr size_t kListedNameLimit = 32;
// In a network game a player may ask for a save once in two minutes.
constexpr uint64_t kSaveRequestGapMs = 120000;

bool     requested_before = false;
uint64_t last_request_ms  = 0;

std::string native(const char* classic) {
    return plat::classic_to_native(classic);
}

// The file of the folder's listing when it is one of the kind's: not a folder, named with the extension in
// any case, and not hidden unless asked for.
bool folder_file_of(const std::string& folder, const plat::DirEntry& file, const char* extension,
                    bool with_hidden, SaveFolderFile& out) {
    if (file.is_directory || file.name.empty() || (file.name[0] == '.' && !with_hidden) ||
        !plat::ascii_iends_with(file.name, extension)) {
        return false;
    }
    out.path      = plat::join_path(folder, file.name);
    out.file_name = file.name;
    out.regular   = file.is_regular;
    out.file_time = file.is_regular ? file.write_time : 0;
    return true;
}

// The usable save behind a file of the folder: a name the lists can show, a regular file (a pipe or a
// device named like a save would hold the list on its first read) and a record that reads.
bool entry_of(const SaveFolderFile& file, SavedGameEntry& entry) {
    if (file.file_name.size() >= kListedNameLimit || !file.regular) {
        return false;
    }
    entry.path = file.path;
    if (read_saved_game_record(entry.path.c_str(), entry.record) != 0) {
        return false;
    }
    std::memcpy(entry.name, entry.record + kSavedRecordSize - 28, sizeof entry.name);
    entry.name[sizeof entry.name - 1] = '\0';
    std::memcpy(&entry.identifier, entry.record + 12 + 28, 4);
    entry.file_time = file.file_time;
    return true;
}

// The usable saves of the current kind in one folder, oldest first; a file of a time already listed goes
// before the files of that time.
std::vector<SavedGameEntry> saves_in(const std::string& folder) {
    std::vector<SavedGameEntry> out;
    for (const SaveFolderFile& file : save_folder_files(folder, save_file_extension(), false)) {
        SavedGameEntry entry{};
        if (!entry_of(file, entry)) {
            continue;
        }
        auto at = out.begin();
        while (at != out.end() && at->file_time < entry.file_time) {
            ++at;
        }
        out.insert(at, std::move(entry));
    }
    return out;
}

std::vector<SavedGameEntry> current_saves() {
    char folder[kMaxClassicPath];
    if (save_folder_path(local_player_name, folder, sizeof folder, false) == 0) {
        return {};
    }
    return saves_in(native(folder));
}

// The listed save of that name (the file system's names differ in case alone on the classic system).
const SavedGameEntry* listed(const std::vector<SavedGameEntry>& saves, const std::string& name) {
    for (const SavedGameEntry& e : saves) {
        if (plat::ascii_iequal(e.name, name)) {
            return &e;
        }
    }
    return nullptr;
}

bool is_absolute(const std::string& path) {
    return (path.size() > 1 && path[1] == ':') || path.rfind("\\\\", 0) == 0 || path.rfind('/', 0) == 0;
}

// The rest of path behind folder and one separator, when path lies inside folder.
bool cut_folder(const std::string& path, const char* folder, std::string& rest) {
    const std::string f = folder;
    if (f.empty() || path.size() <= f.size() + 1 || !plat::ascii_istarts_with(path, f) ||
        (path[f.size()] != '/' && path[f.size()] != '\\')) {
        return false;
    }
    rest = path.substr(f.size() + 1);
    return true;
}

void find_by_id(const std::string& folder, uint32_t identifier, const char* extension, int depth,
                std::string& found) {
    // The tree is walked by name; the first match wins. Deep trees end the walk, not the program.
    if (depth > 16) {
        return;
    }
    for (const plat::DirEntry& file : plat::list_directory(folder)) {
        if (!found.empty()) {
            return;
        }
        if (file.is_directory) {
            if (file.name[0] != '.') {
                find_by_id(plat::join_path(folder, file.name), identifier, extension, depth + 1, found);
            }
            continue;
        }
        SaveFolderFile listed{};
        SavedGameEntry entry{};
        if (folder_file_of(folder, file, extension, false, listed) && entry_of(listed, entry) &&
            entry.identifier == identifier) {
            found = entry.path;
        }
    }
}

}  // namespace

std::string relative_map_path(const std::string& path) {
    char        folder[kMaxClassicPath];
    std::string rest;
    if (kovel_get_base_path(folder, sizeof folder, 0) != 0 && cut_folder(path, folder, rest)) {
        return rest;
    }
    if (get_game_folder(folder, sizeof folder, 0) != 0 && cut_folder(path, folder, rest)) {
        return rest;
    }
    std::string maps = path;
    if (make_maps_relative_path(maps)) {
        return maps;
    }
    if (is_absolute(path)) {
        return path;
    }
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<SaveFolderFile> save_folder_files(const std::string& folder, const char* extension,
                                              bool with_hidden) {
    std::vector<SaveFolderFile> out;
    for (const plat::DirEntry& file : plat::list_directory(folder)) {
        SaveFolderFile listed{};
        if (folder_file_of(folder, file, extension, with_hidden, listed)) {
            out.push_back(std::move(listed));
        }
    }
    return out;
}

int list_saved_games(SavedGameCallback callback, void* context) {
    const std::vector<SavedGameEntry> saves = current_saves();
    if (callback != nullptr) {
        for (const SavedGameEntry& e : saves) {
            callback(e, context);
        }
    }
    return static_cast<int>(saves.size());
}

int delete_saved_game(const char* name) {
    char folder[kMaxClassicPath];
    if (!save_name_is_acceptable(name) ||
        save_folder_path(local_player_name, folder, sizeof folder, false) == 0) {
        return 0;
    }
    return delete_saved_game_file((native(folder) + name + save_file_extension()).c_str());
}

int delete_saved_game_file(const char* path) {
    char folder[kMaxClassicPath];
    if (path == nullptr || save_folder_path(local_player_name, folder, sizeof folder, false) == 0) {
        return 0;
    }
    // The file itself, compared as the file system names it: another file whose name differs only in case
    // is a save of its own, and is never the one removed.
    const std::string own  = native(folder);
    const std::string file = path;
    if (file.size() <= own.size() || file.compare(0, own.size(), own) != 0) {
        return 0;
    }
    const std::string name = file.substr(own.size());
    if (name.find_first_of("/\\") != std::string::npos ||
        !plat::ascii_iends_with(name, save_file_extension())) {
        return 0;
    }
    return plat::file_exists(file) && plat::remove_file(file) ? 1 : 0;
}

int delete_player_saves(const char* player_name) {
    // The player's own folder, whatever kind of game runs: a network game's saves belong to no profile.
    const bool was   = multiplayer_game;
    multiplayer_game = false;
    char      folder[kMaxClassicPath];
    const int ok     = save_folder_path(player_name, folder, sizeof folder, false);
    multiplayer_game = was;
    if (ok == 0) {
        return 0;
    }
    // Every visible file of the kind goes, a damaged save too: the profile that owned them is gone.
    int removed = 0;
    for (const SaveFolderFile& file : save_folder_files(native(folder), save_file_extension(), false)) {
        removed += file.regular && plat::remove_file(file.path) ? 1 : 0;
    }
    return removed;
}

int find_saved_game_by_id(uint32_t identifier, char* out_path, size_t out_length) {
    if (out_path == nullptr || out_length == 0) {
        return 0;
    }
    out_path[0]      = '\0';
    const bool was   = multiplayer_game;
    multiplayer_game = true;
    char        folder[kMaxClassicPath];
    const int   ok        = save_folder_path(local_player_name, folder, sizeof folder, false);
    const char* extension = save_file_extension();
    multiplayer_game      = was;
    if (ok == 0 || identifier == 0) {
        return 0;
    }
    std::string found;
    find_by_id(native(folder), identifier, extension, 0, found);
    if (found.empty() || found.size() >= out_length) {
        return 0;
    }
    std::snprintf(out_path, out_length, "%s", found.c_str());
    return 1;
}

bool can_request_save() {
    if (eud_blocks_saving()) {
        return false;
    }
    return !multiplayer_game || !requested_before ||
           plat::tick_count_ms() - last_request_ms > kSaveRequestGapMs;
}

int request_save(const char* name, int overwrite) {
    std::string cut = name != nullptr ? std::string(name, strnlen(name, kSaveNameMaxLength)) : std::string();
    while (!cut.empty() && cut.back() == ' ') {
        cut.pop_back();
    }
    if (!save_name_is_acceptable(cut.c_str())) {
        return 3;
    }
    const std::vector<SavedGameEntry> saves = current_saves();
    if (const SavedGameEntry* old = listed(saves, cut)) {
        if (overwrite == 0) {
            return 1;
        }
        // The old save stays until the new one replaces it whole (the classic menu deleted it first, and a
        // failed save then lost both); one that cannot be written to is not replaced at all.
        if (!may_replace_file(old->path.c_str())) {
            return 4;
        }
        // The listed save is the one replaced: on a file system that tells cases apart, the name as typed
        // ("ALPHA" for "alpha") would be a second file beside it, past the list's room.
        if (old->name[0] != '\0') {
            cut = old->name;
        }
    } else if (saves.size() > kSaveListRoom - 1) {
        return 2;
    }
    if (!send_cmd_save_game(cut.c_str())) {
        return 5;
    }
    requested_before = true;
    last_request_ms  = plat::tick_count_ms();
    return 0;
}

bool load_saved_game_by_name(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::vector<SavedGameEntry> saves = current_saves();
    const SavedGameEntry*             save  = listed(saves, name);
    return save != nullptr && send_cmd_load_game(save->identifier, save->name);
}
