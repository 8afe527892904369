/*
 * Holds the scripts' lasting state in fixed static arrays and gives access to it by unit, by
 * reveal and by HUD key. scripts_clear_state sets script_state_capacity, which bounds the unit
 * lookups, so it has to run before a unit record can be had. A unit record is tied to its unit by
 * the id stored in it, which is how a reused table index is told apart. The HUD texts live in a
 * separate vector that neither the clear nor the area list touches.
 */
#include "port/data/port_script_state.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "port/data/port_script_hooks.h"

// Zero until the first clear, so until then every unit index is refused.
int32_t script_state_capacity = 0;
uint8_t scripts_on            = 0;

namespace {

// The areas live in static storage: the unit records of the largest table are 35 MiB that a game of the
// classic size never touches, so they cost only the pages it writes.
ScriptUnitRecord unit_records[kScriptUnitRoom];
ScriptEvent      events[kScriptEventRoom];
ScriptChannel    channels[kScriptChannelRoom];
ScriptReveal     reveals[kScriptRevealRoom];
ScriptRevealWide reveal_wides[kScriptRevealRoom];
uint32_t         last_attackers[kScriptUnitRoom];
ScriptHeaderArea header_area;
ScriptDeadArea   dead_area;

// Fixed pointers to writable memory: callers change the state through them. The wide reveal words
// are not among them and are reached through script_reveal_wides.
const ScriptStateBlock kBlock = {unit_records,   events,       channels,  reveals,
                                 last_attackers, &header_area, &dead_area};

// The HUD keys in the order they first came, at most kScriptHudValueRoom.
std::vector<std::pair<std::string, std::string>> hud_values;

}  // namespace

double kept_value_number(const KeptValue& kept) {
    double number = 0;
    // The bytes are copied because the value sits at offset 4 of a 12-byte record, where reading
    // through a double pointer could be misaligned.
    std::memcpy(&number, kept.value, sizeof number);
    return number;
}

void set_kept_value_number(KeptValue& kept, double number) {
    std::memcpy(kept.value, &number, sizeof number);
}

const ScriptStateBlock& script_state() {
    return kBlock;
}

ScriptRevealWide* script_reveal_wides() {
    return reveal_wides;
}

ScriptRevealWide scripts_wide_players(const std::bitset<65>& players) {
    ScriptRevealWide wide{};
    for (size_t p = 32; p < 65; ++p) {
        if (players.test(p)) {
            // Player 40 becomes bit 8 of word 0 and player 64 bit 0 of word 1. Players 0 to 31 are
            // left out, so the caller must put them in the reveal's own word.
            wide.players[(p - 32) / 32] |= uint32_t{1} << ((p - 32) % 32);
        }
    }
    return wide;
}

// An index outside the room gives an empty set. The reveal's frames_left is not looked at, so an
// entry that has run out still gives the players left in it.
std::bitset<65> scripts_reveal_players(int32_t index) {
    std::bitset<65> players;
    if (index < 0 || index >= kScriptRevealRoom) {
        return players;
    }
    for (size_t p = 0; p < 32; ++p) {
        players[p] = ((reveals[index].players >> p) & 1) != 0;
    }
    for (size_t p = 32; p < 65; ++p) {
        players[p] = ((reveal_wides[index].players[(p - 32) / 32] >> ((p - 32) % 32)) & 1) != 0;
    }
    return players;
}

// The two per-unit areas hand out the address of the capacity, not its value, so the length they
// cover changes with the next clear.
std::vector<ScriptStateArea> script_state_areas() {
    return {
        {channels, sizeof channels, 0, nullptr},
        {&dead_area, sizeof dead_area, 0, nullptr},
        {events, sizeof events, 0, nullptr},
        {&header_area, sizeof header_area, 0, nullptr},
        {reveals, sizeof reveals, 0, nullptr},
        {reveal_wides, sizeof reveal_wides, 0, nullptr},
        {last_attackers, sizeof last_attackers, sizeof last_attackers[0], &script_state_capacity},
        {unit_records, sizeof unit_records, sizeof unit_records[0], &script_state_capacity},
    };
}

void scripts_clear_state(int32_t unit_capacity) {
    // A block of a larger game before this one leaves nothing behind either: what the last clear covered
    // goes too.
    const int32_t units = std::clamp(std::max(unit_capacity, script_state_capacity), 0, kScriptUnitRoom);
    std::memset(unit_records, 0, sizeof unit_records[0] * static_cast<size_t>(units));
    std::memset(last_attackers, 0, sizeof last_attackers[0] * static_cast<size_t>(units));
    std::memset(events, 0, sizeof events);
    std::memset(channels, 0, sizeof channels);
    std::memset(reveals, 0, sizeof reveals);
    std::memset(reveal_wides, 0, sizeof reveal_wides);
    std::memset(&header_area, 0, sizeof header_area);
    std::memset(&dead_area, 0, sizeof dead_area);
    script_state_capacity = std::clamp(unit_capacity, 0, kScriptUnitRoom);
}

ScriptUnitRecord* scripts_unit_record(uint32_t index, uint32_t unit) {
    if (index == 0 || index > static_cast<uint32_t>(script_state_capacity)) {
        return nullptr;
    }
    ScriptUnitRecord& record = unit_records[index - 1];
    // A new owner must not inherit the last one's values, toggles or charges, so the whole record
    // is wiped before it takes the id. This makes a mere lookup a write; scripts_find_unit_record
    // is the one to use for reading.
    if (record.unit != unit) {
        std::memset(&record, 0, sizeof record);
        record.unit = unit;
    }
    return &record;
}

ScriptUnitRecord* scripts_find_unit_record(uint32_t index, uint32_t unit) {
    // A cleared record has id 0, so without the first test unit 0 would match every empty record.
    if (unit == 0 || index == 0 || index > static_cast<uint32_t>(script_state_capacity)) {
        return nullptr;
    }
    ScriptUnitRecord& record = unit_records[index - 1];
    return record.unit == unit ? &record : nullptr;
}

void scripts_clear_unit_record(uint32_t index) {
    // Unlike the two lookups above, this does nothing while the scripts are off.
    if (scripts_on == 0 || index == 0 || index > static_cast<uint32_t>(script_state_capacity)) {
        return;
    }
    std::memset(&unit_records[index - 1], 0, sizeof unit_records[0]);
}

bool scripts_unit_owned(uint32_t index, uint32_t unit) {
    // The lookup that never claims a record is used, so asking changes nothing and a reused index
    // does not report the former unit's ownership.
    const ScriptUnitRecord* record = scripts_on != 0 ? scripts_find_unit_record(index, unit) : nullptr;
    return record != nullptr && record->owned != 0;
}

// A missing key and a key set to an empty text look the same to the caller.
std::string scripts_hud_value(std::string_view key) {
    for (const auto& [held, text] : hud_values) {
        if (held == key) {
            return text;
        }
    }
    return std::string();
}

bool set_scripts_hud_value(std::string_view key, std::string_view text) {
    // Held keys are searched before the room is checked, so with all 64 places taken an existing
    // key can still change its text.
    for (auto& [held, value] : hud_values) {
        if (held == key) {
            value = text;
            return true;
        }
    }
    if (static_cast<int32_t>(hud_values.size()) >= kScriptHudValueRoom) {
        return false;
    }
    hud_values.emplace_back(std::string(key), std::string(text));
    return true;
}

size_t scripts_hud_value_count() {
    return hud_values.size();
}

void clear_scripts_hud_values() {
    hud_values.clear();
}
