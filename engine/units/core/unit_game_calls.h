// What the units ask of the game above them: the kind of game being played, the next vision frame; and of
// the network layer beside it: the commands of the local player's selection and hotkey groups. The game's
// folder sits above the units and steps them, so the units never name it or the network layer: they call
// this table, which the game defines with its routines and the network layer's (each entry carries the
// routine's own name). The entries are constant from the start, and every call does exactly what the
// routine called by name did, game state included.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitGameCalls {
    // The game's template keeps the map's own settings (no victory rule, start units or lock of its own).
    bool (*uses_map_settings)();
    // The vision frame (fog, sight, reveal flags) runs on the next logic frame instead of its turn.
    void (*request_vision_frame)();

    // --- the command stream (net/TurnBuffer.h)
    // A hotkey group's command (false when it was not queued): action 0 assign, 1 recall, 2 add. A change
    // of the local selection goes out on the units' SelectionChanged event (unit_events.h).
    bool (*send_cmd_hotkey)(int action, int group, CUnit* const* units, int count);
    // The selection the other machines were last sent: a unit leaves it, or all do; the recall memory of the
    // hotkey groups is forgotten.
    void (*remove_from_sent_selection)(const CUnit* unit);
    void (*clear_sent_selection)();
    void (*forget_hotkey_recall)();
    // The turns sent so far, the hotkey groups' stamps.
    uint32_t (*command_turn_counter)();
};
extern const UnitGameCalls unit_game_calls;
