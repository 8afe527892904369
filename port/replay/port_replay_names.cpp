/*
 * Turns a user's text or a map's path into file names below the replay folder, and copies, lists
 * or deletes the files there. A name typed by the user goes through replay_name_refusal before it
 * is joined to a path, so a refused name touches nothing on disk. keep_replay works differently:
 * its name comes from the clock and the map, is cleaned instead of refused, and goes to a
 * subfolder under the next free number. The clock pointer is the only state held here, and
 * failures come back as 0 or an empty string.
 */
#include "port/replay/port_replay_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/base/network_texts.h"
#include "engine/map/mapload.h"
#include "platform/files.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/svc/svc_start_hooks.h"

namespace {

constexpr size_t kGameNameMax = 63;
// The longest folder path the kept copies go to.
constexpr size_t kKeepFolderMax = 259;

// Null stands for the system clock; now() checks it at each call, so a replacement takes effect at
// once.
KeptReplayClock kept_clock = nullptr;

std::time_t now() {
    return kept_clock != nullptr ? kept_clock() : std::time(nullptr);
}

bool keeping_is_on() {
    double value = 0;
    // Absent means on: a user who never touched the setting still gets the copies.
    return !settings_get_number("vantrell", "keepReplays", value) || value != 0;
}

// The network text of the characters a name may not hold.
constexpr int kRefusedCharactersText = 17;

// Ends in a separator, so callers append a file name directly.
std::string replays_path() {
    return plat::with_trailing_separator(get_data_folder()) + "maps/replays/";
}

bool ends_in_rep(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    const std::string tail = name.substr(name.size() - 4);
    // Setting bit 0x20 folds ASCII case: 'R' (0x52) becomes 'r' (0x72). The dot is compared as it
    // is.
    return tail[0] == '.' && (tail[1] | 0x20) == 'r' && (tail[2] | 0x20) == 'e' && (tail[3] | 0x20) == 'p';
}

}  // namespace

// The returned texts are literals, so callers may keep or log the pointer without freeing it. Null
// is refused first because the string_view below needs a real string.
const char* replay_name_refusal(const char* name) {
    if (name == nullptr || *name == '\0') {
        return "the name is empty";
    }
    const std::string_view n(name);
    if (n.size() > kReplayNameMaxLength) {
        return "the name is longer than 27 characters";
    }
    if (n.find_first_of("/\\:") != std::string_view::npos || n.find("..") != std::string_view::npos) {
        return "the name would leave the replay folder";
    }
    // The set may be null; then only the fixed checks of this function decide.
    const char* refused = get_network_text(kRefusedCharactersText);
    for (const char c : n) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "the name holds a control character";
        }
        if (refused != nullptr && std::strchr(refused, c) != nullptr) {
            return "the name holds a character names may not hold";
        }
    }
    return nullptr;
}

bool replay_name_allowed(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    bool only_dots = true;
    for (const char c : name) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
        // compare below 32 and be refused.
        if (static_cast<unsigned char>(c) < 32 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return false;
        }
        // Stays true only while each character so far is a dot or a blank: ". ." ends refused,
        // ".a" ends allowed.
        only_dots = only_dots && (c == '.' || c == ' ');
    }
    return !only_dots;
}

std::string named_replays_folder() {
    const std::string folder = replays_path();
    return plat::create_directories(folder) ? folder : std::string();
}

std::vector<std::string> list_named_replays() {
    std::vector<std::string> names;
    for (const plat::DirEntry& e : plat::list_directory(replays_path())) {
        if (e.is_directory || e.name.empty() || e.name[0] == '.' || !ends_in_rep(e.name) ||
            !plat::file_exists(replays_path() + e.name)) {
            continue;
        }
        // The cut is at the first dot, not at the extension, so "duel.final.rep" is listed as
        // "duel".
        const std::string name = e.name.substr(0, e.name.find('.'));
        if (name.size() <= kReplayNameMaxLength && name != "LastReplay") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool named_replay_exists(const char* name) {
    // The refusal check must stay on the left: it stops a null name before it reaches the string
    // concatenation.
    return replay_name_refusal(name) == nullptr && plat::file_exists(replays_path() + name + ".rep");
}

int copy_last_replay_to(const char* name) {
    if (const char* why = replay_name_refusal(name)) {
        log_printf(replay_log(), "no copy of the last replay: %s", why);
        return 0;
    }
    const std::string folder = named_replays_folder();
    // An empty folder must stop here; joined to the name it would give a path relative to the
    // working directory.
    if (folder.empty()) {
        return 0;
    }
    std::string error;
    if (!plat::copy_file(folder + "LastReplay.rep", folder + name + ".rep", &error)) {
        log_printf(replay_log(), "no copy of the last replay as %s: %s", name, error.c_str());
        return 0;
    }
    return 1;
}

int delete_named_replay(const char* name) {
    if (const char* why = replay_name_refusal(name)) {
        log_printf(replay_log(), "no replay deleted: %s", why);
        return 0;
    }
    const std::string folder = named_replays_folder();
    if (folder.empty()) {
        return 0;
    }
    plat::remove_file(folder + name + ".rep");
    // The result of the removal is not looked at, so 1 means that the request was accepted, not
    // that a file was there.
    return 1;
}

void set_kept_replay_clock(KeptReplayClock clock) {
    kept_clock = clock;
}

std::string kept_replay_game_name(const char* map_path) {
    if (map_path == nullptr) {
        return "game";
    }
    std::string_view path(map_path);
    // Both separators count, whichever comes last: "maps\duels/Twin Rivers.v2.scx" gives "Twin
    // Rivers.v2.scx", and the cut at the first dot leaves "Twin Rivers".
    const size_t     cut  = path.find_last_of("\\/");
    std::string_view file = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // A leading dot has to be caught before the cut below, which would otherwise leave an empty
    // name.
    if (file.empty() || file.front() == '.') {
        return "game";
    }
    file = file.substr(0, file.find('.'));
    std::string name(file.substr(0, kGameNameMax));
    for (char& c : name) {
        if (std::strchr("<>:\"/\\|?*", c) != nullptr || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    return name;
}

std::string kept_replay_file_name(const std::tm& local, const std::string& game) {
    char name[128];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 print as "2025-01". The zero-padded
    // fields, largest unit first, make the names sort by time, and the time uses dots because ':'
    // is refused in file names on some systems.
    std::snprintf(name, sizeof name, "%04u-%02u-%02u %02u.%02u.%02u ",
                  static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return name + game + ".rep";
}

std::string keep_replay(const char* map_path) {
    // Games run for a benchmark or while an observe recording is being made leave no copy.
    if (launch_asks_bench() || launch_asks_bench_replay() || is_observe_making()) {
        return {};
    }
    if (!keeping_is_on()) {
        return {};
    }
    const std::string replays = replays_path();
    const std::string source  = replays + "LastReplay.rep";
    if (!plat::file_exists(source)) {
        return {};
    }
    std::string folder = replays + "AutoSave/";
    if (folder.size() > kKeepFolderMax) {
        log_printf(replay_log(), "keeping the replay failed: the folder %s is too long", folder.c_str());
        return {};
    }
    std::string error;
    if (!plat::create_directories(folder, &error)) {
        log_printf(replay_log(), "keeping the replay failed: the folder %s cannot be made (%s)",
                   folder.c_str(), error.c_str());
        return {};
    }
    const std::string game  = kept_replay_game_name(map_path != nullptr ? map_path : get_map_path(1));
    const std::time_t clock = now();
    std::tm           local{};
    localtime_r(&clock, &local);
    const std::string file   = kept_replay_file_name(local, game);
    std::string       target = folder + file;
    // Two games ended in the same second on one map must both be kept: the later takes the next free name.
    for (int n = 2; plat::file_exists(target) || plat::directory_exists(target); ++n) {
        // Built from `file` each time, not from the previous target, so the third copy ends in "
        // (3).rep" and not in " (2) (3).rep".
        target = folder + file.substr(0, file.size() - 4) + " (" + std::to_string(n) + ").rep";
    }
    // Cleared so that a failure which sets no errno logs 0 and not the value of an earlier call.
    errno = 0;
    if (!plat::copy_file(source, target, &error)) {
        log_printf(replay_log(), "keeping the replay as %s failed (error %u)", target.c_str(),
                   static_cast<unsigned>(errno));
        return {};
    }
    return target;
}
