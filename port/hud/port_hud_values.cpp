/*
 * Turns a game snapshot into a flat table of typed values, each a number, a flag or a text, that
 * is addressed by slot number alone. Fixed slots come first, then the hotkey group counts, then
 * one slot for each script mode key in the order of the key list. The table is sized and reset
 * before anything is written, and the writes are not bounds-checked. A slot's number is its whole
 * identity, so moving one changes what its readers get.
 */
#include "port/hud/port_hud_values.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/numbers.h"
#include "port/data/port_script_state.h"

namespace {

PortHudValue number_of(double number) {
    PortHudValue value;
    value.number = number;
    return value;
}

// Any nonzero byte counts as true, so 2 gives the same flag as 1.
PortHudValue flag_of(uint8_t flag) {
    PortHudValue value;
    value.kind = kHudBoolean;
    value.flag = flag != 0;
    return value;
}

PortHudValue text_of(std::string text) {
    PortHudValue value;
    value.kind = kHudText;
    value.text = std::move(text);
    return value;
}

// A NUL-ended field of the snapshot; a field filled to its end without a NUL stops at its end.
template <size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Seconds as "%d:%02d", minutes not wrapped (75:05). The snapshot never gives a negative time; should one
// come, it is shown with its sign instead of as a minus inside the seconds.
std::string minutes_seconds(int32_t seconds) {
    // Widening before the negation matters for the lowest int32_t, whose magnitude does not fit in
    // 32 bits. As an example, -75 becomes 75 and prints as "-1:15".
    long long magnitude = seconds < 0 ? -static_cast<long long>(seconds) : seconds;
    char      printed[32];
    std::snprintf(printed, sizeof printed, "%s%lld:%02lld", seconds < 0 ? "-" : "", magnitude / 60,
                  magnitude % 60);
    return printed;
}

// Only 0 and 2 are tested, so 1 and every value out of range share the last name.
const char* race_name(int32_t race) {
    if (race == 0) {
        return "skor";
    }
    if (race == 2) {
        return "aurelic";
    }
    return "velkar";
}

const char* stats_page_name(int32_t page) {
    static constexpr const char* kPages[] = {"overview", "income", "army", "lost"};
    // The range is tested before the array is indexed; -1 or 4 gives the first page's name.
    return page >= 0 && page < 4 ? kPages[page] : "overview";
}

}  // namespace

// The text becomes a number only if the parse consumes all of it: "12" is a number, "12px" stays
// text. Empty text is kept out beforehand, since its start is also its end and it would pass as a
// fully read number.
PortHudValue hud_mode_value(std::string text) {
    if (!text.empty()) {
        char*  stop   = nullptr;
        double number = plat::strtod_classic(text.c_str(), &stop);
        if (stop == text.c_str() + text.size()) {
            return number_of(number);
        }
    }
    return text_of(std::move(text));
}

void fill_hud_values(std::vector<PortHudValue>& table, const PortHudSnapshot& s) {
    const std::vector<std::string>& keys = hud_mode_keys();
    // Assigning replaces the old contents too, so nothing from an earlier fill survives in a
    // reused table.
    table.assign(static_cast<size_t>(kHudFixedSlots) + keys.size(), PortHudValue());
    char colour[16];
    // The mask keeps the low 24 bits, which holds the result to six digits: 0xFF102030 prints as
    // "#102030" and 0x12 as "#000012".
    std::snprintf(colour, sizeof colour, "#%06x", static_cast<unsigned>(s.colour) & 0xFFFFFFu);
    std::string unit_name = field_text(s.unit_name);

    table[0]  = number_of(s.minerals);
    table[1]  = number_of(s.gas);
    table[2]  = number_of(s.supply_used);
    table[3]  = number_of(s.supply_max);
    table[4]  = text_of(minutes_seconds(s.game_seconds));
    table[5]  = number_of(s.game_seconds);
    table[6]  = number_of(s.apm);
    table[7]  = number_of(s.selection_count);
    table[8]  = text_of(unit_name);
    table[9]  = number_of(s.unit_hp);
    table[10] = number_of(s.unit_hp_max);
    table[11] = number_of(s.unit_shields);
    table[12] = number_of(s.unit_shields_max);
    table[13] = number_of(s.unit_energy);
    table[14] = number_of(s.unit_energy_max);
    table[15] = number_of(s.unit_kills);
    table[16] = number_of(s.idle_count);
    table[17] = text_of(race_name(s.race));
    table[18] = text_of(colour);
    // The page is counted from 0 in the snapshot and shown from 1. The sum is done in double, so
    // the largest integer cannot overflow.
    table[19] = number_of(static_cast<double>(s.selection_page) + 1.0);
    table[20] = number_of(s.selection_pages);
    table[21] = text_of(unit_name);
    table[22] = number_of(s.selection_subgroups);
    table[23] = number_of(s.group_last);
    table[24] = flag_of(s.multiplayer);
    table[25] = flag_of(s.observer);
    table[26] = flag_of(s.replay);
    table[27] = flag_of(s.minimap_terrain);
    table[28] = number_of(s.army_count);
    table[29] = flag_of(s.replay_paused);
    table[30] = text_of(field_text(s.replay_speed_text));
    table[31] = number_of(s.replay_step);
    table[32] = number_of(s.replay_progress);
    table[33] = text_of(minutes_seconds(s.replay_elapsed));
    // A negative length gives empty text instead of a signed time, while a length of 0 still reads
    // "0:00".
    table[34] = text_of(s.replay_length < 0 ? std::string() : minutes_seconds(s.replay_length));
    table[35] = flag_of(s.tv);
    table[36] = flag_of(s.follow);
    table[37] = number_of(s.player_count);
    table[38] = flag_of(s.sideShown);
    table[39] = flag_of(s.popupShown);
    table[40] = text_of(stats_page_name(s.statsPage));
    table[41] = number_of(s.team_count);
    table[42] = flag_of(s.replay_seeking);
    table[43] = flag_of(s.replay_live);
    // The groups follow directly on slot 43, so group 0 is slot 44.
    for (int g = 0; g < kHudHotkeyGroups; ++g) {
        table[static_cast<size_t>(44 + g)] = number_of(s.group_counts[g]);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // The kind is decided anew on each fill, so one key's slot can hold a number now and a
        // text later.
        table[static_cast<size_t>(kHudModeSlotBase) + i] = hud_mode_value(scripts_hud_value(keys[i]));
    }
}
