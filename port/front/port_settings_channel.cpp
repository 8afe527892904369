// The live channel's settings commands over the settings table.
#include "port/front/port_settings_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ascii.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/front/port_front_settings_state.h"
#include "port/front/port_settings_events.h"
#include "port/front/port_settings_table.h"
#include "port/svc/svc_control.h"

namespace {

constexpr const char* kKindNames[4] = {"toggle", "slider", "steps", "choice"};

// The kind test is a range, so it relies on the four kinds having consecutive values. Specials 4
// and 5 are the display rows: their setter stores nothing, and a command on them would report
// success with nothing changed.
bool seen_by_channel(const SettingRow& row) {
    return row.kind >= kSettingKindToggle && row.kind <= kSettingKindChoice && row.special != 4 &&
           row.special != 5;
}

// Two rows are labelled "Frame rate"; the graphics choice stands before the overlay switch, so
// that name reaches the graphics choice.
const SettingRow* find_seen_row(const std::string& name) {
    for (int i = 0; i < kSettingRowCount; ++i) {
        const SettingRow& row = *setting_row(i);
        if (seen_by_channel(row) && plat::ascii_iequal(row.label, name)) {
            return &row;
        }
    }
    return nullptr;
}

// The word at an index of the '|'-joined words; empty outside them.
std::string word_at(const char* words, int index) {
    std::string word;
    int         at = 0;
    // The terminator closes a word just as '|' does. For index 1 of "Low|High|Extra high" the
    // first bar ends word 0, clears it and moves on, and the second bar returns "High"; a negative
    // index skips the loop.
    for (const char* c = words != nullptr ? words : ""; index >= 0; ++c) {
        if (*c == '|' || *c == '\0') {
            if (at == index) {
                return word;
            }
            word.clear();
            ++at;
            // Without this exit the loop's ++c would step past the terminator and read beyond the
            // text.
            if (*c == '\0') {
                break;
            }
            continue;
        }
        word += *c;
    }
    return std::string();
}

std::string words_json(const SettingRow& row) {
    std::string text  = "[";
    const int   count = setting_word_count(row);
    for (int i = 0; i < count; ++i) {
        text += i > 0 ? "," : "";
        text += json_quote(word_at(row.words, i));
    }
    return text + "]";
}

// The request's value in the row's terms, worked in double so that no huge value meets an integer
// conversion.
float converted_value(const SettingRow& row, double value) {
    switch (row.kind) {
        case kSettingKindToggle:
            return value >= 0.5 ? 1.0f : 0.0f;
        case kSettingKindSlider:
            return static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value);
        default: {
            // For the six words of the graphics frame rate the last index is 5, so 7 becomes 5 and
            // 2.5 becomes 3. The max keeps a row without words at 0 instead of -1.
            const double last = std::max(0, setting_word_count(row) - 1);
            const double held = value < 0 ? 0 : value > last ? last : value;
            return static_cast<float>(std::round(held));
        }
    }
}

bool setting_command(const ControlRequest& request, std::string& reply) {
    const PortJson& value = json_member(request, "value");
    if (value.kind != kJsonNumber) {
        reply = "setting needs name and a number value; settings lists them";
        return false;
    }
    const PortJson&   name = json_member(request, "name");
    const PortJson&   on   = json_member(request, "on");
    // Only a JSON boolean moves the switch; a missing member or a number such as 1 gives -1, which
    // keeps it.
    const int         flag = on.kind == kJsonBool ? (on.flag ? 1 : 0) : -1;
    std::string       error;
    const std::string text = name.kind == kJsonString ? name.text : std::string();
    if (!settings_set_from_channel(text, value.number, flag, reply, error)) {
        reply = error;
        return false;
    }
    return true;
}

bool settings_command(const ControlRequest&, std::string& reply) {
    reply = settings_list_json();
    return true;
}

}  // namespace

std::string setting_row_json(const SettingRow& row) {
    // The current value first: the Language row's getter builds the words that follow it in the object.
    const SettingValue current = setting_current_value(row);
    const char*        needs   = setting_needs_text(row);
    std::string        text    = "{\"tab\":" + json_quote(row.tab) + ",\"name\":" + json_quote(row.label);
    text += ",\"kind\":\"" + std::string(kKindNames[row.kind & 3]) + "\",\"words\":" + words_json(row) + ",";
    char numbers[128];
    // Four significant digits hide the float's tail: 0.3f prints as 0.3, not 0.300000012.
    std::snprintf(numbers, sizeof numbers, "\"value\":%.4g,\"on\":%s,\"default\":%.4g,",
                  static_cast<double>(current.value), current.on ? "true" : "false",
                  static_cast<double>(row.default_value));
    text += numbers;
    text += std::string("\"switch\":") + (row.has_switch ? "true" : "false");
    text += ",\"applies\":" + json_quote(row.applies) + ",\"from\":" + json_quote(row.from);
    text += std::string(",\"live\":") + (setting_editable(row) && needs == nullptr ? "true" : "false");
    text += ",\"needs\":" + json_quote(needs != nullptr ? needs : "");
    const char* note = setting_description(setting_row_index(row));
    text += ",\"note\":" + json_quote(note != nullptr ? note : "") + "}";
    return text;
}

std::string settings_list_json() {
    std::string text  = "\"settings\":[";
    bool        first = true;
    for (int i = 0; i < kSettingRowCount; ++i) {
        const SettingRow& row = *setting_row(i);
        if (!seen_by_channel(row)) {
            continue;
        }
        text += first ? "" : ",";
        text += setting_row_json(row);
        first = false;
    }
    return text + "]";
}

bool settings_set_from_channel(const std::string& name, double value, int on, std::string& reply,
                               std::string& error) {
    const SettingRow* row = find_seen_row(name);
    if (row == nullptr) {
        error = "no setting named " + name + "; settings names them";
        return false;
    }
    const char* needs = setting_needs_text(*row);
    // A row locked during a game is not editable but may have no needs text; the error then ends
    // without a reason.
    if (!setting_editable(*row) || needs != nullptr) {
        error = name + " cannot be changed yet";
        if (needs != nullptr) {
            error += std::string(": it waits on ") + needs;
        }
        return false;
    }
    // No JSON text carries a NaN, but a caller's double may: it has no place on any row's scale.
    if (std::isnan(value)) {
        error = name + " cannot be changed to a value that is not a number";
        return false;
    }
    // This read must come before the conversion: the Language getter rebuilds its row's words, and
    // until it has run once they hold a single word, which would turn any choice into 0. The
    // switch state read here also survives when on is -1, so a muted Music row given 0.4 keeps
    // that level and stays muted.
    SettingValue next = setting_current_value(*row);
    next.value        = converted_value(*row, value);
    if (on == 0 || on == 1) {
        next.on = on == 1;
    }
    // Setter and committed listeners share one hold on the saves, and the listeners come after the
    // setter so that they find the new values. A return added between hold and release would leave
    // the saves held.
    settings_hold_saves();
    const bool restart = row->setter(*row, next);
    settings_committed.raise({});
    settings_release_saves();
    SettingsDialogState& dialog = settings_dialog_state();
    if (dialog.open) {
        // The open dialog takes the new value as both pending and opening, so setting_unchanged
        // sees no edit in this row. It is read back instead of copied from next, since a setter
        // may round the request or decline it.
        const int index       = setting_row_index(*row);
        dialog.pending[index] = setting_current_value(*row);
        dialog.opening[index] = dialog.pending[index];
    }
    // The menus row shows why both are asked: its shared setter returns false, yet its applies
    // text is "restart".
    const bool needs_restart = restart || std::string(row->applies) == "restart";
    reply = "\"setting\":" + setting_row_json(*row) + ",\"restart\":" + (needs_restart ? "true" : "false");
    return true;
}

std::string settings_value_text(const std::string& label, float* value) {
    const SettingRow* row = find_seen_row(label);
    if (row == nullptr) {
        if (value != nullptr) {
            *value = 0;
        }
        return std::string();
    }
    const SettingValue current = setting_current_value(*row);
    if (value != nullptr) {
        *value = current.value;
    }
    switch (row->kind) {
        case kSettingKindToggle:
            return current.value >= 0.5f ? "on" : "off";
        case kSettingKindSlider: {
            char text[32];
            std::snprintf(text, sizeof text, "%d %%", static_cast<int>(std::lround(current.value * 100.0)));
            return text;
        }
        default: {
            const double index = std::round(static_cast<double>(current.value));
            // Written as a negated range so that a NaN also ends here, before the conversion to
            // int.
            if (!(index >= 0 && index < setting_word_count(*row))) {
                return std::string();
            }
            return word_at(row->words, static_cast<int>(index));
        }
    }
}

void register_settings_commands() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    register_control_command("settings", settings_command);
    register_control_command("setting", setting_command);
}
