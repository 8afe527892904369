// The profile store.
#include "port/front/port_profiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/classic_files.h"
#include "engine/game/saveload.h"
#include "engine/net/net_glue.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"

constinit EventList<ProfileChanged, ProfileChangedPlace> profile_changed;

namespace {

// The setting is read into a buffer of this size: a longer text is no profile's name anyway.
constexpr size_t kSettingBuffer = 32;

// Characters a profile's name may not hold: those no file name may, and those the classic name entry
// refuses.
constexpr const char* kRefusedCharacters = "*\\/:><|&+^?\"-";

struct ProfileStore {
    std::vector<PortProfileEntry> list;
    bool                          changed = false;
    std::string                   error;
    int                           selected = 0;
};

ProfileStore& store() {
    static ProfileStore s;
    return s;
}

std::string data_folder() {
    char base[1024];
    if (kovel_get_base_path(base, sizeof base, 0) == 0) {
        return {};
    }
    return base;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The record's name field up to its first NUL.
std::string record_name(const PlayerProfile& record) {
    const void* end = std::memchr(record.name, 0, sizeof record.name);
    return std::string(record.name,
                       end != nullptr ? static_cast<const char*>(end) - record.name : sizeof record.name);
}

bool record_reads(const std::string& name) {
    PlayerProfile record;
    return !name.empty() && load_player_profile(name.c_str(), &record);
}

void collect(const PlayerProfile& record, void* context) {
    auto* rows = static_cast<std::vector<PortProfileEntry>*>(context);
    if (record.multiplayer != 0) {
        return;
    }
    PortProfileEntry row;
    row.name    = record_name(record);
    row.created = record.created;
    row.record  = record;
    rows->push_back(std::move(row));
}

void make_current(const std::string& name) {
    settings_set_text("vantrell", "profile", name);
    set_local_player_name(name.c_str());
    store().changed = true;
    front_log("profile: %s chosen", name.c_str());
    profile_changed.raise({name.c_str()});
}

// A classic save folder of the name as a native path without its closing separator; empty when the name
// has none.
std::string saves_folder_of(const std::string& name) {
    char folder[kMaxClassicPath];
    if (save_folder_path(name.c_str(), folder, sizeof folder, false) == 0) {
        return {};
    }
    std::string native = plat::classic_to_native(folder);
    while (!native.empty() && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

// Whether the folder's listing holds an entry of exactly this name (a case-sensitive file system keeps "ann"
// and "Ann" apart; a case-blind one cannot list both).
bool listed_exactly(const std::string& folder, const std::string& name) {
    for (const plat::DirEntry& e : plat::list_directory(folder)) {
        if (e.name == name) {
            return true;
        }
    }
    return false;
}

bool is_reserved_device(const std::string& name) {
    for (const char* device : {"con", "prn", "aux", "nul"}) {
        if (plat::ascii_iequal(name, device)) {
            return true;
        }
    }
    return name.size() == 4 &&
           (plat::ascii_istarts_with(name, "com") || plat::ascii_istarts_with(name, "lpt")) &&
           name[3] >= '0' && name[3] <= '9';
}

// A name that begins with a dot, or holds only dots and blanks, would name the folder itself or its parent
// ("profiles/..", "save/../"): deleting or renaming it would reach the data folder's own files.
bool names_a_folder_itself(const std::string& name) {
    return name[0] == '.' || name.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

void profile_list_reload() {
    ProfileStore& s = store();
    s.list.clear();
    enumerate_player_profiles(&collect, &s.list);
    std::stable_sort(s.list.begin(), s.list.end(), [](const PortProfileEntry& a, const PortProfileEntry& b) {
        return a.created < b.created;
    });
    for (PortProfileEntry& row : s.list) {
        PortProfile p    = profile_read(row.name);
        row.lastRace     = std::move(p.lastRace);
        row.games        = p.games;
        row.importedFrom = std::move(p.importedFrom);
    }
}

const std::vector<PortProfileEntry>& profile_list() {
    return store().list;
}

int profile_index(const std::string& name) {
    const auto& list = store().list;
    for (size_t i = 0; i < list.size(); ++i) {
        if (plat::ascii_iequal(list[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string profile_folder(const std::string& name) {
    return plat::join_path(plat::join_path(data_folder(), "profiles"), name);
}

std::string current_profile_name() {
    char name[kSettingBuffer] = {};
    if (!settings_get_text("vantrell", "profile", name, sizeof name) || name[0] == '\0' ||
        !record_reads(name)) {
        return {};
    }
    return name;
}

std::string current_profile_folder() {
    const std::string name = current_profile_name();
    if (name.empty()) {
        return {};
    }
    const std::string folder = profile_folder(name);
    plat::create_directories(folder);
    return folder;
}

PortProfile profile_read(const std::string& name) {
    PortProfile p;
    if (name.empty()) {
        return p;
    }
    std::vector<uint8_t> bytes;
    PortJson             doc;
    if (!plat::read_file(plat::join_path(profile_folder(name), "profile.json"), bytes) ||
        !json_parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc)) {
        return p;
    }
    if (const PortJson& race = json_member(doc, "lastRace"); race.kind == kJsonString) {
        p.lastRace = race.text;
    }
    if (const PortJson& games = json_member(doc, "games"); games.kind == kJsonNumber) {
        // Truncated toward zero; a count beyond what 32 bits hold is taken as the nearest that fits rather
        // than left to an undefined conversion.
        const double t = std::trunc(games.number);
        p.games        = t <= std::numeric_limits<int32_t>::min()   ? std::numeric_limits<int32_t>::min()
                         : t >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                    : static_cast<int32_t>(t);
    }
    if (const PortJson& from = json_member(doc, "importedFrom"); from.kind == kJsonString) {
        p.importedFrom = from.text;
    }
    return p;
}

std::string profile_json_text(const std::string& name, const PortProfile& profile) {
    std::string text = "{\r\n  \"name\": " + json_quote(name) +
                       ",\r\n  \"lastRace\": " + json_quote(profile.lastRace) +
                       ",\r\n  \"games\": " + std::to_string(profile.games);
    if (!profile.importedFrom.empty()) {
        text += ",\r\n  \"importedFrom\": " + json_quote(profile.importedFrom);
    }
    return text + "\r\n}\r\n";
}

void profile_write(const std::string& name, const PortProfile& profile) {
    const std::string folder = profile_folder(name);
    const std::string path   = plat::join_path(folder, "profile.json");
    // Written through a temporary name renamed over the old file: a crash leaves the old file or the new
    // one, never half of one.
    if (!plat::create_directories(folder) ||
        !plat::write_file_atomic(path, profile_json_text(name, profile))) {
        front_log("profile: %s could not be written", path.c_str());
    }
}

std::string current_profile_last_race() {
    const std::string name = current_profile_name();
    return name.empty() ? std::string() : profile_read(name).lastRace;
}

void profile_set_last_race(const std::string& race) {
    const std::string name = current_profile_name();
    if (name.empty()) {
        return;
    }
    PortProfile p = profile_read(name);
    if (p.lastRace != race) {
        p.lastRace = race;
        profile_write(name, p);
    }
}

void profile_count_game() {
    const std::string name = current_profile_name();
    if (name.empty()) {
        return;
    }
    PortProfile p = profile_read(name);
    if (p.games < std::numeric_limits<int32_t>::max()) {
        ++p.games;
    }
    profile_write(name, p);
}

void profile_choose(int row) {
    const auto& list = store().list;
    if (row < 0 || row >= static_cast<int>(list.size())) {
        return;
    }
    const std::string name = list[static_cast<size_t>(row)].name;
    make_current(name);
}

std::string profile_name_check(const std::string& text, const std::string& old_name) {
    const std::string name = trimmed(text);
    if (name.empty()) {
        return translate("Give the profile a name.");
    }
    if (name.size() >= static_cast<size_t>(kProfileNameSize)) {
        return translate("At most 24 letters.");
    }
    if (name.find_first_of(kRefusedCharacters) != std::string::npos) {
        return translate("A name cannot hold * \\ / : > < | & + ^ ? \" or -.");
    }
    if (is_reserved_device(name)) {
        return translate_format("{0} is a name Windows keeps for itself.", {name});
    }
    const auto& s = store();
    if (names_a_folder_itself(name) ||
        is_invalid_file_name(name.c_str(), static_cast<size_t>(kProfileNameSize), false)) {
        return translate("That name cannot be a file's.");
    }
    if (old_name.empty() && s.list.size() >= static_cast<size_t>(kProfileMost)) {
        return translate("There are 250 profiles, the most there can be.");
    }
    for (const PortProfileEntry& row : s.list) {
        if (plat::ascii_iequal(row.name, name) &&
            (old_name.empty() || !plat::ascii_iequal(row.name, old_name))) {
            return translate_format("There is already a profile called {0}.", {name});
        }
    }
    return {};
}

bool profile_create(const std::string& text) {
    ProfileStore&     s       = store();
    const std::string name    = trimmed(text);
    const std::string refusal = profile_name_check(name, {});
    if (!refusal.empty()) {
        s.error = refusal;
        return false;
    }
    PlayerProfile record;
    if (!create_player_profile(name.c_str(), &record)) {
        s.error = translate("The profile could not be saved.");
        return false;
    }
    front_log("profile: %s made", name.c_str());
    profile_list_reload();
    make_current(name);
    s.selected = profile_index(name);
    return true;
}

bool profile_rename(const std::string& old_name, const std::string& text) {
    ProfileStore&     s    = store();
    const std::string name = trimmed(text);
    if (name == old_name) {
        return true;
    }
    const std::string refusal = profile_name_check(name, old_name);
    if (!refusal.empty()) {
        s.error = refusal;
        return false;
    }
    const bool    was_current = plat::ascii_iequal(current_profile_name(), old_name);
    const bool    case_only   = plat::ascii_iequal(name, old_name);
    PlayerProfile record;
    if (!load_player_profile(old_name.substr(0, kProfileNameSize - 1).c_str(), &record)) {
        s.error = translate("The profile could not be read.");
        return false;
    }
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
    if (!save_player_profile(&record)) {
        s.error = translate("The profile could not be saved.");
        return false;
    }
    // The saved games follow the name. A case-blind file system finds them under a case-only rename
    // already; a case-sensitive one has no folder of the new spelling, so they move as for any rename.
    const std::string old_saves = saves_folder_of(old_name);
    const std::string new_saves = saves_folder_of(name);
    if (!old_saves.empty() && !new_saves.empty() && plat::directory_exists(old_saves) &&
        !plat::directory_exists(new_saves)) {
        plat::rename_file(old_saves, new_saves);
    }
    // Under a case-only rename both names reach one file on a case-blind file system, which must stay; only
    // a case-sensitive one can list both spellings, and there the old one is a second file that goes.
    const std::string characters = plat::join_path(data_folder(), "characters");
    if (!case_only ||
        (listed_exactly(characters, old_name + ".spc") && listed_exactly(characters, name + ".spc"))) {
        delete_player_profile(old_name.c_str());
    }
    const PortProfile kept = profile_read(old_name);
    plat::rename_file(profile_folder(old_name), profile_folder(name));
    profile_write(name, kept);
    front_log("profile: %s renamed %s", old_name.c_str(), name.c_str());
    profile_list_reload();
    if (was_current) {
        make_current(name);
    }
    s.selected = profile_index(name);
    return true;
}

void profile_delete(int row) {
    ProfileStore& s = store();
    if (row < 0 || row >= static_cast<int>(s.list.size())) {
        return;
    }
    const std::string name        = s.list[static_cast<size_t>(row)].name;
    const bool        was_current = plat::ascii_iequal(current_profile_name(), name);
    delete_player_saves(name.c_str());
    delete_player_profile(name.c_str());
    const std::string folder = profile_folder(name);
    plat::remove_file(plat::join_path(folder, "profile.json"));
    // Only an empty folder goes: other files of the profile (its hotkeys) stay with it.
    plat::remove_directory(folder);
    front_log("profile: %s deleted", name.c_str());
    profile_list_reload();
    if (was_current) {
        if (!s.list.empty()) {
            profile_choose(0);
        } else {
            settings_set_text("vantrell", "profile", "");
            s.changed = true;
            profile_changed.raise({""});
        }
    }
}

bool profile_take_changed() {
    const bool was  = store().changed;
    store().changed = false;
    return was;
}

const std::string& profile_error() {
    return store().error;
}
void profile_set_error(const std::string& text) {
    store().error = text;
}
int profile_selected_row() {
    return store().selected;
}
void profile_set_selected_row(int row) {
    store().selected = row;
}

void profile_store_reset() {
    ProfileStore& s = store();
    s.list.clear();
    s.changed = false;
    s.error.clear();
    s.selected = 0;
}
