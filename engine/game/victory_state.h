// The state of the trigger runner and of the end of the game that victory.cpp and victory_end.cpp share;
// everything outside them goes through victory.h.
#pragma once

#include <cstdint>

#include "base/player_slot.h"

struct VictoryState {
    uint8_t  pass_outcomes[kMaxPlayerSlots];
    uint8_t  game_outcomes[kMaxPlayerSlots];
    uint8_t  participants[kMaxPlayerSlots];
    uint8_t  wait_active[kMaxPlayerSlots];
    uint32_t wait_remaining[kMaxPlayerSlots];
    uint16_t pass_countdown        = 1;
    uint16_t second_counter        = 15;
    uint16_t leaderboard_countdown = 15;
    // Not reset between games: a countdown set in the last frames of one game never opens a dialog in the
    // next, because check_end_dialog reads the new game's outcome.
    uint16_t end_dialog_countdown;
    bool     dialog_open;
    bool     dialog_answered;
    bool     results_reported;
    int32_t  dialog_result;
    char     timer_text[32];
    bool     timer_shown;
};

extern VictoryState victory_state;

// append_trigger_copy: a copy of the 2,400 bytes at `trigger` at the end of the slot's list.
void append_trigger_copy(int slot, const void* trigger);
