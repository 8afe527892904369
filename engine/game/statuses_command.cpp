/*
 * Answers a control request with a JSON fragment describing status effects, and builds the
 * per-unit part of it. The command writes the table's state and keys, then walks the visible units
 * and appends those for which unit_statuses_json returns text. The reply has no outer braces, and
 * nothing here changes game state.
 */
#include "game/statuses_command.h"

#include <charconv>
#include <cmath>

#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "units/mods/UnitStatuses.h"
#include "units/record/CUnit.h"

namespace {

// Status keys are any bytes of a mod's file; the channel sends text frames, so every key is made UTF-8.
std::string key_text(const std::string& key) {
    return json_quote(text_to_utf8(key));
}

// Six decimals whatever the program's locale, as JSON reads numbers.
std::string fixed_six(double value) {
    char buffer[64];
    const auto [end, failed] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // A value whose text does not fit the buffer is written as 0, so the reply still holds a
    // number.
    return failed == std::errc{} ? std::string(buffer, end) : std::string("0");
}

}  // namespace

std::string unit_statuses_json(const CUnit* unit) {
    const PortStatusTables& t      = status_tables();
    const PortUnitStatuses* record = t.live && unit != nullptr ? unit_statuses(unit) : nullptr;
    if (record == nullptr || record->count == 0) {
        return {};
    }
    std::string out   = ",\"statuses\":[";
    bool        first = true;
    for (const PortStatusSlot& slot : record->slots) {
        // Slot indices count from 1, with 0 for an empty slot: index 3 names statuses[2]. An index
        // beyond the table is skipped, not read.
        if (slot.index == 0 || slot.index > t.statuses.size()) {
            continue;
        }
        out += first ? "{" : ",{";
        first = false;
        out += "\"name\":" + key_text(t.statuses[slot.index - 1u].key) +
               ",\"left\":" + std::to_string(slot.frames_left) +
               ",\"stacks\":" + std::to_string(slot.stacks) + "}";
    }
    // When every slot was skipped the result is empty, so the caller leaves the unit out.
    return first ? std::string() : out + "]";
}

bool control_cmd_statuses(const ControlRequest& request, std::string& reply) {
    const PortStatusTables& t   = status_tables();
    std::string             out = "\"on\":";
    out += t.live && mod_rules_on != 0 ? "true" : "false";
    out += ",\"statuses\":[";
    for (size_t i = 0; i < t.statuses.size(); ++i) {
        out += (i == 0 ? "" : ",") + key_text(t.statuses[i].key);
    }
    out += "],\"runs\":" + std::to_string(effect_run_count) + ",\"units\":[";
    const PortJson& player   = json_member(request, "player");
    const bool      filtered = player.kind == kJsonNumber && std::isfinite(player.number);
    // A fraction is cut off, so 2.7 asks for player 2. The comparison stays in double, so a huge
    // number matches nobody and is never converted to an integer.
    const double    owner    = filtered ? std::trunc(player.number) : 0;
    bool            first    = true;
    for (const CUnit* u = t.live ? first_visible_unit() : nullptr; u != nullptr; u = u->next) {
        const std::string statuses = unit_statuses_json(u);
        if (statuses.empty() || (filtered && static_cast<double>(u->owner) != owner)) {
            continue;
        }
        out += first ? "{" : ",{";
        first = false;
        // Hit points are held in 256ths: 640 is written as 2.500000. The statuses text brings its
        // own leading comma, so it is appended directly.
        out += "\"id\":" + std::to_string(unit_index(u) - 1) + ",\"type\":" + std::to_string(u->unit_type) +
               ",\"player\":" + std::to_string(u->owner) + ",\"hp\":" + fixed_six(u->hit_points / 256.0) +
               ",\"speed\":" + std::to_string(u->top_speed) + statuses + "}";
    }
    out += "]";
    reply = std::move(out);
    return true;
}

void register_statuses_command() {
    static bool registered = false;
    if (!registered) {
        register_control_command("statuses", control_cmd_statuses);
        registered = true;
    }
}
