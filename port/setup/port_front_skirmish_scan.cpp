/*
 * Walks a map folder recursively, counts the map files not met before, and works out the text a
 * list entry shows. map_folder_scan passes each file through map_file_counts and then inserts its
 * lower-cased relative path into the caller's set; a successful insert alone raises the count and
 * adds a name. The set also carries the size limit from call to call, so calls that should share
 * duplicates must pass the same set.
 */
#include "port/setup/port_front_skirmish_scan.h"

#include <string_view>

#include "engine/menus/gluMap.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_cp949.h"

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = plat::ascii_lower(c);
    }
    return out;
}

}  // namespace

bool map_file_counts(const std::string& name, bool expansion) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return plat::ascii_iequal(extension, "kxm") || plat::ascii_iequal(extension, "vqm") ||
           (expansion && plat::ascii_iequal(extension, "kxx"));
}

void map_folder_scan(const std::string& folder, const std::string& prefix, int32_t depth,
                     std::set<std::string>& seen, PortFolderMaps& result, bool expansion) {
    // Both limits are tested with "greater than": depth 8 is still read, and the set can grow to
    // 5001 keys.
    if (depth > kMapScanDepth || seen.size() > kMapScanNames) {
        return;
    }
    // The listing follows links, so a folder linked back to its parent is entered again and again until the
    // depth stops it.
    for (const plat::DirEntry& entry : plat::list_directory_kinds(folder)) {
        if (entry.name.empty() || entry.name[0] == '.') {
            continue;
        }
        if (entry.is_directory) {
            map_folder_scan(plat::join_path(folder, entry.name), prefix + entry.name + "\\", depth + 1, seen,
                            result, expansion);
            continue;
        }
        if (!map_file_counts(entry.name, expansion)) {
            continue;
        }
        if (seen.size() > kMapScanNames) {
            return;
        }
        // "Sub\A.KXM" and "sub\a.kxm" make one key; the name kept has the spelling met first.
        if (seen.insert(lower(prefix + entry.name)).second) {
            ++result.count;
            result.names.push_back(entry.name.substr(0, entry.name.find_last_of('.')));
        }
    }
}

std::string map_entry_name(const PortMapListEntry& entry) {
    const MapListEntry* classic = entry.classic;
    const bool          folder  = classic != nullptr && (classic->flags & kMapEntryFolder) != 0;
    if (folder) {
        if (entry.up || entry.list_name == "..") {
            return "Up One Level";
        }
        const std::string& name = entry.list_name;
        // The length test leaves a bare "[]" as it is, since stripping it would show an empty
        // name.
        if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
            return name.substr(1, name.size() - 2);
        }
        return name;
    }
    if (classic != nullptr && classic->loaded && classic->state == kMapInfoLoaded &&
        classic->title[0] != '\0') {
        return cp949_to_utf8(classic->title);
    }
    return entry.list_name;
}
