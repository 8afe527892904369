// What the local player's input, buttons and menus sent: the commands in the turn buffer since it was last
// emptied, each its own bytes, split the way a receiving machine splits a turn. A test empties the buffer
// (empty_turn_buffer) before the input it looks at.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/net/GameCommand.h"
#include "engine/net/TurnBuffer.h"

inline std::vector<std::vector<uint8_t>> queued_commands() {
    std::vector<std::vector<uint8_t>> commands;
    for (int at = 0; at < turn_buffer.fill;) {
        const int left   = turn_buffer.fill - at;
        int       length = measure_command(turn_buffer.bytes + at, left);
        if (length <= 0) {
            length = left;  // a malformed rest stays whole, for the test's comparison to show
        }
        commands.emplace_back(turn_buffer.bytes + at, turn_buffer.bytes + at + length);
        at += length;
    }
    return commands;
}
