/*
 * Picks the layout file the HUD settings read while a replay plays. Outside a replay
 * use_replay_layout only updates the flag; in one it asks for the replay layout, answered from a
 * per-path cache or by parsing the layout document again. An empty path stands for no replay
 * layout, and the settings then keep their normal file and prefix.
 */
#include "port/hud/port_hud_replay_layout.h"

#include <cstdint>
#include <map>
#include <utility>

#include "engine/base/local_player.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/hud/port_hud_files.h"

namespace {

// The shortest replay name: one character before ".json".
constexpr size_t kReplayNameMin = 6;

// Maps a layout path to its write time and answer; empty answers are stored too, so a design
// without a replay layout is not parsed each time.
std::map<std::string, std::pair<uint64_t, std::string>>& replay_layouts() {
    static std::map<std::string, std::pair<uint64_t, std::string>> cache;
    return cache;
}

// The replay layout named by a layout document, beside it; the name may not reach outside the folder.
std::string find_replay_layout(const std::string& layout_file) {
    std::string text;
    PortJson    layout;
    if (!read_hud_file(layout_file, text) || !json_parse(std::string_view(text), layout)) {
        return {};
    }
    // A layout that is itself for replays leads to no other, so the switch cannot chain.
    if (json_string_or(json_member(layout, "mode"), "") == "replay") {
        return {};
    }
    const PortJson& replay = json_member(layout, "replay");
    if (replay.kind != kJsonString) {
        return {};
    }
    const std::string& name = replay.text;
    // The shortest name that passes has the length of "a.json"; the suffix may be in either case.
    if (name.size() < kReplayNameMin || !plat::ascii_iends_with(name, ".json") ||
        name.find_first_of("/\\:") != std::string::npos || name.starts_with("..")) {
        return {};
    }
    const std::string path = folder_of_path(layout_file) + name;
    return plat::file_exists(path) ? path : std::string();
}

}  // namespace

std::string replay_layout_of_design(const std::string& layout_file) {
    const uint64_t time  = plat::file_write_time(layout_file).value_or(0);
    auto&          cache = replay_layouts();
    const auto     found = cache.find(layout_file);
    if (found != cache.end() && found->second.first == time) {
        return found->second.second;
    }
    std::string result = find_replay_layout(layout_file);
    cache[layout_file] = {time, result};
    return result;
}

void use_replay_layout(PortHudSettings& settings, std::string_view design) {
    settings.readInReplay = replay_playing;
    if (!replay_playing) {
        return;
    }
    const std::string replay = replay_layout_of_design(settings.layoutFile);
    if (replay.empty()) {
        return;
    }
    // The normal file and prefix must be copied out before the lines that overwrite them.
    settings.normalLayoutFile     = settings.layoutFile;
    settings.layoutFile           = replay;
    settings.fallbackOptionPrefix = settings.optionPrefix;
    settings.optionPrefix         = std::string(design) + ".replay.option.";
}
