/*
 * Holds the run's launch options and an ordered list of maps folders, and translates between
 * "maps\" names and native paths. The options are kept as a pointer, while the folders are copied
 * into one shared list that both folder setters rebuild. The functions ending in _in work on
 * whatever folder array they are given; their shorter-named counterparts pass them the shared
 * list, which is empty until a setter has run.
 */
#include "port/base/port_launch_record.h"

#include <atomic>

#include "platform/ascii.h"
#include "platform/files.h"

namespace {

constinit std::atomic<const LaunchOptions*> g_options{nullptr};

}  // namespace

void set_launch_options(const LaunchOptions& options) {
    // Only the address is kept, so the caller's object must outlive every later get_launch_options
    // call.
    g_options.store(&options);
}

const LaunchOptions& get_launch_options() {
    static const LaunchOptions none;
    const LaunchOptions*       set = g_options.load();
    return set != nullptr ? *set : none;
}

bool is_check_run() {
    const LaunchOptions& o = get_launch_options();
    return !o.mod_check.empty() || !o.mode_roll.empty();
}

//======================================================================================================
// "maps\" paths
//======================================================================================================
namespace {

// The options' folders and the install's are kept apart from the combined list, so that either can
// be replaced later, in any order, without losing the other.
struct MapsFolders {
    std::array<std::string, kMaxMapsFolders> options;
    int                                      option_count = 0;
    std::string                              install;
    std::array<std::string, kMaxMapsFolders> folders;
    int                                      count = 0;
};

MapsFolders& maps_list() {
    static MapsFolders list;
    return list;
}

// The folders in use: the options' in order, then the install's while there is room.
void compose_maps_folders(MapsFolders& m) {
    // Copying the whole array also wipes an install entry left by an earlier call.
    m.folders = m.options;
    m.count   = m.option_count;
    if (!m.install.empty() && m.count < kMaxMapsFolders) {
        m.folders[static_cast<size_t>(m.count++)] = m.install;
    }
}

// The rest of a "maps\" name (or "maps" alone), with is_maps set; empty otherwise.
std::string maps_rest(std::string_view name, bool& is_maps) {
    is_maps = false;
    if (!plat::ascii_istarts_with(name, "maps")) {
        return std::string();
    }
    // Settled before name[4] is read, which a four-byte name does not have.
    if (name.size() == 4) {
        is_maps = true;
        return std::string();
    }
    // A separator must follow: "mapsize" is no maps name, "maps\a" gives "a", and "maps\" gives an
    // empty rest with is_maps set.
    if (name[4] != '\\' && name[4] != '/') {
        return std::string();
    }
    is_maps = true;
    return std::string(name.substr(5));
}

}  // namespace

void set_option_maps_folders(const LaunchOptions& options) {
    MapsFolders& m = maps_list();
    m.options      = {};
    m.option_count = 0;
    for (int i = 0; i < options.maps_count && i < kMaxMapsFolders; ++i) {
        m.options[static_cast<size_t>(m.option_count++)] = options.maps[static_cast<size_t>(i)];
    }
    compose_maps_folders(m);
}

void set_install_maps_folder(const std::string& folder) {
    MapsFolders& m = maps_list();
    m.install      = folder;
    compose_maps_folders(m);
}

const std::array<std::string, kMaxMapsFolders>& maps_folders() {
    return maps_list().folders;
}

int maps_folder_count() {
    return maps_list().count;
}

std::optional<std::string> maps_folder_path_in(const std::string* folders, int count, int index,
                                               std::string_view name) {
    bool        is_maps = false;
    std::string rest    = maps_rest(name, is_maps);
    // Names come from saved games and maps: the rest must stay inside the maps folder.
    if (!is_maps || index < 0 || index >= count || (!rest.empty() && !plat::is_contained_name(rest))) {
        return std::nullopt;
    }
    // The join adds no separator, so each folder must end in its own. An empty rest gives the
    // folder itself.
    std::string out = folders[index] + plat::classic_to_native(rest);
    if (out.size() >= 260) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> find_maps_file_in(const std::string* folders, int count, std::string_view name) {
    bool        is_maps = false;
    std::string rest    = maps_rest(name, is_maps);
    // A bare "maps" is refused here, unlike in maps_folder_path_in, because a file is wanted.
    if (!is_maps || rest.empty() || !plat::is_contained_name(rest)) {
        return std::nullopt;
    }
    for (int i = 0; i < count; ++i) {
        std::string path = folders[i] + plat::classic_to_native(rest);
        // Earlier folders win, and a path that is too long only moves the search on to the next
        // folder.
        if (path.size() < 260 && plat::file_exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

bool make_maps_relative_path_in(const std::string* folders, int count, std::string& path) {
    for (int i = 0; i < count; ++i) {
        const std::string& folder = folders[i];
        // An empty folder would count as a prefix of every path.
        if (folder.empty() || !plat::ascii_istarts_with(path, folder)) {
            continue;
        }
        // With the folder "D:/m/", "D:/m/a.map" becomes "maps\a.map". The path is changed only
        // when true is returned.
        std::string relative = "maps\\" + path.substr(folder.size());
        if (relative.size() < 260) {
            path = relative;
            return true;
        }
    }
    return false;
}

std::optional<std::string> maps_folder_path(int index, std::string_view name) {
    return maps_folder_path_in(maps_folders().data(), maps_folder_count(), index, name);
}

std::optional<std::string> find_maps_file(std::string_view name) {
    return find_maps_file_in(maps_folders().data(), maps_folder_count(), name);
}

bool make_maps_relative_path(std::string& path) {
    return make_maps_relative_path_in(maps_folders().data(), maps_folder_count(), path);
}
