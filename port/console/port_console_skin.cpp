/*
 * Chooses which race's console picture a game shows and loads a mod's replacement for it. The
 * console's loading events drive it: at the first stage the settings fill the race choice and
 * layout flag, and once the race is known load_console_skin reads the mod's hud.json again and
 * decodes that slot's picture. The same read refreshes the console layout, the minimap dots and
 * the selection settings, so these follow the file even when no skin loads. The results stay in
 * file-level state that the getters expose until the next load.
 */
#include "port/console/port_console_skin.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/base/local_player.h"
#include "engine/console/console_events.h"
#include "engine/console/console_state_record.h"
#include "engine/console/status.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/data/port_modlist.h"
#include "port/data/port_picture.h"
#include "port/formats/port_kovelbmp.h"
#include "port/game/port_minimap.h"
#include "port/svc/svc_moddata.h"
#include "port/units/port_big_selection.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// A mod's file and its skins are read whole, never past this.
constexpr uint64_t kFileCap = 67108864;

// "consoleSkin" is truncated to a whole number; this far out every value already means "no choice", and
// converting a larger one (or an infinity) to an integer would be undefined.
constexpr double kSkinSettingLimit = 1.0e6;

// The console race the settings chose is the console's own record's (console_state_record.race_choice).
struct ConsoleSettings {
    bool layout_flag = true;
};

ConsoleSettings settings;
// Rewritten as a whole by read_console_section, so references handed out by console_layout see the
// new values after the next read.
ConsoleLayout   layout;
bool            skin_active = false;

// The index is the slot number and lines up with race_choice for 0 to 2, so reordering these names
// would give a race another race's skin.
constexpr const char* kArtNames[4] = {"skor", "velkar", "aurelic", "replay"};

}  // namespace

void read_console_settings() {
    double skin = 0;
    settings_get_number("vantrell", "consoleSkin", skin);
    // Set first, so a replay, a NaN or an unlisted number all leave -1, the race played.
    console_state_record.race_choice = -1;
    if (!replay_playing && !std::isnan(skin)) {
        // NaN is excluded above because clamp would let it through to the cast. The cast drops the
        // fraction, so 1.9 chooses 1 and 0.5 chooses nothing.
        switch (static_cast<int>(std::clamp(skin, -kSkinSettingLimit, kSkinSettingLimit))) {
            case 1:
                console_state_record.race_choice = 1;
                break;
            case 2:
                console_state_record.race_choice = 2;
                break;
            case 3:
                console_state_record.race_choice = 0;
                break;
            default:
                break;
        }
    }
    double spread = 1;
    settings_get_number("vantrell", "consoleLayout", spread);
    // Only an exact 0 switches the layout off.
    settings.layout_flag = spread != 0;
}

void set_console_layout_flag(bool on) {
    settings.layout_flag = on;
}

bool console_layout_flag() {
    return settings.layout_flag;
}

int console_race_choice() {
    return console_state_record.race_choice;
}

void read_console_layout(PortJson& document, std::string& folder) {
    // Both outputs are emptied first, so each early return leaves an absent document. The folder
    // may still be set when the file is missing or does not parse.
    document = PortJson{};
    folder.clear();
    const PortModList& list   = mod_list();
    const int          active = active_mod_index();
    if (active < 0 || static_cast<size_t>(active) >= list.mods.size()) {
        return;
    }
    // A built-in entry has no folder, so the classic game reads no layout file.
    folder = mod_data_folder(list.mods[static_cast<size_t>(active)]);
    if (folder.empty()) {
        return;
    }
    std::string text;
    // The name is appended without a separator, so the folder string has to end in one.
    if (!read_file_capped(folder + "hud.json", text, kFileCap)) {
        return;
    }
    std::string error;
    if (!json_parse(std::string_view(text), document, &error)) {
        log_printf(kModsLog, "hud: hud.json does not read: %s", error.c_str());
        // Discards whatever the parser had filled in before the error, so callers see no half-read
        // document.
        document = PortJson{};
    }
}

void read_console_section(const PortJson& console, const std::string& folder) {
    layout                = ConsoleLayout{};
    const PortJson& edges = json_member(console, "toEdges");
    if (edges.kind == kJsonBool) {
        layout.to_edges = edges.flag;
    }
    const PortJson& full = json_member(console, "fullMap");
    if (full.kind == kJsonBool) {
        layout.full_map = full.flag;
    }
    const PortJson& art = json_member(console, "art");
    for (size_t slot = 0; slot < 4; ++slot) {
        const PortJson& name = json_member(art, kArtNames[slot]);
        // A missing or wrongly typed "art" entry leaves both strings of the slot empty, which
        // load_console_skin takes as no skin, without a log line.
        if (name.kind != kJsonString || name.text.empty()) {
            continue;
        }
        // The name comes from a mod: it must stay inside the folder it is read from.
        if (plat::is_contained_name(name.text)) {
            layout.skin_paths[slot] = folder + name.text;
        } else {
            layout.refused_names[slot] = name.text;
        }
    }
}

const ConsoleLayout& console_layout() {
    return layout;
}

// On true the caller owns the block in `*pixels`; on false `*pixels` is null and the sizes are not
// written. The layout, dots and selection settings are read before the slot is checked, so they
// are refreshed even for a slot outside 0 to 3.
bool load_console_skin(int slot, uint8_t** pixels, int32_t* width, int32_t* height) {
    *pixels = nullptr;
    PortJson    document;
    std::string folder;
    read_console_layout(document, folder);
    read_console_section(json_member(document, "console"), folder);
    read_minimap_dots(json_member(document, "minimap"));
    std::string selection_log;
    read_selection_display_settings(json_member(document, "selection"), &selection_log);
    // Logs one entry per line of the text. The min turns npos into the text's end, so a last line
    // without a break is still logged, and "a\n" gives one entry, not an empty second one.
    for (size_t at = 0; at < selection_log.size();) {
        const size_t end = std::min(selection_log.find('\n', at), selection_log.size());
        log_printf(kModsLog, "%s", selection_log.substr(at, end - at).c_str());
        at = end + 1;
    }
    // Cleared ahead of every failing return, so a skin from the previous set-up does not keep
    // counting as active.
    skin_active = false;
    if (slot < 0 || slot > 3) {
        return false;
    }
    // A refused name left its path empty, so this check has to come before the one for an empty
    // path, which returns without logging.
    const std::string& refused = layout.refused_names[static_cast<size_t>(slot)];
    if (!refused.empty()) {
        log_printf(kModsLog, "console: %s leaves the mod's folder; 1.17's console shows", refused.c_str());
        return false;
    }
    const std::string& path = layout.skin_paths[static_cast<size_t>(slot)];
    if (path.empty()) {
        return false;
    }
    std::string bytes;
    uint8_t*    block = nullptr;
    int32_t     w = 0, h = 0;
    if (!read_file_capped(path, bytes, kFileCap) || !decode_pcx(bytes.data(), bytes.size(), &block, &w, &h)) {
        log_printf(kModsLog, "console: %s is not a PCX of 8 bits a pixel; 1.17's console shows",
                   path.c_str());
        return false;
    }
    if (w != 640 || h != 480) {
        log_printf(kModsLog, "console: %s is %d by %d, not 640 by 480; 1.17's console shows", path.c_str(), w,
                   h);
        // The picture decoded but has the wrong size, so its block is released here, as the caller
        // receives no pointer to it.
        kovel_free(block, "port_console_skin.cpp", __LINE__, 0);
        return false;
    }
    *pixels     = block;
    *width      = w;
    *height     = h;
    skin_active = true;
    return true;
}

bool console_skin_active() {
    return skin_active;
}

namespace {

// The console's load reads the settings before it chooses its race, and takes the race's skin, if the mod
// has one, once it has chosen it.
void hear_console_loading(const ConsoleLoading& loading, void*) {
    if (loading.stage == ConsoleLoading::Stage::began) {
        read_console_settings();
    } else if (loading.stage == ConsoleLoading::Stage::race_chosen) {
        uint8_t* pixels = nullptr;
        int32_t  width = 0, height = 0;
        // The block is freed here only when the skin loaded and console_use_skin turned it down.
        if (load_console_skin(loading.race, &pixels, &width, &height) &&
            !console_use_skin(pixels, width, height)) {
            kovel_free(pixels, "port_console_skin.cpp", __LINE__, 0);
        }
    }
}

// Registers the listener during static initialisation; the constant exists only to run the call.
[[maybe_unused]] const bool kConsoleSkinsHear =
    (console_loading.listen(ConsoleLoadingPlace::skins, &hear_console_loading), true);

}  // namespace
