/*
 * Converts a mode's settings between manifest JSON, typed values, the compact settings text and
 * the strings a player reads, and keeps the chosen mode in the settings store.
 * mode_values_for_choice widens a choice into full values, while encode_mode_settings narrows
 * values to their differences from the base. To decide visibility, the values become a context
 * text that mode_settings_shown hands to the mode's scripts; the resulting flags steer counting,
 * grouping and order. Two pieces of state outlive a call, the remembered texts that choose_mode
 * fills and the last script answer, and forget_mode_settings_memory clears both.
 */
#include "port/front/port_front_mode_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_mode_functions.h"
#include "port/front/port_front_mode.h"

namespace {

// The settings store's section and keys of the chosen mode.
constexpr const char* kSection     = "vantrell";
// Saved choices are found by these exact names, so a renamed key makes load_mode_choice miss
// whatever was stored under the old one.
constexpr const char* kModeKey     = "gameMode";
constexpr const char* kSettingsKey = "gameModeSettings";
constexpr const char* kSeedKey     = "gameModeSeed";

// The settings of each mode the player left during this run, by mode id; never saved.
std::map<std::string, std::string> settings_memory;

// The last answer of mode_settings_shown and what it was asked of.
struct ShownAnswer {
    // False until the first answer, so the empty key fields of a fresh record cannot pass for a
    // match.
    bool               made = false;
    std::string        mode_id;
    std::string        context;
    // Part of the key, so that a kept answer always has one flag per setting of the mode asked
    // about.
    size_t             setting_count = 0;
    PortModeShownFlags flags;
};
ShownAnswer shown_answer;

// A number from a manifest or a text: anything that is no finite number counts as 0, so no value made from
// it writes "null" into a settings text that the game then reads as another value.
double finite_or_zero(double number) {
    return std::isfinite(number) ? number : 0.0;
}

// A null pointer shows everything, and so does an index past the flags: with two flags, setting 2
// counts as shown.
bool is_shown(const PortModeShownFlags* shown, size_t index) {
    return shown == nullptr || index >= shown->size() || (*shown)[index] != 0;
}

PortJson json_text(std::string text) {
    PortJson out;
    out.kind = kJsonString;
    out.text = std::move(text);
    return out;
}

PortJson json_number(double number) {
    PortJson out;
    out.kind   = kJsonNumber;
    out.number = number;
    return out;
}

PortJson json_object() {
    PortJson out;
    out.kind = kJsonObject;
    return out;
}

// The empty id means no mode and is answered here without a lookup; callers must test the result
// for null.
const PortModeManifest* installed(const PortModeChoice& choice) {
    return choice.id.empty() ? nullptr : find_mode(choice.id);
}

// The players a mode counts: a mode whose enemy is a computer of the set-up does not count that one.
int32_t counted_players(const PortModeManifest& mode, int32_t count, bool enemy) {
    // With such a mode, 4 players including the enemy count as 3; the test for a count above 0
    // keeps an empty set-up from becoming -1.
    return mode.enemy_player && enemy && count > 0 ? count - 1 : count;
}

}  // namespace

// Reads by the setting's kind, not by the JSON's own type. A value of the wrong type gives the
// kind's empty value (no text, 0, off, no ids), and an unknown kind gives a default value.
PortModeValue mode_value_from_json(std::string_view kind, const PortJson& value) {
    PortModeValue out;
    if (kind == "choice") {
        out.text = value.kind == kJsonString ? value.text : std::string();
    } else if (kind == "number") {
        out.number = value.kind == kJsonNumber ? finite_or_zero(value.number) : 0.0;
    } else if (kind == "toggle") {
        // A number also serves as a switch: 0 is off and 1 is on. A text such as "true" is neither
        // a boolean nor a number and reads as off.
        out.on = value.kind == kJsonBool ? value.flag : value.kind == kJsonNumber && value.number != 0.0;
    } else if (kind == "list") {
        // Elements that are not strings are dropped one by one, so ["a", 5, "b"] yields a and b.
        if (value.kind == kJsonArray) {
            for (const PortJson& element : value.elements) {
                if (element.kind == kJsonString) {
                    out.ids.push_back(element.text);
                }
            }
        }
    } else if (kind == "seed") {
        // Seeds are whole and start at 1: 12.9 becomes "12", while 0.4, -3 and 0 leave the text
        // empty, which stands for a drawn seed.
        const double whole = value.kind == kJsonNumber ? std::trunc(finite_or_zero(value.number)) : 0.0;
        if (whole >= 1.0) {
            // "%.0f" writes each digit without an exponent, and the largest double has 309 of
            // them, so the buffer holds any finite value.
            char digits[400];
            std::snprintf(digits, sizeof digits, "%.0f", whole);
            out.text = digits;
        }
    }
    return out;
}

// The counterpart of mode_value_from_json: it writes only the field that belongs to the kind, and
// an unknown kind becomes null.
PortJson mode_value_to_json(std::string_view kind, const PortModeValue& value) {
    if (kind == "choice") {
        return json_text(value.text);
    }
    if (kind == "number") {
        return json_number(finite_or_zero(value.number));
    }
    if (kind == "toggle") {
        PortJson out;
        out.kind = kJsonBool;
        out.flag = value.on;
        return out;
    }
    if (kind == "list") {
        PortJson out;
        out.kind = kJsonArray;
        for (const std::string& id : value.ids) {
            out.elements.push_back(json_text(id));
        }
        return out;
    }
    if (kind == "seed") {
        // An empty seed is written as 0, which reads back as empty, so a drawn seed survives the
        // round trip.
        return json_number(value.text.empty() ? 0.0
                                              : finite_or_zero(std::strtod(value.text.c_str(), nullptr)));
    }
    PortJson none;
    none.kind = kJsonNull;
    return none;
}

// The manifest keeps the base as JSON text, which is parsed anew on each call; nothing is cached
// here.
PortModeValue mode_setting_base_value(const PortModeSetting& setting) {
    PortJson base;
    if (!json_parse(std::string_view(setting.base), base)) {
        // A fresh value replaces whatever a failed parse put into the variable, so no half-read
        // base gets through.
        base = PortJson{};
    }
    return mode_value_from_json(setting.kind, base);
}

// Gives each declared setting an entry, which the comparisons rely on, since they treat a missing
// entry as a difference.
PortModeValues mode_own_values(const PortModeManifest& mode) {
    PortModeValues values;
    for (const PortModeSetting& setting : mode.settings) {
        values[setting.id] = mode_setting_base_value(setting);
    }
    return values;
}

void apply_mode_settings_text(const PortModeManifest& mode, std::string_view text, PortModeValues& values) {
    if (text.empty()) {
        return;
    }
    PortJson object;
    if (!json_parse(text, object) || object.kind != kJsonObject) {
        return;
    }
    // The loop runs over the manifest, so members that name no setting are ignored. A member of
    // the wrong type still replaces the value: a number setting given "abc" becomes 0, not its
    // base.
    for (const PortModeSetting& setting : mode.settings) {
        for (const PortJsonMember& member : object.members) {
            if (member.name == setting.id) {
                values[setting.id] = mode_value_from_json(setting.kind, member.value);
                break;
            }
        }
    }
}

PortModeValues mode_values_for_choice(const PortModeManifest& mode, const PortModeChoice& choice) {
    PortModeValues values = mode_own_values(mode);
    apply_mode_settings_text(mode, choice.settings, values);
    // This must come after the text is applied, or a seed in the text would win over the choice's
    // own. A seed of 0 becomes the empty text, 42 becomes "42".
    for (const PortModeSetting& setting : mode.settings) {
        if (setting.kind == "seed") {
            values[setting.id].text = choice.seed == 0 ? std::string() : std::to_string(choice.seed);
        }
    }
    return values;
}

// Looks only at the field the kind uses, so leftovers in the others do not matter. Numbers are
// compared exactly, without a tolerance.
bool mode_values_equal(std::string_view kind, const PortModeValue& a, const PortModeValue& b) {
    if (kind == "number") {
        return a.number == b.number;
    }
    if (kind == "toggle") {
        return a.on == b.on;
    }
    if (kind == "list") {
        if (a.ids.size() != b.ids.size()) {
            return false;
        }
        // Order plays no part: a, b equals b, a. The sizes were compared first, because this test
        // alone would accept a shorter list whose ids all occur in the longer one.
        return std::all_of(a.ids.begin(), a.ids.end(), [&](const std::string& id) {
            return std::find(b.ids.begin(), b.ids.end(), id) != b.ids.end();
        });
    }
    // Choices and seeds are both held as text, and an unknown kind is compared this way too.
    return a.text == b.text;
}

// Walks the manifest's settings, so entries for other ids are ignored, and an id missing from
// either map makes the sets unequal.
bool mode_value_sets_equal(const PortModeManifest& mode, const PortModeValues& a, const PortModeValues& b) {
    for (const PortModeSetting& setting : mode.settings) {
        if (setting.kind == "seed") {
            continue;
        }
        const auto in_a = a.find(setting.id);
        const auto in_b = b.find(setting.id);
        if (in_a == a.end() || in_b == b.end() ||
            !mode_values_equal(setting.kind, in_a->second, in_b->second)) {
            return false;
        }
    }
    return true;
}

// A setting without an entry in the values is not counted as changed. Seeds take part here, unlike
// in mode_value_sets_equal and encode_mode_settings.
int32_t count_changed_mode_settings(const PortModeManifest& mode, const PortModeValues& values,
                                    const PortModeShownFlags* shown) {
    int32_t changed = 0;
    for (size_t i = 0; i < mode.settings.size(); ++i) {
        const PortModeSetting& setting = mode.settings[i];
        if (!is_shown(shown, i)) {
            continue;
        }
        const auto found = values.find(setting.id);
        if (found != values.end() &&
            !mode_values_equal(setting.kind, found->second, mode_setting_base_value(setting))) {
            ++changed;
        }
    }
    return changed;
}

std::string encode_mode_settings(const PortModeManifest& mode, const PortModeValues& values) {
    PortJson object = json_object();
    for (const PortModeSetting& setting : mode.settings) {
        // The seed travels in the choice's own field, and mode_values_for_choice would overwrite
        // one written here.
        if (setting.kind == "seed") {
            continue;
        }
        const auto found = values.find(setting.id);
        // Leaving out values at their base means a reader of the text falls back to the manifest
        // for them. With bases 10 and off, values 12 and off give a text with the first setting
        // alone.
        if (found == values.end() ||
            mode_values_equal(setting.kind, found->second, mode_setting_base_value(setting))) {
            continue;
        }
        object.members.push_back(PortJsonMember{setting.id, mode_value_to_json(setting.kind, found->second)});
    }
    return object.members.empty() ? std::string() : json_write(object);
}

// A preset's text is laid over the mode's own values, so settings it does not name stand at their
// base rather than at the player's current value.
PortModeValues mode_preset_values(const PortModeManifest& mode, const PortModePreset& preset) {
    PortModeValues values = mode_own_values(mode);
    apply_mode_settings_text(mode, preset.values, values);
    return values;
}

int32_t matching_mode_preset(const PortModeManifest& mode, const PortModeValues& values) {
    // Tested before the presets, so a preset that repeats the mode's own values is reported as 0,
    // not by its place.
    if (mode_value_sets_equal(mode, values, mode_own_values(mode))) {
        return 0;
    }
    for (size_t i = 0; i < mode.presets.size(); ++i) {
        if (mode_value_sets_equal(mode, values, mode_preset_values(mode, mode.presets[i]))) {
            // Places are shifted by one because 0 is taken: the preset at index 1 is reported as
            // 2.
            return static_cast<int32_t>(i) + 1;
        }
    }
    return -1;
}

std::vector<PortModeItem> mode_setting_items(const PortModeSetting& setting) {
    std::vector<PortModeItem> items;
    for (const PortModeSettingChoice& choice : setting.choices) {
        PortModeItem item;
        item.id    = choice.id;
        // An unnamed choice shows its id, so a row never gets an empty label while it has an id.
        item.label = choice.name.empty() ? choice.id : choice.name;
        item.line  = choice.line;
        item.hard  = choice.hard;
        items.push_back(std::move(item));
    }
    // The described choices stand for the first ids of the plain list, and only the ids beyond
    // them are added, labelled by themselves. With 2 choices and 3 ids, just the third id gets an
    // item here.
    for (size_t i = setting.choices.size(); i < setting.choice_ids.size(); ++i) {
        PortModeItem item;
        item.id    = setting.choice_ids[i];
        item.label = setting.choice_ids[i];
        items.push_back(std::move(item));
    }
    return items;
}

int32_t find_mode_item(const std::vector<PortModeItem>& items, std::string_view text) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == text) {
            return static_cast<int32_t>(i);
        }
    }
    // A second pass, so an id match anywhere in the list beats a label match that stands earlier.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].label == text) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string number_text(double number) {
    // 2^63: the first double past the 64-bit range; below it every whole double converts exactly.
    constexpr double kPast = 9223372036854775808.0;
    // The range is checked before the cast because converting an out-of-range double or a NaN to
    // an integer is undefined. The lower bound is inclusive: -2^63 is itself a valid 64-bit value.
    if (std::isfinite(number) && number >= -kPast && number < kPast) {
        const auto whole = static_cast<int64_t>(number);
        // Converting back tells whole numbers from fractions: 12.0 gives "12", while 12.5 returns
        // as 12 and falls through to "%g".
        if (static_cast<double>(whole) == number) {
            return std::to_string(whole);
        }
    }
    char text[64];
    // "%g" keeps six significant digits, so 1234.5678 reads "1234.57"; this form suits display,
    // not storage.
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

std::string mode_value_text(const PortModeSetting& setting, const PortModeValue& value,
                            const std::vector<PortModeItem>& items) {
    const std::string& kind = setting.kind;
    if (kind == "toggle") {
        return translate(value.on ? "On" : "Off");
    }
    if (kind == "seed") {
        return value.text.empty() ? std::string(translate("Random")) : value.text;
    }
    if (kind == "number") {
        const std::string number = number_text(value.number);
        return setting.unit.empty() ? number : number + " " + setting.unit;
    }
    if (kind == "list") {
        const auto n = static_cast<int64_t>(items.size());
        // The value holds the ids left out, so the number in play is the difference: 3 items with
        // 1 left out give "2 of 3", and with 3 left out "None".
        const auto k = n - static_cast<int64_t>(value.ids.size());
        if (k >= n) {
            return translate_format("All {0}", {std::to_string(n)});
        }
        if (k > 0) {
            return translate_format("{0} of {1}", {std::to_string(k), std::to_string(n)});
        }
        return translate_in_context("things in play", "None");
    }
    // Remaining kinds are looked up among the items; a text that matches none is shown as it
    // stands.
    const int32_t found = find_mode_item(items, value.text);
    return found >= 0 ? items[static_cast<size_t>(found)].label : value.text;
}

std::vector<PortModeGroup> group_mode_settings(const PortModeManifest&   mode,
                                               const PortModeShownFlags* shown) {
    std::vector<PortModeGroup> groups;
    for (size_t i = 0; i < mode.settings.size(); ++i) {
        if (!is_shown(shown, i)) {
            continue;
        }
        const std::string& group = mode.settings[i].group;
        // Settings without a group share the translated heading, and also join a group whose own
        // name reads the same.
        const std::string  name  = group.empty() ? std::string(translate("Settings")) : group;
        auto               found = std::find_if(groups.begin(), groups.end(),
                                                [&](const PortModeGroup& g) { return g.name == name; });
        if (found == groups.end()) {
            groups.push_back(PortModeGroup{name, {}});
            // Adding a group can move the vector's storage, so the iterator is taken again before
            // it is used.
            found = groups.end() - 1;
        }
        found->settings.push_back(static_cast<int32_t>(i));
    }
    return groups;
}

// Groups stand in order of first appearance, so settings grouped A, B, A are listed as 0, 2, 1.
std::vector<int32_t> mode_display_order(const PortModeManifest& mode, const PortModeShownFlags* shown) {
    std::vector<int32_t> order;
    for (const PortModeGroup& group : group_mode_settings(mode, shown)) {
        order.insert(order.end(), group.settings.begin(), group.settings.end());
    }
    return order;
}

// Members follow the manifest's order, with the players last. The same situation therefore gives
// the same text, which lets mode_settings_shown compare contexts as strings.
std::string mode_context_json(const PortModeManifest& mode, const PortModeValues& values, int32_t players) {
    PortJson object = json_object();
    for (const PortModeSetting& setting : mode.settings) {
        const auto found = values.find(setting.id);
        if (found != values.end()) {
            object.members.push_back(
                PortJsonMember{setting.id, mode_value_to_json(setting.kind, found->second)});
        }
    }
    object.members.push_back(PortJsonMember{"players", json_number(players)});
    return json_write(object);
}

// The result refers to the one shared answer: a call with another mode or context overwrites it,
// so copy the flags if they must outlast that.
const PortModeShownFlags& mode_settings_shown(const PortModeManifest& mode, const std::string& context) {
    if (shown_answer.made && shown_answer.mode_id == mode.id && shown_answer.context == context &&
        shown_answer.setting_count == mode.settings.size()) {
        return shown_answer.flags;
    }
    shown_answer.made          = true;
    shown_answer.mode_id       = mode.id;
    shown_answer.context       = context;
    shown_answer.setting_count = mode.settings.size();
    // Sizes the flags to the settings before the loop writes to them by index.
    shown_answer.flags.assign(mode.settings.size(), 1);
    for (size_t i = 0; i < mode.settings.size(); ++i) {
        shown_answer.flags[i] = mode_setting_shown(mode, mode.settings[i], context) ? 1 : 0;
    }
    return shown_answer.flags;
}

bool any_mode_installed() {
    return !installed_modes().modes.empty();
}

bool mode_chosen(const PortModeChoice& choice) {
    return installed(choice) != nullptr;
}

void choose_mode(PortModeChoice& choice, const std::string& id) {
    if (id == choice.id) {
        return;
    }
    // The old text must be stored before the id and settings below are overwritten. The empty id
    // is never stored, so choosing no mode always ends with empty settings.
    if (!choice.id.empty()) {
        settings_memory[choice.id] = choice.settings;
    }
    const auto remembered = settings_memory.find(id);
    choice.id             = id;
    choice.settings       = remembered != settings_memory.end() ? remembered->second : std::string();
    // Only the settings text is remembered; a seed does not come back with its mode.
    choice.seed           = 0;
    reset_mode_panel();
    save_mode_choice(choice);
}

void save_mode_choice(const PortModeChoice& choice) {
    // Each hold needs its release, so an early return added between the two would leave saves
    // held.
    settings_hold_saves();
    settings_set_text(kSection, kModeKey, choice.id);
    settings_set_text(kSection, kSettingsKey, choice.settings);
    settings_set_number(kSection, kSeedKey, static_cast<double>(choice.seed));
    settings_release_saves();
}

PortModeChoice load_mode_choice() {
    PortModeChoice choice;
    std::string    id;
    // When the saved mode is not installed, its settings and seed are not read either, and the
    // store is left as it was.
    if (!settings_get_text(kSection, kModeKey, id) || id.empty() || find_mode(id) == nullptr) {
        return choice;
    }
    choice.id = id;
    // The text is taken over unparsed; apply_mode_settings_text deals with a broken one when the
    // values are built.
    if (!settings_get_text(kSection, kSettingsKey, choice.settings)) {
        choice.settings.clear();
    }
    double seed = 0.0;
    // Values below 1, fractions such as 0.5 included, leave the seed at 0.
    if (settings_get_number(kSection, kSeedKey, seed) && seed >= 1.0) {
        // A seed past the 32-bit range (a hand-edited file) holds at the largest seed a game keeps.
        constexpr double kMostSeed = std::numeric_limits<uint32_t>::max();
        // The limit is applied before the cast, since a double too large for 32 bits has no
        // defined conversion: 5000000000 becomes 4294967295.
        choice.seed                = static_cast<uint32_t>(std::min(std::trunc(seed), kMostSeed));
    }
    return choice;
}

void forget_mode_settings_memory() {
    settings_memory.clear();
    // The kept script answer goes too, so the next question runs the mode's scripts again.
    shown_answer = ShownAnswer{};
}

std::string chosen_mode_name(const PortModeChoice& choice) {
    const PortModeManifest* mode = installed(choice);
    return mode != nullptr ? mode->name : std::string();
}

std::string chosen_mode_title(const PortModeChoice& choice) {
    const PortModeManifest* mode = installed(choice);
    if (mode == nullptr) {
        return {};
    }
    return mode->game_type_name.empty() ? mode->name : mode->game_type_name;
}

// Without an installed mode the count passes through unchanged.
int32_t mode_player_count(const PortModeChoice& choice, int32_t count, bool enemy) {
    const PortModeManifest* mode = installed(choice);
    return mode != nullptr ? counted_players(*mode, count, enemy) : count;
}

// Availability comes first, so a mode that cannot run says so whatever the number of players.
std::string mode_requirement(const PortModeManifest& mode, int32_t players) {
    if (!mode.available) {
        return mode.unavailable_reason.empty() ? std::string(translate("What it needs is not installed."))
                                               : mode.unavailable_reason;
    }
    // A count of 0 or less skips both limits; only availability is checked then.
    if (players <= 0) {
        return {};
    }
    if (players < mode.min_players) {
        return translate_plural("It needs {0} player.", "It needs {0} players.", mode.min_players,
                                {std::to_string(mode.min_players)});
    }
    // A maximum of 0 or less means no upper limit.
    if (mode.max_players > 0 && players > mode.max_players) {
        return translate_plural("It holds {0} player.", "It holds {0} players.", mode.max_players,
                                {std::to_string(mode.max_players)});
    }
    return {};
}

std::string mode_requirement_text(const std::string& id, int32_t count, bool enemy) {
    const PortModeManifest* mode = id.empty() ? nullptr : find_mode(id);
    if (mode == nullptr) {
        return {};
    }
    return mode_requirement(*mode, counted_players(*mode, count, enemy));
}

std::string mode_start_refusal(const PortModeChoice& choice, int32_t count, bool enemy) {
    // The requirement is reported before the length, so a choice with both problems shows the
    // requirement.
    if (std::string needs = mode_requirement_text(choice.id, count, enemy); !needs.empty()) {
        return needs;
    }
    // The game keeps the id and the settings text in fields of a fixed size; a text cut to fit would no
    // longer parse and the game would play the mode's own settings while the set-up showed others.
    if (choice.id.size() > kModeIdBytes || choice.settings.size() > kModeChoiceSettingsMax) {
        return translate("The mode's settings are too long for a game.");
    }
    return {};
}

std::string mode_rules_note(const PortModeChoice& choice) {
    const PortModeManifest* mode = installed(choice);
    if (mode == nullptr || !mode->sim) {
        return {};
    }
    return translate_format("Required by {0}", {chosen_mode_title(choice)});
}

int32_t mode_changed_count(const PortModeChoice& choice, int32_t players) {
    const PortModeManifest* mode = installed(choice);
    if (mode == nullptr) {
        return 0;
    }
    // Each step feeds the next: values make the context, the context decides the flags, and the
    // flags limit the count. A setting hidden by its script is left out even when it differs from
    // its base.
    const PortModeValues      values  = mode_values_for_choice(*mode, choice);
    const std::string         context = mode_context_json(*mode, values, players);
    const PortModeShownFlags& shown   = mode_settings_shown(*mode, context);
    return count_changed_mode_settings(*mode, values, &shown);
}

std::vector<PortModeGameType> mode_game_types() {
    std::vector<PortModeGameType> rows;
    for (const PortModeManifest& mode : installed_modes().modes) {
        // The values are matched to the row's fields by position, so their order must follow
        // PortModeGameType's declaration.
        rows.push_back(PortModeGameType{mode.id, mode.game_type_name, mode.game_type_tag, mode.line,
                                        mode.about, mode.game_type});
    }
    return rows;
}
