// What the game asks of the memory-address mode above it: the deaths a deaths condition of a memory-address
// game counts, read through the classic memory map the mode keeps. The mode reads and writes the game's own
// records, so its folder sits above the game and the game never names it: it calls this table, which the
// mode defines with its routine (the entry carries the routine's own name). Everything else the mode does
// it does as it hears the game's events (game_eud.h), and what the game branches on is in the game's record
// of the mode.
#pragma once

#include <cstdint>

struct TriggerCondition;

struct GameEudCalls {
    // The sum over the condition's player group of the dwords its numbers name, under its mask; an access
    // not served counts 0 (and may stop the triggers).
    uint32_t (*eud_condition_deaths)(const TriggerCondition* condition);
};
extern const GameEudCalls game_eud_calls;
