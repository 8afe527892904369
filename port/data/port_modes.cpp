/*
 * Turns the "mode" blocks of installed mods into a list of mode manifests that is kept between
 * calls, and builds the settings text a mode is played with. Asking for the list or looking up a
 * mode first brings it up to date: each mod of kind "mode" has its block parsed and checked, and
 * one that fails is logged and left out while the others go on. Bases and preset values are held
 * as JSON text rather than as values, so a settings object is made by joining those pieces in the
 * manifest's order.
 */
#include "port/data/port_modes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "platform/ascii.h"
#include "port/base/port_log.h"
#include "port/data/port_modlang.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// Filled by build_mode_list and emptied by reset_mode_list. References and pointers handed out by
// installed_modes and find_mode point into it, so they hold until the next rebuild or reset.
PortModeList mode_list;

// The classic game types a mode may be played as. There is no type 14.
const struct {
    // Written in lower case: the lookup lowers the mod's text and not this column, so an entry
    // with a capital would never match.
    std::string_view name;
    int32_t          type;
} kGameTypes[] = {
    {"melee", 2},
    {"free for all", 3},
    {"one on one", 4},
    {"capture the flag", 5},
    {"greed", 6},
    {"slaughter", 7},
    {"sudden death", 8},
    {"ladder", 9},
    {"use map settings", 10},
    {"team melee", 11},
    {"team free for all", 12},
    {"team capture the flag", 13},
    {"top vs bottom", 15},
};

// Also the fallback for a mode that names no type or an unknown one.
constexpr int32_t kMeleeType = 2;

// Where the block asks for an array, an object stands for as many absent elements as it has members and any
// other value for none.
size_t array_count(const PortJson& value) {
    if (value.kind == kJsonArray) {
        return value.elements.size();
    }
    return value.kind == kJsonObject ? value.members.size() : 0;
}

// The index must be below array_count of the same value, since an array's elements are read
// without a bounds check.
const PortJson& array_at(const PortJson& value, size_t index) {
    return value.kind == kJsonArray ? value.elements[index] : json_absent();
}

std::string text_of(const PortJson& object, std::string_view name, std::string_view fallback = {}) {
    return json_string_or(json_member(object, name), fallback);
}

// Only a JSON true (is_true) or a JSON false (is_false) counts: any other value keeps the default.
bool is_true(const PortJson& value) {
    return value.kind == kJsonBool && value.flag;
}

bool is_false(const PortJson& value) {
    return value.kind == kJsonBool && !value.flag;
}

// "%.10g" without the locale: a base goes into replays, whose texts must be the same on every machine.
std::string ten_digits(double number) {
    // The longest result at ten digits, such as -1.234567891e-308, takes 17 characters, so 40
    // leaves ample room. 0.25 gives "0.25" and 3.0 gives "3".
    char buffer[40];
    auto [end, ec] =
        std::to_chars(std::begin(buffer), std::end(buffer), number, std::chars_format::general, 10);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

bool is_kind(std::string_view kind) {
    return kind == "choice" || kind == "toggle" || kind == "number" || kind == "list" || kind == "seed";
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = plat::ascii_lower(c);
    }
    return out;
}

bool mod_installed(std::string_view id) {
    const std::vector<PortMod>& mods = mod_list().mods;
    return std::any_of(mods.begin(), mods.end(), [&](const PortMod& m) { return m.id == id; });
}

// Takes the pair [least, most] only when it has exactly two entries; otherwise the manifest's own
// defaults stay. The limits are then applied in order, the least raised to 1 and the most raised
// to the least: [0, 8] becomes 1 to 8, and [4, 2] becomes 4 to 4.
void read_players(const PortJson& players, PortModeManifest& out) {
    if (array_count(players) == 2) {
        out.min_players = json_int32_or(array_at(players, 0), 1);
        out.max_players = json_int32_or(array_at(players, 1), 8);
    }
    out.min_players = std::max(out.min_players, 1);
    out.max_players = std::max(out.max_players, out.min_players);
}

// Gathers the presets without refusing any; read_mode_manifest checks their ids afterwards.
void read_presets(const PortJson& presets, PortModeManifest& out) {
    for (size_t i = 0; i < array_count(presets); ++i) {
        const PortJson& object = array_at(presets, i);
        PortModePreset  preset;
        preset.id            = text_of(object, "id");
        preset.name          = text_of(object, "name", preset.id);
        preset.line          = text_of(object, "line");
        const PortJson& vals = json_member(object, "values");
        // Kept as the text of a JSON object, with "{}" for anything else, so whoever parses it
        // finds an object.
        preset.values        = vals.kind == kJsonObject ? json_write(vals) : "{}";
        out.presets.push_back(std::move(preset));
    }
}

}  // namespace

// A choice may be a bare string, which then serves as both id and name, or an object whose name
// falls back to its id. An element of another kind ends with an empty id, which read_mode_setting
// refuses.
PortModeSettingChoice read_mode_setting_choice(const PortJson& element) {
    PortModeSettingChoice choice;
    if (element.kind == kJsonString) {
        choice.id   = element.text;
        choice.name = element.text;
        return choice;
    }
    choice.id   = text_of(element, "id");
    choice.name = text_of(element, "name", choice.id);
    choice.line = text_of(element, "line");
    choice.hard = is_true(json_member(element, "hard"));
    return choice;
}

// Fills one setting from its JSON, or returns false with a reason that opens with the prefix.
// After a failure the setting may be partly filled, so the caller must drop it.
bool read_mode_setting(const PortJson& setting, std::string_view prefix, PortModeSetting& out,
                       std::string& reason) {
    out = PortModeSetting{};
    const std::string lead(prefix);
    out.id = text_of(setting, "id");
    if (out.id.empty()) {
        reason = lead + " has no id";
        return false;
    }
    out.kind = text_of(setting, "kind");
    if (!is_kind(out.kind)) {
        reason = lead + " " + out.id + " is a choice, a toggle, a number, a list or a seed, not " +
                 (out.kind.empty() ? std::string("nothing") : out.kind);
        return false;
    }
    out.name                = text_of(setting, "name", out.id);
    out.group               = text_of(setting, "group");
    out.gist                = text_of(setting, "gist");
    out.effect              = text_of(setting, "effect");
    out.read                = text_of(setting, "read");
    out.shown               = text_of(setting, "shown");
    // The choices are read for every kind, though only a choice or a list must have some. A toggle
    // or number that states choices keeps them too, and is refused if one lacks an id.
    const PortJson& choices = json_member(setting, out.kind == "list" ? "items" : "choices");
    for (size_t i = 0; i < array_count(choices); ++i) {
        PortModeSettingChoice choice = read_mode_setting_choice(array_at(choices, i));
        if (choice.id.empty()) {
            reason = lead + " " + out.id + " has a choice with no id";
            return false;
        }
        // Pushed together with the choice itself, so both lists have the same length and order.
        out.choice_ids.push_back(choice.id);
        out.choices.push_back(std::move(choice));
    }
    // This also guarantees that the front choice taken for a missing base below exists.
    if ((out.kind == "choice" || out.kind == "list") && out.choices.empty()) {
        reason = lead + " " + out.id + " has no choices";
        return false;
    }
    if (out.kind == "number") {
        out.min  = json_number_or(json_member(setting, "min"), 0.0);
        out.max  = json_number_or(json_member(setting, "max"), 100.0);
        out.step = json_number_or(json_member(setting, "step"), 1.0);
        out.unit = text_of(setting, "unit");
        // Written as a negation so that a NaN step, for which every comparison is false, is
        // refused as well. A min equal to the max is allowed and leaves one value.
        if (!(out.step > 0.0) || out.min > out.max) {
            reason = lead + " " + out.id + " takes a min at or below its max and a step above 0";
            return false;
        }
        // The reader turns a number past the double's range into an infinity, which no JSON text can hold:
        // a base or a value written from it would not read back.
        if (!std::isfinite(out.min) || !std::isfinite(out.max) || !std::isfinite(out.step)) {
            reason = lead + " " + out.id + " takes finite numbers for its min, max and step";
            return false;
        }
    }
    // The base must end up as valid JSON text, because it is pasted unquoted after its id when
    // settings are written. Without a stated one, a choice takes its first choice's id in quotes,
    // a toggle false, a number its min (min 0.5 gives 0.5), a list an empty array and a seed 0.
    const PortJson& base = json_member(setting, "base");
    if (base.kind != kJsonAbsent) {
        out.base = json_write(base);
    } else if (out.kind == "choice") {
        out.base = json_quote(out.choices.front().id);
    } else if (out.kind == "toggle") {
        out.base = "false";
    } else if (out.kind == "number") {
        out.base = ten_digits(out.min);
    } else if (out.kind == "list") {
        out.base = "[]";
    } else {
        out.base = "0";
    }
    return true;
}

// Matches without regard to ASCII case, so "Greed" gives 6. A missing name is taken as Melee
// silently, while an unknown one is logged, so the mode stays playable either way.
int32_t game_type_from_name(const PortMod& mod, std::string_view plays) {
    if (plays.empty()) {
        return kMeleeType;
    }
    const std::string lower = lower_case(plays);
    for (const auto& row : kGameTypes) {
        if (row.name == lower) {
            return row.type;
        }
    }
    const std::string written(plays);
    log_printf(kModsLog, "modes: %s's \"plays\": %s is no game type, so it is played as Melee",
               mod.id.c_str(), written.c_str());
    return kMeleeType;
}

// Reads one mod's block into a manifest. False means the mode is to be left out, with the reason
// for the log and the manifest possibly half filled. A mode that merely lacks a mod it needs still
// returns true, marked unavailable.
bool read_mode_manifest(const PortMod& mod, int mod_index, PortModeManifest& out, std::string& reason) {
    out = PortModeManifest{};
    PortJson block;
    if (!json_parse(mod.mode_block, block) || block.kind != kJsonObject) {
        reason = "its \"mode\" is an object";
        return false;
    }
    // A replay's mode record holds the id and the version with a NUL after each: a longer id would never be
    // found again when the replay plays, and a longer version never equal the installed one.
    if (mod.id.size() > kModeIdBytes) {
        reason = "its id is longer than 63 bytes, which a replay cannot hold";
        return false;
    }
    if (mod.version.size() > kModeVersionBytes) {
        reason = "its version is longer than 31 bytes, which a replay cannot hold";
        return false;
    }
    out.id                    = mod.id;
    out.name                  = mod.name;
    out.version               = mod.version;
    out.mod_folder            = mod.folder;
    out.mod_index             = mod_index;
    out.line                  = text_of(block, "line", mod.line);
    out.about                 = text_of(block, "about");
    const PortJson& game_type = json_member(block, "game_type");
    out.game_type_name        = text_of(game_type, "name", mod.name);
    out.game_type_tag         = text_of(game_type, "tag", mod.name);
    out.game_type             = game_type_from_name(mod, text_of(game_type, "plays"));
    out.needs                 = text_of(block, "needs", "any race");
    // The two flags have opposite defaults: sim holds unless the block says false, and
    // enemy_player is off unless it says true. A string such as "false" changes neither.
    out.sim                   = !is_false(json_member(block, "sim"));
    out.enemy_player          = is_true(json_member(block, "enemy_player"));
    read_players(json_member(block, "players"), out);
    const PortJson& notes = json_member(block, "notes");
    for (size_t i = 0; i < array_count(notes); ++i) {
        out.notes.push_back(json_string_or(array_at(notes, i), ""));
    }
    out.preview              = text_of(block, "preview");
    const PortJson& settings = json_member(block, "settings");
    for (size_t i = 0; i < array_count(settings); ++i) {
        PortModeSetting setting;
        if (!read_mode_setting(array_at(settings, i), "a setting of", setting, reason)) {
            return false;
        }
        // Ids become the keys of the settings object, so a repeated one would write the same key
        // twice and leave the second setting out of reach of a lookup by name.
        for (const PortModeSetting& earlier : out.settings) {
            if (earlier.id == setting.id) {
                reason = "two settings use the id " + setting.id;
                return false;
            }
        }
        out.settings.push_back(std::move(setting));
    }
    read_presets(json_member(block, "presets"), out);
    for (const PortModePreset& preset : out.presets) {
        if (preset.id.empty()) {
            reason = "a preset has no id";
            return false;
        }
    }
    // "any race" is the one text here that is not a mod id; anything else that is not empty must
    // match the id of a mod in the list.
    if (out.needs != "any race" && !out.needs.empty() && !mod_installed(out.needs)) {
        out.available          = false;
        out.unavailable_reason = "it needs the mod " + out.needs + ", which is not installed";
    }
    // The texts stay as the block writes them: a translation of a mode's texts would replace them here.
    return true;
}

// Does nothing while the list is built and the number of mods is unchanged. A change that keeps
// the number, such as one mod swapped for another, is seen only after reset_mode_list.
void build_mode_list() {
    const PortModList& mods = mod_list();
    if (mode_list.built && mode_list.mod_count == mods.mods.size()) {
        return;
    }
    // Ends the life of every manifest pointer handed out earlier. The count is stored before the
    // loop so that it describes the list being read, including mods that are skipped.
    mode_list.modes.clear();
    mode_list.mod_count = mods.mods.size();
    mode_list.built     = true;
    for (size_t i = 0; i < mods.mods.size(); ++i) {
        const PortMod& mod = mods.mods[i];
        if (mod.kind != "mode") {
            continue;
        }
        if (mod.mode_block.empty()) {
            log_printf(kModsLog,
                       "modes: %s says \"kind\": \"mode\" and has no \"mode\" block, so it is left out",
                       mod.id.c_str());
            continue;
        }
        PortModeManifest manifest;
        std::string      reason;
        // The index passed is the mod's place in the whole mod list, not in the list of modes,
        // since mods of other kinds and refused ones leave gaps.
        if (!read_mode_manifest(mod, static_cast<int>(i), manifest, reason)) {
            log_printf(kModsLog, "modes: %s is left out: %s", mod.id.c_str(), reason.c_str());
            continue;
        }
        translate_mode_texts(manifest.id, manifest);
        log_printf(
            kModsLog,
            "modes: %s, %u settings, %u presets, %d to %d players, listed as %s (%s) and played as type %d%s",
            manifest.id.c_str(), static_cast<unsigned>(manifest.settings.size()),
            static_cast<unsigned>(manifest.presets.size()), manifest.min_players, manifest.max_players,
            manifest.game_type_name.c_str(), manifest.game_type_tag.c_str(), manifest.game_type,
            manifest.available ? "" : " (not available)");
        // Moved last, because the log line above still reads the manifest.
        mode_list.modes.push_back(std::move(manifest));
    }
}

void reset_mode_list() {
    mode_list = PortModeList{};
}

const PortModeList& installed_modes() {
    build_mode_list();
    return mode_list;
}

// Compares ids exactly, case included, and gives the first match or null. It may rebuild the list,
// so a pointer from an earlier call should not be held across a change of mods.
const PortModeManifest* find_mode(std::string_view id) {
    for (const PortModeManifest& mode : installed_modes().modes) {
        if (mode.id == id) {
            return &mode;
        }
    }
    return nullptr;
}

// Writes each setting's id with its base, in manifest order: settings a and b with bases 1 and "x"
// give {"a":1,"b":"x"}. A mode without settings gives {}.
std::string mode_base_settings_text(const PortModeManifest& mode) {
    std::string out = "{";
    for (size_t i = 0; i < mode.settings.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += json_quote(mode.settings[i].id);
        out += ':';
        out += mode.settings[i].base;
    }
    out += '}';
    return out;
}

// Gives a text with exactly the mode's settings, in manifest order, whatever order the given text
// had. With bases a = 1 and b = "x", the text {"z":3,"b":"y"} becomes {"a":1,"b":"y"}: the missing
// a takes its base and the unknown z is dropped.
std::string normalize_mode_settings(const PortModeManifest& mode, std::string_view settings) {
    // Empty means nothing was chosen, so the bases are used without the log line that unreadable
    // text gets.
    if (settings.empty()) {
        return mode_base_settings_text(mode);
    }
    PortJson given;
    if (!json_parse(settings, given) || given.kind != kJsonObject) {
        const std::string text(settings);
        log_printf(kModsLog,
                   "modes: %s's settings do not read as a JSON object, so every setting takes its base: %s",
                   mode.id.c_str(), text.c_str());
        return mode_base_settings_text(mode);
    }
    std::string out = "{";
    for (size_t i = 0; i < mode.settings.size(); ++i) {
        const PortModeSetting& setting = mode.settings[i];
        if (i > 0) {
            out += ',';
        }
        out += json_quote(setting.id);
        out += ':';
        const PortJson& value = json_member(given, setting.id);
        out += value.kind == kJsonAbsent ? setting.base : json_write(value);
    }
    out += '}';
    return out;
}
