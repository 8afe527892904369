// The installed game modes: each mod of kind "mode" whose manifest carries a "mode" block, read once into a
// PortModeManifest (its settings, presets, game type and player range) and kept until the mod list changes.
//
// The list follows the mod list's order and is built on the first look-up; it is built again whenever the
// mod list's entry count differs from the count it was built from (a folder added, rescan_mods). A mode whose
// block does not read is left out with its reason on the mods' log channel ("vantrell_mods.log"); a mode that
// needs a mod that is not installed stays listed but is not available.
//
// Mode blocks come from mods and are untrusted: nothing of a block is written back, every number is read
// through a saturating conversion, and an id or a version too long for a replay's mode record leaves the
// mode out rather than listing a mode no replay could name again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_modlist.h"

// The longest id and version a replay's mode record holds (each with its NUL after it).
inline constexpr size_t kModeIdBytes      = 63;
inline constexpr size_t kModeVersionBytes = 31;

// A choice of a "choice" setting, or an item of a "list" setting.
struct PortModeSettingChoice {
    std::string id;
    std::string name;
    std::string line;
    bool        hard = false;
};

struct PortModeSetting {
    std::string                        id;
    std::string                        kind;  // "choice", "toggle", "number", "list" or "seed"
    std::string                        name;
    std::string                        group;
    std::string                        gist;
    std::vector<std::string>           choice_ids;  // the ids of `choices`, in order
    std::vector<PortModeSettingChoice> choices;
    double                             min  = 0.0;  // min, max and step mean something for "number" only
    double                             max  = 0.0;
    double                             step = 1.0;
    std::string                        unit;
    std::string                        base;  // the JSON text of the setting's value when none is given
    std::string                        effect;
    std::string                        read;
    std::string shown;  // effect, read, shown: names of functions of the mode's scripts
};

struct PortModePreset {
    std::string id;
    std::string name;
    std::string line;
    std::string values;  // the JSON text of an object of setting values
};

struct PortModeManifest {
    std::string                  id;
    std::string                  name;
    std::string                  version;
    std::string                  line;
    std::string                  about;
    std::string                  game_type_name;
    std::string                  game_type_tag;
    int32_t                      game_type    = 2;  // the classic game type it is played as
    std::string                  needs        = "any race";
    int32_t                      min_players  = 1;
    int32_t                      max_players  = 8;
    bool                         enemy_player = false;  // the mode plays one player itself
    bool                         sim          = true;   // it changes the simulation, not only what is shown
    std::vector<std::string>     notes;
    std::vector<PortModeSetting> settings;
    std::vector<PortModePreset>  presets;
    std::string                  preview;  // the name of the mode's preview function
    bool                         available = true;
    std::string                  unavailable_reason;
    std::string                  mod_folder;
    int32_t                      mod_index = -1;  // the mod's place in the mod list
};

struct PortModeList {
    std::vector<PortModeManifest> modes;
    size_t                        mod_count = 0;  // the mod list's entry count the list was built from
    bool                          built     = false;
};

// installed_modes: the mode list, built first when needed.
const PortModeList& installed_modes();
// find_mode: the first listed mode whose id equals `id` exactly, or null; builds the list first when needed.
const PortModeManifest* find_mode(std::string_view id);
// build_mode_list: builds the list unless it was built from a mod list of the same entry count; logs one
// line per listed mode and one per mode left out.
void build_mode_list();
// reset_mode_list: forgets the list, as at a new start (reset_mod_registry calls it).
void reset_mode_list();

// read_mode_manifest: the mode block of the mod at `mod_index` of the mod list read into `out`; false with
// the reason (a rule of the block, in plain words) when the mode cannot be listed.
bool read_mode_manifest(const PortMod& mod, int mod_index, PortModeManifest& out, std::string& reason);
// read_mode_setting: one setting object; `prefix` leads every reason ("a setting of").
bool read_mode_setting(const PortJson& setting, std::string_view prefix, PortModeSetting& out,
                       std::string& reason);
// read_mode_setting_choice: a text (its id and name) or an object ("id", "name", "line", "hard"); an element
// of any other kind gives a choice without an id.
PortModeSettingChoice read_mode_setting_choice(const PortJson& element);
// game_type_from_name: the classic game type a "plays" name stands for, case ignored; 2 (melee) for an
// empty name and, with a log line naming the mod, for a name the table lacks.
int32_t game_type_from_name(const PortMod& mod, std::string_view plays);

// mode_base_settings_text: {"<id>":<base>,...} over the settings in order; "{}" for a mode without any.
std::string mode_base_settings_text(const PortModeManifest& mode);
// normalize_mode_settings: the same shape, each setting's value taken from `settings` when it has a member of
// that id (null included), else the base; members no setting declares are dropped. An empty text gives the
// bases; a text that is no JSON object gives them with a log line.
std::string normalize_mode_settings(const PortModeManifest& mode, std::string_view settings);
