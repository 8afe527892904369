#include "port/data/port_modimage_files.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_string.h"

namespace {

// A picture or GRP bigger than this counts as unreadable, as types.json does.
constexpr uint64_t kImageFileCap = 64ull << 20;
// The GRP header: frame count, width, height.
constexpr size_t kGrpHeaderBytes = 6;

struct Level {
    int                      scale = 1;
    std::vector<std::string> files;
};

void level_files(const PortJson& value, std::vector<std::string>* files) {
    if (value.kind == kJsonString) {
        files->push_back(value.text);
        return;
    }
    for (const PortJson& element : value.elements) {
        if (element.kind == kJsonString) {
            files->push_back(element.text);
        }
    }
}

// The levels of "grp" or "team" in ascending scale: one level, or one per member of an object, named by its
// scale ("1" to "8"; another name sorts first).
std::vector<Level> sheet_levels(const PortJson& row, std::string_view key) {
    std::vector<Level> levels;
    const PortJson&    value = json_member(row, key);
    if (value.kind == kJsonAbsent) {
        return levels;
    }
    if (value.kind != kJsonObject) {
        level_files(value, &levels.emplace_back().files);
        return levels;
    }
    for (const PortJsonMember& member : value.members) {
        Level& level = levels.emplace_back();
        level.scale  = member.name.size() == 1 && member.name[0] >= '1' && member.name[0] <= '8'
                           ? member.name[0] - '0'
                           : 0;
        level_files(member.value, &level.files);
    }
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Level& a, const Level& b) { return a.scale < b.scale; });
    return levels;
}

// The file of a name inside the data folder, in any case; a name that would leave the folder is none.
std::optional<std::string> file_in(const std::string& folder, const std::string& name) {
    std::optional<std::string> path = plat::find_in_folder(folder, name);
    if (path && !plat::file_exists(*path)) {
        path.reset();
    }
    return path;
}

bool fail(const std::string& text) {
    mod_tables().error = text;
    return false;
}

bool hash_file(const std::string& path, const std::string& name, size_t least, const std::string& fault,
               PortModHash* hash) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, nullptr, kImageFileCap) || bytes.size() < least) {
        return fail(fault);
    }
    hash_mod_file(hash, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

void hash_name_only(PortModHash* hash, const std::string& name) {
    if (hash != nullptr && hash->add != nullptr) {
        hash->add(hash->context, name.data(), name.size());
    }
}

}  // namespace

bool hash_image_row_files(const std::string& data_folder, const PortModRow& row, PortModHash* hash) {
    if (row.value == nullptr) {
        return true;
    }
    const PortJson&   grp     = json_member(*row.value, "grp");
    const std::string context = "images " + row.name;
    const bool        sheet   = grp.kind == kJsonArray || grp.kind == kJsonObject ||
                       (grp.kind == kJsonString && is_picture_file_name(grp.text));
    if (!sheet) {
        if (grp.kind != kJsonString || grp.text.empty()) {
            return true;  // no file: the row shares its base's frames
        }
        const std::optional<std::string> path = file_in(data_folder, grp.text);
        if (!path) {
            hash_name_only(hash, grp.text);
            return true;
        }
        return hash_file(*path, grp.text, kGrpHeaderBytes, context + "'s grp " + grp.text + " does not read",
                         hash);
    }
    const std::vector<Level> parts = sheet_levels(*row.value, "grp");
    const std::vector<Level> teams = sheet_levels(*row.value, "team");
    // One missing picture draws the whole row as its base: the last one missing is all that goes in.
    const std::string* missing = nullptr;
    for (const std::vector<Level>* levels : {&parts, &teams}) {
        for (const Level& level : *levels) {
            for (const std::string& file : level.files) {
                if (!file_in(data_folder, file)) {
                    missing = &file;
                }
            }
        }
    }
    if (missing != nullptr) {
        hash_name_only(hash, *missing);
        return true;
    }
    auto take = [&](const std::string& file) {
        return hash_file(*file_in(data_folder, file), file, 0, context + "'s " + file + " does not read",
                         hash);
    };
    for (size_t l = 0; l < parts.size(); ++l) {
        const Level* team = l < teams.size() ? &teams[l] : nullptr;
        for (size_t p = 0; p < parts[l].files.size(); ++p) {
            if (!take(parts[l].files[p])) {
                return false;
            }
            if (team != nullptr && p < team->files.size() && !take(team->files[p])) {
                return false;
            }
        }
    }
    // Team parts that have no picture at their place are still the row's files.
    for (size_t l = 0; l < teams.size(); ++l) {
        const size_t covered = l < parts.size() ? parts[l].files.size() : 0;
        for (size_t p = covered; p < teams[l].files.size(); ++p) {
            if (!take(teams[l].files[p])) {
                return false;
            }
        }
    }
    return true;
}
