/*
 * Scales a computer player's reaction times, waits, counts and worker numbers by percentages from
 * one row of a table, which the player's level word selects. A bad slot or an unknown level falls
 * back to row 0, whose percentages are all 100, so callers need no check of their own. Setup codes
 * become level numbers in the setup record, while replay data is written from the live words but
 * read into the separate kept words.
 */
#include "ai/AiLevel.h"

#include <cstring>

#include "ai/SAI_Banker.h"
#include "port/data/port_script_state.h"
#include "port/svc/svc_modes.h"
#include "units/record/CUnit.h"

// The columns: name, letter, react %, wait %, count %, workers %, attack delay, vision, resources.
const AiLevel kAiLevels[kAiLevelCount] = {
    {"Classic AI", 'c', 100, 100, 100, 100, 0, 0, 0},
    {"Very Easy", '1', 300, 200, 20, 50, 7, 0, 0},
    {"Easy", '2', 200, 160, 45, 70, 6, 0, 0},
    {"Medium", '3', 150, 125, 70, 85, 5, 0, 0},
    {"Hard", '4', 100, 100, 100, 100, 0, 0, 0},
    {"Harder", '5', 75, 90, 100, 100, 0, 0, 0},
    {"Very Hard", '6', 60, 80, 100, 100, 0, 0, 0},
    {"Elite", '7', 50, 70, 100, 100, 0, 0, 0},
    {"Cheater: vision", 'v', 50, 70, 100, 100, 0, 1, 0},
    {"Cheater: resources", 'r', 50, 70, 100, 100, 0, 1, 1},
    {"Cheater: insane", 'i', 50, 70, 100, 100, 0, 1, 2},
};

uint16_t ai_level_words[kAiLevelSlots]      = {};
uint16_t ai_kept_level_words[kAiLevelSlots] = {};

namespace {

int valid_level(int level) {
    return level >= 0 && level < kAiLevelCount ? level : 0;
}

char fold(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

const AiLevel& level_row(int player) {
    return kAiLevels[ai_level_of(player)];
}

// (value x percent + 50) / 100 in 64 bits: waits are 32-bit words a script may set near their top.
uint64_t scale_pct(uint32_t value, uint32_t pct) {
    // Rounds to the nearest whole, halves up: 5 at 75% is (375 + 50) / 100 = 4.
    return (static_cast<uint64_t>(value) * pct + 50) / 100;
}

uint32_t clamp_byte(uint64_t value) {
    // A small value can round to 0, as a count of 2 at 20% does: (40 + 50) / 100 = 0.
    if (value < 1) {
        return 1;
    }
    return value > 255 ? 255 : static_cast<uint32_t>(value);
}

uint32_t clamp_word(uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace

const char* ai_level_name(int level) {
    return kAiLevels[valid_level(level)].name;
}

char ai_level_letter(int level) {
    return kAiLevels[valid_level(level)].letter;
}

int ai_level_from_letter(char ch) {
    // strchr also matches the terminating zero, which would give an index past the last letter.
    if (ch == '\0') {
        return -1;
    }
    const char* at = std::strchr(kAiLevelLetters, fold(ch));
    // The position serves directly as an index into kAiLevels, so the letters must keep the
    // table's order.
    return at == nullptr ? -1 : static_cast<int>(at - kAiLevelLetters);
}

std::string ai_levels_text(const char* code) {
    std::string text;
    if (code == nullptr) {
        return text;
    }
    bool seen[kAiLevelCount] = {};
    bool other_than_0        = false;
    for (const char* c = code; *c != '\0'; ++c) {
        const int level = ai_level_from_letter(*c);
        if (level < 0 || seen[level]) {
            continue;
        }
        seen[level] = true;
        other_than_0 |= level != 0;
        if (!text.empty()) {
            text += " / ";
        }
        text += kAiLevels[level].name;
    }
    // Repeats and unknown letters are dropped; a code naming only level 0 gives an empty text,
    // while "c3" gives "Classic AI / Medium".
    return other_than_0 ? text : std::string();
}

void set_seat_ai_level(int row, int level) {
    if (row < 0 || row >= kAiSeatRows) {
        return;
    }
    set_setup_level(row, valid_level(level));
}

void set_ai_levels_from_code(const char* code) {
    // Set even for a null code, which leaves the rows themselves as they were.
    game_setup_extras().levels_set = 1;
    if (code == nullptr) {
        return;
    }
    int row = 0;
    for (const char* c = code; *c != '\0' && row < kAiSeatRows; ++c) {
        if (*c == ',' || *c == ' ') {
            continue;
        }
        const int level = ai_level_from_letter(*c);
        // An unknown letter still uses up a row, so later letters keep their seats: "1,x,3" sets
        // levels 1, 0 and 3.
        set_setup_level(row++, level < 0 ? 0 : level);
    }
}

void reset_ai_seat_rows() {
    GameSetupExtras& record = game_setup_extras();
    for (SetupEntry& e : record.entries) {
        e.computer_level = 0;
        e.level_extra    = 0;
    }
    record.levels_set = 0;
}

uint16_t get_player_ai_level(int slot) {
    return slot >= 0 && slot < kAiLevelSlots ? ai_level_words[slot] : 0;
}

int ai_level_of(int slot) {
    // Only the low byte holds the level: a word of 0x0103 is level 3.
    return valid_level(get_player_ai_level(slot) & 0xFF);
}

void write_replay_ai_levels(uint8_t out[2 * kAiLevelSlots]) {
    for (int i = 0; i < kAiLevelSlots; ++i) {
        // Low byte first, whatever the machine's byte order.
        out[2 * i]     = static_cast<uint8_t>(ai_level_words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(ai_level_words[i] >> 8);
    }
}

void read_replay_ai_levels(const uint8_t* data, int count, size_t size) {
    // Limits count to the whole pairs present: 9 bytes hold 4. A negative count is taken as 0
    // before the cast, which would make it huge.
    if (static_cast<size_t>(count < 0 ? 0 : count) > size / 2) {
        count = static_cast<int>(size / 2);
    }
    for (int i = 0; i < kAiLevelSlots; ++i) {
        // The high byte of each pair is ignored, and slots beyond the data are cleared.
        ai_kept_level_words[i] =
            data != nullptr && i < count ? static_cast<uint16_t>(valid_level(data[2 * i])) : uint16_t{0};
    }
}

uint32_t scale_ai_reaction(const CUnit* unit, uint32_t frames) {
    // With no unit, the slot one past the end selects level 0. Even there the result stays within
    // 1 to 255.
    const int player = unit == nullptr ? kAiLevelSlots : unit->owner;
    return clamp_byte(scale_pct(frames, level_row(player).react_pct));
}

uint32_t scale_ai_wait(int player, uint32_t frames) {
    return clamp_word(scale_pct(frames, level_row(player).wait_pct));
}

uint32_t scale_ai_count(int player, uint32_t count) {
    // Zero must return early, since clamp_byte would raise it to 1.
    if (count == 0) {
        return 0;
    }
    return clamp_byte(scale_pct(count, level_row(player).count_pct));
}

uint32_t scale_town_workers(int player, uint32_t count) {
    return clamp_word(scale_pct(count, level_row(player).workers_pct));
}

bool ai_attack_allowed(int player) {
    // A delay of 0 allows attacks from the first second.
    return game_seconds() >= static_cast<uint32_t>(level_row(player).attack_delay) * kAttackDelayUnit;
}

bool ai_excluded_unit(const CUnit* unit) {
    if (unit == nullptr) {
        return false;
    }
    const int own = mode_own_player();
    return (own >= 0 && unit->owner == own) ||
           scripts_unit_owned(unit_index(unit), unit_id_of_record(unit, nullptr));
}
