// The difficulty levels in a game: which slot plays at which level (seating rows, the game start's choice,
// the words kept from a replay or a save), the cheater levels' vision and income, and the AI frame that
// applies the vision rule once the levels are chosen.
#include <algorithm>
#include <cstring>

#include "ai/AiLevel.h"
#include "ai/AiScript.h"
#include "ai/SAI_Banker.h"
#include "ai/Teams.h"
#include "base/local_player.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "units/economy/CUnitHarvest.h"
#include "units/record/CUnit.h"
#include "world/map_state.h"

int  ai_seating_row_count = 1;
bool ai_seating_on        = false;

namespace {

// Set by apply_ai_levels, taken by the next AI frame: the vision rule runs once the levels are known.
bool levels_pending = false;

// The most set-up rows after the local row.
constexpr int kMostColourRows = kAiSeatRows - 1;

// The script choice's only text: the computer runs the script the map or the game gives it.
constexpr const char* kOwnScriptText = "Its own script";

// Only the low byte counts, so a script byte never disturbs the level: 0x0103 gives level 3, while
// 0x000B gives 11, past the table, and so 0.
int level_of_word(uint16_t word) {
    const int level = word & 0xFF;
    return level < kAiLevelCount ? level : 0;
}

// The row indexes the record's entries unchecked, so callers must keep it within 0..kAiSeatRows -
// 1. Level 4 with script byte 1 packs to 0x0104, as the shift binds before the or.
uint16_t row_word(int row) {
    const GameSetupExtras& record = game_setup_extras();
    if (record.levels_set == 0) {
        return 0;
    }
    const SetupEntry& r = record.entries[row];
    return static_cast<uint16_t>(r.computer_level | r.level_extra << 8);
}

}  // namespace

void number_seating_rows() {
    ai_seating_on = true;
    int rows      = 0;
    // Counting stops at the first row without a key, so a filled row after a gap is not seated.
    // With keys for rows 0, 1 and 2 and none for 3, the count in use becomes 4, the local row
    // included.
    while (rows < kMostColourRows && setup_row_key(rows) >= 0) {
        ++rows;
    }
    ai_seating_row_count = 1 + rows;
    log_ai_script("seating: %d rows, %s", ai_seating_row_count,
                  game_setup_extras().levels_set != 0 ? "levels chosen" : "none chosen");
}

bool computer_levels_chosen() {
    const GameSetupExtras& record = game_setup_extras();
    if (!ai_seating_on || record.levels_set == 0) {
        return false;
    }
    // The second bound protects the entries array should the row count, a plain global, hold more
    // than the record has rows.
    for (int row = 0; row < ai_seating_row_count && row < kAiSeatRows; ++row) {
        if (record.entries[row].computer_level != 0 || record.entries[row].level_extra != 0) {
            return true;
        }
    }
    return false;
}

// A negative own player means the mode has none, and the level then passes through unchanged.
int ai_level_for_mode(int slot, int level) {
    const int own = mode_own_player();
    return own >= 0 && slot == own ? 0 : level;
}

bool apply_ai_levels() {
    // Clearing first makes Classic the result of each path that fills nothing: no levels rule, or
    // a new game without seating.
    std::memset(ai_level_words, 0, sizeof ai_level_words);
    const bool  levels_rule = (rules_flags() & kRulesLevelsBit) != 0;
    const bool  kept        = replay_playing || saved_game_restoring;
    const char* source      = kept ? "played back or loaded" : ai_seating_on ? "new, seated" : "new";
    if (levels_rule && kept) {
        // Kept words win over seating and are copied whole, without the mode's own-player rule
        // being applied again here.
        std::memcpy(ai_level_words, ai_kept_level_words, sizeof ai_level_words);
    } else if (levels_rule && ai_seating_on) {
        for (int slot = 0; slot < kAiLevelSlots; ++slot) {
            uint16_t word = 0;
            if (slot == local_player_slot) {
                word = row_word(0);
            } else {
                const int row = player_colour_row(slot, is_team_game());
                // Entry 0 is the local player's, so colour row r reads entry r + 1. With 4 rows in
                // use, colour rows 0..2 can match and row 3 is out. A slot that no computer plays
                // keeps word 0.
                if (row >= 0 && row + 1 < ai_seating_row_count && row + 1 < kAiSeatRows &&
                    ai_is_computer_slot(slot)) {
                    word = row_word(row + 1);
                }
            }
            // Level 0 drops the script byte as well, so a row with only a script choice ends as an
            // all-zero word.
            if (ai_level_for_mode(slot, word & 0xFF) == 0) {
                word = 0;
            }
            ai_level_words[slot] = word;
        }
    }
    log_ai_script("a game: %s, %s", source, levels_rule ? "with levels" : "every computer Classic");
    // The incomes are derived from the level words, so this must follow the last change to them.
    set_level_incomes();
    ai_seating_on  = false;
    levels_pending = true;
    bool vision    = false;
    for (int slot = 0; slot < kAiLevelSlots; ++slot) {
        if (ai_level_words[slot] == 0) {
            continue;
        }
        const int level = level_of_word(ai_level_words[slot]);
        log_ai_script("slot %d: %s, %s", slot, ai_level_name(level), kOwnScriptText);
        // The loop runs on after a vision level is found, because each slot with a nonzero word
        // still has to be logged.
        vision = vision || kAiLevels[level].vision != 0;
    }
    return vision;
}

bool ai_any_vision_level() {
    for (int slot = 0; slot < kAiLevelSlots; ++slot) {
        if (kAiLevels[ai_level_of(slot)].vision != 0) {
            return true;
        }
    }
    return false;
}

void apply_vision_cheat() {
    if (!ai_any_vision_level() || map_tile_flags.empty()) {
        return;
    }
    uint32_t classic_clear = 0;
    for (int slot = 0; slot < 8; ++slot) {
        if (kAiLevels[ai_level_of(slot)].vision != 0) {
            // A tile's flags hold two bits for each of slots 0..7, at the slot's number and eight
            // above it. Slot 1 adds 0x202. Later slots are kept in the 128-bit grids further down.
            classic_clear |= (1u << slot) | (1u << (slot + 8));
        }
    }
    // The smaller of the two sizes is used, so neither a short flags array nor one larger than the
    // map is walked past its valid part.
    const size_t tiles = std::min(map_tile_flags.size(), static_cast<size_t>(map_size.width_tiles) *
                                                             static_cast<size_t>(map_size.height_tiles));
    if (classic_clear != 0) {
        for (size_t t = 0; t < tiles; ++t) {
            map_tile_flags[t] &= ~classic_clear;
        }
        note_map_grid_rewritten(kMapGridFlags);
    }
    VisionMask128 extended{};
    for (int slot = 8; slot < kAiLevelSlots; ++slot) {
        if (kAiLevels[ai_level_of(slot)].vision != 0) {
            extended = extended | vision_bit(slot);
        }
    }
    VisionMask128* fog        = extended_fog_grid();
    VisionMask128* unexplored = extended_unexplored_grid();
    if (!extended.any() || fog == nullptr || unexplored == nullptr) {
        return;
    }
    // Inverting once gives a mask that removes the vision slots' bits and leaves those of the
    // other slots as they are.
    const VisionMask128 keep = ~extended;
    for (size_t t = 0; t < tiles && t < static_cast<size_t>(kVisionGridTiles); ++t) {
        fog[t]        = fog[t] & keep;
        unexplored[t] = unexplored[t] & keep;
    }
    note_extended_grid_change(0, tiles);
}

namespace {
uint64_t (*ai_clock)() = nullptr;
uint64_t ai_step_us    = 0;
}  // namespace

void set_ai_frame_clock(uint64_t (*now_us)()) {
    ai_clock   = now_us;
    // The old time is dropped with the old clock, so a caller can't read a measurement made by
    // another one.
    ai_step_us = 0;
}

uint64_t ai_frame_microseconds() {
    return ai_step_us;
}

void ai_frame_with_levels() {
    // The clock is read before the vision rule, so the first frame's time includes clearing the
    // map as well as the AI step.
    const uint64_t start = ai_clock != nullptr ? ai_clock() : 0;
    if (levels_pending) {
        levels_pending = false;
        apply_vision_cheat();
    }
    ai_frame();
    if (ai_clock != nullptr) {
        ai_step_us = ai_clock() - start;
    }
}

void reset_ai_levels() {
    reset_ai_seat_rows();
    std::memset(ai_level_words, 0, sizeof ai_level_words);
    std::memset(ai_kept_level_words, 0, sizeof ai_kept_level_words);
    // This has to come after the words are zeroed, or the ramps of the previous game would stay in
    // force.
    set_level_incomes();
    ai_seating_row_count = 1;
    ai_seating_on        = false;
    levels_pending       = false;
}

void set_level_incomes() {
    // Both arrays are walked with one index, so a change to either slot count must stop the build.
    static_assert(kIncomeRampSlots == kAiLevelSlots);
    for (int slot = 0; slot < kAiLevelSlots; ++slot) {
        player_income_ramp[slot] = kAiLevels[ai_level_of(slot)].resources;
    }
}
