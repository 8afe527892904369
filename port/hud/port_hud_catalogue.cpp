/*
 * Lists the HUD designs a player can choose and turns a stored choice into the paths of the files
 * to load. Listing puts the fixed entries first, then scans the user folder and reads each
 * design's layout document just for a display name and a note. A user design's key is "user:" and
 * its folder or file name, and resolution takes that key apart again, so both sides must keep to
 * the same form. Listing reads a package in memory, while resolution unpacks it into a folder.
 */
#include "port/hud/port_hud_catalogue.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/data/port_zip.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_package.h"

namespace {

// A package's "hud.json" at this size or more is no layout document worth listing.
constexpr uint32_t kListedLayoutMaxBytes = 1048576;

// The suffix ".hud" is 4 characters long, so a `shortest` of 5 asks for at least one character
// before it: "a.hud" and "A.HUD" pass, ".hud" alone does not.
bool is_package_name(std::string_view name, size_t shortest) {
    return name.size() >= shortest && plat::ascii_iends_with(name, ".hud");
}

// The text of a package's "hud.json"; empty when the package does not read, is no zip or lacks the member.
std::string package_layout_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, nullptr, kHudFileMaxBytes)) {
        return {};
    }
    // The zip view holds pointers into `bytes`, which must stay alive and unchanged until the
    // member is extracted.
    const PortZip             zip{bytes.data(), bytes.data() + bytes.size()};
    std::vector<PortZipEntry> entries;
    if (!zip_read_directory(zip, entries)) {
        return {};
    }
    for (const PortZipEntry& entry : entries) {
        // The size comes from the zip's directory, so a member that is too large is passed over
        // before anything is extracted. The first member that fits decides: if it does not
        // extract, no later one is tried.
        if (entry.name == "hud.json" && entry.size < kListedLayoutMaxBytes) {
            std::vector<uint8_t> text;
            if (zip_extract(zip, entry, text)) {
                return std::string(text.begin(), text.end());
            }
            return {};
        }
    }
    return {};
}

// Orders names by their lower-case bytes, and a name before any longer one that begins with it:
// "Arc" comes before "arcade". The bytes are compared unsigned, so that those of non-ASCII letters
// sort after ASCII whatever the sign of char. Equal names answer false both ways, as a sort needs.
bool less_without_case(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = plat::ascii_lower(a[i]);
        const char y = plat::ascii_lower(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
    return a.size() < b.size();
}

std::string builtin_file(const std::string& relative) {
    return program_file_path("huds/" + relative);
}

}  // namespace

std::string user_hud_folder() {
    return get_data_folder() + "huds/";
}

bool is_r9_design(std::string_view design) {
    return design == "r9";
}

std::vector<PortHudCatalogueEntry> build_hud_catalogue() {
    std::vector<PortHudCatalogueEntry> entries;
    entries.push_back({"classic", translate_in_context("the HUD design", "Classic"),
                       translate("The classic console, by race."), true, false});
    entries.push_back(
        {"mech", translate("Mech"),
         translate("Dark metal plates with lit wells: across the bottom, or a column at either side."), true,
         false});
    entries.push_back(
        {"r9", "R9", translate("A Velkar console of plates and glass across the bottom."), true, true});

    const std::string                  folder = user_hud_folder();
    std::vector<PortHudCatalogueEntry> user;
    for (const plat::DirEntry& item : plat::list_directory(folder)) {
        // Leaves out hidden entries, and with them "." and ".." should the listing hold them.
        if (item.name.empty() || item.name.front() == '.') {
            continue;
        }
        std::string text;
        if (item.is_directory) {
            if (!read_hud_file(folder + item.name + "/hud.json", text)) {
                continue;
            }
        } else if (is_package_name(item.name, 5)) {
            text = package_layout_text(folder + item.name);
            // An empty text stands for every way a package can fail to give a layout, so all of
            // them leave it out of the list.
            if (text.empty()) {
                continue;
            }
        } else {
            continue;
        }
        // The name starts as the folder or file name, and the document replaces it only with a
        // text that is not empty. A design whose document does not parse thus keeps a visible
        // entry and its key.
        PortHudCatalogueEntry entry;
        entry.key  = "user:" + item.name;
        entry.name = item.name;
        PortJson document;
        if (json_parse(std::string_view(text), document)) {
            const PortJson& name = json_member(document, "name");
            if (name.kind == kJsonString && !name.text.empty()) {
                entry.name = name.text;
            }
            const PortJson& note = json_member(document, "note");
            if (note.kind == kJsonString) {
                entry.note = note.text;
            }
        }
        user.push_back(std::move(entry));
    }
    // Only the user designs are sorted, so the built-in ones stay on top. Two designs with the
    // same display name keep the order of the folder listing; their keys still tell them apart.
    std::stable_sort(user.begin(), user.end(),
                     [](const PortHudCatalogueEntry& a, const PortHudCatalogueEntry& b) {
                         return less_without_case(a.name, b.name);
                     });
    entries.insert(entries.end(), user.begin(), user.end());
    return entries;
}

bool resolve_hud_design(std::string_view design, std::string_view layout, std::string_view size,
                        std::string_view material, std::string& layout_file, std::string& style_file,
                        std::string* package_file) {
    // Cleared before any test, so that a path left from an earlier design does not survive, even
    // when the answer is false.
    style_file.clear();
    if (package_file != nullptr) {
        package_file->clear();
    }
    // The layout is looked at before the size, so "min" counts only when neither flank layout is
    // chosen. Layout "flank", size "min" and material "graphite" give "mech-flank.json" with
    // "styles/mech-graphite.json". Unknown values fall back to "mech-span" and "gunmetal".
    if (design == "mech") {
        std::string variant = "mech-span";
        if (layout == "flank") {
            variant = "mech-flank";
        } else if (layout == "flank-right") {
            variant = "mech-flank-right";
        } else if (size == "min") {
            variant = "mech-span-min";
        }
        const std::string metal = material == "graphite" || material == "blackout" ? std::string(material)
                                                                                   : std::string("gunmetal");
        layout_file             = builtin_file(variant + ".json");
        style_file              = builtin_file("styles/mech-" + metal + ".json");
        return true;
    }
    if (is_r9_design(design)) {
        layout_file = builtin_file("velkar-r9.json");
        style_file  = builtin_file("styles/velkar-r8.json");
        return true;
    }
    constexpr std::string_view kUser = "user:";
    if (!design.starts_with(kUser)) {
        return false;
    }
    const std::string_view name = design.substr(kUser.size());
    // The name becomes part of a path, and a separator or ".." could lead it out of the user
    // designs folder. Two dots are refused anywhere, so "a..b" fails as well.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
        design.find("..") != std::string_view::npos) {
        return false;
    }
    const std::string user   = user_hud_folder();
    std::string       folder = user + std::string(name) + "/";
    if (is_package_name(name, 5)) {
        std::vector<std::string> dropped;
        // Must run before the file tests below, which look into the unpacked folder. Its result is
        // not read: whether the layout file is there afterwards decides the answer.
        unpack_hud_package(user + std::string(name), dropped);
        folder = unpacked_package_folder(name);
        if (package_file != nullptr) {
            *package_file = user + std::string(name);
        }
    }
    layout_file = folder + "hud.json";
    // The style file is optional: without one the path stays empty and the design still resolves.
    if (plat::file_exists(folder + "style.json")) {
        style_file = folder + "style.json";
    }
    return plat::file_exists(layout_file);
}
