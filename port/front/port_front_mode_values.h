// The value side of a game mode's settings on the set-up screens, and the set-up's one chosen mode.
//
// A mode declares settings of five kinds ("choice", "number", "toggle", "list", "seed") and presets of values
// for them. Here a setting's value is a PortModeValue, a mode's values a PortModeValues; the chosen mode
// keeps only what differs from the mode's own values, as the compact settings text, and its seed beside it.
// The choice is saved to the settings store ("gameMode", "gameModeSettings", "gameModeSeed" of section
// "vantrell") after each change and read back whole at the next start; a run remembers the settings of each
// mode the player left, so coming back to a mode finds them again.
//
// Manifests and settings texts come from mods and files: numbers that are no finite number read as 0, and a
// text that does not parse leaves every setting at the mode's own value. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modes.h"

// The set-up's chosen mode: its id (empty for none), its settings text and its seed (0: drawn as the game
// starts). The launch hands the same three values to the coming game.
using PortModeChoice = PortModeSelection;

// The value of one setting; only the field of the setting's kind means something.
struct PortModeValue {
    std::string              text;  // "choice": the chosen id; "seed": decimal digits, empty for a drawn seed
    double                   number = 0.0;    // "number"
    bool                     on     = false;  // "toggle"
    std::vector<std::string> ids;             // "list": the items left out of play
};

// Values by setting id, ordered by the ids' bytes.
using PortModeValues = std::map<std::string, PortModeValue>;

// One entry of a "choice" or "list" setting as the set-up shows it.
struct PortModeItem {
    std::string id;
    std::string label;
    std::string line;
    std::string note;
    bool        hard = false;
};

// A group of shown settings: its name and its settings' indexes in manifest order.
struct PortModeGroup {
    std::string          name;
    std::vector<int32_t> settings;
};

// A row that an installed mode adds to the set-up's game type list.
struct PortModeGameType {
    std::string id;
    std::string name;  // the mode's game type's "name"
    std::string tag;
    std::string line;
    std::string about;
    int32_t     plays = 2;  // the classic game type it is played as
};

// One flag per setting, 0 for a setting its "shown" script hides; settings past the end count as shown.
using PortModeShownFlags = std::vector<uint8_t>;

// --- values -------------------------------------------------------------------------------------------
PortModeValue mode_value_from_json(std::string_view kind, const PortJson& value);
PortJson      mode_value_to_json(std::string_view kind, const PortModeValue& value);
// mode_setting_base_value: the setting's "base" read by its kind; mode_own_values: every setting at its base.
PortModeValue  mode_setting_base_value(const PortModeSetting& setting);
PortModeValues mode_own_values(const PortModeManifest& mode);
// apply_mode_settings_text: each setting named by a member of the text's object (its first member of that
// name, null included) takes that member's value; an empty text, or one that is no JSON object, changes
// nothing.
void apply_mode_settings_text(const PortModeManifest& mode, std::string_view text, PortModeValues& values);
// mode_values_for_choice: the mode's own values, the choice's text laid over them, and every seed setting at
// the choice's seed (whatever the text says of it).
PortModeValues mode_values_for_choice(const PortModeManifest& mode, const PortModeChoice& choice);
bool           mode_values_equal(std::string_view kind, const PortModeValue& a, const PortModeValue& b);
// mode_value_sets_equal: every setting but the seeds held by both maps and equal.
bool mode_value_sets_equal(const PortModeManifest& mode, const PortModeValues& a, const PortModeValues& b);
// count_changed_mode_settings: the shown settings (all when `shown` is null) whose value is not their base;
// a set seed counts.
int32_t count_changed_mode_settings(const PortModeManifest& mode, const PortModeValues& values,
                                    const PortModeShownFlags* shown);
// encode_mode_settings: the settings that differ from their base, seeds left out, as compact JSON in
// manifest order; the empty text (not "{}") when none differs.
std::string encode_mode_settings(const PortModeManifest& mode, const PortModeValues& values);

// --- presets, items and texts -------------------------------------------------------------------------
PortModeValues mode_preset_values(const PortModeManifest& mode, const PortModePreset& preset);
// matching_mode_preset: 0 for the mode's own values ("Standard"), else the 1-based place of the first preset
// with the same values, else -1; seeds take no part.
int32_t                   matching_mode_preset(const PortModeManifest& mode, const PortModeValues& values);
std::vector<PortModeItem> mode_setting_items(const PortModeSetting& setting);
// find_mode_item: the first item of that id, else the first of that label, else -1.
int32_t find_mode_item(const std::vector<PortModeItem>& items, std::string_view text);
// mode_value_text: the value as the player reads it ("On", "Random", "12 s", "2 of 3", an item's label).
std::string mode_value_text(const PortModeSetting& setting, const PortModeValue& value,
                            const std::vector<PortModeItem>& items);
// number_text: the integer form for a finite whole number within 64-bit range, else printf "%g".
std::string number_text(double number);

// --- groups, order and the scripts' context -----------------------------------------------------------
std::vector<PortModeGroup> group_mode_settings(const PortModeManifest& mode, const PortModeShownFlags* shown);
// mode_display_order: the settings' indexes group after group, the order of every row list of the set-up.
std::vector<int32_t> mode_display_order(const PortModeManifest& mode, const PortModeShownFlags* shown);
// mode_context_json: {"<id>":<value>,...,"players":N}, the situation the mode's scripts are given.
std::string mode_context_json(const PortModeManifest& mode, const PortModeValues& values, int32_t players);
// mode_settings_shown: each setting's flag from its "shown" script with the context; the last answer is kept
// and given again while the mode, the context and the number of settings stay the same.
const PortModeShownFlags& mode_settings_shown(const PortModeManifest& mode, const std::string& context);

// --- the chosen mode ----------------------------------------------------------------------------------
bool any_mode_installed();
// mode_chosen: the choice names an installed mode.
bool mode_chosen(const PortModeChoice& choice);
// choose_mode: another mode (empty: none) becomes the chosen one: the settings left behind are remembered
// for the run, the new mode's remembered settings come back, the seed is drawn at start again, and the
// choice is saved. The same id changes nothing.
void choose_mode(PortModeChoice& choice, const std::string& id);
// save_mode_choice: the three settings keys, written under one hold so the file is written once.
void save_mode_choice(const PortModeChoice& choice);
// load_mode_choice: the saved choice; the empty choice when the saved id names no installed mode.
PortModeChoice load_mode_choice();
// forget_mode_settings_memory: the run's remembered settings forgotten, as at the program's start.
void forget_mode_settings_memory();
// chosen_mode_name: the mode's "name"; chosen_mode_title: its game type's name, else its "name"; both empty
// without an installed mode.
std::string chosen_mode_name(const PortModeChoice& choice);
std::string chosen_mode_title(const PortModeChoice& choice);
// mode_player_count: `count`, one less when the chosen mode plays its own enemy, `enemy` is set and the
// count is above 0.
int32_t mode_player_count(const PortModeChoice& choice, int32_t count, bool enemy);
// mode_requirement: what keeps the mode from being played by `players`, as a text; empty when nothing does.
std::string mode_requirement(const PortModeManifest& mode, int32_t players);
// mode_requirement_text: mode_requirement of the installed mode of that id with the count lowered as
// mode_player_count does; empty for no installed mode.
std::string mode_requirement_text(const std::string& id, int32_t count, bool enemy);
// mode_start_refusal: why a game cannot start with the choice: its requirement, else "The mode's settings are
// too long for a game." when its id or settings text is longer than a game keeps; empty when it can start.
// The set-up's start and its game type list show the same text.
std::string mode_start_refusal(const PortModeChoice& choice, int32_t count, bool enemy);
// mode_rules_note: "Required by <title>" for a chosen mode that plays by the program's own rules.
std::string mode_rules_note(const PortModeChoice& choice);
// mode_changed_count: the shown settings of the chosen mode, for `players`, that differ from its own; 0
// without an installed mode.
int32_t mode_changed_count(const PortModeChoice& choice, int32_t players);
// mode_game_types: one row per installed mode, in the mode list's order.
std::vector<PortModeGameType> mode_game_types();
