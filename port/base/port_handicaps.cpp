/*
 * Holds one shared state: the room lists, a recorded table, and the table of the current game.
 * Before a game, the command line or a room launch leaves its choices, or a replay or save leaves
 * its record; compute_handicaps then picks one source per slot and fills the game's table. The
 * scaling functions read that table alone, so it must be filled before units take their maxima
 * from it. Filling it also drops the room lists, so handicaps_chosen has to be asked earlier.
 */
#include "port/base/port_handicaps.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "port/base/port_log.h"

namespace {

const PortLogChannel kHandicapLog = {"vantrell_handicap.log", kLogFresh, ""};

// The position in this list is the chooser's index, and the count is taken from its size, so a new
// step belongs here alone.
constexpr int kChoices[] = {100, 90, 80, 70, 60, 50};

std::array<uint8_t, kHandicapSlots> filled(uint8_t value) {
    std::array<uint8_t, kHandicapSlots> table;
    table.fill(value);
    return table;
}

// Until something fills it, the table stands at 100 in each slot, so scaling changes nothing
// before the first game.
struct HandicapState {
    std::array<uint8_t, kHandicapSlots> table  = filled(kNoHandicap);
    bool                                active = false;
    RecordedHandicaps                   recorded{filled(kNoHandicap), false};
    bool                                room_present = false;
    std::vector<RoomSeatHandicap>       room_seats;
    std::vector<uint8_t>                room_computers;
};
HandicapState state;

// The handicap that scales: 1..99 of a slot 0..64; anything else (none, 100, a 0 in the table) is none.
int scaling_handicap(int slot) {
    if (slot < 0 || slot >= kHandicapSlots) {
        return kNoHandicap;
    }
    const int h = state.table[static_cast<size_t>(slot)];
    return h >= 1 && h <= 99 ? h : kNoHandicap;
}

// A 0 is left out because the scales treat it as none; counting it would mark a game active that
// scales nothing.
bool any_below_100(const std::array<uint8_t, kHandicapSlots>& table) {
    return std::any_of(table.begin(), table.end(), [](uint8_t h) { return h >= 1 && h < kNoHandicap; });
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The name a room seat carries, cut as a slot's name field holds it.
std::string cut_name(const std::string& name) {
    return name.substr(0, 24);
}

// People are matched by name and computers by their rank in colour order. A slot with no match
// plays at 100; if two seats share a name, the first one counts.
int room_handicap_of_slot(const HandicapGameView& game, int slot) {
    const HandicapSlotView& s = game.slots[slot];
    if (s.type == 2) {
        for (const RoomSeatHandicap& seat : state.room_seats) {
            if (cut_name(seat.name) == s.name) {
                return seat.handicap;
            }
        }
        return kNoHandicap;
    }
    const int rank = computer_rank_by_colour(game, slot);
    return rank >= 0 && static_cast<size_t>(rank) < state.room_computers.size()
               ? state.room_computers[static_cast<size_t>(rank)]
               : kNoHandicap;
}

int setup_handicap_of_slot(const HandicapGameView& game, int slot) {
    const GameSetupExtras& setup = game_setup_extras();
    if (setup.handicaps_set == 0) {
        return kNoHandicap;
    }
    // Entry 0 belongs to the local player, so this test comes before the row is looked at, even if
    // the slot has one.
    if (slot == game.local_slot) {
        return setup.entries[0].handicap;
    }
    int row = game.slots[slot].row;
    if (row < 0) {
        // Without set-up rows (the direct start, a map's own computers) the computers' order by colour
        // stands for the rows, so a list on the command line reaches them in the order they are seen.
        row = computer_rank_by_colour(game, slot);
    }
    // Row r is kept in entry r + 1, after the local player's: row 0 reads entry 1 and row 64 reads
    // entry 65.
    if (row < 0 || row > 64) {
        return kNoHandicap;
    }
    return setup.entries[row + 1].handicap;
}

}  // namespace

int handicap_choice_value(int index) {
    return index >= 0 && index < handicap_choice_count() ? kChoices[index] : kNoHandicap;
}

int handicap_choice_count() {
    return static_cast<int>(sizeof kChoices / sizeof kChoices[0]);
}

// For "90, 80% x" entry 0 gets 90 and entry 1 gets 80; read ends at 8, on the x, and whole stays
// false.
HandicapsTextResult parse_handicaps_text(std::string_view text) {
    HandicapsTextResult result;
    size_t              at = 0;
    while (result.entries < kSetupEntries) {
        while (at < text.size() && (is_blank(text[at]) || text[at] == ',')) {
            ++at;
        }
        result.read   = at;
        size_t digits = at;
        bool   minus  = false;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
            minus = text[digits] == '-';
            ++digits;
        }
        // A sign without a digit ends the reading, and read still points at the sign because it
        // was set before the sign was passed.
        if (digits >= text.size() || !is_digit(text[digits])) {
            break;
        }
        // Saturated as it is read: a number of any length snaps to its end of the range.
        long long value = 0;
        while (digits < text.size() && is_digit(text[digits])) {
            // Capping after each digit keeps the next multiplication by ten within 64 bits, and
            // the negated value still fits an int.
            value = std::min<long long>(value * 10 + (text[digits] - '0'), INT_MAX);
            ++digits;
        }
        set_setup_handicap(result.entries, static_cast<int>(minus ? -value : value));
        ++result.entries;
        at = digits;
        if (at < text.size() && text[at] == '%') {
            ++at;
        }
        result.read = at;
    }
    // What follows the last entry is read only while it is blanks and commas.
    while (result.read < text.size() && (is_blank(text[result.read]) || text[result.read] == ',')) {
        ++result.read;
    }
    result.whole = result.read == text.size();
    return result;
}

// Replaces the former lists. Even two empty lists count as present: in a multiplayer game they
// then stand in for the set-up record and leave everyone at 100.
void set_room_handicaps(const std::vector<RoomSeatHandicap>& seats, const std::vector<int>& computers) {
    state.room_seats.clear();
    for (const RoomSeatHandicap& seat : seats) {
        state.room_seats.push_back({seat.name, snap_handicap(seat.handicap)});
    }
    state.room_computers.clear();
    for (int h : computers) {
        state.room_computers.push_back(snap_handicap(h));
    }
    state.room_present = true;
}

void clear_room_handicaps() {
    state.room_present = false;
    state.room_seats.clear();
    state.room_computers.clear();
}

bool handicaps_chosen(bool multiplayer) {
    if (multiplayer && state.room_present) {
        return std::any_of(state.room_seats.begin(), state.room_seats.end(),
                           [](const RoomSeatHandicap& s) { return s.handicap < kNoHandicap; }) ||
               std::any_of(state.room_computers.begin(), state.room_computers.end(),
                           [](uint8_t h) { return h < kNoHandicap; });
    }
    return setup_handicaps_chosen();
}

// Computers with colours 5, 2 and 7 get ranks 1, 0 and 2, whatever their slot order. Two with the
// same colour share a rank.
int computer_rank_by_colour(const HandicapGameView& game, int slot) {
    if (slot < 0 || slot >= kHandicapSlots || game.slots[slot].type != 1) {
        return -1;
    }
    int rank = 0;
    for (int s = 0; s < kHandicapSlots; ++s) {
        if (s != slot && game.slots[s].type == 1 && game.slots[s].colour < game.slots[slot].colour) {
            ++rank;
        }
    }
    return rank;
}

// Without the rules bit the whole table becomes 100, whatever was chosen. When playing back, only
// the recorded table counts, so read_handicap_record must have run before this.
void compute_handicaps(const HandicapGameView& game) {
    const bool chosen = (game.rules_flags & kRulesHandicapsBit) != 0;
    for (int s = 0; s < kHandicapSlots; ++s) {
        int h = kNoHandicap;
        if (chosen && s != kHandicapNeutralSlot) {
            if (game.playing_back) {
                h = state.recorded.read ? state.recorded.table[static_cast<size_t>(s)] : kNoHandicap;
            } else if (game.slots[s].type == 1 || game.slots[s].type == 2) {
                h = game.multiplayer && state.room_present ? room_handicap_of_slot(game, s)
                                                           : setup_handicap_of_slot(game, s);
            }
        }
        state.table[static_cast<size_t>(s)] = snap_handicap(h);
    }
    // Each room launch serves one game.
    clear_room_handicaps();
    // Taken from the finished, snapped table, so it agrees with what the scales will do.
    state.active = any_below_100(state.table);
    for (int s = 0; s < kHandicapSlots; ++s) {
        if (state.table[static_cast<size_t>(s)] < kNoHandicap) {
            log_printf(kHandicapLog, "slot %d (%s): %d%%", s, game.slots[s].name.c_str(),
                       state.table[static_cast<size_t>(s)]);
        }
    }
    if (chosen) {
        log_printf(kHandicapLog, "a game %s, %s", game.playing_back ? "played back or loaded" : "new",
                   state.active ? "with handicaps" : "every slot at 100%");
    }
}

const std::array<uint8_t, kHandicapSlots>& game_handicaps() {
    return state.table;
}

bool handicaps_active() {
    return state.active;
}

void set_game_handicaps(const std::array<uint8_t, kHandicapSlots>& table) {
    for (size_t s = 0; s < table.size(); ++s) {
        // A 0 bypasses the snapping so that the scales can be tried with a table that holds one.
        state.table[s] = table[s] == 0 ? 0 : snap_handicap(table[s]);
    }
    state.active = any_below_100(state.table);
}

void reset_game_handicaps() {
    state.table  = filled(kNoHandicap);
    state.active = false;
}

// Adding 128 and clearing the low eight bits rounds to a whole hit point: 45 hit points (11520) at
// 50 give 5760, then 5888, which is 23.
int32_t handicap_scale_fixed(int32_t value, int slot) {
    const int h = scaling_handicap(slot);
    if (h == kNoHandicap || value <= 256) {
        return value;
    }
    const int64_t scaled = (static_cast<int64_t>(value) * h / 100 + 128) & ~int64_t{255};
    return static_cast<int32_t>(std::max<int64_t>(scaled, 256));
}

int32_t handicap_scale(int32_t value, int slot) {
    const int h = scaling_handicap(slot);
    if (h == kNoHandicap || value <= 1) {
        return value;
    }
    // The 50 rounds halves up: 25 shields at 70 give (1750 + 50) / 100 = 18.
    const int64_t scaled = (static_cast<int64_t>(value) * h + 50) / 100;
    return static_cast<int32_t>(std::max<int64_t>(scaled, 1));
}

// Works on the unit's current values in place. With a type maximum of 25600, going from 100 to 50
// turns 6400 hit points into 6400 × 12800 / 25600 = 3200, still a quarter.
void rescale_for_new_owner(int32_t type_hit_points, int32_t type_shields, int from, int to,
                           int32_t* hit_points, int32_t* shields) {
    if (!state.active || scaling_handicap(from) == scaling_handicap(to)) {
        return;
    }
    const int64_t old_hp = handicap_scale_fixed(type_hit_points, from);
    const int64_t new_hp = handicap_scale_fixed(type_hit_points, to);
    // A type maximum of zero would make the division fail, so the value is then left alone. The
    // lower bound of 1 keeps a weak unit from being rounded down to no hit points.
    if (old_hp > 0) {
        const int64_t hp = *hit_points * new_hp / old_hp;
        *hit_points      = static_cast<int32_t>(std::clamp<int64_t>(hp, 1, std::max<int64_t>(new_hp, 1)));
    }
    const int64_t old_sh = handicap_scale(type_shields, from);
    const int64_t new_sh = handicap_scale(type_shields, to);
    // Shields may be zero, so they have an upper bound only. The scaled maxima are whole numbers
    // and are brought to 1/256 units for the limit.
    if (old_sh > 0) {
        const int64_t sh = *shields * (new_sh * 256) / (old_sh * 256);
        *shields         = static_cast<int32_t>(std::min<int64_t>(sh, new_sh * 256));
    }
}

void write_handicap_record(uint8_t out[kHandicapRecordSize]) {
    for (size_t s = 0; s < kHandicapRecordSize; ++s) {
        // Reading back snaps each byte, so a 0 is written as the 100 it stands for.
        out[s] = state.table[s] == 0 ? kNoHandicap : state.table[s];
    }
}

void read_handicap_record(const uint8_t* data, size_t count) {
    // A record with data but a count of 0 still counts as read, with 100 in every slot.
    state.recorded.read = data != nullptr;
    for (size_t s = 0; s < kHandicapRecordSize; ++s) {
        state.recorded.table[s] = data != nullptr && s < count ? snap_handicap(data[s]) : kNoHandicap;
    }
}

const RecordedHandicaps& recorded_handicaps() {
    return state.recorded;
}

const PortLogChannel& handicap_log() {
    return kHandicapLog;
}
