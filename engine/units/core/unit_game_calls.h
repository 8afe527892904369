// What the units ask of the network layer above them: the turns its command stream sent. The game's folder
// sits above the units and steps them, so the units never name it or the network layer: they call this
// table, which the game defines with the network layer's routine (the entry carries the routine's own name).
// Whether the game keeps the map's own settings comes in the call of the start units. What the units tell the
// command stream and the game (a selection changed, a group recalled, a unit blinded) goes out on their
// events (unit_events.h). The entries are constant from the start, and every call does exactly what the
// routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitGameCalls {
    // The turns the command stream sent so far, the hotkey groups' and remembered selections' stamps.
    uint32_t (*command_turn_counter)();
};
extern const UnitGameCalls unit_game_calls;
