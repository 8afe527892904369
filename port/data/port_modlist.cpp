/*
 * Builds the list of installed mods and keeps it in one registry: the two built-in entries first,
 * then the subfolders of the mods folder whose mod.json parses to an object and whose id is still
 * free. The list is filled by the first call that needs it and stands until rescan_mods or
 * reset_mod_registry, so indexes and references taken from it hold only that long. The settings
 * therefore store ids, which are looked up again at each use. The choice of the active mod, the
 * load order of a mod with its dependencies, and the permission for a mod's channel all work on
 * this list.
 */
#include "port/data/port_modlist.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_data_links.h"
#include "port/data/port_modes.h"
#include "port/data/port_modlang.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

constexpr uint64_t kManifestCap = 1048576;

// The first and sixth episodes of the campaign give the built-in entries their button labels and backdrop
// worlds; the campaign screen's own table will hold them with the rest of each episode.
struct EpisodeLabel {
    const char* label;
    const char* planet;
};
constexpr EpisodeLabel kFirstEpisode = {"Episode I", "veyra"};
constexpr EpisodeLabel kSixthEpisode = {"Episode VI", "skarn"};

// State shared by every function here. The folder has its own known flag and is kept across
// rescan_mods; only reset_mod_registry forgets it together with the choice made in this run.
struct Registry {
    PortModList list;
    bool        folder_known = false;
    std::string folder;
    bool        chosen_this_run = false;  // set_active_mod was called: `--mod` no longer counts
};

Registry& registry() {
    static Registry r;
    return r;
}

// A setting that cannot be read gives an empty text, so callers treat a missing one and an empty
// one alike.
std::string text_setting(const char* key) {
    std::string text;
    if (!settings_get_text("vantrell", key, text)) {
        text.clear();
    }
    return text;
}

// Goes both to the log and to the list that mod_problems returns. ensure_mod_list empties that
// list before it reads the folder, so it holds the problems of the latest scan only.
void report_mod_problem(const std::string& text) {
    log_printf(kModsLog, "mods: %s", text.c_str());
    registry().list.problems.push_back(text);
}

// The folder is left unset, which is how mod_data_folder knows an entry without files of its own.
// The version takes part in dependency checks like any other: a mod that wants "1.9" of a built-in
// entry accepts 1.17, since 17 is above 9.
PortMod builtin_mod(const char* id, const char* name, const char* line, const EpisodeLabel& episode,
                    bool expansion) {
    PortMod mod;
    mod.id        = id;
    mod.name      = name;
    mod.author    = "Orlenvik Entertainment";
    mod.version   = "1.17";
    mod.line      = line;
    mod.holds     = {"campaign", "maps"};
    mod.rules     = "standard";
    mod.world     = episode.planet;
    mod.builtin   = true;
    mod.expansion = expansion;
    mod.home      = "campaign";
    mod.button    = std::string("Continue: ") + episode.label;
    return mod;
}

// The order matters: "zr" gets index 0, the entry active_mod_index falls back to. As both are
// added before the folder is read, a mod that claims "zr" or "kx" as its id is turned down as a
// duplicate.
void add_builtin_mods(std::vector<PortMod>& mods) {
    mods.push_back(builtin_mod("zr", "Ashen Rim", "Dunmarrow and its expansion, as the original plays them.",
                               kSixthEpisode, true));
    mods.push_back(builtin_mod(
        "kx", "Dunmarrow", "The original game without the expansion: the classic game's \"Original\" choice.",
        kFirstEpisode, false));
}

// A text member, or the fallback when it is absent or of another kind.
std::string text_member(const PortJson& object, std::string_view name, std::string_view fallback) {
    const PortJson& value = json_member(object, name);
    return value.kind == kJsonString ? value.text : std::string(fallback);
}

// The data folder as the mod names it, checked to lie inside the mod's folder and ended with "/"; false when
// it is refused.
bool normalise_data_folder(std::string& data, const std::string& kind) {
    // Refuses ".." anywhere in the text, even inside a name such as "a..b", any colon, and a
    // leading separator of either kind. The last test runs before backslashes are turned round, so
    // it has to look for both.
    if ((data.size() >= 2 && data.find("..") != std::string::npos) || data.find(':') != std::string::npos ||
        (!data.empty() && (data[0] == '/' || data[0] == '\\'))) {
        return false;
    }
    std::replace(data.begin(), data.end(), '\\', '/');
    if (data == "." || data == "./") {
        data = "./";
    } else if (data.empty()) {
        data = kind == "mode" ? "./" : "";
    } else if (data.back() != '/') {
        data += '/';
    }
    return true;
}

// Accepts two forms of element: a plain text, which is an id with no version wanted, or an object
// with "id" and "version". An element without an id is logged and skipped, and the mod itself
// stays in the list. The collected pointers lead into the parsed manifest, which must outlive the
// call.
void read_depends(const PortJson& depends, const std::string& folder_name, std::vector<PortModDepend>& out) {
    std::vector<const PortJson*> elements;
    if (depends.kind == kJsonArray) {
        for (const PortJson& e : depends.elements) {
            elements.push_back(&e);
        }
    } else if (depends.kind == kJsonObject) {
        // An object where the list belongs: each member is one element that is not a text.
        for (const PortJsonMember& m : depends.members) {
            elements.push_back(&m.value);
        }
    }
    for (const PortJson* e : elements) {
        PortModDepend pair;
        if (e->kind == kJsonString && depends.kind == kJsonArray) {
            pair.id = e->text;
        } else {
            pair.id      = text_member(*e, "id", "");
            pair.version = text_member(*e, "version", "");
        }
        if (pair.id.empty()) {
            log_printf(kModsLog, "mods: %s depends on a mod with no id", folder_name.c_str());
            continue;
        }
        out.push_back(std::move(pair));
    }
}

// Looks at the first element of "modes" only. When it is no object, or its id is none of the four
// in the table, home and button keep the values the mod already had.
void read_home_entry(const PortJson& modes, PortMod& mod) {
    const PortJson& first = json_element(modes, 0);
    if (first.kind != kJsonObject) {
        return;
    }
    struct Entry {
        const char* id;
        const char* button;
    };
    static constexpr Entry kEntries[] = {
        {"canvas", "Start canvas"},
        {"bench", "Set Up a Benchmark"},
        {"trainer", "Start Training"},
        {"lab", "Open the Lab"},
    };
    const std::string id = text_member(first, "id", "");
    for (const Entry& entry : kEntries) {
        if (id == entry.id) {
            mod.home   = entry.id;
            mod.button = text_member(first, "button", entry.button);
            if (mod.home == "canvas") {
                mod.canvas_tileset = text_member(first, "tileset", "jungle");
            }
            return;
        }
    }
}

// Fills every field even from an empty object, since each member has a fallback: the id and the
// name fall back to the folder's name, the version to "0". A dependency that asks for any version
// above 0 is thus not met by a mod that states none.
PortMod mod_from_manifest(const PortJson& manifest, const std::string& folder_name,
                          const std::string& folder) {
    PortMod mod;
    mod.id      = text_member(manifest, "id", folder_name);
    mod.name    = text_member(manifest, "name", folder_name);
    mod.author  = text_member(manifest, "by", "an unnamed author");
    mod.version = text_member(manifest, "version", "0");
    mod.line    = text_member(manifest, "line", "");
    // Has to come after the name and the line are read, because it replaces them in place with
    // their translations.
    translate_mod_name(folder, manifest, mod.name, mod.line);
    const PortJson& holds = json_member(manifest, "holds");
    if (holds.kind == kJsonArray) {
        for (const PortJson& e : holds.elements) {
            // An element that is no text is kept as an empty one, so the positions of the others
            // do not shift.
            mod.holds.push_back(e.kind == kJsonString ? e.text : std::string());
        }
    }
    mod.rules  = text_member(manifest, "rules", "standard");
    mod.world  = text_member(manifest, "world", kSixthEpisode.planet);
    mod.folder = folder;
    mod.kind   = text_member(manifest, "kind", "content");
    mod.data   = text_member(manifest, "data", "");
    if (!normalise_data_folder(mod.data, mod.kind)) {
        log_printf(kModsLog, "mods: %s: \"data\" is a folder inside the mod's; its new types are left out",
                   folder.c_str());
        // A refused data folder costs the mod only this value; it is still listed.
        mod.data.clear();
    }
    const PortJson& mode = json_member(manifest, "mode");
    if (mod.kind == "mode" && mode.kind == kJsonObject) {
        // The block is kept as JSON text, so it outlives the parsed manifest, which is gone once
        // the folder has been read.
        mod.mode_block = json_write(mode);
    }
    read_depends(json_member(manifest, "depends"), folder_name, mod.depends);
    const PortJson& channel = json_member(manifest, "channel");
    // Only a JSON true counts; the text "true" or the number 1 leaves the channel off.
    mod.channel             = channel.kind == kJsonBool && channel.flag;
    read_home_entry(json_member(manifest, "modes"), mod);
    return mod;
}

void read_mod_folder(PortModList& list) {
    const std::string        root = mods_folder();
    std::vector<std::string> names;
    for (const plat::DirEntry& entry : plat::list_directory(root)) {
        if (entry.is_directory && !entry.name.empty() && entry.name[0] != '.') {
            names.push_back(entry.name);
        }
    }
    // Sorted so that the list does not depend on the order in which the file system gives the
    // entries. It also settles duplicates: of two folders with the same id, the one whose name
    // sorts first is kept.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string    folder = root + name + "/";
        std::vector<uint8_t> bytes;
        // Only a regular file is read, and never past the cap: a pipe or a device named mod.json must not
        // hold the start, nor a huge file its memory.
        if (!plat::read_file(folder + "mod.json", bytes, nullptr, kManifestCap)) {
            report_mod_problem(name + " has no mod.json");
            continue;
        }
        PortJson    manifest;
        std::string error;
        const bool  parsed = json_parse(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), manifest, &error);
        if (!parsed || manifest.kind != kJsonObject) {
            report_mod_problem(name + "'s mod.json does not read: " + (parsed ? std::string() : error));
            continue;
        }
        PortMod    mod   = mod_from_manifest(manifest, name, folder);
        const bool taken = std::any_of(list.mods.begin(), list.mods.end(),
                                       [&](const PortMod& other) { return other.id == mod.id; });
        if (taken) {
            report_mod_problem(name + " uses the id " + mod.id + ", which another mod has");
            continue;
        }
        log_printf(kModsLog, "mods: %s, from %s", mod.name.c_str(), mod.folder.c_str());
        list.mods.push_back(std::move(mod));
    }
}

// Reads the registry as it stands and does not build the list, so callers must have gone through
// ensure_mod_list or mod_list before. Gives -1 for an unknown id.
int index_of_id(const std::string& id) {
    const std::vector<PortMod>& mods = registry().list.mods;
    for (size_t i = 0; i < mods.size(); ++i) {
        if (mods[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Builds the list when needed, so a caller that passes this test may use the index at once.
bool valid_index(int index) {
    return index >= 0 && static_cast<size_t>(index) < mod_list().mods.size();
}

// The parts of a dotted version as digit strings without leading zeros ("" for 0). A part is the digits it
// starts with; a dot after them moves on to the next part, anything else ends the version. Each is kept as
// digits rather than as a number, so a part of any length compares right.
std::vector<std::string> version_parts(const std::string& version) {
    std::vector<std::string> parts;
    size_t                   at = 0;
    while (at < version.size()) {
        std::string digits;
        while (at < version.size() && version[at] >= '0' && version[at] <= '9') {
            if (!digits.empty() || version[at] != '0') {
                digits += version[at];
            }
            ++at;
        }
        parts.push_back(std::move(digits));
        if (at < version.size() && version[at] == '.') {
            ++at;
            continue;
        }
        break;
    }
    return parts;
}

// Negative when a is the lower version, 0 when equal, positive when a is the higher one.
int compare_versions(const std::string& a, const std::string& b) {
    const std::vector<std::string> pa = version_parts(a);
    const std::vector<std::string> pb = version_parts(b);
    const std::string              zero;
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const std::string& x = i < pa.size() ? pa[i] : zero;
        const std::string& y = i < pb.size() ? pb[i] : zero;
        // Without leading zeros the longer digit string is the larger number, and strings of equal
        // length compare as text. So "1.10" is above "1.9": "10" has two digits against one.
        if (x.size() != y.size()) {
            return x.size() < y.size() ? -1 : 1;
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

// Walks the dependencies depth first and appends a mod after everything it needs. If A needs B and
// C, and both need D, the order is D, B, C, A. `order` holds the finished mods, `visiting` the
// path from the first mod down to this one.
bool mod_load_order(int index, std::vector<int>& order, std::vector<int>& visiting, std::string& error) {
    if (std::find(order.begin(), order.end(), index) != order.end()) {
        return true;
    }
    const PortMod& mod = mod_list().mods[static_cast<size_t>(index)];
    // Meeting a mod that is still on the path means a circle; without this test the recursion
    // would not end.
    if (std::find(visiting.begin(), visiting.end(), index) != visiting.end()) {
        error = mod.name + " depends on itself, through the mods it depends on";
        return false;
    }
    visiting.push_back(index);
    for (const PortModDepend& want : mod.depends) {
        const int found = index_of_id(want.id);
        if (found < 0) {
            error = mod.name + " needs the mod " + want.id + ", which is not installed";
            return false;
        }
        const PortMod& other = mod_list().mods[static_cast<size_t>(found)];
        // The wanted version is a minimum, and an empty one accepts whatever is installed.
        if (!want.version.empty() && compare_versions(want.version, other.version) > 0) {
            error = mod.name + " needs " + other.name + " " + want.version +
                    " or later; the one installed is " + other.version;
            return false;
        }
        if (!mod_load_order(found, order, visiting, error)) {
            return false;
        }
    }
    // Taken off the path once its dependencies are done, so that `visiting` holds unfinished mods
    // only.
    visiting.erase(std::find(visiting.begin(), visiting.end(), index));
    order.push_back(index);
    return true;
}

}  // namespace

// The setting is read once and the result kept, so a change of it shows only after
// reset_mod_registry. The result ends with a separator when it comes from the setting, as
// read_mod_folder joins folder names straight onto it.
std::string mods_folder() {
    Registry& r = registry();
    if (!r.folder_known) {
        r.folder_known = true;
        r.folder       = text_setting("modsFolder");
        if (r.folder.empty()) {
            r.folder = get_data_folder() + "mods/";
        } else if (r.folder.back() != '/' && r.folder.back() != '\\') {
            r.folder += '/';
        }
    }
    return r.folder;
}

void ensure_mod_list() {
    PortModList& list = registry().list;
    if (list.built) {
        return;
    }
    static uint64_t builds = 0;
    // Set before the list is filled: a call to mod_list made during the reading then gets the list
    // as far as it has come and does not start a second build.
    list.built             = true;
    // The counter lives outside the registry, so a list built after reset_mod_registry gets a new
    // generation as well and not one used before.
    list.generation        = ++builds;
    list.mods.clear();
    list.problems.clear();
    add_builtin_mods(list.mods);
    read_mod_folder(list);
}

const PortModList& mod_list() {
    ensure_mod_list();
    return registry().list;
}

// Reads the same folder again. Indexes may change, as mods can come and go, while the saved choice
// still matches by id.
void rescan_mods() {
    registry().list.built = false;
    ensure_mod_list();
}

const std::vector<std::string>& mod_problems() {
    return mod_list().problems;
}

// The mod named by the start option comes first, until set_active_mod has been called; then the
// saved setting; then index 0. An id that is not installed is passed over at either step, so the
// result is a valid index in every case.
int active_mod_index() {
    ensure_mod_list();
    if (!registry().chosen_this_run) {
        const std::string asked = data_links::mod_option();
        if (!asked.empty()) {
            const int index = index_of_id(asked);
            if (index >= 0) {
                return index;
            }
        }
    }
    const int chosen = index_of_id(text_setting("mod"));
    return chosen >= 0 ? chosen : 0;
}

// An index out of range changes nothing. The saved id lasts beyond this run, while the flag makes
// the choice win over the start option for the rest of it.
void set_active_mod(int index) {
    if (!valid_index(index)) {
        return;
    }
    settings_set_text("vantrell", "mod", mod_list().mods[static_cast<size_t>(index)].id);
    registry().chosen_this_run = true;
}

std::string mod_data_folder(const PortMod& mod) {
    if (mod.folder.empty()) {
        return std::string();
    }
    // Both parts already end with a slash, so they join directly: "mods/ember/" and "units/" give
    // "mods/ember/units/".
    return mod.data.empty() || mod.data == "./" ? mod.folder : mod.folder + mod.data;
}

// On failure `error` says why, and `order` may already hold some of the dependencies, so it is to
// be used only when the result is true.
bool mod_load_order_by_index(int index, std::vector<int>& order, std::string& error) {
    order.clear();
    error.clear();
    if (!valid_index(index)) {
        error = "no such mod";
        return false;
    }
    std::vector<int> visiting;
    return mod_load_order(index, order, visiting, error);
}

// Stores the mod's folder as the value under its id. The permission is thus tied to both: a mod
// with the same id in another folder does not inherit it.
void allow_mod_channel(int index) {
    if (!valid_index(index)) {
        return;
    }
    const PortMod& mod = mod_list().mods[static_cast<size_t>(index)];
    settings_set_text("vantrell", "modChannel." + mod.id, mod.folder);
}

// A mod whose manifest does not ask for the channel never gets it, whatever the settings hold.
bool mod_channel_allowed(int index) {
    if (!valid_index(index)) {
        return false;
    }
    const PortMod& mod = mod_list().mods[static_cast<size_t>(index)];
    if (!mod.channel) {
        return false;
    }
    // Naming the mod in the start option counts as permission for this run and stores nothing.
    // Once set_active_mod has been called, only the stored permission counts.
    if (!registry().chosen_this_run && data_links::mod_option() == mod.id) {
        return true;
    }
    std::string allowed;
    return settings_get_text("vantrell", "modChannel." + mod.id, allowed) && allowed == mod.folder;
}

// Puts every field back to its start value, the kept folder and the choice made in this run
// included; the list is built anew at the next call that needs it.
void reset_mod_registry() {
    registry() = Registry{};
    // The modes were read from the list just forgotten; a new one of the same size must not keep them.
    reset_mode_list();
}
