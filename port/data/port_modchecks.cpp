/*
 * Small checks on values parsed from a mod's JSON, used before those values become paths, picture
 * files or record names. The functions keep no state between calls and hand back their results
 * through out parameters, with a message when a value is refused. add_mod_file_if_present goes
 * through mod_image_file, and check_generated_names picks its tables with mod_table_index.
 */
#include "port/data/port_modchecks.h"

#include "platform/files.h"
#include "port/base/port_string.h"

namespace {

// The position in this list is the number mod_table_index returns, so moving a name changes the
// number every caller gets. The comparison is exact: "Units" gives -1.
constexpr std::string_view kModTableNames[10] = {"units",  "weapons", "flingy",   "sprites", "images",
                                                 "orders", "techs",   "upgrades", "sounds",  "portraits"};

}  // namespace

int mod_table_index(std::string_view name) {
    for (int i = 0; i < 10; ++i) {
        if (name == kModTableNames[i]) {
            return i;
        }
    }
    return -1;
}

bool read_mod_data_path(const PortJson& value, const std::string& prefix, std::string* path,
                        std::string* error) {
    if (value.kind == kJsonString && !value.text.empty()) {
        std::string classic = value.text;
        for (char& c : classic) {
            if (c == '/') {
                c = '\\';
            }
        }
        // The tests run on the converted text, so "/unit/a.grp" is refused through its leading
        // "\". Reading classic[0] is defined because an empty text was turned away above, and
        // *path is written only on success.
        if (classic.find("..") == std::string::npos && classic[0] != '\\' &&
            classic.find(':') == std::string::npos) {
            *path = std::move(classic);
            return true;
        }
    }
    *error = prefix + " is a path in the mod's data folder";
    return false;
}

bool read_sheet_parts(const std::string& prefix, const PortJson& value, std::vector<std::string>* files,
                      std::string* error) {
    files->clear();
    if (value.kind == kJsonString) {
        files->push_back(value.text);
    } else if (value.kind == kJsonArray) {
        for (const PortJson& element : value.elements) {
            if (element.kind != kJsonString) {
                files->clear();
                *error = prefix + " lists a sheet's parts by their files";
                return false;
            }
            files->push_back(element.text);
        }
    }
    // An empty array ends here, and so does any value that is neither a text nor an array, since
    // neither branch above added a name.
    if (files->empty()) {
        *error = prefix + " is a file, a list of its parts, or one of those for each level";
        return false;
    }
    for (const std::string& name : *files) {
        if (!is_picture_file_name(name)) {
            *error = prefix + "'s " + name + " is not a picture Vantrell reads (.png, .webp or .tga)";
            files->clear();
            return false;
        }
    }
    return true;
}

std::optional<std::string> mod_image_file(const std::string& data_folder, const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::optional<std::string> path = plat::find_in_folder(data_folder, name);
    if (path && !plat::file_exists(*path)) {
        path.reset();
    }
    return path;
}

void add_mod_file_if_present(std::vector<PortModFile>* files, const std::string& engine_path,
                             const std::string& folder, const std::string& name, const std::string& label,
                             int32_t kind) {
    // The name comes from the mod: it is looked up inside the folder only, in any case, as a classic name.
    const std::optional<std::string> found = mod_image_file(folder, name);
    if (!found) {
        return;
    }
    files->push_back(PortModFile{engine_path, *found, label, kind});
}

bool check_generated_names(const PortJson& returned, std::string* message) {
    for (const PortJsonMember& table : returned.members) {
        if (mod_table_index(table.name) < 0 || table.value.kind != kJsonObject) {
            continue;
        }
        for (const PortJsonMember& record : table.value.members) {
            // A key shorter than four characters compares as unequal, so "gen" is refused like any
            // other name without the prefix.
            if (record.name.compare(0, 4, "gen_") != 0) {
                *message = "generate returned the " + table.name + " " + record.name +
                           ", and a record it makes is named gen_<something>";
                return false;
            }
        }
    }
    return true;
}
